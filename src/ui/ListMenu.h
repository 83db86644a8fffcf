#pragma once

#include <functional>
#include <QMenu>
#include <QObject>

class Playlist;
class PlaylistView;
class QAction;

// The list's menu: "Сохранить список как...", "Добавить список...", then the list's own
// commands with their keys. A right click on the list opens it where the pointer is; the Menu
// key (which Qt turns into a request of its own) and Shift+F10 open it at the focus item, or at
// the list's top left corner when that item is out of sight. Items that would do nothing are
// off: saving or clearing an empty list, deleting with nothing selected.
class ListMenu : public QObject {
    Q_OBJECT
public:
    struct Commands {
        std::function<void()> saveList;
        std::function<void()> addPlaylist;
        std::function<void()> deleteSelected;
        std::function<void()> clearList;
    };

    // Watches the view; owned by it.
    ListMenu(PlaylistView& view, const Playlist& playlist, Commands commands);

    QMenu& menu() { return *menu_; }
    // Opens the menu at the point of the screen; returns at once.
    void popup(QPoint globalPos);
    // Where the keyboard opens it, on the screen.
    QPoint keyboardPlace() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PlaylistView& view_;
    const Playlist& playlist_;
    QMenu* menu_; // owned by the view
    QAction* saveAction_;
    QAction* addAction_;
    QAction* deleteAction_;
    QAction* clearAction_;
};
