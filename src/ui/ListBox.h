#pragma once

#include <QListView>

// The playlist's view: extended selection, fixed item height, and the key-down and
// double-click events the commands bind to.
class ListBox : public QListView {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent);

signals:
    // Every key press, each automatic repeat included, before the view handles it. A handler may
    // change *key; the view then handles that key.
    void keyDown(int* key, Qt::KeyboardModifiers modifiers);
    void doubleClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
