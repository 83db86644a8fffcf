#pragma once

#include "common/TextSource.h"
#include "playlist/RowRange.h"

#include <cstdint>
#include <QString>
#include <QStringList>
#include <span>
#include <vector>

// Strings stored end to end in one buffer, so that a long list costs little more than its text.
// Latin-1 text takes one byte a character; other text keeps its UTF-16 code units, so every
// string, even one with a lone surrogate, comes back exactly.
class PackedStrings {
public:
    PackedStrings() = default;
    // Holds the first count texts of texts (count <= texts.count), sized in one pass and copied
    // in a second, so the buffers are allocated once each; may throw std::bad_alloc.
    PackedStrings(const TextSource& texts, qsizetype count);

    qsizetype size() const { return static_cast<qsizetype>(starts_.size()); }
    QString at(qsizetype index) const;
    // The string at index as a view into scratch, valid until scratch changes; allocates only
    // while scratch grows.
    QStringView text(qsizetype index, QString& scratch) const;

    // Makes room for texts, so that appending them cannot fail; may throw std::bad_alloc.
    void reserveFor(std::span<const QString> texts);
    // Either appends all of texts or, when memory runs out (std::bad_alloc), changes nothing.
    void append(std::span<const QString> texts);
    void removeAt(qsizetype index);
    // ranges: sorted, disjoint and inside 0 .. size() - 1. One pass over the text.
    void removeRanges(std::span<const RowRange> ranges);
    void clear();

    // Heap bytes held, capacity included.
    std::size_t allocatedBytes() const;

private:
    // Per string: its byte offset shifted left by one, the low bit set for UTF-16 text.
    std::uint64_t offset(qsizetype index) const;
    std::uint64_t end(qsizetype index) const;
    void shrinkIfSparse();
    // Appends within the reserved room.
    void push(QStringView text);

    std::vector<char> bytes_;
    std::vector<std::uint64_t> starts_;
};
