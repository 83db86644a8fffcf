#pragma once

#include "control/Controller.h"
#include "support/FakePlayer.h"
#include "support/TestPrinting.h"
#include "ui/MainWindow.h"

#include <gtest/gtest.h>
#include <memory>
#include <QTemporaryDir>
#include <QTest>

// The window over a fake player, shown, with a.mpg, b.mpg and c.mpg (3 s each) in its list;
// the position timer runs only where a test ticks it.
class ShownWindow : public ::testing::Test {
protected:
    ShownWindow() {
        // The window saves its state when it goes: into a folder of this test's own.
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        qputenv("XDG_STATE_HOME", (home.path() + "/state").toLocal8Bit());
        auto fake = std::make_unique<FakePlayer>();
        player = fake.get();
        for (const char* f : {"/m/a.mpg", "/m/b.mpg", "/m/c.mpg"})
            player->addFile(f, 3000);
        window = std::make_unique<MainWindow>(std::move(fake));
        window->setErrorPresenter([this](const QString&, const QString& m) { errors << m; });
        window->controller().positionTimer().stop();
        window->setFileChooser([] { return QStringList{"/m/a.mpg", "/m/b.mpg", "/m/c.mpg"}; });
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->addFiles();
    }

    Playlist& list() { return window->playlist(); }
    Controller& controller() { return window->controller(); }
    QList<int> selectedRows() {
        QList<int> rows;
        for (int i = 0; i < list().count(); ++i)
            if (list().isSelected(i))
                rows << i;
        return rows;
    }

    QTemporaryDir home;
    FakePlayer* player = nullptr;
    std::unique_ptr<MainWindow> window;
    QStringList errors;
};
