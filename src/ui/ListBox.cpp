/*
 * Gives the list rows of one fixed height and lets a keyDown handler swap or swallow a key before
 * QListView acts on it.
 */
#include "ui/ListBox.h"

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

ListBox::ListBox(QWidget* parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not take ownership of its delegate; the parent passed here deletes it.
    setItemDelegate(new FixedHeightDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setTextElideMode(Qt::ElideNone);
}

void ListBox::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    emit keyDown(&key, event->modifiers());
    // An unchanged key goes on as the original event, a changed one as a new event with the old
    // text and modifiers. A key set to 0 stops here.
    if (key == event->key()) {
        QListView::keyPressEvent(event);
    } else if (key != 0) {
        QKeyEvent changed(event->type(), key, event->modifiers(), event->text(),
                          event->isAutoRepeat());
        QListView::keyPressEvent(&changed);
    }
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // The press of the double click moves the focus item to the clicked one first.
    QListView::mouseDoubleClickEvent(event);
    emit doubleClicked();
}
