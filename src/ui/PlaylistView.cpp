/*
 * Shows a flat list as rows of one fixed height, so that positions, hits and painting come from
 * arithmetic and not from a stored layout. The vertical scroll bar counts rows and the horizontal
 * one pixels; the offsets derived from them link viewport points to rows. Model changes lead to
 * updateGeometries(), which measures the width and sets the scroll ranges. Drags pass through
 * acceptDrag() and dropRowAt(), and a drop, like Enter, Delete and a double click, ends in a
 * signal: the view itself does not change the model.
 */
#include "ui/PlaylistView.h"

#include "ui/PlaylistAccessible.h"
#include "ui/UrlDropFilter.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {
constexpr int kItemHeight = PlaylistView::itemHeight;
// A drag of the list's own items; its data names the view, so no other list takes it.
const QString kRowsType = QStringLiteral("application/x-tarnwick-playlist-rows");

class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The width stays the style's; the height must equal the one rowAt() and visualRect() reckon
    // with, whatever the font.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight};
    }
};
} // namespace

PlaylistView::PlaylistView(QWidget* parent) : QAbstractItemView(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new FixedHeightDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setTextElideMode(Qt::ElideNone);
    setDragEnabled(true);
    setAcceptDrops(true);
    // The view's own line needs a model that takes drops; this one draws its own.
    setDropIndicatorShown(false);
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    PlaylistAccessible::installFactory();
}

void PlaylistView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QAbstractItemView::currentChanged(current, previous);
    // Moves the screen reader's focus along with the current item. Without the keyboard focus in
    // the view nothing is told, or the reader would be drawn away from the widget in use.
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
}

void PlaylistView::selectionChanged(const QItemSelection& selected,
                                    const QItemSelection& deselected) {
    QAbstractItemView::selectionChanged(selected, deselected);
    if (!QAccessible::isActive())
        return;
    // The first item of each change, as Qt's views tell it: a range may hold 100,000.
    const auto tell = [this](const QItemSelection& change, QAccessible::Event type) {
        if (change.isEmpty())
            return;
        QAccessibleEvent event(this, type);
        event.setChild(change.first().top());
        QAccessible::updateAccessibility(&event);
    };
    tell(selected, QAccessible::SelectionAdd);
    tell(deselected, QAccessible::SelectionRemove);
}

void PlaylistView::setModel(QAbstractItemModel* model) {
    // Done before the base takes the new model: afterwards model() would be the new one, and this
    // would cut the connections the base has just made.
    if (this->model())
        disconnect(this->model(), nullptr, this, nullptr);
    QAbstractItemView::setModel(model);
    if (!model)
        return;
    connect(model, &QAbstractItemModel::rowsInserted, this, &PlaylistView::contentsChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &PlaylistView::contentsChanged);
    connect(model, &QAbstractItemModel::rowsMoved, this, &PlaylistView::contentsChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &PlaylistView::contentsChanged);
    connect(model, &QAbstractItemModel::layoutChanged, this, &PlaylistView::contentsChanged);
    connect(model, &QAbstractItemModel::dataChanged, this, &PlaylistView::contentsChanged);
}

void PlaylistView::contentsChanged() {
    // The last item's width may change with the model, even by new text alone, so the ranges are
    // worked out again before the repaint.
    updateGeometries();
    viewport()->update();
}

int PlaylistView::rowCount() const {
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int PlaylistView::rowAt(int y) const {
    // With rows 20 pixels high, 45 gives row 2, -1 to -20 give row -1, and -21 gives row -2. Plain
    // division would round -5 to 0 and take a point above the list for the first row.
    const int contentsY = y + verticalOffset();
    // Rounds down below the first row too.
    return contentsY >= 0 ? contentsY / kItemHeight : -1 - (-contentsY - 1) / kItemHeight;
}

int PlaylistView::pageRows() const {
    // Counts whole rows: 110 pixels hold 5 rows of 20. At least 1, so that paging moves even in a
    // viewport lower than a row.
    return std::max(1, viewport()->height() / kItemHeight);
}

int PlaylistView::contentsWidth() const {
    // itemWidth_ is as of the last updateGeometries(). A row is at least as wide as the viewport,
    // so a click right of its text still hits it.
    return std::max(itemWidth_, viewport()->width());
}

void PlaylistView::prepareItemMeasure() const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("/");
    style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
}

int PlaylistView::lastItemWidth() const {
    const int count = rowCount();
    if (count == 0 || !itemDelegate())
        return 0;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Just the last row is measured, so the cost does not grow with the list.
    const QModelIndex last = model()->index(count - 1, 0, rootIndex());
    return itemDelegateForIndex(last)->sizeHint(option, last).width();
}

QRect PlaylistView::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() ||
        index.column() != 0)
        return {};
    // With rows of 20 and the scroll bar at 5, row 7 lies at 7 * 20 - 100 = 40. The result may lie
    // outside the viewport.
    return {-horizontalOffset(), index.row() * kItemHeight - verticalOffset(), contentsWidth(),
            kItemHeight};
}

