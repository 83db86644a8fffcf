#include "state/RegistryValue.h"

#include <cstring>
#include <QStringDecoder>
#include <QtEndian>

bool hasBrokenSurrogate(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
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
    return fromUtf8(text.toUtf8(), type);
}

RegistryValue RegistryValue::fromUtf8(QByteArray text, quint32 type) {
    RegistryValue value(type, std::move(text));
    value.isUtf8_ = true;
    return value;
}

QByteArray RegistryValue::data() const {
    return isUtf8_ ? utf16Bytes(textFromUtf8(bytes_)) : bytes_;
}

QString RegistryValue::toString() const {
    if (isUtf8_) {
        const char* end =
            static_cast<const char*>(std::memchr(bytes_.constData(), 0, size_t(bytes_.size())));
        return textFromUtf8(
            QByteArrayView(bytes_).first(end ? end - bytes_.constData() : bytes_.size()));
    }
    const qsizetype units = bytes_.size() / 2;
    QString text(units, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(bytes_.constData(), units, text.data());
    const qsizetype end = text.indexOf(QChar(0));
    if (end >= 0)
        text.truncate(end);
    return text;
}

bool RegistryValue::operator==(const RegistryValue& other) const {
    if (type_ != other.type_)
        return false;
    if (isUtf8_ == other.isUtf8_)
        return bytes_ == other.bytes_;
    return data() == other.data();
}
