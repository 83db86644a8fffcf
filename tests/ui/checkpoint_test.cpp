// Checkpoints in the window, over the fake player: what a change leaves in the settings file
// while the window stays open, when nothing is written, and how a failing disk is shown.
#include "state/Checkpoints.h"
#include "StoreFixture.h"

#include <functional>
#include <QCheckBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <sys/stat.h>

namespace {

// The file itself is the evidence here: storeInode() tells whether it was replaced at all,
// storeHolds() waits for a value to arrive in it, and settle() waits until nothing is left to
// write, which a test needs before it can claim that nothing was written.
class WindowCheckpoints : public StoredWindowTest {
protected:
    // One test puts a folder at this path to make writes fail. This body runs before the base
    // class's members go, so home and with it storePath() still hold; without such a folder the
    // call does nothing.
    ~WindowCheckpoints() override { QDir(storePath() + ".tmp").removeRecursively(); }

    // Every save replaces the file, so a new inode means something was written.
    ino_t storeInode() const {
        struct stat info = {};
        // 0 stands for a file that is not there.
        return ::stat(QFile::encodeName(storePath()).constData(), &info) == 0 ? info.st_ino : 0;
    }
    bool storeHolds(const QByteArray& text, int timeoutMs = 10000) const {
        // qWaitFor runs the event loop between reads, so the window's timers and signals go on
        // while the file is polled. It ends as soon as the text is there; the timeout matters only
        // for a failure.
        return QTest::qWaitFor([&] { return readStore().contains(text); }, timeoutMs);
    }
    // Until no change waits to be taken and no state to be written, outcomes delivered.
    static bool settle(MainWindow& form) {
        const bool idle = QTest::qWaitFor([&] { return !form.checkpoints().isPending(); });
        QCoreApplication::processEvents();
        return idle;
    }
};

// A command as the window's bindings run it.
void run(MainWindow& form, const std::function<void(Controller&)>& command) {
    form.controller().run([&] { command(form.controller()); });
}

TEST_F(WindowCheckpoints, EveryKindOfChangeReachesTheFileWhileTheWindowStaysOpen) {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // The position is stored under a name that carries the screen size: a 1280x1024 screen gives
    // the suffix (1280x1024).
    const QByteArray suffix = QString("(%1x%2)").arg(screen.width()).arg(screen.height()).toUtf8();
    struct Step {
        const char* name;
        std::function<void(MainWindow&)> change;
        QList<QByteArray> stored;
        QList<QByteArray> gone;
    };
    // The steps share one window and build on each other, so their order matters: the delete needs
    // the fourth item appended before it, and the resize keeps the corner set by the move. NormPos
    // holds left, top, right and bottom: 300 + 900 = 1200 and 200 + 600 = 800.
    const Step steps[] = {
        {"add",
         [](MainWindow& f) {
             f.setFileChooser([] { return QStringList{"/m/a.mpg", "/m/b.mpg", "/m/c.mpg"}; });
             f.addFiles();
         },
         {"\"Count\"=\"3\"", "\"Item2\"=\"/m/c.mpg\""},
         {}},
        {"double click: the current index and the player's file",
         [](MainWindow& f) {
             f.playlist().setSelected(-1, false);
             f.playlist().setFocusRow(1);
             run(f, [](Controller& c) { c.activateItem(); });
         },
         {"\"FileIndex_Value\"=\"1\"", "\"MPlayer_FileName\"=\"/m/b.mpg\""},
         {}},
        {"auto-advance box",
         [](MainWindow& f) { f.autoAdvanceBox->setChecked(true); },
         {"\"AutoNext_Checked\"=\"True\""},
         {}},
        {"loop box",
         [](MainWindow& f) { f.loopBox->setChecked(true); },
         {"\"Loop_Checked\"=\"True\""},
         {}},
        {"the list changed outside a command",
         [](MainWindow& f) { f.playlist().append({"/m/a.mpg"}); },
         {"\"Item3\"=\"/m/a.mpg\""},
         {}},
        {"delete",
         [](MainWindow& f) {
             // The list is a, b, c, a with b current at 1. Once the first a is gone, b is Item0,
             // the current index is 0 and three items are left, so Item3 must vanish from the
             // file. Row -1 stands for all rows and clears the old selection first.
             f.playlist().setSelected(-1, false);
             f.playlist().setSelected(0, true);
             f.playlist().setFocusRow(0);
             run(f, [](Controller& c) { c.deleteSelected(); });
         },
         {"\"Count\"=\"3\"", "\"Item0\"=\"/m/b.mpg\"", "\"FileIndex_Value\"=\"0\""},
         {"Item3"}},
        {"move",
         [](MainWindow& f) { f.move(300, 200); },
         {"\"NormPos" + suffix + "\"=\"300,200,1111,742\""},
         {}},
        {"resize",
         [](MainWindow& f) { f.resize(900, 600); },
         {"\"NormPos\"=\"300,200,1200,800\""},
         {}},
        {"maximize", [](MainWindow& f) { f.showMaximized(); }, {"\"ShowCmd\"=\"3\""}, {}},
        {"clear",
         [](MainWindow& f) { run(f, [](Controller& c) { c.clearList(); }); },
         {"\"Visible\"=\"0\""},
         {"ListBox1_Items"}},
    };
    auto form = start();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(*form);
        for (const QByteArray& text : step.stored)
            EXPECT_TRUE(storeHolds(text)) << text.constData() << "\n" << readStore().constData();
        for (const QByteArray& text : step.gone)
            EXPECT_TRUE(QTest::qWaitFor([&] { return !readStore().contains(text); }))
                << text.constData() << "\n"
                << readStore().constData();
        // A checkpoint writes Visible as 0 though the window is on screen, and leaves the saved
        // flag down, so the final save is still due.
        EXPECT_TRUE(readStore().contains("\"Visible\"=\"0\""));
        EXPECT_FALSE(form->stateStorage().isSaved());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(WindowCheckpoints, AStartThatChangesNothingAndTicksWriteNothing) {
    // The handmade file lacks values that a save adds, such as Visible, so a save would change its
    // bytes as well as its inode.
    writeStore(kForm + "\"FileIndex_Value\"=\"1\"\r\n\r\n" + kList +
               "\"Count\"=\"2\"\r\n\"Item0\"=\"/m/a.mpg\"\r\n\"Item1\"=\"/m/b.mpg\"\r\n");
    const ino_t before = storeInode();
    const QByteArray stored = readStore();
    auto form = start();
    // With checkpoints off nothing would be written either, and the test would prove nothing.
    ASSERT_TRUE(form->checkpoints().isRunning());
    for (int i = 0; i < 5; ++i)
        form->controller().tick();
    // A change still waiting would otherwise reach the file only after the comparison.
    ASSERT_TRUE(settle(*form));
    EXPECT_EQ(storeInode(), before);
    EXPECT_EQ(readStore(), stored);
}

TEST_F(WindowCheckpoints, NothingIsWrittenBeforeTheRestore) {
    // make() and not start(): the window is not shown, so the restore has not run when the three
    // changes are made.
    auto form = make();
    form->playlist().append({"/m/a.mpg"});
    form->autoAdvanceBox->setChecked(true);
    form->move(10, 10);
    EXPECT_FALSE(form->checkpoints().isRunning());
    EXPECT_FALSE(form->checkpoints().isPending());
    EXPECT_FALSE(QFile::exists(storePath()));
    // The restore found nothing and kept what was there; the start itself is not a change.
    form->show();
    ASSERT_TRUE(form->checkpoints().isRunning());
    ASSERT_TRUE(settle(*form));
    // readStore() gives an empty array when there is no file, so this holds then too.
    EXPECT_FALSE(readStore().contains("Visible")) << readStore().constData();
    // The first change after it writes everything.
    form->loopBox->setChecked(true);
    EXPECT_TRUE(storeHolds("\"Loop_Checked\"=\"True\""));
    // No wait is needed: a save writes the whole state, and the loop box has just been seen in the
    // file.
    EXPECT_TRUE(readStore().contains("\"Item0\"=\"/m/a.mpg\""));
    EXPECT_TRUE(readStore().contains("\"AutoNext_Checked\"=\"True\""));
}

TEST_F(WindowCheckpoints, NothingIsWrittenInARunWhoseRestoreStoppedOnAWrongType) {
    // ShowCmd is otherwise stored as text, as in "3"; a dword under that name stops the restore.
    writeStore(kForm + "\"ShowCmd\"=dword:00000001\r\n\r\n" + kList +
               "\"Count\"=\"1\"\r\n\"Item0\"=\"/m/a.mpg\"\r\n");
    const QByteArray stored = readStore();
    auto form = start();
    ASSERT_EQ(errors, QStringList({"Invalid data type for 'ShowCmd'"}));
    EXPECT_FALSE(form->checkpoints().isRunning());
    form->setFileChooser([] { return QStringList{"/m/b.mpg"}; });
    form->addFiles();
    form->loopBox->setChecked(true);
    form->move(20, 30);
    EXPECT_FALSE(form->checkpoints().isPending());
    form->close();
    // Both final saves get their chance, at close and at destruction, and neither may replace a
    // file this run could not read to its end.
    form.reset();
    EXPECT_EQ(readStore(), stored);
}

TEST_F(WindowCheckpoints, TheSavedFlagIsLeftAloneSoTheDestroyTimeSaveStillRuns) {
    {
        // The inner scopes fix when the window dies: its destructor has to finish before the file
        // is read below them.
        auto form = start();
        form->autoAdvanceBox->setChecked(true);
        ASSERT_TRUE(storeHolds("\"AutoNext_Checked\"=\"True\""));
        EXPECT_TRUE(readStore().contains("\"Visible\"=\"0\""));
        EXPECT_FALSE(form->stateStorage().isSaved());
        // Nothing waits for this change, so it may still be unsaved when the scope ends.
        form->loopBox->setChecked(true);
        // Gone without a close: the destroy-time save waits for any checkpoint, then writes.
    }
    // Visible tells the saves apart: the checkpoint above wrote 0, the save at destruction writes
    // 1.
    EXPECT_TRUE(readStore().contains("\"Visible\"=\"1\"")) << readStore().constData();
    EXPECT_TRUE(readStore().contains("\"Loop_Checked\"=\"True\""));
    {
        // This window restores the loop box as checked from the first one's save, so unchecking it
        // is a real change.
        auto form = start();
        form->loopBox->setChecked(false);
        ASSERT_TRUE(storeHolds("\"Loop_Checked\"=\"False\""));
        form->close();
        EXPECT_TRUE(form->stateStorage().isSaved());
    }
    // The close saved, so the destroy did not.
    EXPECT_TRUE(readStore().contains("\"Visible\"=\"0\""));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(WindowCheckpoints, AFailingCheckpointIsShownOnceRetriedAtEachChangeAndAtCloseNeverDamaging) {
    // A known value on disk lets the test see that a failed write spares the old file. It is False
    // so that checking the box below is a change.
    writeStore(kForm + "\"AutoNext_Checked\"=\"False\"\r\n");
    const QByteArray before = readStore();
    auto form = start();
    QSignalSpy failures(&form->checkpoints().writer(), &CheckpointWriter::failed);
    QSignalSpy successes(&form->checkpoints().writer(), &CheckpointWriter::written);
    // A folder where the temporary file must go makes every write fail.
    ASSERT_TRUE(QDir().mkpath(storePath() + ".tmp"));
    form->autoAdvanceBox->setChecked(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.count() == 1; }));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(storePath())) << errors[0].toStdString();
    EXPECT_EQ(readStore(), before);

