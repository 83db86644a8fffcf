// Times a program natively on Wayland from exec to its window's first picture reaching the
// compositor: the first commit of its top-level surface with a buffer attached, as weston
// dispatches it (its protocol log; the programs run without one of their own). Timed too: the
// window made (its surface's first commit, before any picture: where X11 maps it) and weston
// putting it on its output (wl_surface.enter), which must come.
// Usage: startup_wayland_bench RUNS -- NAME [--settings=FILE] COMMAND... [-- NAME ...]
// The commands run alternately, so all see the same machine; prints the median of each and its
// ratio to the last one's. Each run has a settings folder of its own; --settings=FILE starts it
// with a copy of FILE as tarnwick/registry.reg. Run on a weston started with --debug.
#include "Alternation.h"
#include "WaylandBench.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace xbench;
using wlbench::ProtocolWatch;

struct Command : alternation::Command {
    std::vector<double> ms;
    std::vector<double> mappedMs;
    std::vector<double> createdMs;
};

struct Timing {
    double frame = -1;
    double mapped = -1;
    double created = -1;
};

// Exec to the first picture and to the window on weston's output, in ms; -1 for what did not
// come (or when the settings could not be copied).
Timing runOnce(ProtocolWatch& weston, const Command& command) {
    weston.forget(); // anything left from the previous run
    const TempDir config;
    if (!command.settings.empty() && !alternation::copySettings(command.settings, config.path()))
        return {};
    const auto start = Clock::now();
    Process program(command.argv, {"XDG_CONFIG_HOME=" + config.path(),
                                   "XDG_STATE_HOME=" + config.path() + "/state"});
    Timing t;
    const auto since = [&](Clock::time_point at) {
        return std::chrono::duration<double, std::milli>(at - start).count();
    };
    if (weston.waitForFrame(30000)) {
        t.frame = since(weston.firstFrame());
        t.created = since(weston.created().value_or(weston.firstFrame()));
        if (weston.waitForMapped(5000))
            t.mapped = since(*weston.mapped());
    }
    program.stop(SIGTERM);
    // Let the compositor and the machine settle before the next start.
    weston.readFor(200);
    return t;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 0;
    std::vector<Command> commands;
    if (!alternation::readRunsAndCommands(argc, argv, runs, commands))
        return 2;
    ProtocolWatch weston;
    if (!weston.isOpen()) {
        std::fprintf(stderr, "no protocol log from weston (weston-debug proto; weston --debug)\n");
        return 1;
    }
    for (int r = 0; r < runs; ++r)
        for (Command& c : commands) {
            const Timing t = runOnce(weston, c);
            if (t.frame < 0 || t.mapped < 0) {
                std::fprintf(stderr, "%s: %s\n", c.name.c_str(),
                             t.frame < 0 ? "no picture reached weston (or no settings copy)"
                                         : "weston never put the window on its output");
                return 1;
            }
            c.ms.push_back(t.frame);
            c.mappedMs.push_back(t.mapped);
            c.createdMs.push_back(t.created);
        }
    for (const Command& c : commands) {
        alternation::printSpread(c.name, c.ms, runs);
        std::printf("; window made %.1f ms, on weston's output %.1f ms\n", median(c.createdMs),
                    median(c.mappedMs));
    }
    alternation::printRatios(commands, &Command::ms);
    return 0;
}
