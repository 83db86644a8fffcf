/*
 * Packs strings into one byte buffer beside a vector of start entries; lengths are derived, not
 * stored. Each entry combines a byte offset with an encoding flag, and a string ends where the
 * next begins or, for the last one, at the buffer's size, so both vectors must change together.
 * Appending reserves room in both before writing to either, while removal slides the kept text and
 * entries down in place.
 */
#include "playlist/PackedStrings.h"

#include "common/HugePages.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint64_t WideFlag = 1;

bool isLatin1(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

std::size_t packedSize(QStringView text) {
    return isLatin1(text) ? static_cast<std::size_t>(text.size())
                          : static_cast<std::size_t>(text.size()) * sizeof(char16_t);
}

// Grows by half rather than doubling: a full list then wastes at most a third of its buffer.
template <class Vector> void growFor(Vector& vector, std::size_t extra) {
    const std::size_t needed = vector.size() + extra;
    // With size and capacity both at 100, one extra element reserves 150, while 80 extra reserve
    // exactly 180.
    if (needed > vector.capacity())
        vector.reserve(std::max(needed, vector.capacity() + vector.capacity() / 2));
}

} // namespace

std::uint64_t PackedStrings::offset(qsizetype index) const {
    return starts_[index] >> 1;
}

std::uint64_t PackedStrings::end(qsizetype index) const {
    return index + 1 < size() ? offset(index + 1) : bytes_.size();
}

QString PackedStrings::at(qsizetype index) const {
    QString item;
    // text() makes the item at the start of its scratch.
    item.truncate(text(index, item).size());
    return item;
}

PackedStrings::PackedStrings(const TextSource& texts, qsizetype count) {
    QString scratch;
    std::size_t bytes = 0;
    for (qsizetype i = 0; i < count; ++i)
        bytes += packedSize(texts.text(i, scratch));
    reserveOnHugePages(bytes_, bytes);
    reserveOnHugePages(starts_, static_cast<std::size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        push(texts.text(i, scratch));
}

QStringView PackedStrings::text(qsizetype index, QString& scratch) const {
    const std::uint64_t begin = offset(index);
    const auto length = static_cast<qsizetype>(end(index) - begin);
    const char* data = bytes_.data() + begin;
    if (!(starts_[index] & WideFlag)) {
        scratch.resize(length);
        QChar* out = scratch.data();
        // Through uchar, since a signed char would turn byte 0xE9 into U+FFE9 instead of U+00E9.
        for (qsizetype i = 0; i < length; ++i)
            out[i] = QChar(static_cast<uchar>(data[i]));
        return QStringView(scratch.constData(), length);
    }
    // The buffer gives no alignment for char16_t, so copy bytes.
    scratch.resize(length / 2);
    std::memcpy(scratch.data(), data, static_cast<std::size_t>(length));
    return QStringView(scratch.constData(), length / 2);
}

void PackedStrings::reserveFor(std::span<const QString> texts) {
    std::size_t bytes = 0;
    for (const QString& text : texts)
        bytes += packedSize(text);
    // Reserving alters capacity only, so if the second call throws, the stored strings are still
    // as they were.
    growFor(bytes_, bytes);
    growFor(starts_, texts.size());
}

void PackedStrings::append(std::span<const QString> texts) {
    reserveFor(texts);
    for (const QString& text : texts)
        push(text);
}

void PackedStrings::push(QStringView text) {
    const std::uint64_t at = bytes_.size();
    const bool latin1 = isLatin1(text);
    bytes_.resize(at + (latin1 ? text.size() : text.size() * sizeof(char16_t)));
    char* out = bytes_.data() + at;
    if (latin1) {
        for (QChar c : text)
            *out++ = static_cast<char>(c.unicode());
    } else {
        std::memcpy(out, text.utf16(), text.size() * sizeof(char16_t));
    }
    // After "ab" and "é" take 3 bytes, "Ж" starts at offset 3 and is recorded as 3 * 2 + 1 = 7; a
    // Latin-1 text there would be 6.
    starts_.push_back(latin1 ? at << 1 : at << 1 | WideFlag);
}

void PackedStrings::removeAt(qsizetype index) {
    const RowRange range{static_cast<int>(index), static_cast<int>(index)};
    removeRanges({&range, 1});
}

void PackedStrings::removeRanges(std::span<const RowRange> ranges) {
    std::uint64_t written = 0;
    qsizetype kept = 0;
    // Moves the kept strings first .. last - 1 down, as one block of text.
    const auto keep = [&](qsizetype first, qsizetype last) {
        if (first >= last)
            return;
        // The entries from first on are still unshifted, since kept never passes first, so both
        // offsets are the old ones.
        const std::uint64_t from = offset(first);
        const std::uint64_t to = end(last - 1);
        if (from != written)
            std::memmove(bytes_.data() + written, bytes_.data() + from, to - from);
        // Doubled to match the stored form, which leaves the flag bit alone. Removing row 1 of
        // "ab", "cde", "f" moves "f" from offset 5 to 2: the shift is 6 and its entry goes from 10
        // to 4.
        const std::uint64_t shift = (from - written) << 1;
        for (qsizetype i = first; i < last; ++i)
            starts_[kept++] = starts_[i] - shift;
        written += to - from;
    };
    qsizetype next = 0;
    for (const RowRange& range : ranges) {
        keep(next, range.first);
        next = qsizetype(range.last) + 1;
    }
    keep(next, size());
    // Cut only after the last keep(), which takes the final string's end from the old size.
    bytes_.resize(written);
    starts_.resize(kept);
    shrinkIfSparse();
}

void PackedStrings::clear() {
    // Swapping with an empty vector gives the buffer back, where the vector's own clear() would
    // keep its capacity.
    std::vector<char>().swap(bytes_);
    std::vector<std::uint64_t>().swap(starts_);
}

void PackedStrings::shrinkIfSparse() {
    if (bytes_.capacity() / 2 > bytes_.size())
        bytes_.shrink_to_fit();
    if (starts_.capacity() / 2 > starts_.size())
        starts_.shrink_to_fit();
}

std::size_t PackedStrings::allocatedBytes() const {
    return bytes_.capacity() + starts_.capacity() * sizeof(std::uint64_t);
}
