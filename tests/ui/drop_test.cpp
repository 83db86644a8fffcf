// Drops on the window as a file manager makes them (text/uri-list), and drags of the list's own
// items: where the items go, what is refused, what plays, and where the current index ends up.
#include "control/Controller.h"
#include "support/FakePlayer.h"
#include "support/TestPrinting.h"
#include "ui/MainWindow.h"
#include "ui/OpenDialog.h"
#include "ui/Panels.h"
#include "ui/PlaylistView.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The window's list starts with a, b and c, which are real files in a folder of the test's own,
// because drops are checked against the disk. Tests speak of files by their names relative to that
// folder: path() and url() turn a name into what is dropped, and names() turns the list back. The
// drag helpers all end in dragAndDrop(), which sends the events straight to a widget, so no mouse
// or window system takes part.
class Drops : public ::testing::Test {
protected:
    Drops() {
        // Set before the window is built, so that it reads and saves its state in the test's own
        // folder.
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        qputenv("XDG_STATE_HOME", (home.path() + "/state").toLocal8Bit());
        auto fake = std::make_unique<FakePlayer>();
        // The window takes ownership of the player; this plain pointer is good only as long as the
        // window lives.
        player = fake.get();
        window = std::make_unique<MainWindow>(std::move(fake));
        window->setErrorPresenter([this](const QString&, const QString& m) { errors << m; });
        window->controller().positionTimer().stop();
        window->show();
        // Drop points are computed from row rectangles, so the window has to be on screen and laid
        // out first.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        view = window->playlistView;
        for (const char* name : {"a.mpg", "b.mpg", "c.mpg"})
            file(name);
        const QStringList chosen{path("a.mpg"), path("b.mpg"), path("c.mpg")};
        // The names are captured by value, since the window keeps the chooser after this
        // constructor's locals are gone.
        window->setFileChooser([chosen] { return chosen; });
        window->addFiles();
        // Lets the view lay out the new rows before a test asks where they are.
        QApplication::processEvents();
    }

    // A real file the player knows.
    QString file(const QString& name) {
        const QString p = path(name);
        // The name may hold a folder: "sub/y.mpg" first creates "sub".
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        // The fake player goes by the path and the given 3000 ms, so one byte of content is
        // enough.
        player->addFile(p, 3000);
        return p;
    }
    QString path(const QString& name) const { return files.filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }
    QStringList names() const {
        QStringList out;
        // An item inside the folder loses the folder and the slash after it, so that "d/clip2.avi"
        // remains. Any other item is kept whole and stands out in a comparison.
        for (const QString& item : window->playlist().items())
            out << (item.startsWith(files.path() + '/') ? item.mid(files.path().size() + 1) : item);
        return out;
    }
    Playlist& list() { return window->playlist(); }

    // The point of the viewport in the upper or lower half of the row.
    QPoint onRow(int row, bool lowerHalf) const {
        // Two pixels inside the edge keep the point within the row, while the half it lies in
        // decides between a drop before the row and one after it.
        const QRect r = view->visualRect(view->model()->index(row, 0));
        return {r.left() + 20, lowerHalf ? r.bottom() - 2 : r.top() + 2};
    }

