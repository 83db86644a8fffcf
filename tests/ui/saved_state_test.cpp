/*
 * Runs the main window against a settings file on disk and checks what a start restores, what a
 * close writes and what becomes of unusable input. The usual path is to write registry-export
 * text, start a window, compare its list, index, options and placement, close it and read the file
 * again; inner blocks destroy one window before the next run begins. Later tests show a window
 * whose current file is not open yet, and check that the open waits for the first paint and that a
 * command or a close may come before it. The last ones cover a second file, which keeps playback
 * positions, audio tracks and the volume.
 */
#include "StoreFixture.h"
#include "support/Wait.h"
#include "ui/Panels.h"
#include "ui/PlaylistView.h"
#include "ui/PositionSlider.h"
#include "ui/VideoView.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <sys/stat.h>

namespace {

class SavedState : public StoredWindowTest {
protected:
    // Rows come back in ascending order, whatever order they were selected in.
    QList<int> selectedRows(MainWindow& form) {
        QList<int> rows;
        for (int i = 0; i < form.playlist().count(); ++i)
            if (form.playlist().isSelected(i))
                rows << i;
        return rows;
    }
};

TEST_F(SavedState, FirstRunStartsFromDefaultsAndTheFirstCloseStoresEverything) {
    {
        auto form = start();
        EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
        EXPECT_EQ(form->playlist().count(), 0);
        EXPECT_EQ(form->controller().currentIndex(), 0);
        EXPECT_FALSE(form->autoAdvanceBox->isChecked());
        // The store keeps edges, not sizes: with the designed client size of 811 x 542 this corner
        // gives a right edge of 209 + 811 = 1020 and a bottom of 100 + 542 = 642, as NormPos shows
        // below.
        EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(209, 100));
        // The restore leaves the settings key behind.
        EXPECT_TRUE(readStore().contains("[HKEY_CURRENT_USER\\.\\Tarnwick.ini]"));
        struct stat info = {};
        ASSERT_EQ(::stat(QFile::encodeName(storePath()).constData(), &info), 0);
        // The file exists before the first close, and its owner alone may read and write it. The
        // mask removes the file type bits from st_mode.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        form->close();
    }
    const QString text = QString::fromUtf8(readStore());
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const QString suffix = QString("(%1x%2)").arg(screen.width()).arg(screen.height());
    // Both positions are written twice, under the plain name and under the name with the screen
    // size. Backslashes are doubled by the file format and again by C++: four in the literal are
    // two in the file and one in the stored path.
    for (const QString& line :
         {QString("\"Flags\"=\"0\""), QString("\"ShowCmd\"=\"1\""),
          QString("\"PixelsPerInch\"=\"%1\"")
              .arg(qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch())),
          "\"MinMaxPos" + suffix + "\"=\"-1,-1,-1,-1\"", QString("\"MinMaxPos\"=\"-1,-1,-1,-1\""),
          "\"NormPos" + suffix + "\"=\"209,100,1020,642\"",
          QString("\"NormPos\"=\"209,100,1020,642\""), QString("\"Visible\"=\"0\""),
          QString("\"FileIndex_Value\"=\"0\""),
          QString("\"MPlayer_FileName\"=\"C:\\\\Video\\\\001.mpg\""),
          QString("\"AutoNext_Checked\"=\"False\""), QString("\"Loop_Checked\"=\"False\"")})
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    // An empty list writes no section at all, rather than a count of 0.
    EXPECT_FALSE(text.contains("ListBox1_Items"));
}

TEST_F(SavedState, TheListIndexOptionsAndPlaceComeBackWithTheCurrentItemLoadedNotPlaying) {
    {
        auto form = start();
        // The middle name has a blank and letters outside ASCII, so the round trip also covers the
        // file's encoding. It is the one made current below, so it must be openable after the
        // restore too.
        form->setFileChooser([] { return QStringList{"/m/a.mpg", "/m/ä ö.mpg", "/m/c.mpg"}; });
        form->addFiles();
        form->controller().setCurrentIndex(1);
        form->autoAdvanceBox->setChecked(true);
        form->loopBox->setChecked(true);
        form->move(300, 200);
        form->resize(900, 600);
        form->close();
    }
    auto form = start();
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
    EXPECT_EQ(form->playlist().items(), QStringList({"/m/a.mpg", "/m/ä ö.mpg", "/m/c.mpg"}));
    EXPECT_EQ(form->controller().currentIndex(), 1);
    EXPECT_TRUE(form->autoAdvanceBox->isChecked());
    EXPECT_TRUE(form->loopBox->isChecked());
    EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(300, 200));
    EXPECT_EQ(form->size(), QSize(900, 600));
    EXPECT_EQ(selectedRows(*form), QList<int>({1}));
    // Three items are listed but only the current one is opened. Opening it takes the slider's
    // maximum to 3000; with no file open it is 100.
    EXPECT_EQ(player->openedNames(), QStringList({"/m/ä ö.mpg"}));
    EXPECT_EQ(player->state(), PlayerState::Stopped);
    EXPECT_EQ(form->positionSlider->range().maximum(), 3000);
    // The topmost child at the button's centre must be the button itself, so nothing covers it at
    // the restored size.
    EXPECT_EQ(form->buttonPanel->childAt(form->playButton->geometry().center()), form->playButton);
    EXPECT_FALSE(form->controller().isListPlaying());
}

