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
// focus. The video area stays the same native window throughout, so the engine goes on drawing
// into it; only its place changes. While full screen, saves record the window as it was before.
class FullScreenMode : public QObject {
    Q_OBJECT
public:
    static constexpr int kHideDelayMs = 2000;

    // The window's parts it rearranges; they are the window's.
    struct Parts {
        QWidget* listPanel;
        QWidget* videoPanel;
        QWidget* videoSurface;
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
    QPalette surfacePalette_;
    int sliderHeight_ = 0;
    bool pointerHidden_ = false;
    std::optional<QPointF> pointer_;
};
