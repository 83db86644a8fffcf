#pragma once

// Reading the text of a registry export. Internal to src/state; reentrant (no shared state).

#include "state/RegistryKey.h"

#include <optional>
#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

// What reading a registry export gives: the tree and, when the bytes are not a registry export
// at all, why. Not an export: bytes that are not valid UTF-8 (or UTF-16 after its byte-order
// mark; REGEDIT4 files may be 8-bit), or a first line that is not blank and not the header.
// Inside an export, a line that cannot be understood is skipped and counted, and the values
// after a bad key line are skipped up to the next good key line, so they never land in the wrong
// key.
struct RegistryParse {
    RegistryKey root;
    QString error; // empty when the bytes are a registry export
    int skippedLines = 0;

    bool isExport() const { return error.isEmpty(); }
};

// A value line of a key whose values go to a RegistryValueSink, as read: its name and value are
// made only when asked for.
class RegistryValueLine {
public:
    // The name when it is plain ASCII written without escapes, as most names are; looking at it
    // makes no string. Nothing otherwise: then only name() tells the name.
    virtual std::optional<QLatin1StringView> plainName() const = 0;
    virtual QString name() const = 0; // the default value's @ reads as the empty name
    // The value the line sets; nothing for a line that removes the value ("name"=-).
    virtual std::optional<RegistryValue> value() const = 0;

protected:
    ~RegistryValueLine() = default;
};

// Takes the values of one key in place of the tree, in the order the lines come. The key itself
// is still made in the tree, holding no values. Called on the reading thread, during the read.
class RegistryValueSink {
public:
    virtual void valueRead(const RegistryValueLine& line) = 0;
    // A "[-key]" line removed the key or one above it: the values taken so far are gone.
    virtual void keyRemoved() = 0;

protected:
    ~RegistryValueSink() = default;
};

// Where a read hands a key's values over: the key's path (hive first) and the sink.
struct RegistryTap {
    QStringList path;
    RegistryValueSink* sink = nullptr;
};

// Reads "Windows Registry Editor Version 5.00" or "REGEDIT4" exports as Windows imports them:
// - in UTF-8, or UTF-16 after a byte-order mark; REGEDIT4 also in its 8-bit code page, taken as
//   Latin-1, and its hex(1), hex(2) and hex(7) bytes are 8-bit text, widened to UTF-16;
// - lines end in LF, CR LF or a lone CR; empty lines, blanks and comments (; or #) say nothing;
// - a hex line ending in a comma and a backslash goes on on the next line that says something;
//   one ending in a backslash anywhere else is a bad value, and the next line is read as it is;
//   a key line is never more hex data: the value before it is cut short, so bad;
// - "[-key]" and "name"=- deletions are applied as they come.
// Empty input is an empty export.
namespace RegistryReader {
// The keys at or below a path in dropped (hive first), whose contents the caller is about to
// replace, are left out as if removed after the whole text was read; their lines are read all
// the same, but their names and values are not made.
// The values of the key at tap.path go to tap.sink, when there is one (see RegistryValueSink).
RegistryParse read(const QByteArray& bytes, const QList<QStringList>& dropped = {},
                   const RegistryTap& tap = {});

// The deepest key path the registry allows, hive included.
constexpr qsizetype maxKeyDepth = 512;
bool isHive(QStringView name);
} // namespace RegistryReader