QModelIndex PlaylistView::indexAt(const QPoint& point) const {
    const int row = rowAt(point.y());
    if (row < 0 || row >= rowCount() || point.x() + horizontalOffset() < 0 ||
        point.x() + horizontalOffset() >= contentsWidth())
        return {};
    return model()->index(row, 0, rootIndex());
}

int PlaylistView::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int PlaylistView::verticalOffset() const {
    return verticalScrollBar()->value() * kItemHeight;
}

void PlaylistView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex())
        return;
    const int row = index.row();
    const int first = verticalScrollBar()->value();
    const int page = pageRows();
    int top = first;
    switch (hint) {
    case EnsureVisible:
        // With first 10 and a page of 5, row 12 leaves the list still, row 8 makes 8 the top, and
        // row 17 makes it 17 - 5 + 1 = 13, so that 17 is the last whole row.
        if (row < first)
            top = row;
        else if (row >= first + page)
            top = row - page + 1;
        break;
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - page + 1;
        break;
    case PositionAtCenter:
        top = row - page / 2;
        break;
    }
    verticalScrollBar()->setValue(top);
    // An item scrolled off to the left comes back whole.
    horizontalScrollBar()->setValue(0);
}

QModelIndex PlaylistView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int count = rowCount();
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model()->index(0, 0, rootIndex());
    const int row = current.row();
    // A page moves to the last item the page shows whole, as a list box does.
    const int page = std::max(1, pageRows() - 1);
    int to = row;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        to = row - 1;
        break;
    case MoveDown:
    case MoveNext:
        to = row + 1;
        break;
    case MovePageUp:
        to = row - page;
        break;
    case MovePageDown:
        // With 10 whole rows shown, page is 9: from row 0 the cursor goes to row 9, the last one
        // in sight.
        to = row + page;
        break;
    case MoveHome:
        to = 0;
        break;
    case MoveEnd:
        to = count - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    return model()->index(std::clamp(to, 0, count - 1), 0, rootIndex());
}

void PlaylistView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    if (!selectionModel())
        return;
    const int count = rowCount();
    // The base gives the corners from the anchor to the pointer, whichever way they lie.
    int first = rowAt(rect.normalized().top());
    int last = rowAt(rect.normalized().bottom());
    QItemSelection selection;
    if (state() == DragSelectingState) {
        // A band takes the items it touches.
        first = std::max(first, 0);
        last = std::min(last, count - 1);
    } else if (first < 0 || first >= count || last < 0 || last >= count) {
        // A click or a range by key or mouse takes items only from item to item.
        first = 1;
        last = 0;
    }
    if (first <= last)
        selection.select(model()->index(first, 0, rootIndex()),
                         model()->index(last, 0, rootIndex()));
    // Called with an empty selection too: a command that clears then still deselects what was
    // selected.
    selectionModel()->select(selection, command);
}

QRegion PlaylistView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const int width = contentsWidth();
    for (const QItemSelectionRange& range : selection) {
        if (range.parent() != rootIndex() || range.left() > 0)
            continue;
        region += QRect(-horizontalOffset(), range.top() * kItemHeight - verticalOffset(), width,
                        range.height() * kItemHeight) &
                  viewport()->rect();
    }
    return region;
}

void PlaylistView::updateGeometries() {
    // First, since contentsWidth() below reads it.
    itemWidth_ = lastItemWidth();
    const int count = rowCount();
    const int page = pageRows();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setSingleStep(1);
    vertical->setPageStep(page);
    // The last value puts the last row at the foot of the page. With rows of 20 in 110 pixels, 8
    // rows need 160, so the range ends at 8 - 5 = 3 and rows 3 to 7 show whole; 5 rows need 100
    // and do not scroll.
    vertical->setRange(0, count * kItemHeight > viewport()->height() ? count - page : 0);
    const int width = contentsWidth();
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setSingleStep(kItemHeight);
    horizontal->setPageStep(viewport()->width());
    horizontal->setRange(0, width - viewport()->width());
    QAbstractItemView::updateGeometries();
}

void PlaylistView::scrollContentsBy(int dx, int dy) {
    // Vertical steps are items.
    viewport()->scroll(dx, dy * kItemHeight);
}

void PlaylistView::initViewItemOption(QStyleOptionViewItem* option) const {
    QAbstractItemView::initViewItemOption(option);
    const int icon = style()->pixelMetric(QStyle::PM_ListViewIconSize, nullptr, this);
    option->decorationSize = QSize(icon, icon);
    option->decorationPosition = QStyleOptionViewItem::Left;
    option->viewItemPosition = QStyleOptionViewItem::OnlyOne;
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
            // Ignored, the event goes on to the parent widget, which may use the key. With Shift
            // or Ctrl it stays the view's.
            event->ignore();
            return;
        }
        break;
    default:
        break;
    }
    QAbstractItemView::keyPressEvent(event);
}

void PlaylistView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The press of the double click moves the focus item to the clicked one first.
    QAbstractItemView::mouseDoubleClickEvent(event);
    emit itemDoubleClicked();
}

