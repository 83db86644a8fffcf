/*
 * Runs each test on the display its parameter names, sharing one session per kind through a static
 * map. SetUp starts the session on first use, waitForWindow then notes the window's area, and shot
 * and waitUntil read the window from that area, so waitForWindow has to come first. TearDown keeps
 * the screen of a failed test.
 */
#include "support/SessionSuite.h"

#include "support/Wait.h"
#include "support/XvfbSession.h"

#include <tuple>

std::string SessionKind::name() const {
    if (kind == DisplaySession::Kind::X11)
        return "X11";
    return std::string(compositor == WaylandSession::Compositor::Weston ? "Weston" : "Sway") +
           "AtScale" + std::to_string(scale);
}

std::unique_ptr<DisplaySession> SessionKind::start() const {
    if (kind == DisplaySession::Kind::X11)
        return std::make_unique<XvfbSession>();
    return std::make_unique<WaylandSession>(WaylandSession::Options{compositor, scale});
}

// Orders the map of sessions: two kinds equal in all three fields share one session.
bool SessionKind::operator<(const SessionKind& other) const {
    return std::tie(kind, compositor, scale) < std::tie(other.kind, other.compositor, other.scale);
}

void PrintTo(const SessionKind& kind, std::ostream* os) {
    *os << kind.name();
}

void SessionSuite::SetUp() {
    // The lookup inserts an empty pointer for a new kind. A session that failed to start stays in
    // the map, so later tests of its kind fail here too without starting another.
    std::unique_ptr<DisplaySession>& session = sessions_[GetParam()];
    if (!session)
        session = GetParam().start();
    QString why;
    // Only a Wayland session has a log to show; its last 3000 characters go into the failure
    // message.
    if (auto* wayland = dynamic_cast<WaylandSession*>(session.get()))
        why = wayland->log().right(3000);
    ASSERT_TRUE(session->isRunning()) << session->name().toStdString() << " did not start\n"
                                      << why.toStdString();
}

void SessionSuite::TearDown() {
    if (const auto found = sessions_.find(GetParam()); found != sessions_.end())
        found->second->saveScreenOnFailure();
}

bool SessionSuite::waitForWindow() {
    area = session().waitForWindowArea(MainWindowLayout::kCaption);
    return !area.isEmpty();
}

WindowShot SessionSuite::shot() const {
    const QImage screen = session().grabScreen();
    if (screen.isNull())
        return WindowShot();
    return WindowShot(inWindowPixels(screen, area, scale()), QPoint(0, 0));
}

bool SessionSuite::waitUntil(const std::function<bool(const WindowShot&)>& condition,
                             int timeoutMs) {
    return waitWithEvents(
        [&] {
            // Stored before the test, so after a time-out last still holds the final sample; a
            // null one never reaches the condition.
            last = shot();
            return !last.isNull() && condition(last);
        },
        timeoutMs);
}
