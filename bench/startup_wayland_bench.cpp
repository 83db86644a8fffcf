// Times a program natively on Wayland from exec to its window's first picture reaching the
// compositor: the first commit of its top-level surface with a buffer attached, as weston
// dispatches it (its protocol log; the programs run without one of their own). Timed too: the
// window made (its surface's first commit, before any picture: where X11 maps it) and weston
// putting it on its output (wl_surface.enter), which must come.
// Usage: startup_wayland_bench RUNS -- NAME [--settings=FILE] COMMAND... [-- NAME ...]
// The commands run alternately, so all see the same machine; prints the median of each and its
// ratio to the last one's. Each run has a settings folder of its own; --settings=FILE starts it
// with a copy of FILE as tarnwick/registry.reg. Run on a weston started with --debug.
#include "WaylandBench.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace xbench;
using wlbench::ProtocolWatch;

struct Command {
    std::string name;
    std::string settings;
    std::vector<std::string> argv;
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
    if (!command.settings.empty()) {
        const std::filesystem::path folder = std::filesystem::path(config.path()) / "tarnwick";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error || !std::filesystem::copy_file(command.settings, folder / "registry.reg", error))
            return {};
    }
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
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s RUNS -- NAME COMMAND... [-- NAME COMMAND...]\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<Command> commands;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--") {
            commands.push_back({});
            continue;
        }
        if (commands.empty())
            return 2;
        const std::string arg = argv[i];
        if (commands.back().name.empty())
            commands.back().name = arg;
        else if (commands.back().argv.empty() && arg.rfind("--settings=", 0) == 0)
            commands.back().settings = arg.substr(11);
        else
            commands.back().argv.push_back(arg);
    }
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
    for (const Command& c : commands)
        std::printf("%-10s median %.1f ms over %d runs (min %.1f, max %.1f); window made "
                    "%.1f ms, on weston's output %.1f ms\n",
                    c.name.c_str(), median(c.ms), runs, *std::min_element(c.ms.begin(), c.ms.end()),
                    *std::max_element(c.ms.begin(), c.ms.end()), median(c.createdMs),
                    median(c.mappedMs));
    // Each beside the last.
    for (size_t i = 0; i + 1 < commands.size(); ++i)
        std::printf("ratio %s/%s = %.2f\n", commands[i].name.c_str(), commands.back().name.c_str(),
                    median(commands[i].ms) / median(commands.back().ms));
    return 0;
}
