#pragma once

#include <QListView>

// The list's view: extended selection, a fixed item height, and the keys and double click the
// commands bind to. Space is not the list's: it goes on to the window, which plays or pauses.
class PlaylistView : public QListView {
    Q_OBJECT
public:
    explicit PlaylistView(QWidget* parent);

signals:
    // Delete was pressed (each automatic repeat too), whatever the modifiers.
    void deletePressed();
    // An item was double-clicked; the press before has moved the focus to it.
    void itemDoubleClicked();
    // Enter or Return was pressed: the focus item is to be played, as a double click does.
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
