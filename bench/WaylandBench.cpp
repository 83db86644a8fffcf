/*
 * Observes programs on a running weston in three ways that share no state. One class runs
 * weston-debug as a child and turns its lines of text into the times of the followed window's
 * commits. Another is a Wayland client itself, which has weston copy the output into memory both
 * map. The third finds another process's buffers in its /proc maps and reads single pixels from
 * its memory. No threads run here: what the first two know moves on when the caller calls read()
 * or handleEvents(), or one of the waits built on them. A constructor that fails leaves isOpen()
 * false rather than throwing.
 */
#include "WaylandBench.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

namespace wlbench {

using xbench::msSince;

// Gives no result: input, time-out and an interrupting signal look the same to the caller, so the
// loops that use it check their own state and clock again after each return.
void waitForInput(std::initializer_list<int> fds, double timeoutMs) {
    std::vector<pollfd> polled;
    for (int fd : fds)
        polled.push_back({fd, POLLIN, 0});
    // ppoll takes nanoseconds, so fractions of a millisecond count: 2500.5 ms becomes 2 s and
    // 500,500,000 ns.
    const timespec timeout{time_t(timeoutMs / 1000), long(std::fmod(timeoutMs, 1000) * 1e6)};
    ppoll(polled.data(), polled.size(), &timeout, nullptr);
}

// --- the protocol as weston sees it -----------------------------------------------------------

namespace {

// The number after the text in the arguments ("wl_surface@" in "new id xdg_surface@13,
// wl_surface@7"), -1 where the text is not.
int numberAfter(const std::string& text, const char* what) {
    // The first match counts, and atoi stops at the first character that is no digit: in the
    // example above, "xdg_surface@" gives 13 and "wl_surface@" gives 7.
    const std::size_t at = text.find(what);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + std::strlen(what));
}

} // namespace

// Blocks for up to 10 s until the child's first line arrives. On failure fd_ is -1, which isOpen()
// reports and which makes read() return at once.
ProtocolWatch::ProtocolWatch() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        // The copy made by dup2 does not inherit close-on-exec, so standard output survives the
        // exec while both original pipe ends close.
        dup2(ends[1], 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execlp("weston-debug", "weston-debug", "proto", nullptr);
        // Reached when the exec fails. _exit skips the exit handlers and stdio buffers that the
        // fork copied from the parent.
        _exit(127);
    }
    // While the parent held a write end too, the pipe would not report its end after the child
    // exits.
    close(ends[1]);
    fd_ = ends[0];
    // read() drains the pipe until nothing is left; on a blocking descriptor its last call would
    // hang.
    fcntl(fd_, F_SETFL, O_NONBLOCK);
    // Subscribed: its own requests come through.
    const auto start = Clock::now();
    while (!ready_ && msSince(start) < 10000)
        read(10);
    // pid_ is kept, so the destructor still ends and reaps the child.
    if (!ready_) {
        close(fd_);
        fd_ = -1;
    }
}

ProtocolWatch::~ProtocolWatch() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0)
        close(fd_);
}

// Waits at most once, then drains the pipe. Lines completed by the same chunk share its arrival
// time, and a line split over two chunks gets the time of the second.
void ProtocolWatch::read(double timeoutMs) {
    if (fd_ < 0)
        return;
    if (timeoutMs > 0)
        waitForInput({fd_}, timeoutMs);
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n <= 0)
            break;
        const auto at = Clock::now();
        partial_.append(chunk, std::size_t(n));
        std::size_t begin = 0;
        for (std::size_t end; (end = partial_.find('\n', begin)) != std::string::npos;
             begin = end + 1)
            handleLine(partial_.substr(begin, end - begin), at);
        // Keeps the unfinished tail for the next chunk: of "ab\ncd", "ab" is handled and "cd"
        // stays.
        partial_.erase(0, begin);
    }
}

// read() returns as soon as something has come, so the time left is worked out anew until it is
// used up.
void ProtocolWatch::readFor(double ms) {
    const auto start = Clock::now();
    for (double left = ms; left > 0; left = ms - msSince(start))
        read(left);
}

// Reads first, so that messages already in the pipe are dropped with the rest instead of counting
// for the next window. As the known top-level surfaces go too, a window that got its role before
// this call is not followed after it.
void ProtocolWatch::forget() {
    read();
    clients_.clear();
    window_.reset();
    commits_.clear();
    mapped_.reset();
    created_.reset();
}

// window_ and the first entry of commits_ are set by the same line, so firstFrame() is valid once
// this has returned true.
bool ProtocolWatch::waitForFrame(double timeoutMs) {
    const auto start = Clock::now();
    while (!window_ && msSince(start) < timeoutMs)
        read(2);
    return window_.has_value();
}

