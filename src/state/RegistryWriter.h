#pragma once

#include "state/RegistryKey.h"

#include <QByteArray>

// Writes a tree as a registry export in UTF-8 with LF line ends: the header, a blank line, then
// every key that holds values or has no subkeys, each followed by its values and a blank line.
// What RegistryReader reads back is the same tree.
class RegistryWriter {
public:
    static QByteArray write(const RegistryKey& root);
};
