// The soak: the program playing a list of short clips round and round with both playback options
// on, for CHANGES changes of file, its open descriptors, threads and resident memory read at the
// start, every 100 changes and at the end. Every clip has a colour of its own, so each change is
// seen on the screen, in the middle of the video area.
//
// Usage: soak_bench CHANGES TARNWICK RED_CLIP LIME_CLIP BLUE_CLIP
#include "XBench.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace xbench;

namespace {

const std::uint32_t kColours[] = {0xff0000, 0x00ff00, 0x0000ff};
constexpr int kNone = -1;
// A clip that never moves on: the end is looked for once a second.
constexpr double kStuckMs = 15000;
constexpr int kSettledAfter = 10;

int clipOf(std::uint32_t pixel) {
    for (int i = 0; i < 3; ++i)
        if (near(pixel, kColours[i], 60))
            return i;
    return kNone;
}

void printUsage(const char* when, int changes, const Usage& u) {
    std::printf("%-14s %8d %12d %8d %9.1f\n", when, changes, u.descriptors, u.threads,
                u.rssKiB / 1024.0);
    std::fflush(stdout);
}

} // namespace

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
            [clip](std::uint32_t c) { return clipOf(c) == clip; }, 60000);
    };
    // The saved first clip opens by itself.
    if (!screen.waitForMap(60000) || !shows(0)) {
        std::fprintf(stderr, "the program did not show its first clip\n");
        return 1;
    }
    std::printf("%-14s %8s %12s %8s %9s\n", "", "changes", "descriptors", "threads", "RSS MiB");
    printUsage("opened", 0, usageOf(program.pid()));
    screen.click(tarnwick::kPlayX, tarnwick::kPlayY);

    const int settledAt = std::min(kSettledAfter, wanted);
    int changes = 0;
    int showing = 0;
    Usage start;
    auto lastChange = Clock::now();
    const auto began = Clock::now();
    while (changes < wanted) {
        if (!program.isRunning()) {
            std::fprintf(stderr, "the program ended after %d changes\n", changes);
            return 1;
        }
        const int clip = clipOf(screen.pixel(tarnwick::kVideoX, tarnwick::kVideoY));
        if (clip != kNone && clip != showing) {
            if (clip != (showing + 1) % 3)
                std::fprintf(stderr, "clip %d followed clip %d\n", clip, showing);
            showing = clip;
            ++changes;
            lastChange = Clock::now();
            // Counted from the tenth change: every part has done its work by then, the
            // checkpoints' writer (started with the first write, 200 ms after a change) too.
            if (changes == settledAt) {
                start = usageOf(program.pid());
                printUsage("settled", changes, start);
            } else if (changes == 1) {
                printUsage("first change", changes, usageOf(program.pid()));
            } else if (changes % 100 == 0 || changes == wanted) {
                printUsage(changes == wanted ? "end" : "", changes, usageOf(program.pid()));
            }
        }
        if (msSince(lastChange) > kStuckMs) {
            std::fprintf(stderr, "no change for %.0f s after %d changes\n", kStuckMs / 1000,
                         changes);
            return 1;
        }
        sleepMs(5);
    }
    const Usage end = usageOf(program.pid());
    const int exitCode = program.stop(SIGTERM);
    std::printf("\n%d changes in %.0f s; from the settled count to the end: descriptors %+d, "
                "threads %+d, RSS %+.1f MiB; the program %s\n",
                changes, msSince(began) / 1000, end.descriptors - start.descriptors,
                end.threads - start.threads, (end.rssKiB - start.rssKiB) / 1024.0,
                exitCode == 0 ? "closed normally" : "did not close normally");
    const bool flat = end.descriptors <= start.descriptors && end.threads <= start.threads;
    std::printf("descriptors and threads flat: %s\n", flat ? "yes" : "no");
    return flat && exitCode == 0 ? 0 : 1;
}
