// Playlist files and the real program under Xvfb: "Open with" on an .m3u8 of three clips and a
// later launch handing over a .pls, and the list saved through its menu and its save dialog,
// then opened again in a fresh program.
#include "support/SettingsFile.h"
#include "support/TestClips.h"
#include "support/Wait.h"
#include "support/WindowReader.h"
#include "support/XvfbSession.h"

#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <vector>

namespace {

using namespace MainWindowLayout;

class Clips : public ClipFolder {
public:
    Clips() {
        make({TestClips::colourClip("red", 30, path("red.mpg")),
              TestClips::colourClip("blue", 30, path("blue clip.mpg")),
              TestClips::colourClip("lime", 30, path("лайм.mpg"))});
    }
};

class PlaylistFileE2E : public XvfbSuite<Clips> {
protected:
    void TearDown() override {
        XvfbSuite::TearDown();
        for (auto& app : apps_) {
            if (app->isRunning()) {
                EXPECT_EQ(app->terminate(SIGTERM), 0) << app->output().toStdString();
            }
        }
        EXPECT_TRUE(x_->waitForNoWindow(kCaption));
    }

    // A run of the program with a settings folder of its own and the arguments, in the clips'
    // folder; waits until its window shows.
    AppProcess& start(const QTemporaryDir& config, const QStringList& args,
                      const QString& workingDir = {}) {
        apps_.push_back(std::make_unique<AppProcess>(
            *x_, AppProcess::Options{config.path(), args, runtime_.path(),
                                     workingDir.isEmpty() ? clips_->dir() : workingDir}));
        window_ = x_->waitForWindow(kCaption);
        EXPECT_NE(window_, 0u) << apps_.back()->output().toStdString();
        return *apps_.back();
    }
    bool showsUntil(Picture picture, int rows, bool playing) {
        return waitWithEvents(
            [&] {
                last_ = WindowShot(x_->screenshot());
                return last_.picture() == picture && last_.listRows() == rows &&
                       (playing ? last_.stopButtonInFront() : last_.playButtonInFront());
            },
            20000);
    }
    // The list a program saved in the settings folder when it closed, item by item.
    static QStringList savedList(const QTemporaryDir& config) {
        QStringList items;
        for (const auto& [name, text] :
             readSettingsFile(settingsFilePath(config.path())).value(SettingsKeys::kList))
            if (name.startsWith(QLatin1String("Item")))
                items << text;
        return items;
    }
    QStringList clips() const {
        return {clips_->path("red.mpg"), clips_->path("blue clip.mpg"), clips_->path("лайм.mpg")};
    }

    QTemporaryDir runtime_;
    std::vector<std::unique_ptr<AppProcess>> apps_;
    qulonglong window_ = 0;
    WindowShot last_;
};

TEST_F(PlaylistFileE2E, OpenWithOnAnM3u8OfThreeClipsPlaysTheFirstAndListsThreeAndALaterPlsJoins) {
    // A relative entry, an absolute one and a file URI, as other players write them.
    const QString list = clips_->path("evening.m3u8");
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#EXTM3U\r\n#EXTINF:1,Red\r\nred.mpg\r\n#EXTINF:1,Blue\r\n" +
               clips_->path("blue clip.mpg").toUtf8() + "\r\n" +
               QUrl::fromLocalFile(clips_->path("лайм.mpg")).toEncoded() + "\r\n");
    file.close();
    QTemporaryDir config;
    // The desktop entry's Exec hands the file over as a URI (%U); the program runs elsewhere, so
    // the relative entry is the playlist's folder's.
    AppProcess& app = start(config, {QUrl::fromLocalFile(list).toString()}, runtime_.path());
    EXPECT_TRUE(showsUntil(Picture::Red, 3, true)) << last_.describe();

    // A later launch hands a playlist over as it is; the window reads it.
    QFile pls(clips_->path("more.pls"));
    ASSERT_TRUE(pls.open(QIODevice::WriteOnly));
    pls.write("[playlist]\nFile2=red.mpg\nFile1=blue clip.mpg\nNumberOfEntries=2\n");
    pls.close();
    apps_.push_back(std::make_unique<AppProcess>(
        *x_, AppProcess::Options{
                 config.path(), {"--enqueue", "more.pls"}, runtime_.path(), clips_->dir()}));
    EXPECT_EQ(apps_.back()->waitForExit(), 0) << apps_.back()->output().toStdString();
    EXPECT_TRUE(showsUntil(Picture::Red, 5, true)) << last_.describe();
    EXPECT_EQ(app.terminate(SIGTERM), 0) << app.output().toStdString();
    EXPECT_EQ(savedList(config), clips() + QStringList({clips()[1], clips()[0]}));
}

TEST_F(PlaylistFileE2E, TheListSavedThroughItsMenuOpensAsTheSameList) {
    QTemporaryDir config;
    AppProcess& first = start(config, {"--enqueue", "red.mpg", "blue clip.mpg", "лайм.mpg"});
    ASSERT_TRUE(showsUntil(Picture::Face, 3, false)) << last_.describe();
    // The Menu key on the list, which has the focus from the start; the first item.
    const QTemporaryDir saves;
    const QString typed = saves.path() + "/saved";
    ASSERT_TRUE(x_->addKeysFor(typed));
    x_->focus(window_);
    x_->xdotool({"key", "Menu"});
    ASSERT_NE(x_->waitForWindow("^Список$", 20000), 0u) << "the Menu key opened no menu";
    x_->xdotool({"key", "Down", "Return"});
    // The save dialog: a name without a suffix gets .m3u8.
    ASSERT_TRUE(x_->enterInFileDialog("^Сохранить список как$", {typed}))
        << "the save dialog did not show or did not close";
    const QString saved = typed + ".m3u8";
    ASSERT_TRUE(waitWithEvents([&] { return QFile::exists(saved); }, 20000));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), ("#EXTM3U\n" + clips().join('\n') + '\n').toUtf8());
    EXPECT_EQ(first.terminate(SIGTERM), 0) << first.output().toStdString();
    EXPECT_EQ(savedList(config), clips());

    // A fresh program opens the saved file as the same list.
    QTemporaryDir fresh;
    AppProcess& second = start(fresh, {saved});
    EXPECT_TRUE(showsUntil(Picture::Red, 3, true)) << last_.describe();
    EXPECT_EQ(second.terminate(SIGTERM), 0) << second.output().toStdString();
    EXPECT_EQ(savedList(fresh), clips());
}

} // namespace
