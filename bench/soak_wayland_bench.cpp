// The soak natively on Wayland: the program playing a list of short clips round and round with
// both playback options on, for CHANGES changes of file, its open descriptors, threads and
// resident memory read at the start, every 100 changes and at the end. Every clip has a colour
// of its own, so each change is seen where the program draws it: the middle of the video area in
// the window's buffers, the memory it shares with the compositor, read every 5 ms (nothing can
// read another window's picture from a Wayland compositor every few milliseconds). At each count
// weston's own screen must show one of the clips there too.
//
// The program starts with the clips on its command line (added to an empty saved list and
// played: a Wayland client cannot be clicked from outside).
//
// Usage: soak_wayland_bench CHANGES TARNWICK RED_CLIP LIME_CLIP BLUE_CLIP
// Run on a weston started with --debug, as root (the buffers are read through /proc).
#include "WaylandBench.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace xbench;
using wlbench::Rect;
using wlbench::WestonScreen;
using wlbench::WindowBuffers;

namespace {

const std::uint32_t kColours[] = {0xff0000, 0x00ff00, 0x0000ff};
constexpr int kNone = -1;
// A clip that never moves on: the end is looked for once a second.
constexpr double kStuckMs = 15000;
constexpr int kSettledAfter = 10;
// The middle of the video area in the window, and the window's size.
constexpr int kVideoX = tarnwick::kVideoX - tarnwick::kLeft;
constexpr int kVideoY = tarnwick::kVideoY - tarnwick::kTop;
constexpr int kWidth = 811, kHeight = 542;

int clipOf(std::uint32_t pixel) {
    for (int i = 0; i < 3; ++i)
        if (near(pixel, kColours[i], 60))
            return i;
    return kNone;
}

// Whether weston's screen shows a clip in the middle of the window's video area.
bool westonShowsAClip(WestonScreen& screen) {
    if (!screen.shoot())
        return false;
    const Rect window = screen.occupied();
    return window.width == kWidth && window.height == kHeight &&
           clipOf(screen.pixel(window.x + kVideoX, window.y + kVideoY)) != kNone;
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
    WestonScreen screen;
    if (!screen.isOpen() || !screen.waitForBackground(30000)) {
        std::fprintf(stderr, "weston's screen cannot be read (weston --debug)\n");
        return 1;
    }
    TempDir config;
    writeSettings(config.path(), {}, true, true);
    Process program(
        {argv[2], argv[3], argv[4], argv[5]},
        {"XDG_CONFIG_HOME=" + config.path(), "XDG_STATE_HOME=" + config.path() + "/state"});
    WindowBuffers buffers(program.pid(), kWidth, kHeight);
    // What each buffer showed when last read: a buffer changes when the program draws into it.
    std::map<std::uintptr_t, int> drawn;
    // A clip newly drawn into a buffer, kNone for none.
    const auto newlyDrawn = [&] {
        int clip = kNone;
        for (const auto& [buffer, colour] : buffers.pixels(kVideoX, kVideoY)) {
            const int now = clipOf(colour);
            const auto before = drawn.find(buffer);
            if (now != kNone && (before == drawn.end() || before->second != now))
                clip = now;
            drawn[buffer] = now;
        }
        return clip;
    };
    const auto began = Clock::now();
    while (newlyDrawn() != 0) {
        if (msSince(began) > 60000 || !program.isRunning()) {
            std::fprintf(stderr, "the program did not show its first clip%s\n",
                         buffers.isOpen() ? "" : " (or its memory cannot be read: run as root)");
            return 1;
        }
        sleepMs(5);
    }
    std::printf("%-14s %8s %12s %8s %9s\n", "", "changes", "descriptors", "threads", "RSS MiB");
    printUsage("first shown", 0, usageOf(program.pid()));

    const int settledAt = std::min(kSettledAfter, wanted);
    int changes = 0;
    int showing = 0;
    int unseenOnWeston = 0;
    Usage start;
    auto lastChange = Clock::now();
    while (changes < wanted) {
        if (!program.isRunning()) {
            std::fprintf(stderr, "the program ended after %d changes\n", changes);
            return 1;
        }
        const int clip = newlyDrawn();
        if (clip != kNone && clip != showing) {
            if (clip != (showing + 1) % 3)
                std::fprintf(stderr, "clip %d followed clip %d\n", clip, showing);
            showing = clip;
            ++changes;
            lastChange = Clock::now();
            // Counted from the tenth change: every part has done its work by then, the
            // checkpoints' writer (started with the first write, 200 ms after a change) too.
            const bool counted =
                changes == settledAt || changes == 1 || changes % 100 == 0 || changes == wanted;
            if (changes == settledAt) {
                start = usageOf(program.pid());
                printUsage("settled", changes, start);
            } else if (changes == 1) {
                printUsage("first change", changes, usageOf(program.pid()));
            } else if (changes % 100 == 0 || changes == wanted) {
                printUsage(changes == wanted ? "end" : "", changes, usageOf(program.pid()));
            }
            if (counted && !westonShowsAClip(screen))
                ++unseenOnWeston;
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
    std::printf("weston's screen showed a clip at every count: %s\n",
                unseenOnWeston == 0 ? "yes" : "no");
    const bool flat = end.descriptors <= start.descriptors && end.threads <= start.threads;
    std::printf("descriptors and threads flat: %s\n", flat ? "yes" : "no");
    return flat && exitCode == 0 && unseenOnWeston == 0 ? 0 : 1;
}
