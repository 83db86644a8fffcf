#pragma once

#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <utility>

// What one launch asks of the window: its files as given on its command line, whether only to
// add them, the folder its relative paths are taken from, and the desktop's leave for the window
// to come to the front.
struct LaunchRequest {
    LaunchRequest(bool enqueue = false, QString workingFolder = {}, QStringList files = {},
                  QString activationToken = {})
        : enqueue(enqueue), workingFolder(std::move(workingFolder)), files(std::move(files)),
          activationToken(std::move(activationToken)) {}

    bool enqueue = false;
    // Absolute; empty when the launch could not tell its own folder.
    QString workingFolder;
    QStringList files;
    // The launch's activation token (XDG_ACTIVATION_TOKEN, xdg-activation on Wayland); empty
    // when it was given none.
    QString activationToken;

    friend bool operator==(const LaunchRequest&, const LaunchRequest&) = default;
};

// A request on its way from a later launch to the running window. Big-endian numbers:
//
//   "TWLR" | version u32 | payload size u32 | payload
//   payload: flags u32 (bit 0: enqueue) | folder | file count u32 | files [| token]
//   folder, file, token: size u32 | UTF-8
//
// Version 2 adds the activation token, never empty there; a request without one goes as
// version 1, the message every earlier window reads. Both are read.
//
// The window answers a message it takes with the one byte kAccepted; anything else it closes
// unanswered.
class LaunchMessage {
public:
    static constexpr quint32 kVersion = 1;
    static constexpr quint32 kTokenVersion = 2;
    // Far above any token a desktop hands out (GNOME's and KDE's are under 100 bytes).
    static constexpr qsizetype kMaxTokenSize = 4096;
    static constexpr qsizetype kHeaderSize = 12;
    // Above anything a command line can hold (ARG_MAX is 2 MiB by default).
    static constexpr qsizetype kMaxSize = 4 * 1024 * 1024;
    static constexpr char kAccepted = 'K';

    // Empty when the request does not fit in kMaxSize or its token is over kMaxTokenSize.
    static QByteArray encode(const LaunchRequest& request);
    // What the first bytes of a message tell: its whole size once the header is in (0 before),
    // -1 when the header is none of ours (another magic or version, or a size out of bounds).
    static qsizetype expectedSize(QByteArrayView received);
    // The request a whole message holds; none when the message is malformed in any way.
    static std::optional<LaunchRequest> decode(QByteArrayView message);
};
