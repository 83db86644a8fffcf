#pragma once

// What the benchmarks that run real programs on an X display share: watching the screen,
// clicking, starting and measuring processes, and writing the program's settings file.

#include "Figures.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct _XDisplay;

namespace xbench {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start);
void sleepMs(double ms);
using figures::median;
using figures::percentile;

// The window the program opens, as designed: its client area at 209, 100, 811 x 542, with no
// window manager to move it.
namespace tarnwick {
inline constexpr int kLeft = 209, kTop = 100;
// The middle of the video area, and the video area's size.
inline constexpr int kVideoX = kLeft + 2 + 263, kVideoY = kTop + 2 + 252;
inline constexpr int kVideoWidth = 527, kVideoHeight = 504;
// The play button, and a place that shows the button face.
inline constexpr int kPlayX = kLeft + 533 + 8 + 132, kPlayY = kTop + 2 + 48 + 12;
inline constexpr int kFaceX = kLeft + 533 + 3, kFaceY = kTop + 2 + 60;
} // namespace tarnwick

// Colours as 0xRRGGBB.
bool near(std::uint32_t a, std::uint32_t b, int tolerance = 40);

// The X display in $DISPLAY, with the root window's children watched for mapping.
class Screen {
public:
    Screen();
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    // Forgets the mappings seen so far.
    void forgetEvents();
    // Waits for a top-level window to be mapped; false on time-out.
    bool waitForMap(double timeoutMs);
    // One pixel of the screen, 0xRRGGBB.
    std::uint32_t pixel(int x, int y) const;
    // Reads the pixel every millisecond until the check passes; false on time-out.
    bool waitForPixel(int x, int y, const std::function<bool(std::uint32_t)>& check,
                      double timeoutMs) const;
    // A click of the first button, as a user's; returns when the X server has it.
    void click(int x, int y) const;

private:
    _XDisplay* display_ = nullptr;
};

// A program started with extra environment entries ("NAME=value"), its output thrown away;
// ended with SIGTERM when the object goes.
class Process {
public:
    explicit Process(const std::vector<std::string>& argv,
                     const std::vector<std::string>& environment = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool isRunning();
    // Sends the signal and waits for the end; the exit code, or -1 when it did not end normally
    // within the time.
    int stop(int signal, double timeoutMs = 20000);

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// What a process holds.
struct Usage {
    double cpuSeconds = 0; // user + system, all its threads
    int descriptors = 0;
    int threads = 0;
    long rssKiB = 0;
};
Usage usageOf(pid_t pid);

// A temporary folder that goes with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A window's frame on the screen (with no window manager, its client area).
struct Bounds {
    int left, top, right, bottom;
};

// Writes the program's settings below the config folder (XDG_CONFIG_HOME): the list, the current
// item (the one opened at start; the list's focus is on the first), the two playback options,
// and the window's place and size when given (else the designed ones).
void writeSettings(const std::string& configHome, const std::vector<std::string>& files,
                   bool autoAdvance, bool loop, int currentIndex = 0,
                   const Bounds* window = nullptr);

// Runs ffmpeg with the arguments; false when it fails.
bool ffmpeg(const std::vector<std::string>& args);

} // namespace xbench
