#pragma once

#include <QPointer>
#include <QWidget>

// Gives the keys back to a window when a dialog of it goes, with the focus where it was before:
// without a window manager nobody would activate the window again, and the keys would reach no
// window at all. Made before the dialog, so it acts after the dialog is gone.
class FocusReturn {
public:
    explicit FocusReturn(QWidget* parent)
        : window_(parent ? parent->window() : nullptr),
          focusBefore_(window_ ? window_->focusWidget() : nullptr) {}
    ~FocusReturn() {
        if (!window_)
            return;
        window_->activateWindow();
        if (focusBefore_)
            focusBefore_->setFocus(Qt::ActiveWindowFocusReason);
    }
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> focusBefore_;
};