// An enter event counts only once the window is known, which takes its first picture.
bool ProtocolWatch::waitForMapped(double timeoutMs) {
    const auto start = Clock::now();
    while (!mapped_ && msSince(start) < timeoutMs)
        read(2);
    return mapped_.has_value();
}

// "[time][proto] client 0x5581 rq wl_surface@7.attach(wl_buffer@16, 0, 0)"
void ProtocolWatch::handleLine(const std::string& line, Clock::time_point at) {
    // Any complete line will do, even one that the checks below turn away.
    ready_ = true;
    const std::size_t clientAt = line.find("] client ");
    if (clientAt == std::string::npos)
        return;
    const std::size_t nameAt = clientAt + 9;
    // Where no space follows the name, npos + 1 wraps to 0, which the next line tests for.
    const std::size_t directionAt = line.find(' ', nameAt) + 1;
    if (directionAt == 0 || line.size() < directionAt + 3)
        return;
    const std::string name = line.substr(nameAt, directionAt - 1 - nameAt);
    const bool request = line.compare(directionAt, 3, "rq ") == 0;
    const std::size_t objectAt = directionAt + 3;
    // A search that starts at npos finds nothing, so one missing mark carries through to the check
    // after these four. The closing bracket is sought from the end, as the arguments may hold
    // brackets themselves.
    const std::size_t idAt = line.find('@', objectAt);
    const std::size_t messageAt = line.find('.', idAt);
    const std::size_t argsAt = line.find('(', messageAt);
    const std::size_t argsEnd = line.rfind(')');
    if (idAt == std::string::npos || messageAt == std::string::npos ||
        argsAt == std::string::npos || argsEnd == std::string::npos || argsEnd < argsAt)
        return;
    // The example line gives client 0x5581, interface wl_surface, id 7, message attach and
    // arguments "wl_buffer@16, 0, 0".
    const std::string interface = line.substr(objectAt, idAt - objectAt);
    const int id = std::atoi(line.c_str() + idAt + 1);
    const std::string message = line.substr(messageAt + 1, argsAt - messageAt - 1);
    const std::string args = line.substr(argsAt + 1, argsEnd - argsAt - 1);
    // Object ids are unique within one client alone, so surfaces are kept per client, and the
    // window is matched by both client and id.
    Client& client = clients_[name];
    const bool ofWindow = window_ && window_->client == name && window_->surface == id;

    if (!request) {
        if (interface == "wl_surface" && message == "enter" && ofWindow && !mapped_)
            mapped_ = at;
        return;
    }
    if (interface == "xdg_wm_base" && message == "get_xdg_surface") {
        client.xdgSurfaces[numberAfter(args, "xdg_surface@")] = numberAfter(args, "wl_surface@");
    } else if (interface == "xdg_surface" && message == "get_toplevel") {
        const auto surface = client.xdgSurfaces.find(id);
        if (surface != client.xdgSurfaces.end())
            client.toplevels.insert(surface->second);
    } else if (interface == "wl_surface" && message == "attach") {
        // Attaching no buffer takes the content away at the next commit, so that commit must not
        // count as a picture.
        if (args.find("wl_buffer@") != std::string::npos)
            client.attached.insert(id);
        else
            client.attached.erase(id);
    } else if (interface == "wl_surface" && message == "commit") {
        // created_ takes the first commit of any top-level surface, before the test for a picture
        // below.
        const bool toplevel = client.toplevels.count(id) > 0;
        if (toplevel && !created_)
            created_ = at;
        // A picture: a buffer attached since the last commit.
        if (!client.attached.erase(id))
            return;
        // The first top-level surface to show a picture stays the window until forget(); pictures
        // on other surfaces are not recorded.
        if (!window_ && toplevel)
            window_ = Window{name, id};
        if (window_ && window_->client == name && window_->surface == id)
            commits_.push_back(at);
    }
}

// commits_ is in order of arrival, so the first later entry is the earliest. A commit at exactly
// the moment does not count.
std::optional<Clock::time_point> ProtocolWatch::commitAfter(Clock::time_point moment) const {
    for (const Clock::time_point at : commits_)
        if (at > moment)
            return at;
    return std::nullopt;
}

// --- weston's screen --------------------------------------------------------------------------

