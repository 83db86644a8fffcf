#pragma once

#include "control/Controller.h"
#include "control/ControlView.h"
#include "control/SliderRange.h"
#include "playlist/Playlist.h"
#include "support/FakePlayer.h"
#include "support/TestPrinting.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// The window as the commands see it: the errors the error box would show.
class QuietView : public ControlView {
public:
    void showPauseButton(bool) override {}
    void repaintVideo() override {}
    void repaintSlider() override {}
    void showError(const QString& message) override { errors << message; }

    QStringList errors;
};

// The controller over a fake player that knows a.mpg (2 s), b.mpg (3 s) and c.mpg (4 s) with
// video, song.wav (3 s) with sound only, and "with space ä.mpg" (2 s). The files exist, empty,
// in a folder of the test's own, so that they can be named by URI. Ticks run only where a test
// runs them.
class DesktopTest : public ::testing::Test {
protected:
    DesktopTest() {
        const struct {
            const char* name;
            int ms;
            bool video;
        } files[] = {{"a.mpg", 2000, true},
                     {"b.mpg", 3000, true},
                     {"c.mpg", 4000, true},
                     {"song.wav", 3000, false},
                     {"with space ä.mpg", 2000, true}};
        for (const auto& f : files) {
            const QString path = file(QString::fromUtf8(f.name));
            QFile(path).open(QIODevice::WriteOnly);
            if (f.video)
                player.addFile(path, f.ms);
            else
                player.addAudioFile(path, f.ms);
        }
        controller.positionTimer().stop();
    }

    QString file(const QString& name) const { return dir.filePath(name); }
    QStringList files(const QStringList& names) const {
        QStringList paths;
        for (const QString& name : names)
            paths << file(name);
        return paths;
    }

    // The commands as the window runs them.
    void add(const QStringList& names) {
        controller.run([&] { controller.addFiles(files(names)); });
    }
    void addABC() { add({"a.mpg", "b.mpg", "c.mpg"}); }
    void play() {
        controller.run([&] { controller.play(); });
    }
    void pause() {
        controller.run([&] { controller.pause(); });
    }
    void runTicks(int n) {
        for (int i = 0; i < n; ++i)
            controller.tick();
    }
    // Selects the rows alone, the focus on the first.
    void select(const QList<int>& rows) {
        playlist.setSelected(-1, false);
        for (int row : rows)
            playlist.setSelected(row, true);
        playlist.setFocusRow(rows.value(0, -1));
    }

    QTemporaryDir dir;
    Playlist playlist;
    FakePlayer player;
    SliderRange slider;
    QuietView view;
    Controller controller{playlist, player, slider, view};
};
