/*
 * Holds a string made from text as UTF-8 and turns it into the registry's UTF-16LE bytes only when
 * they are asked for. Values built from raw bytes, and text with a broken surrogate pair, stay as
 * bytes. The flag isUtf8_ tells which form bytes_ has, and reading text, making bytes and
 * comparing each branch on it.
 */
#include "state/RegistryValue.h"

#include <cstring>
#include <QStringDecoder>
#include <QtEndian>

bool hasBrokenSurrogate(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high half followed by a low half is stepped over as one pair; a high half at the end
        // of the text, or a low half on its own, is broken.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

QString textFromUtf8(QByteArrayView utf8) {
    if (!utf8.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(utf8);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    return decoder(utf8);
}

namespace {
QByteArray utf16Bytes(QStringView text) {
    // Two bytes a unit and two for the closing NUL: "ab" takes 6 bytes, empty text 2.
    QByteArray data(static_cast<qsizetype>((text.size() + 1) * 2), Qt::Uninitialized);
    if (!text.isEmpty()) // a null view has no data to copy from
        qToLittleEndian<char16_t>(text.utf16(), text.size(), data.data());
    data[data.size() - 2] = 0;
    data[data.size() - 1] = 0;
    return data;
}
} // namespace

RegistryValue RegistryValue::fromString(QStringView text, quint32 type) {
    // UTF-8 cannot hold a broken surrogate pair; such text keeps its UTF-16 form.
    if (hasBrokenSurrogate(text))
        return RegistryValue(type, utf16Bytes(text));
    return fromUtf8(SharedBytes(text.toUtf8()), type);
}

RegistryValue RegistryValue::fromUtf8(SharedBytes text, quint32 type) {
    RegistryValue value;
    value.type_ = type;
    value.isUtf8_ = true;
    value.bytes_ = std::move(text);
    return value;
}

QByteArray RegistryValue::data() const {
    return isUtf8_ ? utf16Bytes(textFromUtf8(bytes_.view())) : bytes_.toByteArray();
}

QString RegistryValue::toString() const {
    QString text;
    // text() makes the text at the start of its scratch.
    text.truncate(this->text(text).size());
    return text;
}

// The view points into scratch, so it holds only until scratch is changed or destroyed.
QStringView RegistryValue::text(QString& scratch) const {
    const QByteArrayView bytes = bytes_.view();
    if (isUtf8_) {
        const qsizetype end = bytes.indexOf('\0');
        const QByteArrayView utf8 = end < 0 ? bytes : bytes.first(end);
        // No more UTF-16 code units than UTF-8 bytes.
        scratch.resize(utf8.size());
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless |
                                   QStringConverter::Flag::ConvertInitialBom);
        const QChar* last = decoder.appendToBuffer(scratch.data(), utf8);
        return QStringView(scratch).first(last - scratch.constData());
    }
    // An odd last byte is left out: 5 bytes give 2 units.
    const qsizetype units = bytes.size() / 2;
    scratch.resize(units);
    if (units > 0)
        qFromLittleEndian<char16_t>(bytes.data(), units, scratch.data());
    const qsizetype end = scratch.indexOf(QChar(0));
    return QStringView(scratch).first(end < 0 ? units : end);
}

bool RegistryValue::operator==(const RegistryValue& other) const {
    if (type_ != other.type_)
        return false;
    if (isUtf8_ == other.isUtf8_)
        return bytes_.view() == other.bytes_.view();
    // The forms differ, so both are compared as UTF-16LE; raw bytes lacking the closing NUL are
    // unequal to the same text.
    return data() == other.data();
}
