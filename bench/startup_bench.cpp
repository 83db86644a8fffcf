// Times a program from exec to its first top-level window being mapped, on $DISPLAY.
// Usage: startup_bench RUNS -- NAME [--settings=FILE] COMMAND... [-- NAME ...]
// The commands run alternately, so all see the same machine; prints the median of each and its
// ratio to the last one's.
// Each run has a settings folder of its own; --settings=FILE starts it with a copy of FILE as
// tarnwick/registry.reg.
#include "Alternation.h"
#include "XBench.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace xbench;

struct Command : alternation::Command {
    std::vector<double> ms;
};

// Exec to the first top-level window mapped, in ms; -1 when none was mapped or the settings
// could not be copied.
double runOnce(Screen& screen, const Command& command) {
    screen.forgetEvents(); // anything left from the previous run
    const TempDir config;
    if (!command.settings.empty() && !alternation::copySettings(command.settings, config.path()))
        return -1;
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
    int runs = 0;
    std::vector<Command> commands;
    if (!alternation::readRunsAndCommands(argc, argv, runs, commands))
        return 2;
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
    for (const Command& c : commands) {
        alternation::printSpread(c.name, c.ms, runs);
        std::printf("\n");
    }
    alternation::printRatios(commands, &Command::ms);
    return 0;
}
