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
#include "SoakCounts.h"
#include "WaylandBench.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace xbench;
using wlbench::Rect;
using wlbench::WestonScreen;
using wlbench::WindowBuffers;
using namespace wlbench::inWindow;

namespace {

// Whether weston's screen shows a clip in the middle of the window's video area.
bool westonShowsAClip(WestonScreen& screen) {
    if (!screen.shoot())
        return false;
    const Rect window = screen.occupied();
    return window.width == kWidth && window.height == kHeight &&
           soak::clipOf(screen.pixel(window.x + kVideoX, window.y + kVideoY)) != soak::kNone;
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
        int clip = soak::kNone;
        for (const auto& [buffer, colour] : buffers.pixels(kVideoX, kVideoY)) {
            const int now = soak::clipOf(colour);
            const auto before = drawn.find(buffer);
            if (now != soak::kNone && (before == drawn.end() || before->second != now))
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
    soak::Counts counts(program, wanted, "first shown");
    int unseenOnWeston = 0;
    if (!counts.follow(newlyDrawn, [&] {
            if (!westonShowsAClip(screen))
                ++unseenOnWeston;
        }))
        return 1;
    const bool closed = counts.stop(began);
    std::printf("weston's screen showed a clip at every count: %s\n",
                unseenOnWeston == 0 ? "yes" : "no");
    const bool flat = counts.printFlat();
    return flat && closed && unseenOnWeston == 0 ? 0 : 1;
}
