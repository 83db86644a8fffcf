// CPU while playing: the program beside mpv commands, on the same clip, drawing it in the same
// place at the same size on the same display. Each is started with the clip loaded and paused
// (the program with the clip as its saved list, mpv with --pause), and counted from the command
// that starts playback (a click on the play button; unpausing mpv through its socket) over the
// same wall time, once each has settled after its start. The clip must last longer than that
// time: an mpv near the end of its clip has less to do. The runs alternate, so all see the same
// machine.
//
// Usage: play_cpu_bench ROUNDS SECONDS CLIP AREA -- NAME [VAR=VALUE...] TARNWICK
//                       -- NAME MPV_COMMAND... [-- NAME MPV_COMMAND...]
//   AREA: "window" for the designed window (a video area of 527x504), or WxH for a window at
//   0,0 sized to give a video area of that size.
// (the bench adds --pause, --input-ipc-server, --geometry and the clip to each mpv command)
#include "XBench.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace xbench;

namespace {

// How long each waits, its first picture shown, before playback starts: what a start leaves for
// later (the program's services on the bus, its first save, the engine's hardware decoding
// tries) is not playing. Counted from the first picture on a 10 s clip, the program came to
// 1.4-1.5 times mpv at 720p, whether it drew the picture itself or embedded mpv's x11 output.
constexpr double kSettleMs = 2000;

// Where the program's window lies and what of it the bench uses.
struct Layout {
    // Its frame, null for the designed one.
    std::optional<Bounds> window;
    // The video area on the screen.
    int left, top, width, height;
    // A place showing the button face, and the play button.
    int faceX, faceY, playX, playY;

    // A place in the clip's picture (testsrc: right of the middle, above it) that is neither
    // black nor the button face.
    int probeX() const { return left + width / 2 + width / 25; }
    int probeY() const { return top + height / 2 - height / 8; }
};

Layout designed() {
    using namespace tarnwick;
    return {std::nullopt, kLeft + 2, kTop + 2, kVideoWidth, kVideoHeight,
            kFaceX,       kFaceY,    kPlayX,   kPlayY};
}

// A window at 0, 0 whose video area has the size: the list panel (280 wide) to its right, the
// slider (34 high) below it, the panel's border (2) around it.
Layout sizedFor(int width, int height) {
    const int listLeft = width + 4;
    return {Bounds{0, 0, listLeft + 280, height + 4 + 34},
            2,
            2,
            width,
            height,
            listLeft + 3,
            62,
            listLeft + 140,
            62};
}

struct Run {
    double cpuSeconds = -1;
    double rssMiB = 0;
    int threads = 0;
};

// Counts the process from now over the seconds, once `start` has started playback.
Run measure(Process& process, double seconds, const std::function<void()>& start) {
    const Usage before = usageOf(process.pid());
    const auto t0 = Clock::now();
    start();
    sleepMs(seconds * 1000 - msSince(t0));
    const Usage after = usageOf(process.pid());
    if (!process.isRunning())
        return {};
    return {after.cpuSeconds - before.cpuSeconds, after.rssKiB / 1024.0, after.threads};
}

struct Program {
    std::string name;
    std::vector<std::string> environment;
    std::string binary;
};

Run runProgram(Screen& screen, const Layout& layout, const Program& program,
               const std::string& clip, double seconds) {
    TempDir config;
    writeSettings(config.path(), {clip}, false, false, 0,
                  layout.window ? &*layout.window : nullptr);
    screen.forgetEvents();
    std::vector<std::string> environment = program.environment;
    environment.push_back("XDG_CONFIG_HOME=" + config.path());
    environment.push_back("XDG_STATE_HOME=" + config.path() + "/state");
    Process process({program.binary}, environment);
    if (!screen.waitForMap(60000))
        return {};
    // The face painted, then the saved clip opened (its first picture shown, paused).
    std::uint32_t face = 0;
    if (!screen.waitForPixel(
            layout.faceX, layout.faceY, [&](std::uint32_t c) { return (face = c) != 0; }, 10000) ||
        !screen.waitForPixel(
            layout.probeX(), layout.probeY(),
            [&](std::uint32_t c) { return c != 0 && !near(c, face); }, 30000))
        return {};
    sleepMs(kSettleMs);
    return measure(process, seconds, [&] { screen.click(layout.playX, layout.playY); });
}

bool sendTo(const std::string& socketPath, const std::string& text) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    bool sent = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    return sent;
}

