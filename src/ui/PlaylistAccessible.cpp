/*
 * Describes the list to assistive technology through Qt's accessibility interfaces. The view's
 * interface hands out one small interface per row, registered on first request and looked up by id
 * later, while positions, text and state are asked of the view at each call. Nothing is kept but
 * the ids, so inserting, removing or scrolling needs no update here.
 */
#include "ui/PlaylistAccessible.h"

#include "ui/AccessibleFactory.h"
#include "ui/PlaylistView.h"

#include <QPointer>

namespace {

// One row of the list.
class PlaylistItemAccessible final : public QAccessibleInterface {
public:
    // Holds a row number, not an item: after row 2 is removed, the same interface speaks for the
    // item that was row 3.
    PlaylistItemAccessible(PlaylistView* view, int row) : view_(view), row_(row) {}

    int row() const { return row_; }
    const PlaylistView* view() const { return view_; }

    bool isValid() const override { return index().isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return view_ ? QAccessible::queryAccessibleInterface(view_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? index().data(Qt::DisplayRole).toString() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QRect rect() const override {
        const QModelIndex at = index();
        if (!at.isValid())
            return {};
        // visualRect() is in viewport coordinates; the accessibility interface has to give screen
        // coordinates.
        const QRect local = view_->visualRect(at);
        return QRect(view_->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        const QModelIndex at = index();
        if (!at.isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        state.selected = view_->selectionModel()->isSelected(at);
        state.focused = view_->hasFocus() && view_->currentIndex() == at;
        if (!view_->viewport()->rect().intersects(view_->visualRect(at)))
            state.offscreen = true;
        return state;
    }

private:
    // Looked up anew at each call. Invalid once the view is destroyed or the list has become too
    // short, and valid again when it grows past the row.
    QModelIndex index() const {
        if (!view_ || row_ >= view_->rowCount())
            return {};
        return view_->model()->index(row_, 0, view_->rootIndex());
    }

    QPointer<PlaylistView> view_;
    int row_;
};

} // namespace

void PlaylistAccessible::installFactory() {
    installAccessibleFactory<PlaylistView, PlaylistAccessible>();
}

PlaylistAccessible::PlaylistAccessible(PlaylistView* view)
    : QAccessibleWidget(view, QAccessible::List) {}

// The row interfaces are registered with QAccessible, which would keep them after the list's own
// interface is gone.
PlaylistAccessible::~PlaylistAccessible() {
    for (const QAccessible::Id id : std::as_const(items_))
        QAccessible::deleteAccessibleInterface(id);
}

PlaylistView* PlaylistAccessible::view() const {
    return static_cast<PlaylistView*>(widget());
}

QAccessible::State PlaylistAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.multiSelectable = view()->selectionMode() == QAbstractItemView::ExtendedSelection;
    return state;
}

int PlaylistAccessible::childCount() const {
    return view()->rowCount();
}

QAccessibleInterface* PlaylistAccessible::child(int index) const {
    if (index < 0 || index >= childCount())
        return nullptr;
    // operator[] adds an id of 0 for a row not asked for yet; 0 means not registered, so the
    // interface is made below just once.
    QAccessible::Id& id = items_[index];
    if (id == 0)
        id = QAccessible::registerAccessibleInterface(new PlaylistItemAccessible(view(), index));
    return QAccessible::accessibleInterface(id);
}

int PlaylistAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // An interface of another kind, of another list or of a row past the end is no child of this
    // one: -1.
    const auto* item = dynamic_cast<const PlaylistItemAccessible*>(child);
    return item && item->view() == view() && item->isValid() ? item->row() : -1;
}

QAccessibleInterface* PlaylistAccessible::childAt(int x, int y) const {
    // The point is in screen coordinates. Over the frame or a scroll bar there is no item, hence
    // the test against the viewport.
    const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
    if (!view()->viewport()->rect().contains(local))
        return nullptr;
    const QModelIndex at = view()->indexAt(local);
    return at.isValid() ? child(at.row()) : nullptr;
}

QAccessibleInterface* PlaylistAccessible::focusChild() const {
    const QModelIndex current = view()->currentIndex();
    return view()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
}
