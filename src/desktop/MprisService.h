#pragma once

#include "desktop/TrackIds.h"

#include <functional>
#include <optional>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class Controller;

// The program as a media player the desktop can control (MPRIS 2): what its two D-Bus
// interfaces read and do, over the controller. Every command goes through Controller::run, as
// the window's do. The adaptors only forward; this class holds the rules, so it is tested
// without a bus.
//
// Threads: the GUI thread only.
class MprisService : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.tarnwick";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
    static constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";

    // The window's part: bring it to the front, close it as the user's close does.
    struct WindowActions {
        std::function<void()> raise;
        std::function<void()> quit;
    };

    MprisService(Controller& controller, WindowActions window, QObject* parent = nullptr);
    ~MprisService() override;

    // Puts the object and the name on the bus (the name with this process's id added when
    // another copy holds it). Returns false, leaving nothing behind, when the bus refuses.
    bool publish(QDBusConnection bus);
    // The name taken on the bus; empty before publish().
    const QString& serviceName() const { return serviceName_; }

    // org.mpris.MediaPlayer2
    static QString identity();
    static QString desktopEntry();
    static QStringList supportedUriSchemes();
    static QStringList supportedMimeTypes();
    bool canRaise() const { return bool(window_.raise); }
    bool canQuit() const { return bool(window_.quit); }
    void raise();
    void quit();

    // org.mpris.MediaPlayer2.Player: reads.
    QString playbackStatus() const;
    QString loopStatus() const;
    QVariantMap metadata() const;
    double volume() const;
    // Microseconds into the open file.
    qlonglong position() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;
    // The id of the list entry whose file is open; none when no entry's file is.
    std::optional<QDBusObjectPath> currentTrack() const;

    // Writes: a value the player cannot take is ignored, and the value it has is announced.
    void setLoopStatus(const QString& status);
    void setRate(double rate);
    void setVolume(double volume);

    // Commands. Each does nothing where MPRIS says it has no effect (CanPlay false, ...).
    void play();
    void pause();
    void playPause();
    void stop();
    void next();
    void previous();
    void seek(qlonglong offsetUs);
    void setPosition(const QDBusObjectPath& track, qlonglong positionUs);
    // The local file an OpenUri names; empty when the URI is refused (not a file: URI, not a
    // local file that exists).
    static QString localFileOf(const QString& uri);
    // Appends the file and plays it.
    void open(const QString& file);
    // Answers the D-Bus call being handled with an error: its arguments cannot be taken. (QtDBus
    // gives the call's context to the adaptors' parent, this object.)
    void refuseCall(const QString& message);

    // Every property of the player interface that is announced when it changes, with its value
    // now.
    QVariantMap playerProperties() const;

signals:
    // Properties of the interface changed to these values (org.freedesktop.DBus.Properties).
    void propertiesChanged(const QString& interface, const QVariantMap& changed);
    // The open file was moved to the position by other means than playing (Seeked).
    void seeked(qlonglong positionUs);

private:
    // Compares every property with what was announced last and announces the changes.
    void announceChanges();
    void announceSeek(int ms);
    int currentRow() const;
    bool isPlaying() const;
    void run(const std::function<void()>& command);

    Controller& controller_;
    WindowActions window_;
    TrackIds trackIds_;
    QVariantMap announced_;
    QString serviceName_;
    std::optional<QDBusConnection> bus_;
};
