// Times a program from exec to its first top-level window being mapped, on $DISPLAY.
// Usage: startup_bench RUNS -- NAME [--settings=FILE] COMMAND... [-- NAME ...]
// The commands run alternately, so all see the same machine; prints the median of each and its
// ratio to the last one's.
// Each run has a settings folder of its own; --settings=FILE starts it with a copy of FILE as
// tarnwick/registry.reg.
#include "XBench.h"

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

struct Command {
    std::string name;
    std::string settings;
    std::vector<std::string> argv;
    std::vector<double> ms;
};

// Exec to the first top-level window mapped, in ms; -1 when none was mapped or the settings
// could not be copied.
double runOnce(Screen& screen, const Command& command) {
    screen.forgetEvents(); // anything left from the previous run
    const TempDir config;
    if (!command.settings.empty()) {
        const std::filesystem::path folder = std::filesystem::path(config.path()) / "tarnwick";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error || !std::filesystem::copy_file(command.settings, folder / "registry.reg", error))
            return -1;
    }
    const auto start = Clock::now();
    Process program(command.argv, {"XDG_CONFIG_HOME=" + config.path(),
                                   "XDG_STATE_HOME=" + config.path() + "/state"});
    const bool mapped = screen.waitForMap(30000);
    const double ms = msSince(start);
    program.stop(SIGTERM);
    // Let the server and the machine settle before the next start.
    sleepMs(200);
    return mapped ? ms : -1;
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
    Screen screen;
    if (!screen.isOpen()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    for (int r = 0; r < runs; ++r)
        for (Command& c : commands) {
            const double ms = runOnce(screen, c);
            if (ms < 0) {
                std::fprintf(stderr, "%s: no window mapped (or no settings copy)\n",
                             c.name.c_str());
                return 1;
            }
            c.ms.push_back(ms);
        }
    for (const Command& c : commands)
        std::printf("%-10s median %.1f ms over %d runs (min %.1f, max %.1f)\n", c.name.c_str(),
                    median(c.ms), runs, *std::min_element(c.ms.begin(), c.ms.end()),
                    *std::max_element(c.ms.begin(), c.ms.end()));
    // Each beside the last.
    for (size_t i = 0; i + 1 < commands.size(); ++i)
        std::printf("ratio %s/%s = %.2f\n", commands[i].name.c_str(), commands.back().name.c_str(),
                    median(commands[i].ms) / median(commands.back().ms));
    return 0;
}
