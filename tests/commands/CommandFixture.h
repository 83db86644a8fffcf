#pragma once

#include "support/FakeMediaPlayer.h"
#include "ui/ListBox.h"
#include "ui/Panels.h"
#include "ui/PositionSlider.h"
#include "ui/TForm1.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

// A window over a fake player that knows the files a.mpg (2 s), b.mpg (3 s) and c.mpg (4 s).
// Errors are collected instead of shown.
class CommandTest : public ::testing::Test {
protected:
    CommandTest() {
        // A shown window saves its state at the end: into a folder of this test's own.
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        auto fake = std::make_unique<FakeMediaPlayer>();
        player = fake.get();
        player->addFile("/m/a.mpg", 2000);
        player->addFile("/m/b.mpg", 3000);
        player->addFile("/m/c.mpg", 4000);
        player->addBrokenFile("/m/broken.avi", "broken.avi: Unrecognized file format");
        form = std::make_unique<TForm1>(std::move(fake));
        form->setErrorPresenter([this](const QString&, const QString& m) { errors << m; });
        // Ticks run only where a test runs them.
        form->Timer1->stop();
    }

    void add(const QStringList& files) {
        form->setFileChooser([files] { return files; });
        form->BitBtn1Click();
    }
    void addABC() { add({"/m/a.mpg", "/m/b.mpg", "/m/c.mpg"}); }

    // Clicks as a user does, through the bound events.
    void click(QPushButton* button) { button->click(); }
    void pressKey(int key) {
        int k = key;
        form->guarded([&] { form->ListBox1KeyDown(k, Qt::NoModifier); });
    }

    bool stopInFront() const {
        // Among siblings the later child lies on top.
        const QObjectList& order = form->Panel3->children();
        return order.indexOf(form->StopBtn) > order.indexOf(form->PlayBtn);
    }
    Playlist& list() { return form->Items; }
    SliderRange& slider() { return form->PlayPos->range(); }
    QList<int> selectedRows() {
        QList<int> rows;
        for (int i = 0; i < list().Count(); ++i)
            if (list().Selected(i))
                rows << i;
        return rows;
    }
    void runTicks(int n) {
        for (int i = 0; i < n; ++i)
            form->guarded([&] { form->Timer1Timer(); });
    }

    QTemporaryDir home;
    FakeMediaPlayer* player = nullptr;
    std::unique_ptr<TForm1> form;
    QStringList errors;
};
