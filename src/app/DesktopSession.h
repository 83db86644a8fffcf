#pragma once

#include <functional>
#include <memory>

class Controller;
class MprisService;
class ScreenSaverInhibitor;

// The program on the session bus: the desktop's media controls and a screen kept awake while
// video plays. Without a session bus there is nothing, silently. Made after the window and gone
// before it, so the inhibition is released while the window still stands.
class DesktopSession {
public:
    DesktopSession(Controller& controller, std::function<void()> raise, std::function<void()> quit);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

private:
    std::unique_ptr<MprisService> mpris_;
    std::unique_ptr<ScreenSaverInhibitor> screenSaver_;
};
