#pragma once

#include "state/RegistryKey.h"

#include <memory>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// What reading a registry export gives: the tree and, when the bytes are not a registry export
// at all, why. Not an export: bytes that are not valid UTF-8 (or UTF-16 after its byte-order
// mark; REGEDIT4 files may be 8-bit), or a first line that is not blank and not the header.
// Inside an export, a line that cannot be understood is skipped and counted, and the values
// after a bad key line are skipped up to the next good key line, so they never land in the wrong
// key.
struct RegistryParse {
    std::unique_ptr<RegistryKey> root = std::make_unique<RegistryKey>();
    QString error; // empty when the bytes are a registry export
    int skippedLines = 0;

    bool isExport() const { return error.isEmpty(); }
};

// Reads the text of a registry export ("Windows Registry Editor Version 5.00" or "REGEDIT4"),
// in UTF-8, or in UTF-16 with a byte-order mark as Windows writes it. Empty input is an empty
// export. Applies "[-key]" and "name"=- deletions as it goes. The tree shares the storage of
// bytes (borrowed bytes are copied first).
class RegistryReader {
public:
    // The keys at or below a path in unread (hive first), which the caller is about to replace,
    // are left out, and their lines not looked at; the keys above them are still made.
    static RegistryParse read(const QByteArray& bytes, const std::vector<QStringList>& unread = {});

    // The deepest key path the registry allows, hive included.
    static constexpr int maxKeyDepth = 512;
    static bool isHive(QStringView name);
};
