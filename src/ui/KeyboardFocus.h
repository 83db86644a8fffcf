#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QWidget;

// Where the keyboard's focus goes, as in media players, so that Space plays or pauses after any
// use of the mouse: a click on the picture gives it the focus; buttons and check boxes take the
// focus from Tab only (Space still presses the one Tab reached), and a click anywhere in the
// window but on a control that takes the focus itself moves the focus from such a button to the
// picture.
class KeyboardFocus : public QObject {
    Q_OBJECT
public:
    // The window and its controls must outlive this.
    KeyboardFocus(QWidget& window, const QList<QAbstractButton*>& controls);

    // The picture: it takes the focus from a click, and is named for assistive technology as
    // what has it then.
    void setPicture(QWidget* picture);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    QList<QAbstractButton*> controls_;
    QPointer<QWidget> picture_;
};
