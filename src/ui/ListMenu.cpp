/*
 * Builds the list's context menu once and opens it from an event filter on both the view and its
 * viewport. Each opening first enables or disables items from the playlist's counts, and a chosen
 * item runs its command later, from the event loop.
 */
#include "ui/ListMenu.h"

#include "playlist/Playlist.h"
#include "ui/PlaylistView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequence>

namespace {

// An item's text with its key shown beside it, as menus show keys.
QString withKey(const QString& text, QKeySequence key) {
    // QMenu shows what follows a tab in the shortcut column, without binding a key.
    return text + QLatin1Char('\t') + key.toString(QKeySequence::NativeText);
}

} // namespace

ListMenu::ListMenu(PlaylistView& view, const Playlist& playlist, Commands commands)
    : QObject(&view), view_(view), playlist_(playlist), menu_(new QMenu(&view)) {
    menu_->setObjectName(QStringLiteral("listMenu"));
    // What a screen reader names it by.
    menu_->setWindowTitle(QStringLiteral("Список"));
    saveAction_ = menu_->addAction(QStringLiteral("Сохранить список как..."));
    addAction_ = menu_->addAction(QStringLiteral("Добавить список..."));
    menu_->addSeparator();
    // The keys are the list's own, which it handles itself: shown here, not bound again.
    deleteAction_ =
        menu_->addAction(withKey(QStringLiteral("Удалить выбранные"), QKeySequence::Delete));
    clearAction_ = menu_->addAction(QStringLiteral("Очистить список"));
    // Queued: the menu is closed and its event over before a command shows a dialog or a box.
    const auto bind = [this](QAction* action, std::function<void()> command) {
        connect(action, &QAction::triggered, this, std::move(command), Qt::QueuedConnection);
    };
    bind(saveAction_, std::move(commands.saveList));
    bind(addAction_, std::move(commands.addPlaylist));
    bind(deleteAction_, std::move(commands.deleteSelected));
    bind(clearAction_, std::move(commands.clearList));
    // Mouse requests arrive at the viewport, keyboard ones at the view when it has the focus, so
    // both are watched.
    view.installEventFilter(this);
    view.viewport()->installEventFilter(this);
}

void ListMenu::popup(QPoint globalPos) {
    const bool filled = playlist_.count() > 0;
    saveAction_->setEnabled(filled);
    clearAction_->setEnabled(filled);
    deleteAction_->setEnabled(playlist_.selectedCount() > 0);
    menu_->popup(globalPos);
}

QPoint ListMenu::keyboardPlace() const {
    QWidget* viewport = view_.viewport();
    const QRect item = view_.visualRect(view_.currentIndex());
    // The centre decides, so a row cut by the edge still counts while its middle shows. With no
    // current item the rectangle is invalid and the corner is used.
    const bool inSight = item.isValid() && viewport->rect().contains(item.center());
    // The bottom of a QRect is its last row inside, so one more pixel clears the item: top 26 with
    // height 13 ends at 38, and the menu opens at 39.
    return viewport->mapToGlobal(inSight ? item.bottomLeft() + QPoint(0, 1) : QPoint(0, 0));
}

bool ListMenu::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ContextMenu: {
        const auto* request = static_cast<const QContextMenuEvent*>(event);
        popup(request->reason() == QContextMenuEvent::Mouse ? request->globalPos()
                                                            : keyboardPlace());
        return true;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<const QKeyEvent*>(event);
        // The keypad flag is ignored, but a further modifier such as Ctrl leaves the key to the
        // view.
        if (watched != &view_ || key->key() != Qt::Key_F10 ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier)
            return false;
        popup(keyboardPlace());
        return true;
    }
    default:
        return false;
    }
}