    // A drag that enters the widget, moves to the point and drops there, as Qt delivers it.
    // Returns the action the drop was taken with; IgnoreAction when it was refused.
    Qt::DropAction dragAndDrop(QWidget* target, QPoint at, const QMimeData& data,
                               Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction |
                                                         Qt::LinkAction) {
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // As in a real drag, a widget that refuses the enter gets neither a move nor a drop, so a
        // refusal at any of the three stages comes back as IgnoreAction.
        if (!enter.isAccepted())
            return Qt::IgnoreAction;
        QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        if (!move.isAccepted())
            return Qt::IgnoreAction;
        QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // What the drop starts runs once it is over.
        QApplication::processEvents();
        // Read only after the events have run; the data belongs to the caller and outlives them.
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }
    Qt::DropAction dropUrls(QWidget* target, QPoint at, const QList<QUrl>& urls,
                            Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction |
                                                      Qt::LinkAction) {
        QMimeData data;
        data.setUrls(urls);
        return dragAndDrop(target, at, data, offered);
    }
    Qt::DropAction dropOnList(QPoint at, const QList<QUrl>& urls) {
        // The viewport and not the view is the target: an item view takes its drags there, and the
        // row rectangles are in its coordinates.
        return dropUrls(view->viewport(), at, urls);
    }
    void select(const QList<int>& rows) {
        // Row -1 clears the selection, so exactly the given rows end up selected.
        list().setSelected(-1, false);
        for (int r : rows)
            list().setSelected(r, true);
    }
    Qt::DropAction moveSelectionTo(QPoint at) {
        // Only a move is offered, unlike for files. The temporary mime data lives until the whole
        // call is over, which covers all three events.
        return dragAndDrop(view->viewport(), at, *view->selectionMimeData(), Qt::MoveAction);
    }

    // Declared before the window, so it is destroyed after it: the window still saves its state
    // into this folder when it goes.
    QTemporaryDir home;
    QTemporaryDir files;
    FakePlayer* player = nullptr;
    std::unique_ptr<MainWindow> window;
    PlaylistView* view = nullptr;
    QStringList errors;
};

TEST_F(Drops, FilesGoBetweenTheRowsTheyAreDroppedOnAndBelowTheLastItem) {
    file("x.mpg");
    file("y.mpg");
    // b.mpg is current. Two files go in before it and then one more, so its index runs from 1 to 3
    // to 4; the check at the end therefore looks it up by path.
    window->controller().setCurrentIndex(1);
    // The upper half of a row: before it; the lower half: after it; below the items: at the end.
    EXPECT_EQ(dropOnList(onRow(1, false), {url("x.mpg"), url("y.mpg")}), Qt::CopyAction);
    EXPECT_EQ(names(), QStringList({"a.mpg", "x.mpg", "y.mpg", "b.mpg", "c.mpg"}));
    // y.mpg is in the list already: a second drop adds it again, it neither moves nor is skipped.
    EXPECT_EQ(dropOnList(onRow(0, true), {url("y.mpg")}), Qt::CopyAction);
    EXPECT_EQ(names(), QStringList({"a.mpg", "y.mpg", "x.mpg", "y.mpg", "b.mpg", "c.mpg"}));
    const QRect last = view->visualRect(view->model()->index(list().count() - 1, 0));
    // The next drop needs free space below the last row; in a shorter view its point would lie
    // outside.
    ASSERT_LT(last.bottom() + 30, view->viewport()->height());
    EXPECT_EQ(dropOnList({last.left() + 5, last.bottom() + 20}, {url("x.mpg")}), Qt::CopyAction);
    EXPECT_EQ(names().last(), "x.mpg");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    // The current index kept to b.mpg; nothing was opened or played.
    EXPECT_EQ(list().at(window->controller().currentIndex()), path("b.mpg"));
    EXPECT_TRUE(player->calls().isEmpty());
}

TEST_F(Drops, ARowIsFoundAlsoRightOfItsText) {
    const QRect row = view->visualRect(view->model()->index(2, 0));
    // The result is the row to insert before: 2 for the upper half of row 2, 3 for its lower half.
    // Below the items it is the count, here also 3, and in an empty list it is 0.
    EXPECT_EQ(view->dropRowAt({view->viewport()->width() - 3, row.top() + 1}), 2);
    EXPECT_EQ(view->dropRowAt({view->viewport()->width() - 3, row.bottom() - 1}), 3);
    EXPECT_EQ(view->dropRowAt({3, row.bottom() + 40}), 3);
    list().clear();
    EXPECT_EQ(view->dropRowAt({3, 3}), 0);
}

