// The first play after start natively on Wayland, where nothing can click the window from
// outside: the program starts with a saved list of one clip (blue), opened at start, and WAIT_MS
// after its window's first picture reached weston (0: at once, before a person could) it is
// handed another clip (red) as the desktop hands one, each way in runs of its own:
//   launch  a later launch, `tarnwick RED`, hands the file to the running window;
//   mpris   `playerctl open URI` on the session bus (MPRIS OpenUri).
// Either way the window adds the clip and plays it. Timed from the exec of that command to the
// first commit of the window's surface that carries the red picture, as weston dispatches it
// (its protocol log), and to weston's screen showing it; and from the program's start. Whatever
// the start-up leaves for later lands here. The command's own exec to its exit (the hand-over)
// is printed beside. The programs named run alternately, so all see the same machine.
//
// The commit that carried the picture: the first after the red picture was drawn into one of the
// window's buffers (read every millisecond from the program's memory, as it draws; it commits
// what it has drawn at once). weston's screen is shot back to back from the command on, each shot
// what the output shows at a repaint, until one shows red in the middle of the video area.
//
// Usage: first_play_wayland_bench RUNS RED_CLIP BLUE_CLIP WAIT_MS -- NAME TARNWICK [-- NAME ...]
// Run on a weston started with --debug, with a session bus (DBUS_SESSION_BUS_ADDRESS) of its own.
#include "Alternation.h"
#include "WaylandBench.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace xbench;
using wlbench::ProtocolWatch;
using wlbench::Rect;
using wlbench::WestonScreen;
using wlbench::WindowBuffers;
using namespace wlbench::inWindow;

namespace {

enum class Way { Launch, Mpris };
constexpr Way kWays[] = {Way::Launch, Way::Mpris};
const char* nameOf(Way way) {
    return way == Way::Launch ? "launch" : "mpris";
}

struct Figures {
    std::vector<double> committed, shown, handOver, fromStart;
};

// The program alone, not a command: each way runs it with words of its own.
struct Program : alternation::Command {
    std::string binary;
    Figures ways[2];
};

struct Timing {
    double committed = -1;
    double shown = -1;
    double handOver = -1;
    double fromStart = -1;
};

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

bool isRed(std::uint32_t c) {
    return near(c, 0xff0000, 60);
}

// Milliseconds from the command to the red picture; -1 in those that did not come.
Timing runOnce(ProtocolWatch& weston, WestonScreen& screen, const std::string& binary, Way way,
               const std::string& red, const std::string& blue, double waitMs) {
    TempDir config;
    writeSettings(config.path(), {blue}, false, false, 0);
    const std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + config.path(),
                                                  "XDG_STATE_HOME=" + config.path() + "/state"};
    weston.forget();
    const auto start = Clock::now();
    Process program({binary}, environment);
    if (!weston.waitForFrame(60000) || !weston.waitForMapped(5000))
        return {};
    weston.readFor(waitMs);
    WindowBuffers buffers(program.pid(), kWidth, kHeight);
    const auto redDrawn = [&] {
        for (const auto& [buffer, colour] : buffers.pixels(kVideoX, kVideoY))
            if (isRed(colour))
                return true;
        return false;
    };
    if (!buffers.isOpen() || redDrawn())
        return {};

    std::vector<std::string> command = {binary, red};
    if (way == Way::Mpris)
        command = {"playerctl", "--player=tarnwick", "open", "file://" + red};
    const auto handed = Clock::now();
    Process handOver(command, environment);
    Timing t;
    // The last look at the buffers that found no red, once one has.
    std::optional<Clock::time_point> notYet;
    Clock::time_point looked = handed;
    std::optional<Clock::time_point> committed;
    bool shown = false;
    screen.requestShot();
    while ((!shown || !committed) && msSince(handed) < 30000) {
        wlbench::waitForInput({weston.fd(), screen.fd()}, 1);
        weston.read();
        if (t.handOver < 0 && !handOver.isRunning())
            t.handOver = msSince(handed);
        if (!notYet) {
            const auto now = Clock::now();
            if (redDrawn())
                notYet = looked;
            looked = now;
        }
        if (notYet && !committed)
            committed = weston.commitAfter(*notYet);
        if (!shown && screen.handleEvents()) {
            const Rect window = screen.occupied();
            shown = window.width == kWidth && window.height == kHeight &&
                    isRed(screen.pixel(window.x + kVideoX, window.y + kVideoY));
            if (shown)
                t.shown = msSince(handed);
            else
                screen.requestShot();
        }
    }
    while (shown && handOver.isRunning() && msSince(handed) < 30000)
        weston.read(1);
    if (t.handOver < 0)
        t.handOver = msSince(handed);
    if (!shown || !committed || handOver.stop(SIGTERM) != 0)
        return {};
    t.committed = msBetween(handed, *committed);
    t.fromStart = msBetween(start, *committed);
    return t;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 8) {
        std::fprintf(stderr,
                     "usage: %s RUNS RED_CLIP BLUE_CLIP WAIT_MS -- NAME TARNWICK [-- NAME ...]\n",
                     argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const std::string red = argv[2], blue = argv[3];
    const double waitMs = std::atof(argv[4]);
    std::vector<Program> programs;
    if (!alternation::readCommands(argc, argv, 5, false, programs) || programs.empty())
        return 2;
    for (Program& p : programs)
        if (!p.argv.empty())
            p.binary = p.argv.back();
    ProtocolWatch weston;
    WestonScreen screen;
    if (!weston.isOpen() || !screen.isOpen()) {
        std::fprintf(stderr, "weston's protocol log or screen cannot be read (weston --debug)\n");
        return 1;
    }
    if (!screen.waitForBackground(30000)) {
        std::fprintf(stderr, "weston's screen never showed its plain background\n");
        return 1;
    }
    for (int r = 0; r < runs; ++r)
        for (Program& p : programs)
            for (Way way : kWays) {
                const Timing t = runOnce(weston, screen, p.binary, way, red, blue, waitMs);
                if (t.committed < 0) {
                    std::fprintf(stderr, "%s, %s: the clip never showed after the hand-over\n",
                                 p.name.c_str(), nameOf(way));
                    return 1;
                }
                Figures& f = p.ways[int(way)];
                f.committed.push_back(t.committed);
                f.shown.push_back(t.shown);
                f.handOver.push_back(t.handOver);
                f.fromStart.push_back(t.fromStart);
                // Let the compositor and the machine settle before the next start.
                weston.readFor(200);
            }
    for (const Program& p : programs)
        for (Way way : kWays) {
            const Figures& f = p.ways[int(way)];
            std::printf("%-10s %-6s handed %.0f ms after the first picture: to the picture "
                        "committed median %.1f ms (min %.1f, max %.1f), on weston's screen "
                        "%.1f ms; the command's own exec to exit %.1f ms; start to picture "
                        "%.1f ms; %d runs\n",
                        p.name.c_str(), nameOf(way), waitMs, median(f.committed),
                        percentile(f.committed, 0), percentile(f.committed, 100), median(f.shown),
                        median(f.handOver), median(f.fromStart), runs);
        }
    for (std::size_t i = 0; i + 1 < programs.size(); ++i)
        for (Way way : kWays)
            std::printf("ratio %s/%s (%s) = %.2f\n", programs[i].name.c_str(),
                        programs.back().name.c_str(), nameOf(way),
                        median(programs[i].ways[int(way)].committed) /
                            median(programs.back().ways[int(way)].committed));
    return 0;
}
