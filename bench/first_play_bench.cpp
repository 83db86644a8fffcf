// The first play after start: the program started with a saved list of two clips, the second
// current (so it is opened at start, a blue picture) and the focus on the first (so the play
// button plays that one, red). The button is clicked WAIT_MS after the window shows (0: at once,
// before a person could), and timed from the click (and from the start) to the red picture in
// the video area. Whatever the start-up leaves for later lands here. The programs named run
// alternately, so all see the same machine.
//
// Usage: first_play_bench RUNS RED_CLIP BLUE_CLIP WAIT_MS -- NAME COMMAND... [-- NAME ...]
#include "Alternation.h"
#include "XBench.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace xbench;

namespace {

struct Program : alternation::Command {
    std::vector<double> ms;
    std::vector<double> fromStart;
};

struct Timing {
    double fromClick = -1;
    double fromStart = -1;
};

bool isRed(std::uint32_t c) {
    return near(c, 0xff0000, 60);
}

// Milliseconds from the click, and from the start, to the picture; -1 when something did not
// happen.
Timing runOnce(Screen& screen, const std::vector<std::string>& command,
               const std::vector<std::string>& clips, double waitMs) {
    TempDir config;
    writeSettings(config.path(), clips, false, false, 1);
    screen.forgetEvents();
    const auto start = Clock::now();
    Process program(command, {"XDG_CONFIG_HOME=" + config.path(),
                              "XDG_STATE_HOME=" + config.path() + "/state"});
    if (!screen.waitForMap(60000))
        return {};
    // Painted: the play button's face is there.
    if (!screen.waitForPixel(
            tarnwick::kFaceX, tarnwick::kFaceY, [](std::uint32_t c) { return c != 0; }, 10000))
        return {};
    sleepMs(waitMs);
    const auto click = Clock::now();
    screen.click(tarnwick::kPlayX, tarnwick::kPlayY);
    if (!screen.waitForPixel(tarnwick::kVideoX, tarnwick::kVideoY, isRed, 30000))
        return {};
    return {msSince(click), msSince(start)};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 8) {
        std::fprintf(stderr,
                     "usage: %s RUNS RED_CLIP BLUE_CLIP WAIT_MS -- NAME COMMAND... [-- NAME ...]\n",
                     argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const std::vector<std::string> clips = {argv[2], argv[3]};
    const double waitMs = std::atof(argv[4]);
    std::vector<Program> programs;
    if (!alternation::readCommands(argc, argv, 5, false, programs))
        return 2;
    Screen screen;
    if (!screen.isOpen()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    for (int r = 0; r < runs; ++r)
        for (Program& p : programs) {
            const Timing t = runOnce(screen, p.argv, clips, waitMs);
            if (t.fromClick < 0) {
                std::fprintf(stderr, "%s: the clip never showed after the click\n", p.name.c_str());
                return 1;
            }
            p.ms.push_back(t.fromClick);
            p.fromStart.push_back(t.fromStart);
        }
    for (const Program& p : programs)
        std::printf("%-10s click %.0f ms after the window shows: click to picture median %.1f ms "
                    "(min %.1f, max %.1f); start to picture median %.1f ms; %d runs\n",
                    p.name.c_str(), waitMs, median(p.ms), percentile(p.ms, 0),
                    percentile(p.ms, 100), median(p.fromStart), runs);
    alternation::printRatios(programs, &Program::ms);
    return 0;
}
