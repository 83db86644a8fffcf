#include "desktop/LaunchHandler.h"

#include "control/Controller.h"
#include "control/IncomingFiles.h"
#include "desktop/LaunchRequest.h"

void openLaunchRequest(Controller& controller, const LaunchRequest& request) {
    if (request.files.isEmpty())
        return;
    const IncomingFiles incoming =
        IncomingFiles::fromArguments(request.files, request.workingFolder);
    const bool play = !request.enqueue;
    // What plays now takes the place of the restored item, which need not be opened first.
    if (play && !incoming.files().isEmpty())
        controller.dropPendingOpen();
    controller.run([&] { controller.openFiles(incoming, play); });
}