Run runMpv(Screen& screen, const Layout& layout, std::vector<std::string> command,
           const std::string& clip, double seconds) {
    TempDir work;
    const std::string socketPath = work.path() + "/socket";
    char geometry[64];
    snprintf(geometry, sizeof geometry, "--geometry=%dx%d+%d+%d", layout.width, layout.height,
             layout.left, layout.top);
    command.insert(command.end(), {"--pause", "--input-ipc-server=" + socketPath, geometry, clip});
    screen.forgetEvents();
    Process mpv(command);
    const auto notBlack = [](std::uint32_t c) { return c != 0; };
    if (!screen.waitForMap(60000) ||
        !screen.waitForPixel(layout.probeX(), layout.probeY(), notBlack, 30000))
        return {};
    const auto start = Clock::now();
    while (access(socketPath.c_str(), F_OK) != 0 && msSince(start) < 10000)
        sleepMs(5);
    sleepMs(kSettleMs);
    bool sent = false;
    Run run = measure(mpv, seconds, [&] {
        sent = sendTo(socketPath, "{\"command\":[\"set_property\",\"pause\",false]}\n");
    });
    return sent ? run : Run{};
}

void print(const char* name, const std::vector<Run>& runs) {
    std::vector<double> cpu, rss;
    for (const Run& r : runs) {
        cpu.push_back(r.cpuSeconds);
        rss.push_back(r.rssMiB);
    }
    std::printf("%-12s CPU median %.2f s (min %.2f, max %.2f), RSS at the end %.0f MiB, "
                "%d threads\n",
                name, median(cpu), percentile(cpu, 0), percentile(cpu, 100), median(rss),
                runs.back().threads);
}

struct Reference {
    std::string name;
    std::vector<std::string> command;
    std::vector<Run> runs;
};

std::vector<double> cpuOf(const std::vector<Run>& runs) {
    std::vector<double> cpu;
    for (const Run& r : runs)
        cpu.push_back(r.cpuSeconds);
    return cpu;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 10 || std::string(argv[5]) != "--") {
        std::fprintf(stderr,
                     "usage: %s ROUNDS SECONDS CLIP AREA -- NAME [VAR=VALUE...] TARNWICK "
                     "-- NAME MPV_COMMAND... [-- NAME ...]\n",
                     argv[0]);
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const double seconds = std::atof(argv[2]);
    const std::string clip = argv[3];
    const std::string area = argv[4];
    int width = 0, height = 0;
    if (area != "window" && std::sscanf(area.c_str(), "%dx%d", &width, &height) != 2)
        return 2;
    const Layout layout = area == "window" ? designed() : sizedFor(width, height);
    Program program;
    std::vector<Reference> references;
    int i = 6;
    for (; i < argc && std::string(argv[i]) != "--"; ++i) {
        const std::string arg = argv[i];
        if (program.name.empty())
            program.name = arg;
        else if (program.binary.empty() && arg.find('=') != std::string::npos)
            program.environment.push_back(arg);
        else
            program.binary = arg;
    }
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--")
            references.push_back({});
        else if (references.back().name.empty())
            references.back().name = arg;
        else
            references.back().command.push_back(arg);
    }
    if (program.binary.empty() || references.empty())
        return 2;
    Screen screen;
    if (!screen.isOpen()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    std::vector<Run> runs;
    for (int r = 0; r < rounds; ++r) {
        runs.push_back(runProgram(screen, layout, program, clip, seconds));
        if (runs.back().cpuSeconds < 0) {
            std::fprintf(stderr, "round %d: %s did not play\n", r + 1, program.name.c_str());
            return 1;
        }
        std::printf("round %d: %s %.2f s", r + 1, program.name.c_str(), runs.back().cpuSeconds);
        for (Reference& ref : references) {
            ref.runs.push_back(runMpv(screen, layout, ref.command, clip, seconds));
            if (ref.runs.back().cpuSeconds < 0) {
                std::fprintf(stderr, "\nround %d: %s did not play\n", r + 1, ref.name.c_str());
                return 1;
            }
            std::printf(", %s %.2f s", ref.name.c_str(), ref.runs.back().cpuSeconds);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    print(program.name.c_str(), runs);
    for (const Reference& ref : references)
        print(ref.name.c_str(), ref.runs);
    for (const Reference& ref : references)
        std::printf("ratio %s/%s = %.2f over %.1f s of playing, drawn at %dx%d\n",
                    program.name.c_str(), ref.name.c_str(),
                    median(cpuOf(runs)) / median(cpuOf(ref.runs)), seconds, layout.width,
                    layout.height);
    return 0;
}
