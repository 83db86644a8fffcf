#include "state/RegistryKey.h"

#include <QStringList>

namespace {
char16_t foldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}
} // namespace

QString foldRegistryName(QStringView name) {
    QString folded(name.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(folded.data());
    const char16_t* in = name.utf16();
    for (qsizetype i = 0; i < name.size(); ++i)
        out[i] = foldAscii(in[i]);
    return folded;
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
