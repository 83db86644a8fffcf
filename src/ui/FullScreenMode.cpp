/*
 * Switches a window to full screen and back by saving its state, disabling its layouts and placing
 * the panels by hand. enter() takes every saved value before it changes anything that value
 * describes, and leave() puts them back. In between, an application-wide event filter drives the
 * rest: a resize lays the panels out again, and mouse activity shows the controls and restarts the
 * timer that hides them.
 */
#include "ui/FullScreenMode.h"

#include "ui/WindowPlacementAdapter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <xcb/xcb.h>

namespace {

// Whether windows go full screen by asking: a window manager that supports the EWMH full-screen
// state does it. On a bare X server (no window manager) nobody would; on other platforms (the
// offscreen one of the tests) the platform does it.
bool windowManagerTakesFullScreen() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The offscreen platform answers for X too, without a connection.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11 || !x11->connection())
        return true;
    xcb_connection_t* c = x11->connection();
    const auto atom = [c](const char* name) -> xcb_atom_t {
        // The 1 asks only for an atom that already exists: none means that no client has ever used
        // the name. XCB replies are malloc'ed, hence free.
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_atom_t supported = atom("_NET_SUPPORTED");
    const xcb_atom_t fullScreen = atom("_NET_WM_STATE_FULLSCREEN");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (supported == XCB_ATOM_NONE || fullScreen == XCB_ATOM_NONE || !screen)
        return false;
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, screen->root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr),
        &std::free);
    // A property that is not set still gets a reply, with format 0.
    if (!reply || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 240 bytes are 60 atoms.
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, fullScreen) != atoms + count;
}

void setLayoutEnabled(QWidget* widget, bool enabled) {
    if (QLayout* layout = widget->layout()) {
        layout->setEnabled(enabled);
        if (enabled) {
            // A disabled layout has ignored resizes, so its cached sizes are dropped and the
            // children are placed at once.
            layout->invalidate();
            layout->activate();
        }
    }
}

} // namespace

FullScreenMode::FullScreenMode(QWidget& window, WindowPlacementAdapter& placement, Parts parts)
    : window_(window), placement_(placement), parts_(parts) {
    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(kHideDelayMs);
    connect(&hideTimer_, &QTimer::timeout, this, &FullScreenMode::hideControls);
}

FullScreenMode::~FullScreenMode() {
    if (active_)
        qApp->removeEventFilter(this);
}

void FullScreenMode::toggle() {
    if (active_)
        leave();
    else
        enter();
}

void FullScreenMode::enter() {
    if (active_)
        return;
    active_ = true;
    // With the minimized bit kept, the window would go full screen, or come back, minimized.
    statesBefore_ = window_.windowState() & ~(Qt::WindowActive | Qt::WindowMinimized);
    geometryBefore_ = window_.geometry();
    focusBefore_ = window_.focusWidget();
    placement_.holdPlacement(placement_.placement());
    // Taken before layOut() first runs, which gives the slider this height over the full width.
    sliderHeight_ = parts_.slider->height();

    // The panels are placed here until the window is back.
    setLayoutEnabled(&window_, false);
    setLayoutEnabled(parts_.videoPanel, false);
    parts_.listPanel->hide();
    videoPalette_ = parts_.video->palette();
    QPalette black = videoPalette_;
    black.setColor(QPalette::Button, Qt::black);
    parts_.video->setPalette(black);

    // On the application, not the window, because mouse events go straight to the child under the
    // pointer.
    qApp->installEventFilter(this);
    coversScreenItself_ = !windowManagerTakesFullScreen();
    if (coversScreenItself_) {
        if (const QScreen* screen = window_.screen())
            window_.setGeometry(screen->geometry());
        window_.raise();
    } else {
        window_.setWindowState(statesBefore_ | Qt::WindowFullScreen);
    }
    // A window manager may resize the window only later; the filter then calls this again.
    layOut();
    // With no known position, the first mouse move counts as a real one.
    pointer_.reset();
    showControls();
    emit activeChanged(true);
}

