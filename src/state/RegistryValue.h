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
    static RegistryValue fromUtf8(QByteArray text, quint32 type = RegistryType::String);

    quint32 type() const { return type_; }
    QByteArray data() const;
    bool isString() const {
        return type_ == RegistryType::String || type_ == RegistryType::ExpandString;
    }
    // The text of a string value, up to its first NUL as every registry reader takes it.
    QString toString() const;
    // The text in UTF-8 when the value was made from text, else null.
    const QByteArray* utf8() const { return isUtf8_ ? &bytes_ : nullptr; }

    // Same type and bytes.
    bool operator==(const RegistryValue& other) const;

private:
    quint32 type_ = RegistryType::None;
    bool isUtf8_ = false;
    QByteArray bytes_;
};
