#include "state/RegistryKey.h"

#include <cstring>
#include <QStringList>

namespace {
char16_t foldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}
} // namespace

quint64 registryNameHash(QStringView name) {
    // Hashes four code units at a time with bit 0x20 set in each: names equal without ASCII case
    // then hash alike, at the price of a few more collisions between other characters.
    constexpr quint64 caseBits = 0x0020002000200020ull;
    constexpr quint64 multiplier = 0x9E3779B97F4A7C15ull;
    const char16_t* units = name.utf16();
    qsizetype left = name.size();
    quint64 hash = quint64(left) * multiplier;
    for (; left >= 4; left -= 4, units += 4) {
        quint64 word;
        std::memcpy(&word, units, sizeof word);
        hash = (hash ^ (word | caseBits)) * multiplier;
        hash ^= hash >> 29;
    }
    quint64 tail = 0;
    for (qsizetype i = 0; i < left; ++i)
        tail |= quint64(units[i] | 0x20u) << (16 * i);
    hash = (hash ^ tail) * multiplier;
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    return hash;
}

bool registryNamesEqual(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (foldAscii(a.utf16()[i]) != foldAscii(b.utf16()[i]))
            return false;
    return true;
}

RegistryKey& RegistryKey::createSubkey(const QString& name) {
    std::unique_ptr<RegistryKey>& slot = subkeys_.findOrAdd(name);
    if (!slot)
        slot = std::make_unique<RegistryKey>();
    return *slot;
}

RegistryKey* RegistryKey::find(const QStringList& path) {
    RegistryKey* key = this;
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
    std::vector<std::pair<QString, const RegistryValue*>> mine;
    forEachValue([&](const QString& name, const RegistryValue& v) { mine.emplace_back(name, &v); });
    size_t i = 0;
    bool same = true;
    other.forEachValue([&](const QString& name, const RegistryValue& v) {
        same = same && mine[i].first == name && *mine[i].second == v;
        ++i;
    });
    if (!same)
        return false;
    std::vector<std::pair<QString, const RegistryKey*>> keys;
    forEachSubkey([&](const QString& name, const RegistryKey& k) { keys.emplace_back(name, &k); });
    i = 0;
    other.forEachSubkey([&](const QString& name, const RegistryKey& k) {
        same = same && keys[i].first == name && *keys[i].second == k;
        ++i;
    });
    return same;
}