TEST_F(Drops, AFolderGivesItsMovieFilesInNaturalOrderWithoutItsSubfolders) {
    for (const char* name :
         {"d/clip10.mpg", "d/clip2.avi", "d/Clip1.MOV", "d/readme.txt", "d/sub/deep.mpg"})
        file(name);
    EXPECT_EQ(dropOnList(onRow(0, false), {url("d")}), Qt::CopyAction);
    // Numbers count as numbers and case is ignored: clip2 comes before clip10, where plain text
    // order would turn them round, and the extension MOV is taken like mov. The text file and the
    // file in the subfolder stay out.
    EXPECT_EQ(names(), QStringList({"d/Clip1.MOV", "d/clip2.avi", "d/clip10.mpg", "a.mpg", "b.mpg",
                                    "c.mpg"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

// A folder gives the movie files the add dialog shows, but not the playlist files it also shows.
TEST(DroppedFolders, AreFilteredAsTheAddDialogFiltersMovies) {
    EXPECT_EQ(OpenDialog::filters(),
              QStringList({"Movie Files (*.mpg *.mpeg *.avi *.mov *.dat *.m3u *.m3u8 *.pls)",
                           "All Files (*)"}));
}

TEST_F(Drops, APlaylistGoesWhereItIsDroppedAsTheFilesItNamesAndNothingPlays) {
    file("x.mpg");
    file("sub/y.mpg");
    QFile pls(path("sub/list.pls"));
    ASSERT_TRUE(pls.open(QIODevice::WriteOnly));
    // The entries stand in reverse, so the order must come from their numbers: x.mpg, the stream,
    // y.mpg. File1 is a file URL, while File3 is relative and resolves against the playlist's own
    // folder, giving sub/y.mpg.
    pls.write("[playlist]\r\nFile3=y.mpg\r\nFile2=http://radio.example/stream\r\nFile1=" +
              url("x.mpg").toEncoded() + "\r\nNumberOfEntries=3\r\n");
    // Closing flushes the text to disk before the drop reads it.
    pls.close();
    window->controller().setCurrentIndex(1);
    select({2});
    list().setFocusRow(2);
    EXPECT_EQ(dropOnList(onRow(1, false), {QUrl::fromLocalFile(pls.fileName())}), Qt::CopyAction);
    EXPECT_EQ(names(), QStringList({"a.mpg", "x.mpg", "sub/y.mpg", "b.mpg", "c.mpg"}));
    // The current item, the selection and the focus stay on their files.
    EXPECT_EQ(window->controller().currentIndex(), 3);
    EXPECT_EQ(list().selectedCount(), 1);
    EXPECT_TRUE(list().isSelected(4));
    EXPECT_EQ(list().focusRow(), 4);
    EXPECT_TRUE(player->calls().isEmpty());
    // A single refused entry is named without a count; several are counted in the first line, as
    // "(3)".
    EXPECT_EQ(
        errors,
        QStringList{"Not added to the list:\nhttp://radio.example/stream (not a local file)"});
}

TEST_F(Drops, APlaylistOnTheVideoIsAppendedAndItsFirstFilePlays) {
    file("x.mpg");
    file("y.mpg");
    QFile m3u(path("list.m3u8"));
    ASSERT_TRUE(m3u.open(QIODevice::WriteOnly));
    // The order is y before x, so playing y.mpg shows that the playlist's order counts and not the
    // names'.
    m3u.write("#EXTM3U\ny.mpg\nx.mpg\n");
    m3u.close();
    EXPECT_EQ(dropUrls(window->videoPanel, {100, 100}, {url("list.m3u8")}), Qt::CopyAction);
    EXPECT_EQ(names(), QStringList({"a.mpg", "b.mpg", "c.mpg", "y.mpg", "x.mpg"}));
    EXPECT_EQ(player->state(), PlayerState::Playing);
    EXPECT_EQ(player->fileName(), path("y.mpg"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(Drops, OtherSchemesAndMissingFilesAreNamedWhileTheRestIsAdded) {
    file("x.mpg");
    // The one good file stands between refused ones, so a refusal must not end the loop over the
    // rest. url() only builds the address: gone.mpg was never created.
    EXPECT_EQ(dropOnList(onRow(2, true), {QUrl("https://example.org/film.mpg"), url("x.mpg"),
                                          QUrl("smb://nas/share/film.avi"), url("gone.mpg")}),
              Qt::CopyAction);
    EXPECT_EQ(names(), QStringList({"a.mpg", "b.mpg", "c.mpg", "x.mpg"}));
    ASSERT_EQ(errors.size(), 1);
    // One message covers the whole drop and names the three in the order they were dropped.
    EXPECT_EQ(errors[0], "Not added to the list (3):\n"
                         "https://example.org/film.mpg (not a local file)\n"
                         "smb://nas/share/film.avi (not a local file)\n" +
                             path("gone.mpg") + " (no such file or folder)");
}

TEST_F(Drops, OnlyUrlsAreTakenAndNeverAsAMove) {
    QMimeData text;
    // The text is the path of an existing file, and still it is refused, because it does not come
    // as a URL.
    text.setText(path("a.mpg"));
    EXPECT_EQ(dragAndDrop(view->viewport(), onRow(0, false), text), Qt::IgnoreAction);
    EXPECT_EQ(dragAndDrop(window->videoPanel, {50, 50}, text), Qt::IgnoreAction);
    // A source that offers only a move would remove the files: refused.
    EXPECT_EQ(dropUrls(view->viewport(), onRow(0, false), {url("a.mpg")}, Qt::MoveAction),
              Qt::IgnoreAction);
    // A link leaves the source's file where it is, so it is as good as a copy and is reported back
    // as a link.
    EXPECT_EQ(dropUrls(view->viewport(), onRow(0, false), {url("a.mpg")}, Qt::LinkAction),
              Qt::LinkAction);
    // Three items and the one linked: the refused drags added nothing.
    EXPECT_EQ(list().count(), 4);
}

TEST_F(Drops, AFullListTakesWhatFitsAtTheDropAndRefusesALine) {
    file("x.mpg");
    file("y.mpg");
    // With three items in the list there is room for one more: x.mpg takes it at the top, and
    // y.mpg brings the message.
    list().setMaxCount(4);
    dropOnList(onRow(0, false), {url("x.mpg"), url("y.mpg")});
    EXPECT_EQ(names(), QStringList({"x.mpg", "a.mpg", "b.mpg", "c.mpg"}));
    EXPECT_EQ(errors, QStringList{"Unable to insert a line"});
}

TEST_F(Drops, OnTheVideoFilesAreAppendedAndTheFirstPlays) {
    file("x.mpg");
    file("y.mpg");
    EXPECT_EQ(dropUrls(window->videoPanel, {100, 100}, {url("x.mpg"), url("y.mpg")}),
              Qt::CopyAction);
    EXPECT_EQ(names(), QStringList({"a.mpg", "b.mpg", "c.mpg", "x.mpg", "y.mpg"}));
    EXPECT_EQ(player->state(), PlayerState::Playing);
    EXPECT_EQ(player->fileName(), path("x.mpg"));
    // Three items were there, so the first dropped file is row 3. It becomes current, focused and
    // the only selected item.
    EXPECT_EQ(window->controller().currentIndex(), 3);
    EXPECT_EQ(list().focusRow(), 3);
    EXPECT_TRUE(list().isSelected(3));
    EXPECT_EQ(list().selectedCount(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(Drops, SubtitleFilesGoToThePlayingFileAndNeverIntoTheList) {
    const auto subtitles = [&](const QString& name) {
        const QString p = path(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1\n00:00:00,000 --> 00:00:01,000\nline\n");
        // Known to the player as subtitles and not through addFile(), so the fake has no such
        // movie.
        player->addSubtitles(p);
        return QUrl::fromLocalFile(p);
    };
    const QUrl srt = subtitles("a.srt");
    // The extension is in capitals to show that case does not matter.
    const QUrl ass = subtitles("b.ASS");
    // Nothing plays: nothing to show them with, and the list stays as it is.
    EXPECT_EQ(dropUrls(window->videoPanel, {100, 100}, {srt}), Qt::CopyAction);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(path("a.srt"))) << errors[0].toStdString();
    EXPECT_EQ(names(), QStringList({"a.mpg", "b.mpg", "c.mpg"}));
    // Cleared so that the check at the end speaks only for what follows.
    errors.clear();

    window->controller().run([&] { window->controller().play(); });
    ASSERT_EQ(player->state(), PlayerState::Playing);
    EXPECT_EQ(dropUrls(window->videoPanel, {100, 100}, {srt}), Qt::CopyAction);
    EXPECT_EQ(player->tracks().last().externalFile, path("a.srt"));
    // On the list, with a movie: the movie goes where it is dropped, the subtitles to the film.
    file("x.mpg");
    // One drop, two targets: x.mpg goes in before row 1, while b.ASS becomes the last track of
    // a.mpg, is selected there and does not interrupt it.
    EXPECT_EQ(dropOnList(onRow(1, false), {url("x.mpg"), ass}), Qt::CopyAction);
    EXPECT_EQ(names(), QStringList({"a.mpg", "x.mpg", "b.mpg", "c.mpg"}));
    EXPECT_EQ(player->tracks().last().externalFile, path("b.ASS"));
    EXPECT_TRUE(player->tracks().last().selected);
    EXPECT_EQ(player->fileName(), path("a.mpg"));
    EXPECT_EQ(player->state(), PlayerState::Playing);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("|").toStdString();
}

TEST_F(Drops, SelectedItemsMoveWhereTheyAreDroppedAndTheCurrentIndexFollowsItsFile) {
    file("d.mpg");
    file("e.mpg");
    window->setFileChooser([this] { return QStringList{path("d.mpg"), path("e.mpg")}; });
    window->addFiles();
    // c.mpg plays as the current item.
    list().setFocusRow(2);
    window->controller().run([&] { window->controller().activateItem(); });
    ASSERT_EQ(window->controller().currentIndex(), 2);
    // From here on a call to the player could only come from the moves, which must leave it alone.
    player->clearCalls();

    // a and c dragged below d: before e.
    select({0, 2});
    list().setFocusRow(0);
    // Below row 3 means position 4 in the old list. Both dragged rows lie above it and leave
    // first, so they land at 4 - 2 = 2 and 3, in their old order. The current item c.mpg goes from
    // 2 to 3, and the focus stays on a.mpg, now row 2.
    EXPECT_EQ(moveSelectionTo(onRow(3, true)), Qt::MoveAction);
    EXPECT_EQ(names(), QStringList({"b.mpg", "d.mpg", "a.mpg", "c.mpg", "e.mpg"}));
    EXPECT_TRUE(list().isSelected(2) && list().isSelected(3));
    EXPECT_EQ(list().selectedCount(), 2);
    EXPECT_EQ(list().focusRow(), 2);
    EXPECT_EQ(window->controller().currentIndex(), 3);

    // e dragged to the top: the current item moves down one.
    select({4});
    // Nothing is taken from above the target here, so e.mpg lands at 0 and pushes the current item
    // from 3 to 4.
    EXPECT_EQ(moveSelectionTo(onRow(0, false)), Qt::MoveAction);
    EXPECT_EQ(names(), QStringList({"e.mpg", "b.mpg", "d.mpg", "a.mpg", "c.mpg"}));
    EXPECT_EQ(window->controller().currentIndex(), 4);

    // Dropped onto itself: nothing changes.
    select({1, 2});
    // Position 3 is the end of the dragged block itself, so taking out rows 1 and 2 and putting
    // them back gives the same list.
    moveSelectionTo(onRow(2, true));
    EXPECT_EQ(names(), QStringList({"e.mpg", "b.mpg", "d.mpg", "a.mpg", "c.mpg"}));
    EXPECT_TRUE(player->calls().isEmpty()) << "the playing file goes on untouched";
    EXPECT_EQ(player->state(), PlayerState::Playing);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(Drops, AnotherListsOrTheVideosTakeNothingOfAMove) {
    select({0});
    PlaylistView other(nullptr);
    const std::unique_ptr<QMimeData> foreign = other.selectionMimeData();
    // The offer looks like a move within the list, but the data was made by another view, so it
    // must be refused.
    EXPECT_EQ(dragAndDrop(view->viewport(), onRow(2, true), *foreign, Qt::MoveAction),
              Qt::IgnoreAction);
    // The list's own items may only move inside the list; the video takes files but not these.
    EXPECT_EQ(
        dragAndDrop(window->videoPanel, {100, 100}, *view->selectionMimeData(), Qt::MoveAction),
        Qt::IgnoreAction);
    EXPECT_EQ(names(), QStringList({"a.mpg", "b.mpg", "c.mpg"}));
}

TEST_F(Drops, ALineShowsWhereADropWouldGoAndGoesWhenTheDragLeaves) {
    file("x.mpg");
    QMimeData data;
    data.setUrls({url("x.mpg")});
    const QImage before = view->viewport()->grab().toImage();
    QDragEnterEvent enter(onRow(1, false), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    // The drag stops at the move and never drops, as the line is there only while the drag goes
    // on.
    QDragMoveEvent move(onRow(1, false), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    const QImage during = view->viewport()->grab().toImage();
    // The line lies on the border between rows 0 and 1, across the whole width.
    const int y = view->visualRect(view->model()->index(1, 0)).top();
    const QColor text = view->palette().color(QPalette::Text);
    int onLine = 0;
    for (int x = 0; x < during.width(); ++x)
        onLine += during.pixelColor(x, y) == text;
    // More than nine tenths of the pixels must have the text colour: over 270 in a view 300 wide.
    // Letters of a row could not fill that much of one line of pixels.
    EXPECT_GT(onLine, during.width() * 9 / 10);
    QDragLeaveEvent leave;
    QApplication::sendEvent(view->viewport(), &leave);
    // The whole picture is compared, so no remnant of the line may stay anywhere.
    EXPECT_EQ(view->viewport()->grab().toImage(), before);
}

} // namespace

namespace {

// Moving rebuilds the list's rows; the view stays where it was, on the items just dropped.
TEST(ListMove, KeepsTheViewWhereItWas) {
    Playlist list;
    QStringList items;
    // Far more rows than 300 pixels can show, so that there is a scroll position to lose.
    for (int i = 0; i < 2000; ++i)
        items << QStringLiteral("/v/clip%1.mpg").arg(i);
    list.setItems(items);
    PlaylistView view(nullptr);
    view.setModel(list.model());
    // setModel() gave the view a selection model of its own, and setSelectionModel() does not
    // delete the one it replaces. It has to be picked up here, before the next line swaps in the
    // list's.
    std::unique_ptr<QItemSelectionModel> own(view.selectionModel());
    view.setSelectionModel(list.selectionModel());
    view.resize(240, 300);
    view.show();
    // The item pressed to drag them is the focus item, in view.
    list.setSelected(1003, true);
    list.setSelected(1010, true);
    list.setFocusRow(1010);
    // Puts the rows the items will land on, 1001 and 1002, just below the top edge.
    view.scrollTo(list.model()->index(1000), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    const int before = view.verticalScrollBar()->value();
    // At 0 the later comparison would also hold for a view that had jumped to the top.
    ASSERT_GT(before, 0);
    // Both rows come from below the target, so nothing is subtracted: 1003 lands at 1001 and the
    // focused 1010 at 1002.
    list.moveSelected(1001);
    // Layout and scrolling put off by the view have to run before the position is read.
    QApplication::processEvents();
    EXPECT_EQ(view.verticalScrollBar()->value(), before);
    EXPECT_EQ(list.focusRow(), 1002);
}

} // namespace
