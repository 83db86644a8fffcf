#include "ui/PlaylistView.h"

#include "ui/UrlDropFilter.h"

#include <QCoreApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {
constexpr int kItemHeight = 13;
// A drag of the list's own items; its data names the view, so no other list takes it.
const QString kRowsType = QStringLiteral("application/x-tarnwick-playlist-rows");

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
    setDragEnabled(true);
    setAcceptDrops(true);
    // The view's own line needs a model that takes drops; this one draws its own.
    setDropIndicatorShown(false);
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

int PlaylistView::dropRowAt(QPoint point) const {
    const int count = model() ? model()->rowCount() : 0;
    // The row the point is level with, also right of an item's text.
    QModelIndex index = indexAt(point);
    if (!index.isValid())
        index = indexAt(QPoint(0, point.y()));
    if (!index.isValid())
        return count;
    const QRect item = visualRect(index);
    return point.y() < item.center().y() ? index.row() : index.row() + 1;
}

std::unique_ptr<QMimeData> PlaylistView::selectionMimeData() const {
    auto data = std::make_unique<QMimeData>();
    data->setData(kRowsType, QByteArray::number(QCoreApplication::applicationPid()) + ':' +
                                 QByteArray::number(quintptr(this)));
    return data;
}

bool PlaylistView::isOwnDrag(const QMimeData* data) const {
    return data && data->data(kRowsType) == selectionMimeData()->data(kRowsType);
}

void PlaylistView::startDrag(Qt::DropActions) {
    if (!selectionModel() || !selectionModel()->hasSelection())
        return;
    // Qt deletes the drag when it is over.
    auto* drag = new QDrag(this);
    drag->setMimeData(selectionMimeData().release());
    const QRect item = visualRect(currentIndex()) & viewport()->rect();
    if (!item.isEmpty()) {
        drag->setPixmap(viewport()->grab(item));
        drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - item.topLeft());
    }
    // Only a move, and only this view knows the data: a drop elsewhere does nothing.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

bool PlaylistView::acceptDrag(QDropEvent* event) {
    if (isOwnDrag(event->mimeData()) && (event->possibleActions() & Qt::MoveAction)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return true;
    }
    if (event->mimeData()->hasUrls())
        return acceptWithoutMoving(event);
    event->ignore();
    return false;
}

void PlaylistView::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptDrag(event)) {
        setState(DraggingState);
        showDropRow(dropRowAt(event->position().toPoint()));
    }
}

void PlaylistView::dragMoveEvent(QDragMoveEvent* event) {
    // The base scrolls the list when the pointer nears its edge.
    QListView::dragMoveEvent(event);
    showDropRow(acceptDrag(event) ? dropRowAt(event->position().toPoint()) : -1);
}

void PlaylistView::dragLeaveEvent(QDragLeaveEvent* event) {
    QListView::dragLeaveEvent(event);
    showDropRow(-1);
}

void PlaylistView::dropEvent(QDropEvent* event) {
    const int row = dropRowAt(event->position().toPoint());
    const bool own = isOwnDrag(event->mimeData());
    stopAutoScroll();
    setState(NoState);
    showDropRow(-1);
    if (!acceptDrag(event))
        return;
    // Handled after the drop, so that a box it may show never keeps a file manager waiting.
    if (own) {
        QMetaObject::invokeMethod(
            this, [this, row] { emit selectionDropped(row); }, Qt::QueuedConnection);
    } else {
        QMetaObject::invokeMethod(
            this, [this, row, urls = event->mimeData()->urls()] { emit urlsDropped(urls, row); },
            Qt::QueuedConnection);
    }
}

void PlaylistView::showDropRow(int row) {
    if (row != dropRow_) {
        dropRow_ = row;
        viewport()->update();
    }
}

void PlaylistView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    if (dropRow_ < 0 || !model())
        return;
    const int count = model()->rowCount();
    int y = 0;
    if (count > 0)
        y = dropRow_ < count ? visualRect(model()->index(dropRow_, 0)).top()
                             : visualRect(model()->index(count - 1, 0)).bottom() + 1;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Text), 2));
    painter.drawLine(0, y, viewport()->width(), y);
}
