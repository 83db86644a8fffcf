#include "state/RegistryKey.h"

#include <cstring>
#include <QStringEncoder>
#include <QStringList>

namespace {
char16_t foldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}
char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}
} // namespace

quint64 registryNameHash(QByteArrayView name) {
    // Hashes eight bytes at a time with bit 0x20 set in each: names equal without ASCII case
    // then hash alike, at the price of a few more collisions between other characters.
    constexpr quint64 caseBits = 0x2020202020202020ull;
    constexpr quint64 multiplier = 0x9E3779B97F4A7C15ull;
    const char* bytes = name.data();
    qsizetype left = name.size();
    quint64 hash = quint64(left) * multiplier;
    for (; left >= 8; left -= 8, bytes += 8) {
        quint64 word;
        std::memcpy(&word, bytes, sizeof word);
        hash = (hash ^ (word | caseBits)) * multiplier;
        hash ^= hash >> 29;
    }
    quint64 tail = 0;
    for (qsizetype i = 0; i < left; ++i)
        tail |= quint64(uchar(bytes[i]) | 0x20u) << (8 * i);
    hash = (hash ^ tail) * multiplier;
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    return hash;
}

bool registryNamesEqual(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size())
        return false;
    if (a.isEmpty() || std::memcmp(a.data(), b.data(), size_t(a.size())) == 0)
        return true;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    return true;
}

bool registryNamesEqual(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (foldAscii(a.utf16()[i]) != foldAscii(b.utf16()[i]))
            return false;
    return true;
}

bool registryPathWithin(const QStringList& path, const QStringList& outer) {
    if (path.size() < outer.size())
        return false;
    for (qsizetype i = 0; i < outer.size(); ++i)
        if (!registryNamesEqual(path[i], outer[i]))
            return false;
    return true;
}

RegistryLookupName::RegistryLookupName(QStringView name) {
    // Three bytes at most for each UTF-16 code unit.
    bytes_.resize(3 * name.size());
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const char* end = encoder.appendToBuffer(bytes_.data(), name);
    valid_ = !encoder.hasError();
    bytes_.resize(end - bytes_.constData());
}

RegistryKey& RegistryKey::createSubkey(SharedBytes name) {
    std::unique_ptr<RegistryKey>& slot = subkeys_.findOrAdd(std::move(name));
    if (!slot)
        slot = std::make_unique<RegistryKey>();
    return *slot;
}

RegistryKey* RegistryKey::find(const QStringList& path) const {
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
    if (values_.size() != other.values_.size() || subkeys_.size() != other.subkeys_.size())
        return false;
    std::vector<std::pair<QByteArrayView, const RegistryValue*>> mine;
    forEachValue([&](const SharedBytes& name, const RegistryValue& v) {
        mine.emplace_back(name.view(), &v);
    });
    size_t i = 0;
    bool same = true;
    other.forEachValue([&](const SharedBytes& name, const RegistryValue& v) {
        same = same && mine[i].first == name.view() && *mine[i].second == v;
        ++i;
    });
    if (!same)
        return false;
    std::vector<std::pair<QByteArrayView, const RegistryKey*>> keys;
    forEachSubkey(
        [&](const SharedBytes& name, const RegistryKey& k) { keys.emplace_back(name.view(), &k); });
    i = 0;
    other.forEachSubkey([&](const SharedBytes& name, const RegistryKey& k) {
        same = same && keys[i].first == name.view() && *keys[i].second == k;
        ++i;
    });
    return same;
}