    // Each change tries again, silently while it keeps failing.
    form->loopBox->setChecked(true);
    // The count rises to 2 while no new message appears, which tells a silent retry from no retry.
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.count() == 2; }));
    form->move(50, 60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures.count() == 3; }));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(readStore(), before);

    // Room again: the next change lands, with everything before it.
    QDir(storePath() + ".tmp").removeRecursively();
    form->resize(700, 500);
    // 50 + 700 = 750 and 60 + 500 = 560: the move that could not be stored arrives together with
    // the resize.
    ASSERT_TRUE(storeHolds("\"NormPos\"=\"50,60,750,560\""));
    EXPECT_TRUE(readStore().contains("\"AutoNext_Checked\"=\"True\""));
    EXPECT_TRUE(readStore().contains("\"Loop_Checked\"=\"True\""));
    EXPECT_EQ(errors.size(), 1);

    // A failure after a success is news again.
    const QByteArray landed = readStore();
    ASSERT_TRUE(QDir().mkpath(storePath() + ".tmp"));
    form->loopBox->setChecked(false);
    // The success in between ended the run of failures, so this one is shown again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.size() == 2; }));
    EXPECT_EQ(readStore(), landed);

    // The close-time save tries once more, and lands.
    QDir(storePath() + ".tmp").removeRecursively();
    // No change follows the removal of the folder, so it takes the close to bring the unchecked
    // loop box to the file.
    form->close();
    EXPECT_TRUE(readStore().contains("\"Loop_Checked\"=\"False\"")) << readStore().constData();
    EXPECT_EQ(errors.size(), 2) << errors.join("|").toStdString();
    // No exact number is asked for, as the test does not fix how many writes the changes are
    // gathered into.
    EXPECT_GE(successes.count(), 1);
}

} // namespace
