#pragma once

#include "desktop/InstanceFolder.h"
#include "desktop/LaunchRequest.h"
#include "desktop/UniqueDescriptor.h"

#include <optional>

// What the command line asks for, settled before any window exists: help, the version, a bad
// option, a hand-over to the window already running on this display, or a window of this
// process's own.
struct Launch {
    // Set when the process is done: the exit status.
    std::optional<int> exitCode;
    // The files and mode for the window.
    LaunchRequest request;
    // Where later launches reach this window, and the socket it listens on; empty when this
    // window runs on its own (no private folder could be had).
    std::optional<InstanceAddress> address;
    UniqueDescriptor listener;
};

// Reads the arguments (argv[1] on), prints what is asked for (help, version, refused files) and
// hands the request over to a running window when there is one.
Launch launchFromCommandLine(int argc, char** argv);
