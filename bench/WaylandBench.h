#pragma once

// What the benchmarks that run real programs natively on a headless weston share, beside
// XBench's processes, settings and figures: the protocol as weston sees it, from its debug
// stream; weston's screen, read through its screenshooter (both need weston's --debug, which
// bench/weston.sh gives it); and what a program has drawn into its window's buffers.

#include "XBench.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct wl_buffer;
struct wl_display;
struct wl_output;
struct wl_proxy;
struct wl_registry;
struct wl_shm;

namespace wlbench {

using xbench::Clock;

// A rectangle of a window's or of the screen's pixels.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The background bench/weston.sh gives the screen, 0xRRGGBB.
inline constexpr std::uint32_t kBackground = 0x204060;

// The program's window in its own pixels, where XBench's tarnwick:: has it on the X screen: the
// middle of the video area, and the window's size.
namespace inWindow {
inline constexpr int kVideoX = xbench::tarnwick::kVideoX - xbench::tarnwick::kLeft;
inline constexpr int kVideoY = xbench::tarnwick::kVideoY - xbench::tarnwick::kTop;
inline constexpr int kWidth = 811, kHeight = 542;
} // namespace inWindow

// Every client's requests and events as weston dispatches them (`weston-debug proto`), read
// through a pipe as they come and timed as they arrive: no client runs with a protocol log of its
// own, so what is timed costs every client the same. It follows the window of the first client
// that commits a picture to a top-level surface once the watch has forgotten the ones before.
class ProtocolWatch {
public:
    ProtocolWatch();
    ~ProtocolWatch();
    ProtocolWatch(const ProtocolWatch&) = delete;
    ProtocolWatch& operator=(const ProtocolWatch&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // To wait on with other descriptors.
    int fd() const { return fd_; }
    // Reads what has arrived, waiting up to the time for the first of it.
    void read(double timeoutMs = 0);
    // Keeps reading for the time: weston stalls on a full pipe.
    void readFor(double ms);
    // Reads out what is there, then forgets every client and window seen so far.
    void forget();
    // Waits for a window's first picture; false on time-out.
    bool waitForFrame(double timeoutMs);
    // Waits until weston has put the window on its output (wl_surface.enter); false on time-out.
    bool waitForMapped(double timeoutMs);

    // When a top-level surface was first committed, with a picture or not (Qt commits its new
    // window's role at once, as it maps an X11 window before painting it).
    std::optional<Clock::time_point> created() const { return created_; }
    // When the window's first picture reached weston.
    Clock::time_point firstFrame() const { return commits_.front(); }
    std::optional<Clock::time_point> mapped() const { return mapped_; }
    // The first commit of a picture after the moment, if one came.
    std::optional<Clock::time_point> commitAfter(Clock::time_point moment) const;

private:
    struct Client {
        std::map<int, int> xdgSurfaces; // xdg_surface to its wl_surface
        std::set<int> toplevels;        // wl_surfaces with the top-level role
        std::set<int> attached;         // wl_surfaces with a buffer attached and not yet committed
    };
    struct Window {
        std::string client;
        int surface;
    };
    void handleLine(const std::string& line, Clock::time_point at);

    pid_t pid_ = -1;
    int fd_ = -1;
    std::string partial_;
    bool ready_ = false;
    std::map<std::string, Client> clients_;
    std::optional<Window> window_;
    std::vector<Clock::time_point> commits_;
    std::optional<Clock::time_point> mapped_;
    std::optional<Clock::time_point> created_;
};

// weston's screen, as its output shows it at a repaint, read through weston_screenshooter into
// memory of this process: a shot costs weston one repaint and a copy, and comes within a frame.
class WestonScreen {
public:
    WestonScreen(); // on $WAYLAND_DISPLAY
    ~WestonScreen();
    WestonScreen(const WestonScreen&) = delete;
    WestonScreen& operator=(const WestonScreen&) = delete;

    bool isOpen() const { return buffer_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Asks for a shot at weston's next repaint and returns at once.
    void requestShot();
    // To wait on with other descriptors.
    int fd() const;
    // Handles what weston sent, without waiting; true once the shot asked for is there.
    bool handleEvents();
    // Takes a shot and waits for it; false on time-out.
    bool shoot(double timeoutMs = 5000);
    // Shoots until the screen shows nothing but the background; false on time-out.
    bool waitForBackground(double timeoutMs);

    // Of the last shot: a pixel, 0xRRGGBB, and what is not background (the window, where it is
    // the one window), empty where there is none.
    std::uint32_t pixel(int x, int y) const;
    Rect occupied() const;

    // Called from C.
    void setMode(int width, int height);
    void shotDone() { shotDone_ = true; }
    void bind(wl_registry* registry, std::uint32_t name, const char* interface);

private:
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_output* output_ = nullptr;
    wl_proxy* shooter_ = nullptr;
    wl_buffer* buffer_ = nullptr;
    std::uint32_t* pixels_ = nullptr;
    std::size_t bytes_ = 0;
    int width_ = 0, height_ = 0;
    bool shotDone_ = false;
};

// The pictures a Qt program has drawn into its window's buffers: the shared memory weston reads
// them from ("wayland-shm" in its address space, one buffer in each), read through /proc as root
// may. A buffer of the window's size in the program's pixels holds the window as last drawn into
// it, committed or about to be: the program draws a picture into a buffer, then commits it.
class WindowBuffers {
public:
    WindowBuffers(pid_t pid, int width, int height);
    ~WindowBuffers();
    WindowBuffers(const WindowBuffers&) = delete;
    WindowBuffers& operator=(const WindowBuffers&) = delete;

    // Whether the window has buffers and the program's memory can be read (as root, or by its
    // own user).
    bool isOpen() const { return mem_ >= 0; }
    // The point in each buffer, 0xRRGGBB, by the buffer's address.
    std::map<std::uintptr_t, std::uint32_t> pixels(int x, int y);

private:
    void findBuffers();

    pid_t pid_;
    std::size_t bytes_;
    std::size_t stride_;
    int mem_ = -1;
    std::vector<std::uintptr_t> buffers_;
};

// Waits up to the time for any of the descriptors to be readable.
void waitForInput(std::initializer_list<int> fds, double timeoutMs);

} // namespace wlbench
