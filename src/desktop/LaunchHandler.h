#pragma once

struct LaunchRequest;
class Controller;

// Carries out a launch's request in the window: its files go to the end of the list and,
// unless it only enqueues, the first of them plays; whatever was refused is named in the error
// box. A request without files changes nothing.
void openLaunchRequest(Controller& controller, const LaunchRequest& request);
