#pragma once

#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// What one launch asks of the window: its files as given on its command line, whether only to
// add them, and the folder its relative paths are taken from.
struct LaunchRequest {
    bool enqueue = false;
    // Absolute; empty when the launch could not tell its own folder.
    QString workingFolder;
    QStringList files;

    friend bool operator==(const LaunchRequest&, const LaunchRequest&) = default;
};

// A request on its way from a later launch to the running window. Big-endian numbers:
//
//   "TWLR" | version u32 | payload size u32 | payload
//   payload: flags u32 (bit 0: enqueue) | folder | file count u32 | files
//   folder, file: size u32 | UTF-8
//
// The window answers a message it takes with the one byte kAccepted; anything else it closes
// unanswered.
class LaunchMessage {
public:
    static constexpr quint32 kVersion = 1;
    static constexpr qsizetype kHeaderSize = 12;
    // Above anything a command line can hold (ARG_MAX is 2 MiB by default).
    static constexpr qsizetype kMaxSize = 4 * 1024 * 1024;
    static constexpr char kAccepted = 'K';

    // Empty when the request does not fit in kMaxSize.
    static QByteArray encode(const LaunchRequest& request);
    // What the first bytes of a message tell: its whole size once the header is in (0 before),
    // -1 when the header is none of ours (another magic or version, or a size out of bounds).
    static qsizetype expectedSize(QByteArrayView received);
    // The request a whole message holds; none when the message is malformed in any way.
    static std::optional<LaunchRequest> decode(QByteArrayView message);
};