int PlaylistView::dropRowAt(QPoint point) const {
    const int count = rowCount();
    // The row the point is level with, also right of an item's text.
    QModelIndex index = indexAt(point);
    if (!index.isValid())
        index = indexAt(QPoint(0, point.y()));
    if (!index.isValid())
        return count;
    const QRect item = visualRect(index);
    // The upper half means before the row, the lower after it. Unscrolled, with rows of 20, row 3
    // spans 60 to 79 with its centre at 69: 68 gives 3, 69 gives 4. The result runs from 0 to the
    // row count.
    return point.y() < item.center().y() ? index.row() : index.row() + 1;
}

std::unique_ptr<QMimeData> PlaylistView::selectionMimeData() const {
    auto data = std::make_unique<QMimeData>();
    // The process id is needed because another process may have a view at the same address.
    data->setData(kRowsType, QByteArray::number(QCoreApplication::applicationPid()) + ':' +
                                 QByteArray::number(quintptr(this)));
    return data;
}

bool PlaylistView::isOwnDrag(const QMimeData* data) const {
    // Data without this format yields empty bytes, which do not match.
    return data && data->data(kRowsType) == selectionMimeData()->data(kRowsType);
}

void PlaylistView::startDrag(Qt::DropActions) {
    if (!selectionModel() || !selectionModel()->hasSelection())
        return;
    // Qt deletes the drag when it is over.
    auto* drag = new QDrag(this);
    drag->setMimeData(selectionMimeData().release());
    // The current item's picture is dragged, cut to what is visible; scrolled out of sight, it
    // leaves the drag without a pixmap.
    const QRect item = visualRect(currentIndex()) & viewport()->rect();
    if (!item.isEmpty()) {
        drag->setPixmap(viewport()->grab(item));
        drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - item.topLeft());
    }
    // Only a move, and only this view knows the data: a drop elsewhere does nothing.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

bool PlaylistView::acceptDrag(QDropEvent* event) {
    // The list's own rows come first, then data with URLs; a drag with neither is refused.
    // Entering, moving and dropping all ask here, so that they agree.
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
        // The base's handler is not called, so its state is set here; leaving or dropping resets
        // it.
        setState(DraggingState);
        showDropRow(dropRowAt(event->position().toPoint()));
    }
}

void PlaylistView::dragMoveEvent(QDragMoveEvent* event) {
    // The base scrolls the list when the pointer nears its edge.
    QAbstractItemView::dragMoveEvent(event);
    // The base judges the event by what the model accepts, so this verdict comes after it and
    // replaces it. -1 takes the line away.
    showDropRow(acceptDrag(event) ? dropRowAt(event->position().toPoint()) : -1);
}

void PlaylistView::dragLeaveEvent(QDragLeaveEvent* event) {
    QAbstractItemView::dragLeaveEvent(event);
    showDropRow(-1);
}

void PlaylistView::dropEvent(QDropEvent* event) {
    const int row = dropRowAt(event->position().toPoint());
    const bool own = isOwnDrag(event->mimeData());
    // No leave event follows a drop, so scrolling, state and line are ended here, also when the
    // drop is refused.
    stopAutoScroll();
    setState(NoState);
    showDropRow(-1);
    if (!acceptDrag(event))
        return;
    // Handled after the drop, so that a box it may show never keeps a file manager waiting.
    if (own) {
        // With this as context the call is discarded if the view is destroyed before its turn.
        QMetaObject::invokeMethod(
            this, [this, row] { emit selectionDropped(row); }, Qt::QueuedConnection);
    } else {
        // The URLs are copied now; the event and its data may be gone when the signal is sent.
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
    const int count = rowCount();
    QStylePainter painter(viewport());
    if (itemDelegate() && count > 0) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        // One option serves the rows in turn, so each starts again from this state; otherwise a
        // selected row would pass its look to the next.
        const QStyle::State state = option.state;
        const bool enabled = state & QStyle::State_Enabled;
        const QModelIndex current = currentIndex();
        const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
        // Just the rows the exposed rectangle touches are drawn, however long the list; the clamps
        // cut off the space above and below the rows.
        const int first = std::max(rowAt(event->rect().top()), 0);
        const int last = std::min(rowAt(event->rect().bottom()), count - 1);
        for (int row = first; row <= last; ++row) {
            const QModelIndex index = model()->index(row, 0, rootIndex());
            option.rect = visualRect(index);
            option.state = state;
            if (selectionModel() && selectionModel()->isSelected(index))
                option.state |= QStyle::State_Selected;
            if (enabled) {
                const bool itemEnabled = model()->flags(index) & Qt::ItemIsEnabled;
                option.state.setFlag(QStyle::State_Enabled, itemEnabled);
                option.palette.setCurrentColorGroup(itemEnabled ? QPalette::Normal
                                                                : QPalette::Disabled);
            }
            if (focus && index == current)
                option.state |= QStyle::State_HasFocus;
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }
    if (dropRow_ < 0 || !model())
        return;
    // An empty list has its line at the top. The row is capped at the count, since rows may go
    // while the drag hovers; at the count the line lies under the last row.
    const int y = std::min(dropRow_, count) * kItemHeight - verticalOffset();
    painter.setPen(QPen(palette().color(QPalette::Text), 2));
    painter.drawLine(0, y, viewport()->width(), y);
}
