#include "ui/PlaylistView.h"

#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace {
constexpr int kItemHeight = 13;

class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight};
    }
};
} // namespace

PlaylistView::PlaylistView(QWidget* parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new FixedHeightDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setTextElideMode(Qt::ElideNone);
}

void PlaylistView::keyPressEvent(QKeyEvent* event) {
    // The view itself does nothing with Delete.
    switch (event->key()) {
    case Qt::Key_Delete:
        emit deletePressed();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Held down, the item would start again and again.
        if (!event->isAutoRepeat())
            emit enterPressed();
        return;
    case Qt::Key_Space:
        // The view would select the focus item with it.
        if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->ignore();
            return;
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

void PlaylistView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The press of the double click moves the focus item to the clicked one first.
    QListView::mouseDoubleClickEvent(event);
    emit itemDoubleClicked();
}