namespace {

// weston's own protocol (weston 10): take_shot(output, buffer) fills the buffer with what the
// output shows at its next repaint, then done.
const wl_interface* shotTypes[] = {&wl_output_interface, &wl_buffer_interface};
// The signature "oo" means two object arguments, whose interfaces shotTypes gives in the same
// order. A message's place in its array is its opcode.
const wl_message shotRequests[] = {{"take_shot", "oo", shotTypes}};
const wl_message shotEvents[] = {{"done", "", nullptr}};
const wl_interface screenshooter = {"weston_screenshooter", 1, 1, shotRequests, 1, shotEvents};

void shotDone(void* screen, wl_proxy*) {
    static_cast<WestonScreen*>(screen)->shotDone();
}
// libwayland calls a listener as an array of function pointers indexed by event opcode, so the
// members must keep the order of shotEvents.
struct ShooterListener {
    void (*done)(void*, wl_proxy*);
};
const ShooterListener shooterListener = {shotDone};

void global(void* screen, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
    static_cast<WestonScreen*>(screen)->bind(registry, name, interface);
}
void globalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener = {global, globalRemoved};

void outputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t) {}
// An output may announce several modes; the one flagged as current gives the size.
void outputMode(void* screen, wl_output*, std::uint32_t flags, std::int32_t width,
                std::int32_t height, std::int32_t) {
    if (flags & WL_OUTPUT_MODE_CURRENT)
        static_cast<WestonScreen*>(screen)->setMode(width, height);
}
void outputDone(void*, wl_output*) {}
void outputScale(void*, wl_output*, std::int32_t) {}
// Bound at version 2: no name nor description comes.
wl_output_listener makeOutputListener() {
    wl_output_listener listener{};
    listener.geometry = outputGeometry;
    listener.mode = outputMode;
    listener.done = outputDone;
    listener.scale = outputScale;
    return listener;
}
const wl_output_listener outputListener = makeOutputListener();

} // namespace

WestonScreen::WestonScreen() : display_(wl_display_connect(nullptr)) {
    if (!display_)
        return;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
    // The globals, then the output's mode.
    wl_display_roundtrip(display_);
    // bind() runs while the first roundtrip dispatches, so the output's events answer a request
    // sent then and need this second one.
    wl_display_roundtrip(display_);
    if (!shm_ || !output_ || !shooter_ || width_ <= 0 || height_ <= 0)
        return;
    bytes_ = std::size_t(width_) * std::size_t(height_) * 4;
    const int fd = memfd_create("weston-shot", MFD_CLOEXEC);
    if (fd < 0)
        return;
    void* memory = MAP_FAILED;
    // The new memory file is empty: it must have its full size before it is mapped and touched.
    if (ftruncate(fd, off_t(bytes_)) == 0)
        memory = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory != MAP_FAILED) {
        pixels_ = static_cast<std::uint32_t*>(memory);
        wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, int(bytes_));
        buffer_ =
            wl_shm_pool_create_buffer(pool, 0, width_, height_, width_ * 4, WL_SHM_FORMAT_ARGB8888);
        // The buffer keeps the pool's memory in use on weston's side, so the pool object can go at
        // once.
        wl_shm_pool_destroy(pool);
    }
    // The mapping outlives the descriptor, and libwayland made its own duplicate when the pool was
    // requested.
    close(fd);
}

WestonScreen::~WestonScreen() {
    if (buffer_)
        wl_buffer_destroy(buffer_);
    if (pixels_)
        munmap(pixels_, bytes_);
    if (shooter_)
        wl_proxy_destroy(shooter_);
    if (output_)
        wl_output_destroy(output_);
    if (shm_)
        wl_shm_destroy(shm_);
    if (registry_)
        wl_registry_destroy(registry_);
    if (display_)
        wl_display_disconnect(display_);
}

// Runs once for each global announced. The first of a kind is kept, so with several outputs the
// screen is the one announced first.
void WestonScreen::bind(wl_registry* registry, std::uint32_t name, const char* interface) {
    if (std::strcmp(interface, wl_shm_interface.name) == 0 && !shm_) {
        shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && !output_) {
        output_ =
            static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
        wl_output_add_listener(output_, &outputListener, this);
    } else if (std::strcmp(interface, screenshooter.name) == 0 && !shooter_) {
        shooter_ = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &screenshooter, 1));
        // Added right after binding, before any event for the object can be dispatched.
        wl_proxy_add_listener(
            shooter_, reinterpret_cast<void (**)()>(const_cast<ShooterListener*>(&shooterListener)),
            this);
    }
}

void WestonScreen::setMode(int width, int height) {
    width_ = width;
    height_ = height;
}

int WestonScreen::fd() const {
    return wl_display_get_fd(display_);
}

// Clears the flag before asking, so that handleEvents() cannot report an earlier shot as this one.
void WestonScreen::requestShot() {
    shotDone_ = false;
    // Opcode 0 is take_shot, the one entry of shotRequests; the output and buffer fill its "oo".
    wl_proxy_marshal_flags(shooter_, 0, nullptr, wl_proxy_get_version(shooter_), 0, output_,
                           buffer_);
    // Requests wait in the client's buffer until flushed; weston would otherwise learn of the shot
    // only at a later flush.
    wl_display_flush(display_);
}