void FullScreenMode::leave() {
    if (!active_)
        return;
    active_ = false;
    // Removed before the window state changes below, or the filter would take that change for the
    // window manager's doing.
    qApp->removeEventFilter(this);
    hideTimer_.stop();
    hidePointer(false);
    parts_.slider->show();

    if (coversScreenItself_)
        window_.setGeometry(geometryBefore_);
    else
        window_.setWindowState(statesBefore_);
    parts_.video->setPalette(videoPalette_);
    parts_.listPanel->show();
    // The panel's layout is enabled first, so it follows when the window's layout then resizes the
    // panel.
    setLayoutEnabled(parts_.videoPanel, true);
    setLayoutEnabled(&window_, true);
    placement_.holdPlacement(std::nullopt);
    if (focusBefore_)
        focusBefore_->setFocus();
    emit activeChanged(false);
}

void FullScreenMode::layOut() {
    parts_.videoPanel->setGeometry(window_.rect());
    // The video and the slider are placed in the panel's own coordinates. In a panel 1080 high, a
    // slider of 30 starts at 1079 + 1 - 30 = 1050.
    const QRect all = parts_.videoPanel->rect();
    parts_.video->setGeometry(all);
    parts_.slider->setGeometry(all.left(), all.bottom() + 1 - sliderHeight_, all.width(),
                               sliderHeight_);
    parts_.slider->raise();
}

bool FullScreenMode::controlsShown() const {
    return parts_.slider->isVisible() && !pointerHidden_;
}

void FullScreenMode::showControls() {
    hidePointer(false);
    if (parts_.slider->isHidden()) {
        parts_.slider->show();
        parts_.slider->raise();
    }
    // Starting a running timer begins its interval anew, so the controls go only after a full
    // interval without activity.
    hideTimer_.start();
}

void FullScreenMode::hideControls() {
    // Not from under a pointer about to use the slider.
    if (parts_.slider->underMouse()) {
        // The timer is single-shot; without a new start the controls would stay once the pointer
        // had left the slider.
        hideTimer_.start();
        return;
    }
    parts_.slider->hide();
    hidePointer(true);
}

void FullScreenMode::hidePointer(bool hidden) {
    pointerHidden_ = hidden;
    // Every widget of the window without a cursor of its own takes the window's.
    if (hidden)
        window_.setCursor(Qt::BlankCursor);
    else
        window_.unsetCursor();
}

bool FullScreenMode::isOwnWidget(QObject* object) const {
    const auto* widget = qobject_cast<const QWidget*>(object);
    // isAncestorOf() is true only within one window, so a dialog opened over this one does not
    // count. Objects that are no widgets, such as the QWindow that gets the event first, drop out
    // at the cast.
    return widget && (widget == &window_ || window_.isAncestorOf(widget));
}

bool FullScreenMode::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == &window_)
            layOut();
        break;
    // leave() is queued so that it runs after this event has been delivered; if full screen has
    // ended by then, it returns at once.
    case QEvent::WindowStateChange:
        // The window manager took the window out of full screen (its own key, say).
        if (watched == &window_ && !coversScreenItself_ &&
            !(window_.windowState() & Qt::WindowFullScreen))
            QMetaObject::invokeMethod(this, &FullScreenMode::leave, Qt::QueuedConnection);
        break;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        // Moves the window only announces (on a repaint, on a cursor change) come where the
        // pointer already was.
        if (isOwnWidget(watched)) {
            // Global, because the same spot has different local coordinates in each widget. Mouse
            // and wheel events both derive from QSinglePointEvent.
            const QPointF at = static_cast<QSinglePointEvent*>(event)->globalPosition();
            // A press or a turn of the wheel counts even where the pointer rests.
            if (event->type() != QEvent::MouseMove || pointer_ != at) {
                pointer_ = at;
                showControls();
            }
        }
        break;
    default:
        break;
    }
    // The filter only watches; every event goes on to its receiver.
    return false;
}
