#include "state/ByteArena.h"

#include "state/HugePages.h"

#include <algorithm>
#include <QStringEncoder>

namespace {
// Buffers grow up to this size, which huge pages can back.
constexpr qsizetype maxBufferSize = qsizetype(8) << 20;
} // namespace

void ByteArena::reserve(qsizetype size) {
    if (size <= left_)
        return;
    const qsizetype bufferSize = std::max(size, nextSize_);
    nextSize_ = std::min(2 * nextSize_, maxBufferSize);
    buffer_ = QByteArray(bufferSize, Qt::Uninitialized);
    // Obtained while the buffer is not yet shared, so writing through it never copies it.
    free_ = buffer_.data();
    left_ = bufferSize;
    adviseHugePages(free_, size_t(bufferSize));
}

SharedBytes ByteArena::take(qsizetype size) {
    SharedBytes kept(buffer_, QByteArrayView(free_, size));
    free_ += size;
    left_ -= size;
    return kept;
}

std::optional<SharedBytes> ByteArena::keepUtf8(QStringView text) {
    if (text.isEmpty())
        return SharedBytes();
    // Three bytes at most for each UTF-16 code unit.
    reserve(3 * text.size());
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const char* end = encoder.appendToBuffer(free_, text);
    if (encoder.hasError())
        return std::nullopt; // the bytes written stay unclaimed
    return take(end - free_);
}