// Follows libwayland's reading rules: prepare_read fails while events are still queued, so these
// are dispatched first, and each successful prepare needs either read_events or cancel_read. Once
// true, the answer stays true until the next requestShot().
bool WestonScreen::handleEvents() {
    while (wl_display_prepare_read(display_) != 0)
        wl_display_dispatch_pending(display_);
    wl_display_flush(display_);
    pollfd readable{fd(), POLLIN, 0};
    if (poll(&readable, 1, 0) > 0)
        wl_display_read_events(display_);
    else
        wl_display_cancel_read(display_);
    // Reading only queues the events; shotDone() is called from here.
    wl_display_dispatch_pending(display_);
    return shotDone_;
}

bool WestonScreen::shoot(double timeoutMs) {
    requestShot();
    const auto start = Clock::now();
    while (!handleEvents()) {
        // A broken connection ends the wait early, with the same false as a time-out.
        if (msSince(start) > timeoutMs || wl_display_get_error(display_) != 0)
            return false;
        waitForInput({fd()}, 5);
    }
    return true;
}

bool WestonScreen::waitForBackground(double timeoutMs) {
    const auto start = Clock::now();
    while (msSince(start) < timeoutMs) {
        // The shot must come first, as occupied() and pixel() look at whatever the last one left
        // in memory.
        if (shoot() && occupied().width == 0 && pixel(0, 0) == kBackground)
            return true;
        xbench::sleepMs(50);
    }
    return false;
}

// Points outside the screen give 0, which the caller cannot tell from black. The mask drops the
// alpha byte: 0xff204060 becomes 0x204060.
std::uint32_t WestonScreen::pixel(int x, int y) const {
    if (!pixels_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)] & 0xffffff;
}

// Finds one box around all that differs from the background, so separate areas merge into it. The
// bounds start inside out, so the first such pixel sets all four: columns 100 to 910 give a width
// of 811.
Rect WestonScreen::occupied() const {
    int left = width_, right = -1, top = height_, bottom = -1;
    for (int y = 0; y < height_; ++y) {
        const std::uint32_t* line = pixels_ + std::size_t(y) * std::size_t(width_);
        for (int x = 0; x < width_; ++x) {
            if ((line[x] & 0xffffff) == kBackground)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? Rect{} : Rect{left, top, right - left + 1, bottom - top + 1};
}

// --- the window's buffers ---------------------------------------------------------------------

WindowBuffers::WindowBuffers(pid_t pid, int width, int height)
    : pid_(pid), bytes_(std::size_t(width) * 4 * std::size_t(height)),
      stride_(std::size_t(width) * 4) {
    // Finding none yet is no failure for good: pixels() searches again at each call.
    findBuffers();
}

WindowBuffers::~WindowBuffers() {
    if (mem_ >= 0)
        close(mem_);
}

void WindowBuffers::findBuffers() {
    buffers_.clear();
    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    // Mappings cover whole pages. With 4096-byte pages, a window of 811 by 542 needs 1,758,248
    // bytes and is mapped as 1,761,280; buffers that round to another size are passed over.
    const std::size_t mapped = (bytes_ + page - 1) / page * page;
    std::ifstream maps("/proc/" + std::to_string(pid_) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/memfd:wayland-shm") == std::string::npos)
            continue;
        std::uintptr_t start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &start, &end) == 2 &&
            end - start == mapped)
            buffers_.push_back(start);
    }
    // Opened once there are buffers: the file reads the memory of what the process ran when it
    // was opened, and a process just started may not run the program yet.
    if (mem_ < 0 && !buffers_.empty())
        mem_ = open(("/proc/" + std::to_string(pid_) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
}

std::map<std::uintptr_t, std::uint32_t> WindowBuffers::pixels(int x, int y) {
    // Found anew each time: the program makes a buffer where all are busy, and draws into it at
    // once.
    findBuffers();
    std::map<std::uintptr_t, std::uint32_t> seen;
    if (mem_ < 0)
        return seen;
    for (const std::uintptr_t start : buffers_) {
        std::uint32_t value = 0;
        // In this file the offset is the address in the process. With a width of 811, the point
        // (10, 2) lies 2 * 3244 + 40 = 6528 bytes into the buffer. The point must lie inside the
        // window, as it is not checked here.
        const off_t at = off_t(start + std::size_t(y) * stride_ + std::size_t(x) * 4);
        // A buffer unmapped since the search fails to read and is left out of the result.
        if (pread(mem_, &value, sizeof value, at) == sizeof value)
            seen[start] = value & 0xffffff;
    }
    return seen;
}

} // namespace wlbench
