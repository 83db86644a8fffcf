/*
 * Lets a benchmark drive a program from outside: start it as a child, watch the root window,
 * click, and read its costs from /proc. A Screen keeps one Xlib connection whose queue collects
 * window events from construction on, so forgetEvents comes before starting a program and
 * waitForMap after it. Process and TempDir tie a child and a folder to an object's lifetime.
 * Waiting is done by polling against a steady clock, and failures come back as false, -1, zero or
 * an empty path, not as exceptions.
 */
#include "XBench.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/select.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xbench {

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void sleepMs(double ms) {
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

// Compares the three colour bytes separately, and a difference equal to the tolerance already
// fails. With tolerance 60, 0xc40000 is near 0xff0000 (255 - 196 = 59) but 0xc30000 is not (60).
bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) >= tolerance)
            return false;
    return true;
}

// --- the screen -------------------------------------------------------------------------------

Screen::Screen() : display_(XOpenDisplay(nullptr)) {
    // Without this mask on the root window the server would send no MapNotify for its children,
    // and waitForMap would always time out.
    if (display_)
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
}

Screen::~Screen() {
    if (display_)
        XCloseDisplay(display_);
}

void Screen::forgetEvents() {
    // The round trip brings in events still on their way before the queue is discarded, so an
    // earlier window cannot satisfy the next waitForMap.
    XSync(display_, True);
}

bool Screen::waitForMap(double timeoutMs) {
    const auto start = Clock::now();
    const int fd = ConnectionNumber(display_);
    while (msSince(start) < timeoutMs) {
        // Empty Xlib's own queue before select: events already read from the socket are invisible
        // to select.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(display_))
                return true;
        }
        // select overwrites the set and may change the timeout, so both are rebuilt on every pass.
        // The 2000 microseconds bound each sleep, so the deadline is checked even when no event
        // comes.
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval tv{0, 2000};
        select(fd + 1, &set, nullptr, nullptr, &tv);
    }
    return false;
}

std::uint32_t Screen::pixel(int x, int y) const {
    XImage* image =
        XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
    // A failed read gives 0, the same value as black, so a check for "not black yet" simply keeps
    // waiting.
    if (!image)
        return 0;
    const auto value = std::uint32_t(XGetPixel(image, 0, 0) & 0xffffff);
    XDestroyImage(image);
    return value;
}

bool Screen::waitForPixel(int x, int y, const std::function<bool(std::uint32_t)>& check,
                          double timeoutMs) const {
    const auto start = Clock::now();
    while (msSince(start) < timeoutMs) {
        if (check(pixel(x, y)))
            return true;
        sleepMs(1);
    }
    return false;
}

namespace {

// The XTest extension's fake input, from the library xdotool uses (loaded at run time: only its
// runtime package is installed).
struct FakeInput {
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    using Button = int (*)(Display*, unsigned int, Bool, unsigned long);
    Motion motion = nullptr;
    Button button = nullptr;

    static const FakeInput& get() {
        // Looked up once, on the first click. The library is never closed, because the pointers
        // lead into it; if it or a symbol is missing, a pointer stays null and click runs xdotool
        // instead.
        static const FakeInput input = [] {
            FakeInput i;
            if (void* library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL)) {
                i.motion = reinterpret_cast<Motion>(dlsym(library, "XTestFakeMotionEvent"));
                i.button = reinterpret_cast<Button>(dlsym(library, "XTestFakeButtonEvent"));
            }
            return i;
        }();
        return input;
    }
};

} // namespace

void Screen::click(int x, int y) const {
    const FakeInput& input = FakeInput::get();
    if (input.motion && input.button) {
        input.motion(display_, -1, x, y, 0);
        input.button(display_, 1, True, 0);
        input.button(display_, 1, False, 0);
        // False keeps the queued events, so a mapping that arrives during the click is still there
        // for waitForMap.
        XSync(display_, False);
        return;
    }
    const std::string command =
        "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1";
    [[maybe_unused]] const int rc = std::system(command.c_str());
}

// --- processes --------------------------------------------------------------------------------

Process::Process(const std::vector<std::string>& argv,
                 const std::vector<std::string>& environment) {
    // The parent leaves with the child's pid, or with -1 if fork failed, which isRunning and stop
    // take as no process. Everything below runs in the child.
    pid_ = fork();
    if (pid_ != 0)
        return;
    // putenv keeps the pointer, not a copy; the strings outlive it because execvp or _exit comes
    // before this constructor could return.
    for (const std::string& entry : environment)
        putenv(const_cast<char*>(entry.c_str()));
    if (!std::getenv("XBENCH_VERBOSE")) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        close(null);
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers inherited
    // from the parent, which would otherwise run or be written twice.
    _exit(127);
}

