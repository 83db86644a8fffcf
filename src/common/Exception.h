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

// The media player: "No MCI device open" and every open, seek or engine failure.
TARNWICK_DECLARE_EXCEPTION(MediaError);
// A row outside the list ("List index out of bounds (%d)").
TARNWICK_DECLARE_EXCEPTION(ListIndexError);
// The list refused new items ("Unable to insert a line").
TARNWICK_DECLARE_EXCEPTION(ListFullError);
// Checked integer arithmetic overflowed ("Integer overflow").
TARNWICK_DECLARE_EXCEPTION(OverflowError);
// The settings file: type errors, failed writes, a damaged file.
TARNWICK_DECLARE_EXCEPTION(SettingsError);

// Formats "Invalid data type for '<name>'": a settings value read as text holds no text.
inline QString invalidDataType(const QString& name) {
    return QStringLiteral("Invalid data type for '%1'").arg(name);
}

// Formats "List index out of bounds (%d)".
inline QString listIndexOutOfBounds(int index) {
    return QStringLiteral("List index out of bounds (%1)").arg(index);
}
