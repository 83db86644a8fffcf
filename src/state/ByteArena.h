#pragma once

#include "state/RegistryValue.h"

#include <optional>
#include <QByteArray>
#include <QStringView>

// Keeps many small byte strings in a few large buffers, so saving a long list makes no
// allocation for each name and value. What it gives out shares its buffer, and so outlives the
// arena; a buffer is written only where nothing given out lies yet.
class ByteArena {
public:
    // text in UTF-8; nothing when it holds a broken surrogate pair, which UTF-8 cannot hold.
    std::optional<SharedBytes> keepUtf8(QStringView text);

private:
    // Room for size more bytes at free_.
    void reserve(qsizetype size);
    SharedBytes take(qsizetype size);

    QByteArray buffer_;
    char* free_ = nullptr;
    qsizetype left_ = 0;
    qsizetype nextSize_ = 64 * 1024;
};