Process::~Process() {
    stop(SIGTERM);
}

bool Process::isRunning() {
    if (pid_ <= 0)
        return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        // The child is reaped here and its pid may be reused, so it is forgotten; status_ stays,
        // and a later stop still returns the exit code.
        pid_ = -1;
        return false;
    }
    return true;
}

int Process::stop(int signal, double timeoutMs) {
    if (pid_ > 0) {
        kill(pid_, signal);
        const auto start = Clock::now();
        while (waitpid(pid_, &status_, WNOHANG) == 0) {
            if (msSince(start) > timeoutMs) {
                // SIGKILL cannot be caught or ignored, so the wait that follows can block without
                // a time limit.
                kill(pid_, SIGKILL);
                waitpid(pid_, &status_, 0);
                pid_ = -1;
                return -1;
            }
            sleepMs(5);
        }
        pid_ = -1;
    }
    // A child ended by a signal gives -1, and so does one that never started: the initial status_
    // of -1 has 0x7f in its low bits, which is not a normal exit.
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

Usage usageOf(pid_t pid) {
    Usage usage;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream statFile(proc + "/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // The fields after the command name, which may hold anything up to its last ')'.
    const std::size_t end = stat.rfind(')');
    if (end != std::string::npos) {
        // Skips the ')' and the space after it, so the index is the field number less 3: utime,
        // field 14, is f[11].
        std::istringstream fields(stat.substr(end + 2));
        std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
        // Field 3 is f[0]: utime is field 14, stime 15, num_threads 20.
        if (f.size() > 17) {
            const double tick = double(sysconf(_SC_CLK_TCK));
            usage.cpuSeconds = (std::stod(f[11]) + std::stod(f[12])) / tick;
            usage.threads = std::stoi(f[17]);
        }
    }
    std::ifstream status(proc + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            usage.rssKiB = std::atol(line.c_str() + 6);
    if (DIR* dir = opendir((proc + "/fd").c_str())) {
        // Leaves out "." and ".."; the other entries are named by descriptor number.
        while (const dirent* entry = readdir(dir))
            usage.descriptors += entry->d_name[0] != '.';
        closedir(dir);
    }
    return usage;
}

// --- files ------------------------------------------------------------------------------------

TempDir::TempDir() {
    // mkdtemp replaces the X's in place, so this must be a writable array. On failure path_ stays
    // empty and the destructor removes nothing.
    char name[] = "/tmp/tarnwick-bench-XXXXXX";
    if (mkdtemp(name))
        path_ = name;
}

TempDir::~TempDir() {
    if (!path_.empty()) {
        const std::string command = "rm -rf '" + path_ + "'";
        [[maybe_unused]] const int rc = std::system(command.c_str());
    }
}

void writeSettings(const std::string& configHome, const std::vector<std::string>& files,
                   bool autoAdvance, bool loop, int currentIndex, const Bounds* window) {
    const std::string folder = configHome + "/tarnwick";
    const std::string mkdir = "mkdir -p '" + folder + "'";
    [[maybe_unused]] const int rc = std::system(mkdir.c_str());
    std::ofstream out(folder + "/registry.reg", std::ios::binary);
    const char* flag[] = {"False", "True"};
    out << "Windows Registry Editor Version 5.00\r\n\r\n"
        << "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1]\r\n"
        << "\"FileIndex_Value\"=\"" << currentIndex << "\"\r\n"
        << "\"AutoNext_Checked\"=\"" << flag[autoAdvance] << "\"\r\n"
        << "\"Loop_Checked\"=\"" << flag[loop] << "\"\r\n";
    // Xvfb's 96 dots per inch: bounds saved at another density are not applied.
    if (window)
        out << "\"ShowCmd\"=\"1\"\r\n\"PixelsPerInch\"=\"96\"\r\n\"NormPos\"=\"" << window->left
            << "," << window->top << "," << window->right << "," << window->bottom << "\"\r\n";
    out << "\r\n"
        << "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1.ListBox1_Items]\r\n"
        << "\"Count\"=\"" << files.size() << "\"\r\n";
    // Items are numbered from 0: two files give a Count of 2 with Item0 and Item1, and a
    // currentIndex of 1 means the second.
    for (std::size_t i = 0; i < files.size(); ++i)
        out << "\"Item" << i << "\"=\"" << files[i] << "\"\r\n";
}

bool ffmpeg(const std::vector<std::string>& args) {
    // -nostdin keeps ffmpeg from reading the terminal, and -y overwrites an existing output
    // instead of asking.
    std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y";
    for (const std::string& a : args)
        command += " '" + a + "'";
    return std::system(command.c_str()) == 0;
}

} // namespace xbench