// A bad value falls back to its default without a message. A missing, zero, negative, non-numeric
// or wrongly typed count gives an empty list, and an index that is no number or lies outside the
// list becomes 0. Blanks around a number are accepted, but \"2x\" is not a number. One item of the
// wrong type discards the whole list, not just that item.
TEST_F(SavedState, StoredValuesTable) {
    struct Case {
        const char* name;
        QByteArray form;
        QByteArray list;
        QStringList items;
        int index;
        bool autoNext;
        QList<int> selected;
    };
    const QByteArray threeItems = "\"Item0\"=\"/m/a.mpg\"\r\n\"Item1\"=\"/m/b.mpg\"\r\n"
                                  "\"Item2\"=\"/m/c.mpg\"\r\n";
    const QStringList abc{"/m/a.mpg", "/m/b.mpg", "/m/c.mpg"};
    // The count decides the length, not the items present: a count of 5 with three stored items
    // gives two empty names at the end. With any items the current row is selected, with none
    // there is no selection.
    const Case cases[] = {
        {"count missing", "", threeItems, {}, 0, false, {}},
        {"count 0", "", "\"Count\"=\"0\"\r\n" + threeItems, {}, 0, false, {}},
        {"count negative", "", "\"Count\"=\"-2\"\r\n" + threeItems, {}, 0, false, {}},
        {"count not a number", "", "\"Count\"=\"three\"\r\n" + threeItems, {}, 0, false, {}},
        {"count with blanks", "", "\"Count\"=\" 3 \"\r\n" + threeItems, abc, 0, false, {0}},
        {"count larger than the items",
         "",
         "\"Count\"=\"5\"\r\n" + threeItems,
         abc + QStringList{"", ""},
         0,
         false,
         {0}},
        {"index beyond the count",
         "\"FileIndex_Value\"=\"5\"\r\n",
         "\"Count\"=\"3\"\r\n" + threeItems,
         abc,
         0,
         false,
         {0}},
        {"negative index",
         "\"FileIndex_Value\"=\"-1\"\r\n",
         "\"Count\"=\"3\"\r\n" + threeItems,
         abc,
         0,
         false,
         {0}},
        {"index not a number",
         "\"FileIndex_Value\"=\"2x\"\r\n",
         "\"Count\"=\"3\"\r\n" + threeItems,
         abc,
         0,
         false,
         {0}},
        {"index kept",
         "\"FileIndex_Value\"=\" 2\"\r\n",
         "\"Count\"=\"3\"\r\n" + threeItems,
         abc,
         2,
         false,
         {2}},
        {"lower-case true", "\"AutoNext_Checked\"=\"true\"\r\n", "", {}, 0, true, {}},
        {"1 is not a Boolean", "\"AutoNext_Checked\"=\"1\"\r\n", "", {}, 0, false, {}},
        {"a count of the wrong type",
         "",
         "\"Count\"=dword:00000003\r\n" + threeItems,
         {},
         0,
         false,
         {}},
        {"an item of the wrong type",
         "",
         "\"Count\"=\"2\"\r\n\"Item0\"=\"/m/a.mpg\"\r\n\"Item1\"=dword:00000001\r\n",
         {},
         0,
         false,
         {}},
        {"items keep their blanks",
         "",
         "\"Count\"=\"1\"\r\n\"Item0\"=\" /m/a.mpg \"\r\n",
         {" /m/a.mpg "},
         0,
         false,
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The blank line closes the form's section. A case without list values gets no list
        // section at all.
        writeStore(kForm + c.form + "\r\n" + (c.list.isEmpty() ? QByteArray() : kList + c.list));
        // Messages pile up over the whole test, so they are cleared for the count at the end of
        // each case.
        errors.clear();
        auto form = start();
        EXPECT_EQ(form->playlist().items(), c.items);
        EXPECT_EQ(form->controller().currentIndex(), c.index);
        EXPECT_EQ(form->autoAdvanceBox->isChecked(), c.autoNext);
        // In the check that follows, value() gives an empty string for an empty list, which
        // therefore expects no error.
        EXPECT_EQ(selectedRows(*form), c.selected);
        // Only " /m/a.mpg " is not a known file: its open fails and is reported.
        EXPECT_EQ(errors.size(), c.items.value(c.index).startsWith(' ') ? 1 : 0);
    }
}

TEST_F(SavedState, PlacementTable) {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const QByteArray suffix = QString("(%1x%2)").arg(screen.width()).arg(screen.height()).toUtf8();
    // The cases add 24 to this, so that their stored resolution differs from the screen's on any
    // machine.
    const int ppi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
    struct Case {
        const char* name;
        QByteArray values;
        QRect frame; // frame top-left and client size
        Qt::WindowStates state;
    };
    // NormPos holds left, top, right and bottom, while the expected frame holds a size:
    // 10,20,610,420 becomes 600 x 400. Numbers missing at the end keep the window's present edges,
    // so \"10 20\" gives 1020 - 10 = 1010 by 642 - 20 = 622. A different resolution discards the
    // position and size but not ShowCmd, so the window is still maximized.
    const Case cases[] = {
        {"plain NormPos", "\"NormPos\"=\"10,20,610,420\"\r\n", {10, 20, 600, 400}, {}},
        {"the screen's own NormPos wins",
         "\"NormPos\"=\"10,20,610,420\"\r\n\"NormPos" + suffix + "\"=\"30,40,530,440\"\r\n",
         {30, 40, 500, 400},
         {}},
        {"another screen's NormPos is ignored",
         "\"NormPos\"=\"10,20,610,420\"\r\n\"NormPos(1x1)\"=\"30,40,530,440\"\r\n",
         {10, 20, 600, 400},
         {}},
        {"NormPos of zeros", "\"NormPos\"=\"0,0,0,0\"\r\n", {209, 100, 811, 542}, {}},
        {"other pixels per inch",
         "\"NormPos\"=\"10,20,610,420\"\r\n\"PixelsPerInch\"=\"" + QByteArray::number(ppi + 24) +
             "\"\r\n\"ShowCmd\"=\"3\"\r\n",
         {209, 100, 811, 542},
         Qt::WindowMaximized},
        {"missing numbers keep the current edges",
         "\"NormPos\"=\"10 20\"\r\n",
         {10, 20, 1010, 622},
         {}},
        {"ShowCmd 3", "\"ShowCmd\"=\"3\"\r\n", {209, 100, 811, 542}, Qt::WindowMaximized},
        {"ShowCmd 1", "\"ShowCmd\"=\"1\"\r\n", {209, 100, 811, 542}, {}},
        {"ShowCmd text", "\"ShowCmd\"=\"max\"\r\n", {209, 100, 811, 542}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeStore(kForm + c.values);
        auto form = start();
        EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
        // Only the maximized bit is compared, because the window may carry other state bits as
        // well.
        EXPECT_EQ(form->windowState() & Qt::WindowMaximized, c.state);
        if (!(c.state & Qt::WindowMaximized)) {
            EXPECT_EQ(form->frameGeometry().topLeft(), c.frame.topLeft());
            EXPECT_EQ(form->size(), c.frame.size());
        } else {
            // A maximized window fills the screen, so the restored size can only be seen in its
            // normal geometry.
            EXPECT_EQ(form->normalGeometry().size(), c.frame.size());
        }
    }
}

// Where the window system keeps positions to itself (Wayland), the size and the state come back
// and the stored left and top are written back exactly as they were read, whatever Qt reports
// as the window's position there.
TEST_F(SavedState, WherePositionsAreHiddenTheStoredLeftAndTopSurviveAndTheSizeIsKept) {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const QByteArray suffix = QString("(%1x%2)").arg(screen.width()).arg(screen.height()).toUtf8();
    const int ppi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
    struct Case {
        const char* name;
        QByteArray values;
        QSize restoredSize;
        QSize resizeTo; // empty: left as restored
        QByteArray saved;
    };
    // The saved right and bottom are the stored left and top plus the size at the close. Resized
    // to 900 x 600, the window at 123,77 is saved as 123 + 900 = 1023 and 77 + 600 = 677. Where
    // the resolution differs, the designed 811 x 542 is added instead, giving 934 and 619.
    // Negative edges follow the same sum: -1500 + 808 = -692.
    const Case cases[] = {
        {"a place saved on X11",
         "\"NormPos\"=\"123,77,931,589\"\r\n",
         {808, 512},
         {},
         "123,77,931,589"},
        {"resized meanwhile",
         "\"NormPos\"=\"123,77,931,589\"\r\n",
         {808, 512},
         {900, 600},
         "123,77,1023,677"},
        {"negative and off-screen edges stay as they were",
         "\"NormPos\"=\"-1500,-40,-692,472\"\r\n",
         {808, 512},
         {},
         "-1500,-40,-692,472"},
        {"the screen's own NormPos wins",
         "\"NormPos\"=\"10,20,610,420\"\r\n\"NormPos" + suffix + "\"=\"30,40,530,440\"\r\n",
         {500, 400},
         {},
         "30,40,530,440"},
        {"other pixels per inch: the size is not applied, the place is still kept",
         "\"NormPos\"=\"123,77,931,589\"\r\n\"PixelsPerInch\"=\"" + QByteArray::number(ppi + 24) +
             "\"\r\n",
         {811, 542},
         {},
         "123,77,934,619"},
        {"nothing stored: the designed place",
         "\"Flags\"=\"0\"\r\n",
         {811, 542},
         {},
         "209,100,1020,642"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeStore(kForm + c.values);
        {
            std::future<StoredState> reading = StoredState::readAhead(storePath());
            auto form = make();
            // This has to come before the restore, which already depends on whether positions can
            // be used. The future is then moved in, as it can be neither copied nor read twice.
            form->setPositions(WindowPlacementAdapter::Positions::Hidden);
            form->restoreFrom(std::move(reading));
            form->show();
            EXPECT_EQ(form->size(), c.restoredSize);
            // A default QSize is -1 x -1 and counts as empty, so such cases keep the restored
            // size.
            if (!c.resizeTo.isEmpty())
                form->resize(c.resizeTo);
            // Wherever Qt thinks the window is, the save does not take it from there.
            form->move(-3, -30);
            form->close();
        }
        // Both names get the same value, whichever of them the restore read.
        const QByteArray text = readStore();
        EXPECT_TRUE(text.contains("\"NormPos\"=\"" + c.saved + "\"")) << text.constData();
        EXPECT_TRUE(text.contains("\"NormPos" + suffix + "\"=\"" + c.saved + "\""))
            << text.constData();
    }
}

TEST_F(SavedState, WherePositionsAreHiddenAMaximizedWindowKeepsItsNormalSize) {
    writeStore(kForm + "\"NormPos\"=\"123,77,931,589\"\r\n\"ShowCmd\"=\"3\"\r\n");
    {
        std::future<StoredState> reading = StoredState::readAhead(storePath());
        auto form = make();
        form->setPositions(WindowPlacementAdapter::Positions::Hidden);
        form->restoreFrom(std::move(reading));
        form->show();
        EXPECT_TRUE(form->isMaximized());
        // Closed while maximized, the window must store its normal size of 808 x 512 and not the
        // screen's, or the next run would have nothing to return to.
        form->close();
    }
    const QByteArray text = readStore();
    EXPECT_TRUE(text.contains("\"NormPos\"=\"123,77,931,589\"")) << text.constData();
    EXPECT_TRUE(text.contains("\"ShowCmd\"=\"3\"")) << text.constData();
}

TEST_F(SavedState, MinimizedShowCommandsShowTheWindowThenMinimizeIt) {
    for (QByteArray cmd : {"2", "6", "7"}) {
        writeStore(kForm + "\"ShowCmd\"=\"" + cmd + "\"\r\n");
        auto form = start();
        EXPECT_TRUE(form->isVisible());
        // Minimizing follows after the window is shown and goes through the window system, so it
        // is waited for instead of checked at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->isMinimized(); }, 10000)) << cmd.constData();
    }
}

// Unlike a bad list value, a wrong type here is reported and ends the restore before the options
// and the list are read. Saving after that would replace good stored values with defaults, so the
// close must leave the file byte for byte as it was.
TEST_F(SavedState, APlacementValueOfTheWrongTypeStopsTheRestoreAndThisRunSavesNothing) {
    const QByteArray stored = kForm +
                              "\"ShowCmd\"=dword:00000001\r\n\"AutoNext_Checked\"=\"True\"\r\n"
                              "\r\n" +
                              kList + "\"Count\"=\"1\"\r\n\"Item0\"=\"/m/a.mpg\"\r\n";
    writeStore(stored);
    const QByteArray before = readStore();
    {
        auto form = start();
        EXPECT_EQ(errors, QStringList({"Invalid data type for 'ShowCmd'"}));
        EXPECT_EQ(form->playlist().count(), 0);
        EXPECT_FALSE(form->autoAdvanceBox->isChecked());
        EXPECT_TRUE(player->openedNames().isEmpty());
        form->close();
    }
    EXPECT_EQ(readStore(), before);
}

TEST_F(SavedState, AMissingCurrentFileIsReportedButTheRestStaysAndIsSavedAgain) {
    writeStore(kForm + "\"FileIndex_Value\"=\"1\"\r\n\r\n" + kList +
               "\"Count\"=\"2\"\r\n\"Item0\"=\"/m/a.mpg\"\r\n\"Item1\"=\"/m/gone.mpg\"\r\n");
    {
        auto form = start();
        // Delivers what is still queued, so that a second report of the same failure would be
        // counted too.
        deliverPostedEvents();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains("gone.mpg"));
        // One entry, and it is true: the message came while the window was already on screen.
        EXPECT_EQ(errorsOverTheWindow, QList<bool>({true}));
        EXPECT_EQ(selectedRows(*form), QList<int>({1}));
        EXPECT_EQ(player->state(), PlayerState::NotReady);
        // Without an open file there is no length to take over, so the maximum stays at 100.
        EXPECT_EQ(form->positionSlider->range().maximum(), 100);
        form->close();
    }
    EXPECT_TRUE(readStore().contains("\"Item1\"=\"/m/gone.mpg\""));
    EXPECT_TRUE(readStore().contains("\"FileIndex_Value\"=\"1\""));
}

// The picture is drawn into the video view for the window's life; a close keeps the file open.
TEST_F(SavedState, ClosingKeepsThePictureAndTheFileOpen) {
    writeStore(kList + "\"Count\"=\"1\"\r\n\"Item0\"=\"/m/a.mpg\"\r\n");
    auto form = start();
    EXPECT_EQ(player->videoTarget(), form->videoView);
    form->close();
    EXPECT_EQ(player->videoTarget(), form->videoView);
    EXPECT_EQ(player->state(), PlayerState::Stopped);
    // The stored name is that of the opened file, although the settings held no such value at the
    // start.
    EXPECT_TRUE(readStore().contains("\"MPlayer_FileName\"=\"/m/a.mpg\""));
}

TEST_F(SavedState, SavingAShorterListLeavesNoSurplusAndAnEmptyListRemovesTheSection) {
    writeStore(kList + "\"Count\"=\"3\"\r\n\"Item0\"=\"/m/a.mpg\"\r\n\"Item1\"=\"/m/b.mpg\"\r\n"
                       "\"Item2\"=\"/m/c.mpg\"\r\n");
    {
        auto form = start();
        // Row -1 stands for all rows. The restore has selected row 0, and without this call it
        // would be removed together with row 2, leaving a count of 1.
        form->playlist().setSelected(-1, false);
        form->playlist().setSelected(2, true);
        form->playlist().removeSelected();
        form->close();
    }
    EXPECT_TRUE(readStore().contains("\"Count\"=\"2\""));
    // The section is replaced as a whole. If the new values were merely laid over the old ones,
    // Item2 would remain beyond the count of 2.
    EXPECT_FALSE(readStore().contains("Item2"));
    {
        auto form = start();
        form->playlist().clear();
        form->close();
    }
    EXPECT_FALSE(readStore().contains("ListBox1_Items"));
    auto form = start();
    EXPECT_EQ(form->playlist().count(), 0);
    EXPECT_EQ(form->controller().currentIndex(), 0);
}

TEST_F(SavedState, AFailedSaveKeepsTheOldFileAndIsTriedOnceMoreAtDestroy) {
    writeStore(kForm + "\"AutoNext_Checked\"=\"False\"\r\n");
    const QByteArray before = readStore();
    {
        auto form = start();
        // The option now differs from the stored one, so a save that got through would show in the
        // comparison with the old text.
        form->autoAdvanceBox->setChecked(true);
        // A folder where the save's temporary file must go makes every save fail.
        ASSERT_TRUE(QDir().mkpath(storePath() + ".tmp"));
        form->close();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(storePath())) << errors[0].toStdString();
        // Not being marked as saved is what makes the destructor try again when this block ends.
        // That attempt fails as well and brings the second message.
        EXPECT_FALSE(form->stateStorage().isSaved());
    }
    EXPECT_EQ(errors.size(), 2) << "the destroy-time save tries again";
    EXPECT_EQ(readStore(), before);
    // Nothing may remain in the way of later saves in the same place.
    QDir(storePath() + ".tmp").removeRecursively();
}

TEST_F(SavedState, ADamagedFileIsMovedAsideAndTheUserToldWhere) {
    {
        // The inner block closes the file, so its bytes are on disk before the window reads them.
        QFile f(storePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a registry export\n\x01\x02");
    }
    auto form = start();
    ASSERT_EQ(errors.size(), 1) << errors.join("|").toStdString();
    // The pattern also matches the lock file kept beside the store, which is taken out before
    // counting.
    QStringList aside = QDir(home.path() + "/tarnwick").entryList({"registry.reg.*"}, QDir::Files);
    aside.removeAll("registry.reg.lock");
    ASSERT_EQ(aside.size(), 1);
    // The message must give the new name, as that is how the user finds the old contents, which
    // are kept unchanged.
    EXPECT_TRUE(errors[0].contains(aside[0])) << errors[0].toStdString();
    EXPECT_EQ(form->playlist().count(), 0);
    QFile moved(home.path() + "/tarnwick/" + aside[0]);
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(moved.readAll().startsWith("this is not a registry export"));
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    // The filter only watches; the widget still paints itself, as the event is passed on.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The stored list a, b with b current; the restore leaves the focus on a.
class DeferredOpen : public SavedState {
protected:
    // The store is written during construction, after the base class is built and before the test
    // body makes its window.
    DeferredOpen() { storeTwoItems(); }
    // The stored file name, c, is deliberately in neither list row. A test that sees b opened thus
    // knows that the name came from the list and the index, not from this value.
    void storeTwoItems() {
        writeStore(
            kForm + "\"FileIndex_Value\"=\"1\"\r\n\"MPlayer_FileName\"=\"/m/c.mpg\"\r\n\r\n" +
            kList + "\"Count\"=\"2\"\r\n\"Item0\"=\"/m/a.mpg\"\r\n\"Item1\"=\"/m/b.mpg\"\r\n");
    }
};

TEST_F(DeferredOpen, TheCurrentItemOpensOnceAfterTheWindowIsOnScreenAndPainted) {
    auto form = make();
    // A scroll area paints its rows on the viewport, so that is the widget to watch rather than
    // the view.
    PaintCounter list(form->playlistView->viewport());
    QList<bool> onScreenAtOpen;
    QList<int> paintsAtOpen;
    // Called at the moment of the open, it records whether the window was on screen and how many
    // paints the list had had. Looking afterwards could not tell which came first. It must be set
    // before show(), which can lead to the open.
    player->setOpenObserver([&] {
        onScreenAtOpen << onScreen(*form);
        paintsAtOpen << list.paints;
    });
    form->show();
    // Everything but the open is done before the window shows.
    EXPECT_TRUE(player->calls().isEmpty());
    // The index, the selection and the file name are already those of b, although the player has
    // not been touched. The open is the only step left.
    EXPECT_EQ(player->state(), PlayerState::NotReady);
    EXPECT_EQ(form->controller().currentIndex(), 1);
    EXPECT_EQ(selectedRows(*form), QList<int>({1}));
    EXPECT_EQ(form->player().fileName(), "/m/b.mpg");
    EXPECT_TRUE(form->controller().hasPendingOpen());

    ASSERT_TRUE(QTest::qWaitFor([&] { return player->state() == PlayerState::Stopped; }));
    EXPECT_FALSE(form->controller().hasPendingOpen());
    EXPECT_EQ(onScreenAtOpen, QList<bool>({true}));
    ASSERT_EQ(paintsAtOpen.size(), 1);
    // At least one paint came first, so a slow open cannot hold back the first sight of the list.
    EXPECT_GT(paintsAtOpen[0], 0);
    EXPECT_EQ(form->positionSlider->range().maximum(), 3000);
    EXPECT_FALSE(form->controller().isListPlaying());
    // Later exposures open nothing more.
    form->hide();
    form->show();
    deliverPostedEvents();
    EXPECT_EQ(player->calls(), QStringList({"open"}));
    EXPECT_EQ(player->openedNames(), QStringList({"/m/b.mpg"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

// A command given before the open has run finds the restored item open, as it would have been,
// and nothing opens on top of it afterwards. The tick opens nothing early.
// A command as the window's bindings run it.
std::function<void(MainWindow&)> run(void (Controller::*command)()) {
    // Turns a member function into a call that goes through Controller::run, the way the window
    // gives its commands. The pointer is copied into the returned function, while the inner lambda
    // only borrows it and the window, which is enough because run executes it before returning.
    return [command](MainWindow& f) { f.controller().run([&] { (f.controller().*command)(); }); };
}

TEST_F(DeferredOpen, ACommandBeforeTheOpenRunsItFirstAndNothingOpensAfterwards) {
    struct Case {
        const char* name;
        std::function<void(MainWindow&)> command;
        QStringList callsAtOnce;
        QStringList callsAfterwards;
    };
    const QStringList doubleClick{"open", "stop", "open", "close", "open", "play"};
    // The first \"open\" in a row is the delayed one for b, and what follows belongs to the
    // command. For play that is closing b, then opening and playing the focused item. Adding files
    // needs no more than the delayed open. The tick alone starts nothing, so its open appears only
    // afterwards.
    const Case cases[] = {
        {"play", run(&Controller::play), {"open", "close", "open", "play"}, {}},
        {"stop", run(&Controller::pause), {"open", "togglePause"}, {}},
        {"double click", run(&Controller::activateItem), doubleClick, {}},
        {"add",
         [](MainWindow& f) {
             f.setFileChooser([] { return QStringList{"/m/c.mpg"}; });
             f.addFiles();
         },
         {"open"},
         {}},
        {"clear", run(&Controller::clearList), {"open", "stop"}, {}},
        {"delete", run(&Controller::deleteSelected), {"open", "stop", "open"}, {}},
        {"seek",
         [](MainWindow& f) { f.positionSlider->range().setValue(50); },
         {"open", "setPosition", "setPosition"},
         {}},
        {"tick", [](MainWindow& f) { f.controller().tick(); }, {}, {"open"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous window saved its own state when it went.
        storeTwoItems();
        auto form = make();
        form->show();
        // The command comes straight after show(), before the event loop has had a chance to run
        // the delayed open.
        c.command(*form);
        EXPECT_EQ(player->calls(), c.callsAtOnce);
        // Once exposed, the window has what it waits for. Any open still queued would run now and
        // show up as a call too many.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        deliverPostedEvents();
        EXPECT_EQ(player->calls(), c.callsAtOnce + c.callsAfterwards);
        // value(0) gives an empty string if nothing was opened, so the check fails instead of
        // reading past the end.
        EXPECT_EQ(player->openedNames().value(0), "/m/b.mpg");
        EXPECT_FALSE(form->controller().hasPendingOpen());
        EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
    }
}

TEST_F(DeferredOpen, PlayBeforeTheOpenPlaysTheFocusItemAsAfterAnyRestore) {
    auto form = make();
    form->show();
    form->controller().run([&] { form->controller().play(); });
    deliverPostedEvents();
    // The current item b is opened first, but play goes by the focus, which the restore left on a.
    // The two differ here on purpose, so that mixing them up would be noticed.
    EXPECT_EQ(player->openedNames(), QStringList({"/m/b.mpg", "/m/a.mpg"}));
    EXPECT_EQ(player->state(), PlayerState::Playing);
    EXPECT_EQ(form->player().fileName(), "/m/a.mpg");
    EXPECT_TRUE(form->controller().isListPlaying());
}

TEST_F(DeferredOpen, ClosingBeforeTheOpenOpensNothingAndStoresWhatAnOpenedRunStores) {
    {
        auto opened = start();
        ASSERT_EQ(player->openedNames(), QStringList({"/m/b.mpg"}));
        opened->close();
    }
    const QByteArray afterOpen = readStore();

    // The first run rewrote the store on closing, so it is put back to let both runs start from
    // the same text.
    storeTwoItems();
    auto form = make();
    form->show();
    form->close();
    // An open left in the queue would run here, after the close, so the empty call list shows that
    // closing cancels it.
    deliverPostedEvents();
    EXPECT_TRUE(player->calls().isEmpty());
    EXPECT_EQ(readStore(), afterOpen);
    // The stored name is b in both runs, not the c they started with: the restore sets it from the
    // current item even if that is never opened.
    EXPECT_TRUE(afterOpen.contains("\"MPlayer_FileName\"=\"/m/b.mpg\"")) << afterOpen.constData();
    EXPECT_TRUE(afterOpen.contains("\"FileIndex_Value\"=\"1\""));
}

TEST_F(DeferredOpen, AFailingOpenBeforeACommandIsShownOnceAndTheCommandStillRuns) {
    auto form = make();
    // The file is marked as broken before show(), so even the earliest possible open meets the
    // failure.
    player->addBrokenFile("/m/b.mpg", "b.mpg: Unrecognized file format");
    form->show();
    form->controller().run([&] { form->controller().play(); });
    deliverPostedEvents();
    // The failure is reported once, by the delayed open that the command sets off. It does not
    // stop the command, which goes on to open and play a.
    EXPECT_EQ(errors, QStringList({"b.mpg: Unrecognized file format"}));
    EXPECT_EQ(player->openedNames(), QStringList({"/m/b.mpg", "/m/a.mpg"}));
    EXPECT_EQ(player->state(), PlayerState::Playing);
}

// What the player remembers lives in a file of its own, the option to go on beside the others.
class PlaybackMemoryAcrossRuns : public SavedState {
protected:
    // A file that cannot be opened reads as empty, so the caller's comparison fails and prints
    // nothing rather than stopping the test.
    QByteArray readMemory() const {
        QFile f(memoryPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Returns 0 if no audio track is selected. Tracks of other kinds may be selected at the same
    // time, hence the check of the kind.
    int selectedAudio() const {
        for (const MediaTrack& t : player->tracks())
            if (t.kind == MediaTrack::Kind::Audio && t.selected)
                return t.id;
        return 0;
    }
};

TEST_F(PlaybackMemoryAcrossRuns, WhereTheFilmWasLeftItsSoundAndTheVolumeComeBack) {
    {
        auto form = start();
        form->setFileChooser([] { return QStringList{kFilm, "/m/a.mpg"}; });
        form->addFiles();
        form->controller().run([&] { form->controller().activateItem(); });
        // Moves playback on to 40000, the place that must be in the file after the close.
        player->advance(40000);
        form->controller().run([&] { form->controller().selectAudioTrack(2); });
        // One step is 0.05: two steps down from full volume give the 0.9 stored below, one gives
        // the 0.95 of the next test.
        form->controller().volume().step(-2);
        form->close();
        // The place is not the settings file's: that keeps the option only.
        EXPECT_FALSE(readStore().contains("40000")) << readStore().constData();
        EXPECT_TRUE(readStore().contains("\"Resume_Checked\"=\"True\""));
    }
    const QByteArray memory = readMemory();
    EXPECT_TRUE(memory.startsWith("Tarnwick playback state 1\nvolume\t0.9\n"))
        << memory.constData();
    // The fields are separated by tabs. Here 40000 is the position and 2 the audio track chosen
    // above, and the path stands last.
    EXPECT_TRUE(memory.contains("file\t40000\t2\t-\t/m/film.mkv\n")) << memory.constData();
    {
        auto form = start();
        EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
        EXPECT_EQ(player->fileName(), kFilm);
        // The place is restored without playback: the player stays stopped at 40000, and the
        // slider must show the same value.
        EXPECT_EQ(player->position(), 40000);
        EXPECT_EQ(form->positionSlider->range().value(), 40000);
        EXPECT_EQ(player->state(), PlayerState::Stopped);
        EXPECT_EQ(selectedAudio(), 2);
        EXPECT_DOUBLE_EQ(player->volume(), 0.9);
        // The check off: kept in the settings file.
        form->controller().options().setResume(false);
        form->close();
        EXPECT_TRUE(readStore().contains("\"Resume_Checked\"=\"False\""));
    }
    // With the option off the film starts from 0 again, but its audio track is still restored, so
    // the option governs the position alone.
    auto form = start();
    EXPECT_FALSE(form->controller().options().resume());
    EXPECT_EQ(player->position(), 0);
    // Its sound is the film's all the same.
    EXPECT_EQ(selectedAudio(), 2);
}

TEST_F(PlaybackMemoryAcrossRuns, ADamagedFileIsPutAsideWithAMessageAndTheRunGoesOn) {
    {
        // On a first run the folder does not exist yet, and opening the file for writing would not
        // create it.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(memoryPath()).path()));
        QFile damaged(memoryPath());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("\x89PNG not this file");
    }
    auto form = start();
    ASSERT_EQ(errors.size(), 1);
    // The message names both the expected path and the new name with its \".damaged-\" part. The
    // file is renamed rather than copied, so nothing is left under the old path and exactly one
    // file lies beside it.
    EXPECT_TRUE(errors[0].contains(memoryPath())) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(".damaged-")) << errors[0].toStdString();
    EXPECT_FALSE(QFile::exists(memoryPath()));
    EXPECT_EQ(QDir(home.path() + "/state/tarnwick").entryList({"playback.state.damaged-*"}).size(),
              1);
    // What changes from now on is written afresh.
    form->controller().volume().step(-1);
    // Closing writes a new file at the old path. One step down from full volume gives 0.95, so the
    // damaged file had no effect on the volume.
    form->close();
    EXPECT_TRUE(readMemory().contains("volume\t0.95\n")) << readMemory().constData();
}

} // namespace
