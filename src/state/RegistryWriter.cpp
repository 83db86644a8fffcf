#include "state/RegistryWriter.h"

#include "state/HugePages.h"
#include <algorithm>
#include <cstring>
#include <QtEndian>

namespace {

// Regedit breaks a hex line once it reaches 77 columns, so no line passes 80.
constexpr qsizetype hexLineLimit = 77;

// The writer runs twice: once counting, once filling a buffer of exactly that size, so a large
// file is neither copied nor grown on the way.
class CountingSink {
public:
    void put(char) { ++size_; }
    void put(const char*, qsizetype n) { size_ += n; }
    void put(QByteArrayView bytes) { size_ += bytes.size(); }
    qsizetype size() const { return size_; }

private:
    qsizetype size_ = 0;
};

class FillingSink {
public:
    explicit FillingSink(char* out) : out_(out) {}
    void put(char c) { *out_++ = c; }
    void put(const char* data, qsizetype n) {
        if (n == 0)
            return; // an empty view may have no data at all
        std::memcpy(out_, data, size_t(n));
        out_ += n;
    }
    void put(QByteArrayView bytes) { put(bytes.data(), bytes.size()); }

private:
    char* out_;
};

// UTF-8 text between quotes with \ and " escaped, copied in runs.
template <class Sink> void putQuotedUtf8(Sink& out, QByteArrayView text) {
    out.put('"');
    // Paths seldom hold either character: memchr finds the next of each in long strides.
    const char* data = text.data();
    const char* const end = data + text.size();
    const auto next = [end](const char* from, char c) {
        const void* found = from < end ? std::memchr(from, c, size_t(end - from)) : nullptr;
        return found ? static_cast<const char*>(found) : end;
    };
    const char* backslash = next(data, '\\');
    const char* quote = next(data, '"');
    const char* plain = data;
    for (;;) {
        const char* at = std::min(backslash, quote);
        if (at == end)
            break;
        out.put(plain, at - plain);
        out.put('\\');
        plain = at;
        if (at == backslash)
            backslash = next(at + 1, '\\');
        else
            quote = next(at + 1, '"');
    }
    out.put(plain, end - plain);
    out.put('"');
}

// A UTF-8 name between quotes, escaped as regedit does, with the line breaks and NULs a line
// cannot hold escaped too; copied in runs.
template <class Sink> void putName(Sink& out, QByteArrayView name) {
    if (name.isEmpty()) {
        out.put('@');
        return;
    }
    out.put('"');
    qsizetype plain = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const char escaped = c == '\\'   ? '\\'
                             : c == '"'  ? '"'
                             : c == '\n' ? 'n'
                             : c == '\r' ? 'r'
                             : c == 0    ? '0'
                                         : char(-1);
        if (escaped == char(-1))
            continue;
        out.put(name.sliced(plain, i - plain));
        out.put('\\');
        out.put(escaped);
        plain = i + 1;
    }
    out.put(name.sliced(plain));
    out.put('"');
}

template <class Sink> void putHex(Sink& out, qsizetype column, const QByteArray& data) {
    static const char digits[] = "0123456789abcdef";
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        out.put(digits[byte >> 4]);
        out.put(digits[byte & 15]);
        if (i + 1 == data.size())
            break;
        out.put(',');
        column += 3;
        if (column >= hexLineLimit) {
            out.put("\\\n  ", 4);
            column = 2;
        }
    }
}

bool isControl(char32_t c) {
    return c < 0x20 || c == 0x7F;
}

// The quoted form holds a string only when it reads back exactly: one NUL at the very end and
// no control character or broken surrogate before it.
bool fitsQuotedForm(const QByteArray& data) {
    if (data.size() < 2 || data.size() % 2 != 0)
        return false;
    const qsizetype size = data.size() / 2 - 1;
    const char* bytes = data.constData();
    if (bytes[2 * size] != 0 || bytes[2 * size + 1] != 0)
        return false;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = qFromLittleEndian<char16_t>(bytes + 2 * i);
        if (isControl(c))
            return false;
        if (QChar::isHighSurrogate(c) && i + 1 < size &&
            QChar::isLowSurrogate(qFromLittleEndian<char16_t>(bytes + 2 * i + 2)))
            ++i;
        else if (QChar::isSurrogate(c))
            return false;
    }
    return true;
}

bool fitsQuotedForm(QByteArrayView utf8) {
    // No early exit, so the loop runs on vectors.
    bool control = false;
    for (char c : utf8)
        control |= isControl(static_cast<unsigned char>(c));
    return !control;
}

template <class Sink> void putValue(Sink& out, QByteArrayView name, const RegistryValue& value) {
    putName(out, name);
    out.put('=');
    const bool utf8 = value.isUtf8();
    if (value.type() == RegistryType::String && utf8 && fitsQuotedForm(value.utf8())) {
        putQuotedUtf8(out, value.utf8());
    } else if (value.type() == RegistryType::String && !utf8 && fitsQuotedForm(value.data())) {
        // Text kept as UTF-16 is rare (it came in as hex(1)); it is written as any other.
        putQuotedUtf8(out, value.toString().toUtf8());
    } else if (value.type() == RegistryType::DWord && !utf8 && value.data().size() == 4) {
        out.put("dword:", 6);
        out.put(QByteArray::number(qFromLittleEndian<quint32>(value.data().constData()), 16)
                    .rightJustified(8, '0'));
    } else {
        const QByteArray prefix = value.type() == RegistryType::Binary
                                      ? QByteArray("hex:")
                                      : "hex(" + QByteArray::number(value.type(), 16) + "):";
        out.put(prefix);
        CountingSink nameWidth;
        putName(nameWidth, name);
        putHex(out, nameWidth.size() + 1 + prefix.size(), value.data());
    }
    out.put('\n');
}

template <class Sink> void putKey(Sink& out, const QByteArray& path, const RegistryKey& key) {
    if (key.valueCount() > 0 || key.subkeyCount() == 0) {
        out.put('[');
        out.put(path);
        out.put("]\n", 2);
        key.forEachValue([&](const SharedBytes& name, const RegistryValue& value) {
            putValue(out, name.view(), value);
        });
        out.put('\n');
    }
    key.forEachSubkey([&](const SharedBytes& name, const RegistryKey& subkey) {
        QByteArray subpath = path;
        subpath.append('\\').append(name.view());
        putKey(out, subpath, subkey);
    });
}

template <class Sink> void putTree(Sink& out, const RegistryKey& root) {
    out.put(QByteArrayView("Windows Registry Editor Version 5.00\n\n"));
    root.forEachSubkey([&](const SharedBytes& hive, const RegistryKey& key) {
        putKey(out, hive.toByteArray(), key);
    });
}

} // namespace

QByteArray RegistryWriter::write(const RegistryKey& root) {
    CountingSink counter;
    putTree(counter, root);
    QByteArray out(counter.size(), Qt::Uninitialized);
    adviseHugePages(out.data(), size_t(out.size()));
    FillingSink filler(out.data());
    putTree(filler, root);
    return out;
}
