#pragma once

#include "control/Controller.h"
#include "control/ControlView.h"
#include "control/SliderRange.h"
#include "playlist/Playlist.h"
#include "support/FakePlayer.h"
#include "support/TestPrinting.h"

#include <gtest/gtest.h>
#include <QStringList>

// The window as the commands see it: which button is in front, what was repainted, the errors
// the error box would show.
class FakeView : public ControlView {
public:
    void showPauseButton(bool inFront) override { pauseInFront = inFront; }
    void repaintVideo() override { ++videoRepaints; }
    void repaintSlider() override { ++sliderRepaints; }
    void showError(const QString& message) override { errors << message; }

    bool pauseInFront = false;
    int videoRepaints = 0;
    int sliderRepaints = 0;
    QStringList errors;
};

// The controller over a fake player that knows the files a.mpg (2 s), b.mpg (3 s) and c.mpg
// (4 s), and broken.avi, which fails to open. Ticks run only where a test runs them.
class CommandTest : public ::testing::Test {
protected:
    CommandTest() {
        player.addFile("/m/a.mpg", 2000);
        player.addFile("/m/b.mpg", 3000);
        player.addFile("/m/c.mpg", 4000);
        player.addBrokenFile("/m/broken.avi", "broken.avi: Unrecognized file format");
        controller.positionTimer().stop();
    }

    // The commands as the window runs them.
    void add(const QStringList& files) {
        controller.run([&] { controller.addFiles(files); });
    }
    void addABC() { add({"/m/a.mpg", "/m/b.mpg", "/m/c.mpg"}); }
    void play() {
        controller.run([&] { controller.play(); });
    }
    void pause() {
        controller.run([&] { controller.pause(); });
    }
    void clear() {
        controller.run([&] { controller.clearList(); });
    }
    void deleteSelected() {
        controller.run([&] { controller.deleteSelected(); });
    }
    void activate() {
        controller.run([&] { controller.activateItem(); });
    }
    void runTicks(int n) {
        for (int i = 0; i < n; ++i)
            controller.tick();
    }

    bool pauseInFront() const { return view.pauseInFront; }
    Playlist& list() { return playlist; }
    QList<int> selectedRows() {
        QList<int> rows;
        for (int i = 0; i < playlist.count(); ++i)
            if (playlist.isSelected(i))
                rows << i;
        return rows;
    }

    Playlist playlist;
    FakePlayer player;
    SliderRange slider;
    FakeView view;
    Controller controller{playlist, player, slider, view};
    QStringList& errors = view.errors;
};
