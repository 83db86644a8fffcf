// The list's menu: where and how it opens, what it offers and when, its list commands, and the
// list saved as a playlist file and added back.
#include "playlist/PlaylistFile.h"
#include "ui/ListMenu.h"
#include "ui/PlaylistDialogs.h"
#include "ui/PlaylistView.h"
#include "WindowFixture.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>

namespace {

class ListMenuTest : public ShownWindow {
protected:
    // The whole list on the screen, so the menu opens exactly where it is asked to.
    ListMenuTest() { window->move(0, 0); }

    QMenu& menu() { return window->listMenu->menu(); }
    QWidget* viewport() { return window->playlistView->viewport(); }
    QStringList texts() {
        QStringList out;
        for (QAction* action : menu().actions())
            out << action->text();
        return out;
    }
    QStringList enabled() {
        QStringList out;
        for (QAction* action : menu().actions())
            if (action->isEnabled() && !action->isSeparator())
                out << action->text().section('\t', 0, 0);
        return out;
    }
    QAction* action(const QString& text) {
        for (QAction* action : menu().actions())
            if (action->text().startsWith(text))
                return action;
        ADD_FAILURE() << "no item " << text.toStdString();
        return nullptr;
    }
    // Picks the item and lets its command run, as a click on it does.
    void choose(const QString& text) {
        menu().hide();
        action(text)->trigger();
        QApplication::processEvents();
    }
    // Opens the menu as a right click at the viewport's point does; returns where it opened.
    QPoint rightClick(QPoint at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport()->mapToGlobal(at));
        QApplication::sendEvent(viewport(), &event);
        return menu().pos();
    }
    QPoint belowRow(int row) {
        const QRect r = window->playlistView->visualRect(list().model()->index(row, 0));
        return viewport()->mapToGlobal(r.bottomLeft() + QPoint(0, 1));
    }
};

TEST_F(ListMenuTest, OffersTheFileCommandsThenTheListsOwnWithTheirKeys) {
    rightClick({20, 5});
    ASSERT_TRUE(menu().isVisible());
    EXPECT_EQ(texts(), QStringList({"Сохранить список как...", "Добавить список...", "",
                                    "Удалить выбранные\tDel", "Очистить список"}));
    EXPECT_TRUE(menu().actions()[2]->isSeparator());
}

TEST_F(ListMenuTest, OpensAtTheClickOrByKeyAtTheFocusItem) {
    window->playlistView->setFocus();
    list().setFocusRow(1);
    // A right click: where the pointer is.
    EXPECT_EQ(rightClick({40, 30}), viewport()->mapToGlobal(QPoint(40, 30)));
    menu().hide();
    // Shift+F10, and the request the Menu key makes: below the focus item.
    QTest::keyClick(window->playlistView, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(menu().isVisible());
    EXPECT_EQ(menu().pos(), belowRow(1));
    menu().hide();
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, {0, 0},
                            window->playlistView->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(window->playlistView, &byKey);
    ASSERT_TRUE(menu().isVisible());
    EXPECT_EQ(menu().pos(), belowRow(1));
    menu().hide();
    // F10 alone, or with another modifier, is not the menu's.
    QTest::keyClick(window->playlistView, Qt::Key_F10);
    QTest::keyClick(window->playlistView, Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_FALSE(menu().isVisible());
    // With no focus item the keys open it at the list's corner.
    list().setFocusRow(-1);
    QTest::keyClick(window->playlistView, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(menu().pos(), viewport()->mapToGlobal(QPoint(0, 0)));
    menu().hide();
}

TEST_F(ListMenuTest, ItemsThatWouldDoNothingAreOff) {
    list().setSelected(-1, false);
    rightClick({5, 5});
    EXPECT_EQ(enabled(),
              QStringList({"Сохранить список как...", "Добавить список...", "Очистить список"}));
    menu().hide();
    list().setSelected(1, true);
    rightClick({5, 5});
    EXPECT_EQ(enabled().size(), 4);
    menu().hide();
    list().clear();
    rightClick({5, 5});
    EXPECT_EQ(enabled(), QStringList({"Добавить список..."}));
    menu().hide();
}

TEST_F(ListMenuTest, DeleteAndClearDoWhatTheirKeyAndButtonDo) {
    list().setSelected(-1, false);
    list().setSelected(1, true);
    list().setFocusRow(1);
    rightClick({5, 5});
    choose("Удалить выбранные");
    EXPECT_EQ(list().items(), QStringList({"/m/a.mpg", "/m/c.mpg"}));
    rightClick({5, 5});
    choose("Очистить список");
    EXPECT_EQ(list().count(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST(PlaylistDialogFilters, SaveM3u8AndOpenEveryPlaylistType) {
    EXPECT_EQ(PlaylistDialogs::saveFilters(),
              QStringList({"M3U8 Playlist (*.m3u8)", "All Files (*)"}));
    EXPECT_EQ(PlaylistDialogs::openFilters(),
              QStringList({"Playlists (*.m3u *.m3u8 *.pls)", "All Files (*)"}));
}

// Real files, which adding a playlist back checks.
class SaveAndAdd : public ListMenuTest {
protected:
    SaveAndAdd() {
        for (const QString& name : {QStringLiteral("a b.mpg"), QStringLiteral("кино «1».avi"),
                                    QStringLiteral("c\"d\".mov")}) {
            const QString path = files.filePath(name);
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
            player->addFile(path, 3000);
            movies << path;
        }
        list().clear();
        window->setFileChooser([this] { return movies + movies.mid(0, 1); });
        window->addFiles();
    }
    QTemporaryDir files;
    QStringList movies;
};

TEST_F(SaveAndAdd, TheSavedFileIsUtf8M3uAndAddingItBackGivesTheSameList) {
    const QStringList before = list().items();
    ASSERT_EQ(before.size(), 4);
    const QString saved = files.filePath("Мой список.m3u8");
    window->setSaveFileChooser([&] { return saved; });
    rightClick({5, 5});
    choose("Сохранить список как...");
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), ("#EXTM3U\n" + before.join('\n') + '\n').toUtf8());

    list().clear();
    window->setPlaylistChooser([&] { return QStringList{saved}; });
    rightClick({5, 5});
    choose("Добавить список...");
    EXPECT_EQ(list().items(), before);
    // Added as a movie file would be: nothing plays, the first item has the focus.
    EXPECT_EQ(list().focusRow(), 0);
    EXPECT_NE(player->state(), PlayerState::Playing);
    // And through the add button's dialog, whose filter shows playlists too.
    window->setFileChooser([&] { return QStringList{saved}; });
    window->addFiles();
    EXPECT_EQ(list().items(), before + before);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(SaveAndAdd, AFailedSaveIsShownAndACancelWritesNothing) {
    const QString existing = files.filePath("list.m3u8");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // A folder that is not there (root would write into a read-only one).
    const QString nowhere = files.filePath("gone/list.m3u8");
    window->setSaveFileChooser([&] { return nowhere; });
    rightClick({5, 5});
    choose("Сохранить список как...");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Cannot save \"" + nowhere + "\": "))
        << errors[0].toStdString();
    window->setSaveFileChooser([] { return QString(); });
    rightClick({5, 5});
    choose("Сохранить список как...");
    EXPECT_EQ(errors.size(), 1);
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

} // namespace
