#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The registry's value types, numbered as Windows numbers them.
namespace RegistryType {
constexpr quint32 None = 0;
constexpr quint32 String = 1;       // REG_SZ
constexpr quint32 ExpandString = 2; // REG_EXPAND_SZ
constexpr quint32 Binary = 3;       // REG_BINARY
constexpr quint32 DWord = 4;        // REG_DWORD, little-endian
constexpr quint32 MultiString = 7;  // REG_MULTI_SZ
constexpr quint32 QWord = 11;       // REG_QWORD
} // namespace RegistryType

// Whether text holds half a surrogate pair, which UTF-8 cannot hold.
bool hasBrokenSurrogate(QStringView text);
// UTF-8 to text, keeping a byte-order mark at the start, which QString::fromUtf8 drops.
QString textFromUtf8(QByteArrayView utf8);

// Bytes held on their own or as a slice of a larger buffer they share, such as the text of the
// file a tree was read from, so reading a long file costs no allocation per name or value.
// Copies share the buffer, which lives as long as any slice of it does.
class SharedBytes {
public:
    SharedBytes() = default;
    explicit SharedBytes(QByteArray bytes)
        : buffer_(std::move(bytes)), offset_(0), size_(buffer_.size()) {}
    // slice lies inside buffer, whose storage is its own (not QByteArray::fromRawData).
    SharedBytes(const QByteArray& buffer, QByteArrayView slice)
        : buffer_(buffer), offset_(slice.data() - buffer.constData()), size_(slice.size()) {}

    QByteArrayView view() const { return {buffer_.constData() + offset_, size_}; }
    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    // The bytes as an array of their own; no copy when they are the whole buffer.
    QByteArray toByteArray() const {
        return offset_ == 0 && size_ == buffer_.size() ? buffer_ : view().toByteArray();
    }
    // The bytes read as UTF-8.
    QString toText() const { return textFromUtf8(view()); }

private:
    QByteArray buffer_;
    qsizetype offset_ = 0;
    qsizetype size_ = 0;
};

// One value as the registry holds it: a type and raw bytes, strings being UTF-16LE with a NUL
// at the end, so a value read from a file goes back out byte for byte. A string made from text
// is kept as UTF-8, half the memory for a long playlist; its bytes are made when asked for.
class RegistryValue {
public:
    RegistryValue() = default;
    RegistryValue(quint32 type, QByteArray data) : type_(type), bytes_(std::move(data)) {}

    static RegistryValue fromString(QStringView text, quint32 type = RegistryType::String);
    static RegistryValue fromString(const QString& text, quint32 type = RegistryType::String) {
        return fromString(QStringView(text), type);
    }
    // Text already in valid UTF-8.
    static RegistryValue fromUtf8(SharedBytes text, quint32 type = RegistryType::String);

    quint32 type() const { return type_; }
    QByteArray data() const;
    bool isString() const {
        return type_ == RegistryType::String || type_ == RegistryType::ExpandString;
    }
    // The text of a string value, up to its first NUL as every registry reader takes it.
    QString toString() const;
    // The same text, made in scratch, whose buffer is reused.
    QStringView text(QString& scratch) const;
    // Whether the value was made from text; utf8() then holds that text.
    bool isUtf8() const { return isUtf8_; }
    QByteArrayView utf8() const { return isUtf8_ ? bytes_.view() : QByteArrayView(); }

    // Same type and bytes.
    bool operator==(const RegistryValue& other) const;

private:
    quint32 type_ = RegistryType::None;
    bool isUtf8_ = false;
    SharedBytes bytes_;
};
