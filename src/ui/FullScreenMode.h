#pragma once

#include <optional>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QPointF>
#include <QRect>
#include <QTimer>

class QWidget;
class WindowPlacementAdapter;

// The window's full screen: the video alone on the whole screen, with the position slider over
// its bottom edge while the mouse moves; after two seconds of stillness the slider hides, and
// the pointer with it. Leaving brings the window back as it was: state, geometry, panels and
// focus. The window itself goes full screen: no widget changes its parent (an OpenGL picture
// would lose its context), the panels only change places, and the slider, an ordinary child,
// is drawn over the picture. While full screen, saves record the window as it was before.
class FullScreenMode : public QObject {
    Q_OBJECT
public:
    static constexpr int kHideDelayMs = 2000;

    // The window's parts it rearranges; they are the window's.
    struct Parts {
        QWidget* listPanel;
        QWidget* videoPanel;
        QWidget* video;
        QWidget* slider;
    };

    FullScreenMode(QWidget& window, WindowPlacementAdapter& placement, Parts parts);
    ~FullScreenMode() override;

    bool isActive() const { return active_; }
    void enter();
    void leave();
    void toggle();

    // The slider and the pointer are shown (while full screen: since the mouse last moved).
    bool controlsShown() const;
    // Hides them once the mouse has been still for its interval (kHideDelayMs).
    QTimer& hideTimer() { return hideTimer_; }

signals:
    void activeChanged(bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layOut();
    void showControls();
    void hideControls();
    void hidePointer(bool hidden);
    bool isOwnWidget(QObject* object) const;

    QWidget& window_;
    WindowPlacementAdapter& placement_;
    Parts parts_;
    QTimer hideTimer_;
    bool active_ = false;
    // No window manager here takes windows full screen: the window covers the screen itself.
    bool coversScreenItself_ = false;
    Qt::WindowStates statesBefore_;
    QRect geometryBefore_;
    QPointer<QWidget> focusBefore_;
    QPalette videoPalette_;
    int sliderHeight_ = 0;
    bool pointerHidden_ = false;
    std::optional<QPointF> pointer_;
};
