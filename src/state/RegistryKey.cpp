/*
 * Implements the values, name comparison and key tree of the settings data. A string value is kept
 * either as text or as raw bytes, and both ways of building one choose the form by the same rule,
 * so that equality can compare members directly. Hashing and comparing names fold ASCII case
 * alike, which the name index relies on. Paths are walked one subkey at a time, find stopping at a
 * gap and create filling it.
 */
#include "state/RegistryKey.h"

#include <QtEndian>

namespace {
QByteArray utf16Bytes(QStringView text) {
    // Two bytes per unit plus the closing NUL: "ab" gives 61 00 62 00 00 00.
    QByteArray data(2 * (text.size() + 1), Qt::Uninitialized);
    if (!text.isEmpty()) // a null view has no data to copy from
        qToLittleEndian<char16_t>(text.utf16(), text.size(), data.data());
    data[data.size() - 2] = 0;
    data[data.size() - 1] = 0;
    return data;
}
} // namespace

RegistryValue::RegistryValue(quint32 type, const QByteArray& data) : type_(type), bytes_(data) {
    if (!isString() || data.size() < 2 || data.size() % 2 != 0)
        return;
    QString text = this->text();
    // Holds only if the first NUL is the last unit. The six bytes of "ab" give 2 == 6 / 2 - 1 and
    // become text; 61 00 62 00 without a NUL gives 2 against 1 and stays bytes, so data() returns
    // exactly what came in.
    if (text.size() == data.size() / 2 - 1) {
        text_ = text;
        bytes_.clear();
        isText_ = true;
    }
}

RegistryValue RegistryValue::fromText(const QString& text, quint32 type) {
    RegistryValue value;
    value.type_ = type;
    // Text with a NUL inside stays bytes, as the constructor would keep it.
    if (value.isString() && !text.contains(QChar(0))) {
        value.text_ = text;
        value.isText_ = true;
    } else {
        value.bytes_ = utf16Bytes(text);
    }
    return value;
}

QByteArray RegistryValue::data() const {
    return isText_ ? utf16Bytes(text_) : bytes_;
}

QString RegistryValue::text() && {
    return isText_ ? std::move(text_) : std::as_const(*this).text();
}

QString RegistryValue::text() const& {
    if (isText_)
        return text_;
    // An odd last byte is dropped: five bytes give two units.
    QString text(bytes_.size() / 2, Qt::Uninitialized);
    if (!text.isEmpty())
        qFromLittleEndian<char16_t>(bytes_.constData(), text.size(), text.data());
    const qsizetype end = text.indexOf(QChar(0));
    if (end >= 0)
        text.truncate(end);
    return text;
}

size_t registryNameHash(QStringView name) {
    // FNV-1a over the UTF-16 units.
    quint64 hash = 14695981039346656037ull;
    // Must fold exactly as registryNamesEqual does, or names that compare equal would miss each
    // other in the index.
    for (qsizetype i = 0; i < name.size(); ++i)
        hash = (hash ^ registryFoldAscii(name.utf16()[i])) * 1099511628211ull;
    return size_t(hash);
}

bool registryNamesEqual(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (registryFoldAscii(a.utf16()[i]) != registryFoldAscii(b.utf16()[i]))
            return false;
    return true;
}

// An empty outer contains every path.
bool registryPathWithin(const QStringList& path, const QStringList& outer) {
    if (path.size() < outer.size())
        return false;
    for (qsizetype i = 0; i < outer.size(); ++i)
        if (!registryNamesEqual(path[i], outer[i]))
            return false;
    return true;
}

bool hasBrokenSurrogate(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Steps over the low half of a whole pair, which would otherwise count as broken on the
        // next turn.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

RegistryKey* RegistryKey::subkey(QStringView name) const {
    const std::unique_ptr<RegistryKey>* found = subkeys_.find(name);
    return found ? found->get() : nullptr;
}

RegistryKey& RegistryKey::createSubkey(const QString& name) {
    std::unique_ptr<RegistryKey>& slot = subkeys_.findOrAdd(name);
    // A new slot holds a null pointer and is filled at once, as the comparison below dereferences
    // each subkey.
    if (!slot)
        slot = std::make_unique<RegistryKey>();
    return *slot;
}

RegistryKey* RegistryKey::find(const QStringList& path) const {
    // An empty path gives this key itself.
    auto* key = const_cast<RegistryKey*>(this);
    for (const QString& part : path) {
        key = key->subkey(part);
        if (!key)
            return nullptr;
    }
    return key;
}

RegistryKey& RegistryKey::create(const QStringList& path) {
    RegistryKey* key = this;
    for (const QString& part : path)
        key = &key->createSubkey(part);
    return *key;
}

bool RegistryKey::operator==(const RegistryKey& other) const {
    // Equal counts keep the index valid in both lists below.
    if (values() != other.values() || subkeyCount() != other.subkeyCount())
        return false;
    for (size_t i = 0; i < subkeys().size(); ++i) {
        const auto& [name, key] = subkeys()[i];
        const auto& [otherName, otherKey] = other.subkeys()[i];
        if (name != otherName || !(*key == *otherKey))
            return false;
    }
    return true;
}
