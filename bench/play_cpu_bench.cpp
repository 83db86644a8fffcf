// CPU while playing: the program beside the mpv command, on the same clip, in the same place and
// size on the same display. Each is started with the clip loaded and paused (the program with
// the clip as its saved list, mpv with --pause), and counted from the command that starts
// playback (a click on the play button; unpausing mpv through its socket) over the same wall
// time. The runs alternate, so both see the same machine.
//
// Usage: play_cpu_bench ROUNDS SECONDS CLIP TARNWICK -- NAME MPV_COMMAND... [-- NAME ...]
// (the bench adds --pause, --input-ipc-server, --geometry and the clip to each mpv command)
#include "XBench.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace xbench;

namespace {

// A place in the clip's picture (testsrc: the yellow bar right of the middle) that is neither
// black nor the button face.
constexpr int kProbeX = tarnwick::kVideoX + 20, kProbeY = tarnwick::kVideoY - 60;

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

Run runProgram(Screen& screen, const std::string& binary, const std::string& clip, double seconds) {
    TempDir config;
    writeSettings(config.path(), {clip}, false, false);
    screen.forgetEvents();
    Process program({binary}, {"XDG_CONFIG_HOME=" + config.path(),
                               "XDG_STATE_HOME=" + config.path() + "/state"});
    if (!screen.waitForMap(60000))
        return {};
    // The face painted, then the saved clip opened (its first picture shown, paused).
    std::uint32_t face = 0;
    if (!screen.waitForPixel(
            tarnwick::kFaceX, tarnwick::kFaceY, [&](std::uint32_t c) { return (face = c) != 0; },
            10000) ||
        !screen.waitForPixel(
            kProbeX, kProbeY, [&](std::uint32_t c) { return c != 0 && !near(c, face); }, 30000))
        return {};
    return measure(program, seconds, [&] { screen.click(tarnwick::kPlayX, tarnwick::kPlayY); });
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

Run runMpv(Screen& screen, std::vector<std::string> command, const std::string& clip,
           double seconds) {
    TempDir work;
    const std::string socketPath = work.path() + "/socket";
    char geometry[64];
    snprintf(geometry, sizeof geometry, "--geometry=%dx%d+%d+%d", tarnwick::kVideoWidth,
             tarnwick::kVideoHeight, tarnwick::kLeft + 2, tarnwick::kTop + 2);
    command.insert(command.end(), {"--pause", "--input-ipc-server=" + socketPath, geometry, clip});
    screen.forgetEvents();
    Process mpv(command);
    const auto notBlack = [](std::uint32_t c) { return c != 0; };
    if (!screen.waitForMap(60000) || !screen.waitForPixel(kProbeX, kProbeY, notBlack, 30000))
        return {};
    const auto start = Clock::now();
    while (access(socketPath.c_str(), F_OK) != 0 && msSince(start) < 10000)
        sleepMs(5);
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
    std::printf("%-10s CPU median %.2f s (min %.2f, max %.2f), RSS at the end %.0f MiB, "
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
    if (argc < 8 || std::string(argv[5]) != "--") {
        std::fprintf(
            stderr, "usage: %s ROUNDS SECONDS CLIP TARNWICK -- NAME MPV_COMMAND... [-- NAME ...]\n",
            argv[0]);
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    const double seconds = std::atof(argv[2]);
    const std::string clip = argv[3];
    const std::string binary = argv[4];
    std::vector<Reference> references;
    for (int i = 5; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--")
            references.push_back({});
        else if (references.back().name.empty())
            references.back().name = arg;
        else
            references.back().command.push_back(arg);
    }
    Screen screen;
    if (!screen.isOpen()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    std::vector<Run> program;
    for (int r = 0; r < rounds; ++r) {
        program.push_back(runProgram(screen, binary, clip, seconds));
        if (program.back().cpuSeconds < 0) {
            std::fprintf(stderr, "round %d: tarnwick did not play\n", r + 1);
            return 1;
        }
        std::printf("round %d: tarnwick %.2f s", r + 1, program.back().cpuSeconds);
        for (Reference& ref : references) {
            ref.runs.push_back(runMpv(screen, ref.command, clip, seconds));
            if (ref.runs.back().cpuSeconds < 0) {
                std::fprintf(stderr, "\nround %d: %s did not play\n", r + 1, ref.name.c_str());
                return 1;
            }
            std::printf(", %s %.2f s", ref.name.c_str(), ref.runs.back().cpuSeconds);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    print("tarnwick", program);
    for (const Reference& ref : references)
        print(ref.name.c_str(), ref.runs);
    for (const Reference& ref : references) {
        const double ratio = median(cpuOf(program)) / median(cpuOf(ref.runs));
        std::printf("ratio tarnwick/%s = %.2f over %.1f s of playing (goal: at most 1.05): %s\n",
                    ref.name.c_str(), ratio, seconds, ratio <= 1.05 ? "met" : "missed");
    }
    return 0;
}
