#pragma once

#include "control/Controller.h"
#include "support/FakePlayer.h"
#include "support/TestPrinting.h"
#include "ui/MainWindow.h"

#include <gtest/gtest.h>
#include <memory>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

// The settings file's pieces as the program writes them.
inline const QByteArray kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";
inline const QByteArray kForm = "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1]\r\n";
inline const QByteArray kList = "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1.ListBox1_Items]\r\n";

// A settings folder of the test's own, and windows over a fake player that knows a.mpg, b.mpg,
// c.mpg and "ä ö.mpg" (3 s each), made as the program makes them; the position timer runs only
// where a test ticks it.
class StoredWindowTest : public ::testing::Test {
protected:
    StoredWindowTest() {
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        qputenv("XDG_STATE_HOME", (home.path() + "/state").toLocal8Bit());
        QDir().mkpath(home.path() + "/tarnwick");
    }

    static inline const QString kFilm = QStringLiteral("/m/film.mkv");

    QString storePath() const { return home.path() + "/tarnwick/registry.reg"; }
    QString memoryPath() const { return home.path() + "/state/tarnwick/playback.state"; }
    void writeStore(const QByteArray& body) {
        QFile f(storePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kHeader + body);
    }
    QByteArray readStore() const {
        QFile f(storePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A window as the program makes it, not shown yet. Each error notes whether the window was
    // on screen under it.
    std::unique_ptr<MainWindow> make() {
        auto fake = std::make_unique<FakePlayer>();
        player = fake.get();
        for (const char* f : {"/m/a.mpg", "/m/b.mpg", "/m/c.mpg", "/m/ä ö.mpg"})
            player->addFile(f, 3000);
        // A film long enough to go on where it was left, in two languages.
        player->addFile(kFilm, 120000);
        player->setTracks(kFilm, {{MediaTrack::Kind::Audio, 1, "eng", {}, {}, true},
                                  {MediaTrack::Kind::Audio, 2, "rus", {}, {}, false}});
        auto form = std::make_unique<MainWindow>(std::move(fake));
        form->setErrorPresenter([this, f = form.get()](const QString&, const QString& m) {
            errors << m;
            errorsOverTheWindow << onScreen(*f);
        });
        form->controller().positionTimer().stop();
        return form;
    }
    // A window as the program starts it: the file read while the window is built, the window
    // shown (which restores), and on screen long enough for the restored current item to be
    // opened.
    std::unique_ptr<MainWindow> start() {
        std::future<StoredState> reading = StoredState::readAhead(storePath());
        auto form = make();
        form->restoreFrom(std::move(reading));
        form->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->controller().hasPendingOpen(); }));
        return form;
    }

    static bool onScreen(const MainWindow& form) {
        return form.isVisible() && form.windowHandle() && form.windowHandle()->isExposed();
    }

    QTemporaryDir home;
    FakePlayer* player = nullptr;
    QStringList errors;
    QList<bool> errorsOverTheWindow;
};
