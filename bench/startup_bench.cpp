// Times a program from exec to its first top-level window being mapped, on $DISPLAY.
// Usage: startup_bench RUNS -- NAME [--settings=FILE] COMMAND... [-- NAME ...]
// The commands run alternately, so all see the same machine; prints the median of each and its
// ratio to the last one's.
// Each run has a settings folder of its own; --settings=FILE starts it with a copy of FILE as
// tarnwick/registry.reg.
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Command {
    std::string name;
    std::string settings;
    std::vector<std::string> argv;
    std::vector<double> ms;
};

// Waits for a MapNotify of a child of the root window; false on time-out.
bool waitForMap(Display* display, double timeoutSeconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    const int fd = ConnectionNumber(display);
    while (Clock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(display))
                return true;
        }
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval tv{0, 20000};
        select(fd + 1, &set, nullptr, nullptr, &tv);
    }
    return false;
}

double runOnce(Display* display, const Command& command) {
    XSync(display, True); // drop anything left from the previous run
    char configDir[] = "/tmp/startup-bench-XXXXXX";
    if (!mkdtemp(configDir))
        return -1;
    if (!command.settings.empty()) {
        const std::string copy = std::string("mkdir -p ") + configDir + "/tarnwick && cp '" +
                                 command.settings + "' " + configDir + "/tarnwick/registry.reg";
        if (std::system(copy.c_str()) != 0)
            return -1;
    }
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_CONFIG_HOME", configDir, 1);
        std::vector<char*> args;
        for (const std::string& a : command.argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    const bool mapped = waitForMap(display, 30);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::string cleanup = std::string("rm -rf ") + configDir;
    [[maybe_unused]] int rc = std::system(cleanup.c_str());
    usleep(200000);
    return mapped ? ms : -1;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s RUNS -- NAME COMMAND... [-- NAME COMMAND...]\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<Command> commands;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--") {
            commands.push_back({});
            continue;
        }
        if (commands.empty())
            return 2;
        const std::string arg = argv[i];
        if (commands.back().name.empty())
            commands.back().name = arg;
        else if (commands.back().argv.empty() && arg.rfind("--settings=", 0) == 0)
            commands.back().settings = arg.substr(11);
        else
            commands.back().argv.push_back(arg);
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    for (int r = 0; r < runs; ++r)
        for (Command& c : commands) {
            const double ms = runOnce(display, c);
            if (ms < 0) {
                std::fprintf(stderr, "%s: no window mapped (or no settings copy)\n",
                             c.name.c_str());
                return 1;
            }
            c.ms.push_back(ms);
        }
    for (const Command& c : commands)
        std::printf("%-10s median %.1f ms over %d runs (min %.1f, max %.1f)\n", c.name.c_str(),
                    median(c.ms), runs, *std::min_element(c.ms.begin(), c.ms.end()),
                    *std::max_element(c.ms.begin(), c.ms.end()));
    // Each beside the last.
    for (size_t i = 0; i + 1 < commands.size(); ++i)
        std::printf("ratio %s/%s = %.2f\n", commands[i].name.c_str(), commands.back().name.c_str(),
                    median(commands[i].ms) / median(commands.back().ms));
    XCloseDisplay(display);
    return 0;
}
