#pragma once

// Writing a tree as the text of a registry export. Internal to src/state; reentrant.

#include "state/RegistryKey.h"

#include <functional>
#include <QByteArray>

// Writes a tree as a registry export in UTF-8 with LF line ends: the header, a blank line, then
// every key that holds values or has no subkeys, each followed by its values and a blank line.
// What RegistryReader reads back is the same tree.
namespace RegistryWriter {
// Hands the text to out in pieces of whole lines, so a large tree needs no buffer of its size.
void write(const RegistryKey& root, const std::function<void(QByteArrayView utf8)>& out);
QByteArray write(const RegistryKey& root);
} // namespace RegistryWriter
