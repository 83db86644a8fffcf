#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>

class Controller;
class QDBusMessage;
class QDBusPendingCallWatcher;

// Keeps the screen awake while a picture plays: one inhibition held through the session's
// screen saver service (org.freedesktop.ScreenSaver) or, where that service is missing, the
// desktop portal's (idle). Taken when a file with video plays, kept while list playback moves on
// to the next file, released on pause, stop, the end of list playback and when this object goes.
// Calls are asynchronous: a slow or missing service never holds up the window.
//
// Threads: the GUI thread only.
class ScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    ScreenSaverInhibitor(Controller& controller, QDBusConnection bus, QObject* parent = nullptr);
    // Releases a held inhibition and waits briefly for the service's answer, so the release
    // reaches it before the program ends.
    ~ScreenSaverInhibitor() override;

    // Whether the screen should stay awake now.
    static bool isWanted(const Controller& controller);
    bool isHeld() const { return held_ != Backend::None; }
    // A request is on its way and its answer still to come.
    bool isAsking() const { return pending_; }

    // Looks at the controller again: takes or releases as needed. Runs on every change.
    void update();

private:
    enum class Backend { None, ScreenSaver, Portal };

    void request(Backend backend);
    void requestAnswered(QDBusPendingCallWatcher* call, Backend backend);
    QDBusMessage releaseMessage() const;
    void release();

    Controller& controller_;
    QDBusConnection bus_;
    bool pending_ = false;
    // Both services refused: no more tries until the screen may sleep again.
    bool failed_ = false;
    // The service asked first; the portal once the screen saver service was found missing.
    Backend service_ = Backend::ScreenSaver;
    Backend held_ = Backend::None;
    uint cookie_ = 0;
    QDBusObjectPath request_;
};
