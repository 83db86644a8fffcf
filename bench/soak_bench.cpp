// The soak: the program playing a list of short clips round and round with both playback options
// on, for CHANGES changes of file, its open descriptors, threads and resident memory read at the
// start, every 100 changes and at the end. Every clip has a colour of its own, so each change is
// seen on the screen, in the middle of the video area.
//
// Usage: soak_bench CHANGES TARNWICK RED_CLIP LIME_CLIP BLUE_CLIP
#include "SoakCounts.h"
#include "XBench.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace xbench;

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s CHANGES TARNWICK RED_CLIP LIME_CLIP BLUE_CLIP\n", argv[0]);
        return 2;
    }
    const int wanted = std::atoi(argv[1]);
    Screen screen;
    if (!screen.isOpen()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    TempDir config;
    writeSettings(config.path(), {argv[3], argv[4], argv[5]}, true, true);
    Process program({argv[2]}, {"XDG_CONFIG_HOME=" + config.path(),
                                "XDG_STATE_HOME=" + config.path() + "/state"});
    const auto shows = [&](int clip) {
        return screen.waitForPixel(
            tarnwick::kVideoX, tarnwick::kVideoY,
            [clip](std::uint32_t c) { return soak::clipOf(c) == clip; }, 60000);
    };
    // The saved first clip opens by itself.
    if (!screen.waitForMap(60000) || !shows(0)) {
        std::fprintf(stderr, "the program did not show its first clip\n");
        return 1;
    }
    soak::Counts counts(program, wanted, "opened");
    screen.click(tarnwick::kPlayX, tarnwick::kPlayY);

    const auto began = Clock::now();
    if (!counts.follow(
            [&] { return soak::clipOf(screen.pixel(tarnwick::kVideoX, tarnwick::kVideoY)); }))
        return 1;
    const bool closed = counts.stop(began);
    return counts.printFlat() && closed ? 0 : 1;
}
