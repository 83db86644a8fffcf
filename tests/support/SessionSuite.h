#pragma once

#include "support/DisplaySession.h"
#include "support/WaylandSession.h"
#include "support/WindowReader.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>
#include <string>

// A display an end-to-end test can run on: the test X server, or a headless Wayland compositor
// at a scale, the program running natively there.
struct SessionKind {
    DisplaySession::Kind kind = DisplaySession::Kind::X11;
    WaylandSession::Compositor compositor = WaylandSession::Compositor::Weston;
    int scale = 1;

    // "X11", "WestonAtScale2" ...: a test's name.
    std::string name() const;
    std::unique_ptr<DisplaySession> start() const;
    bool operator<(const SessionKind& other) const;
};
void PrintTo(const SessionKind& kind, std::ostream* os);

inline const SessionKind kX11{};
inline const SessionKind kWeston1{DisplaySession::Kind::Wayland, WaylandSession::Compositor::Weston,
                                  1};
inline const SessionKind kWeston2{DisplaySession::Kind::Wayland, WaylandSession::Compositor::Weston,
                                  2};
inline const SessionKind kSway1{DisplaySession::Kind::Wayland, WaylandSession::Compositor::Sway, 1};

// A test suite run once on each kind of session it is instantiated with: one session of each
// kind for the whole test program, started when a test first needs it; the screen kept when a
// test fails.
class SessionSuite : public ::testing::TestWithParam<SessionKind> {
protected:
    static void TearDownTestSuite() { sessions_.clear(); }
    void SetUp() override;
    void TearDown() override;

    DisplaySession& session() const { return *sessions_.at(GetParam()); }
    bool onWayland() const { return GetParam().kind == DisplaySession::Kind::Wayland; }
    int scale() const { return GetParam().scale; }

    // The program's window read off the screen in window pixels (the 2x2 screen pixels of each
    // window pixel averaged at scale 2), the area found by waitForWindow; null when the screen
    // cannot be read.
    WindowShot shot() const;
    // Waits for the program's window and notes its area on the screen (screen pixels); false
    // on time-out.
    bool waitForWindow();
    // Samples the window until the condition holds on a sample (kept in last).
    bool waitUntil(const std::function<bool(const WindowShot&)>& condition, int timeoutMs = 30000);

    QRect area;
    WindowShot last;

private:
    static inline std::map<SessionKind, std::unique_ptr<DisplaySession>> sessions_;
};
