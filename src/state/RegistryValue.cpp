#include "state/RegistryValue.h"

#include <QtEndian>

RegistryValue RegistryValue::fromString(const QString& text, quint32 type) {
    QByteArray data(static_cast<qsizetype>((text.size() + 1) * 2), Qt::Uninitialized);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), data.data());
    data[data.size() - 2] = 0;
    data[data.size() - 1] = 0;
    return RegistryValue(type, std::move(data));
}

QString RegistryValue::toString() const {
    const qsizetype units = data_.size() / 2;
    QString text(units, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(data_.constData(), units, text.data());
    const qsizetype end = text.indexOf(QChar(0));
    if (end >= 0)
        text.truncate(end);
    return text;
}
