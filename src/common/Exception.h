#pragma once

#include <exception>
#include <QByteArray>
#include <QString>

// The one base of every failure the program shows in its error box. The message is what the
// user reads; the class says where it came from.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

#define TARNWICK_DECLARE_EXCEPTION(Name)                                                           \
    class Name : public Exception {                                                                \
    public:                                                                                        \
        using Exception::Exception;                                                                \
    }

// The media player's failures: "No MCI device open" and every open, seek or engine failure.
TARNWICK_DECLARE_EXCEPTION(EMCIDeviceError);
// An item index outside the list, read through the item texts.
TARNWICK_DECLARE_EXCEPTION(EStringListError);
// An item index outside the list, through the selection flags.
TARNWICK_DECLARE_EXCEPTION(EListError);
// The list refused a new item ("Unable to insert a line").
TARNWICK_DECLARE_EXCEPTION(EOutOfResources);
// Checked integer arithmetic overflowed ("Integer overflow").
TARNWICK_DECLARE_EXCEPTION(EIntOverflow);
// The settings store: type errors, failed writes, a damaged file.
TARNWICK_DECLARE_EXCEPTION(ERegistryException);

// Formats "List index out of bounds (%d)".
inline QString listIndexOutOfBounds(int index) {
    return QStringLiteral("List index out of bounds (%1)").arg(index);
}
