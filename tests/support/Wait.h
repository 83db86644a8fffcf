#pragma once

#include <functional>

// Runs the event loop until the condition holds; false when it did not within the time. The
// loop keeps child processes' output flowing and answers services of this process meanwhile.
bool waitWithEvents(const std::function<bool()>& condition, int timeoutMs = 10000);

// Delivers everything posted so far, queued signals included: whatever a finished exchange
// made this process do has then been done.
void deliverPostedEvents();

// Runs the check at each of `ticks` ticks of a reference timer of the interval, the event loop
// running between them; true when it held at every one. Given the interval of the ticks that
// would change what is checked, each of them could have shown a change: the reference timer
// proves the time passed, where a sleep would guess it.
bool holdsForTicks(const std::function<bool()>& check, int ticks, int intervalMs);
// The same until the check has held at `ticks` ticks in a row; false when that did not happen
// within the time.
bool waitUntilHoldsForTicks(const std::function<bool()>& check, int ticks, int intervalMs,
                            int timeoutMs = 20000);
