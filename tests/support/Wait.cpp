#include "support/Wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

// Checks at every tick of the reference timer; `inARow` counts the checks that held since the
// last one that did not, and a failed check ends the count when `stopAtFailure`.
bool checkAtTicks(const std::function<bool()>& check, int ticks, int intervalMs, int timeoutMs,
                  bool stopAtFailure) {
    int inARow = 0;
    bool failed = false;
    QTimer reference;
    QObject::connect(&reference, &QTimer::timeout, [&] {
        if (check()) {
            ++inARow;
        } else {
            inARow = 0;
            failed = stopAtFailure;
        }
    });
    reference.start(intervalMs);
    waitWithEvents([&] { return failed || inARow >= ticks; }, timeoutMs);
    return !failed && inARow >= ticks;
}

} // namespace

bool waitWithEvents(const std::function<bool()>& condition, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Handles what arrives for 20 ms. Nothing runs between the start of the timer and the
        // loop's, so its end cannot come before the loop begins.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void deliverPostedEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

bool holdsForTicks(const std::function<bool()>& check, int ticks, int intervalMs) {
    // The bound only guards against a stalled event loop: the ticks themselves end the wait.
    return checkAtTicks(check, ticks, intervalMs, ticks * intervalMs * 20 + 10000, true);
}

bool waitUntilHoldsForTicks(const std::function<bool()>& check, int ticks, int intervalMs,
                            int timeoutMs) {
    return checkAtTicks(check, ticks, intervalMs, timeoutMs, false);
}
