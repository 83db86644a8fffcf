#pragma once

#include <QObject>

class Controller;
class FullScreenMode;
class QWidget;

// The keys that work wherever the focus is in the window: Space plays or pauses as the button
// in front does, F11 toggles full screen and Esc leaves it; in full screen, where the list is
// hidden, its Enter and Delete still reach it. They reach the window when the focused control
// has no use of its own for them: a focused button or check box still takes Space, as keyboard
// users press them with it; the list, the slider and the picture let it through.
class WindowKeys : public QObject {
    Q_OBJECT
public:
    WindowKeys(QWidget& window, Controller& controller, FullScreenMode& fullScreen, QWidget& list);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    Controller& controller_;
    FullScreenMode& fullScreen_;
    QWidget& list_;
};
