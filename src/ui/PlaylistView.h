#pragma once

#include <memory>
#include <QAbstractItemView>
#include <QList>
#include <QUrl>

class QMimeData;

// The list's view: one column of items of one fixed height, extended selection, and the keys and
// double click the commands bind to. Space is not the list's: it goes on to the window, which
// plays or pauses. Files dropped from outside go where they are dropped, and the selected items
// can be dragged to another place in the list; a line shows where a drop would go.
//
// Rows are found by arithmetic, so a change costs what the rows on screen cost, however long the
// list: Qt's list view lays every row out again after each change, 8 ms for 100,000 items, at
// every Delete and at the start. It scrolls by items, as a list box does, and its items are as
// wide as the last one, or the viewport when that is wider.
class PlaylistView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit PlaylistView(QWidget* parent);

    // The height of every item, in pixels.
    static constexpr int itemHeight = 13;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void setModel(QAbstractItemModel* model) override;
    // How many items the view shows; 0 without a model.
    int rowCount() const;

    // The row a drop at the viewport's point goes before: the row under it, or the next when
    // the point lies in its lower half; the count below the last item.
    int dropRowAt(QPoint point) const;
    // What a drag of the selected items carries: only this view takes it.
    std::unique_ptr<QMimeData> selectionMimeData() const;
    // Makes ready what measuring an item takes: the first measure loads the font, 4-5 ms.
    void prepareItemMeasure() const;

signals:
    // Delete was pressed (each automatic repeat too), whatever the modifiers.
    void deletePressed();
    // An item was double-clicked; the press before has moved the focus to it.
    void itemDoubleClicked();
    // Enter or Return was pressed: the focus item is to be played, as a double click does.
    void enterPressed();
    // URLs were dropped from outside, to go before the row. Sent once the drop is over.
    void urlsDropped(const QList<QUrl>& urls, int row);
    // The selected items were dragged and dropped before the row. Sent once the drag is over.
    void selectionDropped(int row);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void initViewItemOption(QStyleOptionViewItem* option) const override;
    // Tell assistive technology, as Qt's list view does.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The row at a height in the viewport; may lie outside the list.
    int rowAt(int y) const;
    // How many items the viewport shows whole; at least one.
    int pageRows() const;
    // The items' width: the last item's, or the viewport's when wider.
    int contentsWidth() const;
    int lastItemWidth() const;
    void contentsChanged();

    bool isOwnDrag(const QMimeData* data) const;
    // Accepts the drag as this view takes it: its own as a move, files as a copy.
    bool acceptDrag(QDropEvent* event);
    void showDropRow(int row);

    // The last item's width, taken when the list or the view changes.
    int itemWidth_ = 0;
    // Where the drop line is drawn; -1 for none.
    int dropRow_ = -1;
};
