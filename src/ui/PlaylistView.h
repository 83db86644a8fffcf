#pragma once

#include <memory>
#include <QList>
#include <QListView>
#include <QUrl>

class QMimeData;

// The list's view: extended selection, a fixed item height, and the keys and double click the
// commands bind to. Space is not the list's: it goes on to the window, which plays or pauses.
// Files dropped from outside go where they are dropped, and the selected items can be dragged to
// another place in the list; a line shows where a drop would go.
class PlaylistView : public QListView {
    Q_OBJECT
public:
    explicit PlaylistView(QWidget* parent);

    // The row a drop at the viewport's point goes before: the row under it, or the next when
    // the point lies in its lower half; the count below the last item.
    int dropRowAt(QPoint point) const;
    // What a drag of the selected items carries: only this view takes it.
    std::unique_ptr<QMimeData> selectionMimeData() const;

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
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool isOwnDrag(const QMimeData* data) const;
    // Accepts the drag as this view takes it: its own as a move, files as a copy.
    bool acceptDrag(QDropEvent* event);
    void showDropRow(int row);

    // Where the drop line is drawn; -1 for none.
    int dropRow_ = -1;
};
