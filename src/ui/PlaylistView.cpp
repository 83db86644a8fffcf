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
    if (event->key() == Qt::Key_Delete) {
        emit deletePressed();
        return;
    }
    QListView::keyPressEvent(event);
}

void PlaylistView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The press of the double click moves the focus item to the clicked one first.
    QListView::mouseDoubleClickEvent(event);
    emit itemDoubleClicked();
}
