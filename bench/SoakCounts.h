#pragma once

// What the soak shares on either display server: its clips, told apart by their colours, and
// the table of what the program holds as it changes from clip to clip. Header-only, built on
// XBench's processes and their usage, which the Wayland benchmarks have too.

#include "XBench.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace soak {

// The clips' colours, in the list's order.
inline constexpr std::uint32_t kColours[] = {0xff0000, 0x00ff00, 0x0000ff};
inline constexpr int kNone = -1;

// The clip of the colour, kNone for none of them.
inline int clipOf(std::uint32_t pixel) {
    for (int i = 0; i < 3; ++i)
        if (xbench::near(pixel, kColours[i], 60))
            return i;
    return kNone;
}

// The program's open descriptors, threads and resident memory: a line once it shows its first
// clip, at the first change, once settled, every 100 changes and at the end.
class Counts {
public:
    // Prints the heading and the first line, named `when`.
    Counts(xbench::Process& program, int wanted, const char* when)
        : program_(program), wanted_(wanted) {
        std::printf("%-14s %8s %12s %8s %9s\n", "", "changes", "descriptors", "threads", "RSS MiB");
        print(when, xbench::usageOf(program_.pid()));
    }

    // Follows the clip the program shows, as `look` finds it (kNone for none), every 5 ms until
    // the changes wanted, calling `counted` after each line. False when the program ended or
    // stayed on one clip (said on stderr).
    bool follow(const std::function<int()>& look, const std::function<void()>& counted = {}) {
        const int settledAt = std::min(kSettledAfter, wanted_);
        int showing = 0;
        auto lastChange = xbench::Clock::now();
        while (changes_ < wanted_) {
            if (!program_.isRunning()) {
                std::fprintf(stderr, "the program ended after %d changes\n", changes_);
                return false;
            }
            const int clip = look();
            if (clip != kNone && clip != showing) {
                if (clip != (showing + 1) % 3)
                    std::fprintf(stderr, "clip %d followed clip %d\n", clip, showing);
                showing = clip;
                ++changes_;
                lastChange = xbench::Clock::now();
                bool line = true;
                // Counted from the tenth change: every part has done its work by then, the
                // checkpoints' writer (started with the first write, 200 ms after a change) too.
                if (changes_ == settledAt) {
                    settled_ = xbench::usageOf(program_.pid());
                    print("settled", settled_);
                } else if (changes_ == 1) {
                    print("first change", xbench::usageOf(program_.pid()));
                } else if (changes_ % 100 == 0 || changes_ == wanted_) {
                    print(changes_ == wanted_ ? "end" : "", xbench::usageOf(program_.pid()));
                } else {
                    line = false;
                }
                if (line && counted)
                    counted();
            }
            if (xbench::msSince(lastChange) > kStuckMs) {
                std::fprintf(stderr, "no change for %.0f s after %d changes\n", kStuckMs / 1000,
                             changes_);
                return false;
            }
            xbench::sleepMs(5);
        }
        return true;
    }

    // Ends the program and prints the changes in the time since `began`, and what it holds more
    // at the end than at the settled count; true when it closed normally.
    bool stop(xbench::Clock::time_point began) {
        end_ = xbench::usageOf(program_.pid());
        const int exitCode = program_.stop(SIGTERM);
        std::printf("\n%d changes in %.0f s; from the settled count to the end: descriptors %+d, "
                    "threads %+d, RSS %+.1f MiB; the program %s\n",
                    changes_, xbench::msSince(began) / 1000,
                    end_.descriptors - settled_.descriptors, end_.threads - settled_.threads,
                    (end_.rssKiB - settled_.rssKiB) / 1024.0,
                    exitCode == 0 ? "closed normally" : "did not close normally");
        return exitCode == 0;
    }

    // Prints whether the descriptors and threads stayed flat from the settled count to the end,
    // and returns it.
    bool printFlat() const {
        const bool flat =
            end_.descriptors <= settled_.descriptors && end_.threads <= settled_.threads;
        std::printf("descriptors and threads flat: %s\n", flat ? "yes" : "no");
        return flat;
    }

private:
    // A clip that never moves on: the end is looked for once a second.
    static constexpr double kStuckMs = 15000;
    static constexpr int kSettledAfter = 10;

    void print(const char* when, const xbench::Usage& u) {
        std::printf("%-14s %8d %12d %8d %9.1f\n", when, changes_, u.descriptors, u.threads,
                    u.rssKiB / 1024.0);
        std::fflush(stdout);
    }

    xbench::Process& program_;
    const int wanted_;
    int changes_ = 0;
    xbench::Usage settled_;
    xbench::Usage end_;
};

} // namespace soak
