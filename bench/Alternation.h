#pragma once

// What the benchmarks that run named commands alternately share, on either display server:
// reading the commands from the command line, and each one's median beside the last one's.
// Header-only, so that it needs neither X11 nor Wayland.

#include "Figures.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace alternation {

// A command as the command line names it: "-- NAME [--settings=FILE] COMMAND...".
struct Command {
    std::string name;
    std::string settings;
    std::vector<std::string> argv;
};

// Reads "-- NAME COMMAND... [-- NAME COMMAND...]" from argv[first] on into the commands (each a
// Command, with the benchmark's figures beside). Where withSettings is set, a --settings=FILE
// right after the name is the command's settings, not a word of it. False when anything comes
// before the first "--".
template <class T>
bool readCommands(int argc, char** argv, int first, bool withSettings, std::vector<T>& commands) {
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--")
            commands.push_back({});
        else if (commands.empty())
            return false;
        else if (commands.back().name.empty())
            commands.back().name = arg;
        else if (withSettings && commands.back().argv.empty() && arg.rfind("--settings=", 0) == 0)
            commands.back().settings = arg.substr(11);
        else
            commands.back().argv.push_back(arg);
    }
    return true;
}

// Reads the start-up benchmarks' "RUNS -- NAME [--settings=FILE] COMMAND... [-- NAME ...]",
// printing the usage when there are too few words; false when it cannot.
template <class T>
bool readRunsAndCommands(int argc, char** argv, int& runs, std::vector<T>& commands) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s RUNS -- NAME COMMAND... [-- NAME COMMAND...]\n", argv[0]);
        return false;
    }
    runs = std::atoi(argv[1]);
    return readCommands(argc, argv, 2, true, commands);
}

// Starts the settings folder (XDG_CONFIG_HOME) with a copy of the file as
// tarnwick/registry.reg; false when it cannot.
inline bool copySettings(const std::string& file, const std::string& configHome) {
    const std::filesystem::path folder = std::filesystem::path(configHome) / "tarnwick";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return !error && std::filesystem::copy_file(file, folder / "registry.reg", error);
}

// "NAME median M ms over RUNS runs (min A, max B)", the line left open for more.
inline void printSpread(const std::string& name, const std::vector<double>& ms, int runs) {
    std::printf("%-10s median %.1f ms over %d runs (min %.1f, max %.1f)", name.c_str(),
                figures::median(ms), runs, *std::min_element(ms.begin(), ms.end()),
                *std::max_element(ms.begin(), ms.end()));
}

// Each command's median of the figure beside the last one's: "ratio NAME/LAST = R".
// The figure: a member holding a command's values (&Command::ms), or a call that gives them.
template <class T, class Figure> void printRatios(const std::vector<T>& commands, Figure figure) {
    for (std::size_t i = 0; i + 1 < commands.size(); ++i)
        std::printf("ratio %s/%s = %.2f\n", commands[i].name.c_str(), commands.back().name.c_str(),
                    figures::median(std::invoke(figure, commands[i])) /
                        figures::median(std::invoke(figure, commands.back())));
}

} // namespace alternation
