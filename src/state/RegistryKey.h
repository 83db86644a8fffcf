#pragma once

#include "state/RegistryValue.h"

#include <memory>
#include <QHash>
#include <QString>
#include <QStringView>
#include <vector>

// Registry names compare without regard to the case of ASCII letters, and only those.
QString foldRegistryName(QStringView name);
bool registryNamesEqual(QStringView a, QStringView b);

// Items kept in insertion order and found by name in constant time. Removed items leave a hole
// until enough have gone, so deleting many values stays linear.
template <class T> class RegistryNameList {
public:
    struct Entry {
        QString name;
        T item;
        bool live = true;
    };

    T* find(QStringView name) {
        const auto it = index_.constFind(foldRegistryName(name));
        return it == index_.cend() ? nullptr : &entries_[*it].item;
    }
    const T* find(QStringView name) const {
        return const_cast<RegistryNameList*>(this)->find(name);
    }

    // Returns the existing item of that name or a new one; a new one keeps the name's case.
    T& findOrAdd(const QString& name) {
        const QString folded = foldRegistryName(name);
        const auto it = index_.constFind(folded);
        if (it != index_.cend())
            return entries_[*it].item;
        index_.insert(folded, static_cast<qsizetype>(entries_.size()));
        entries_.push_back(Entry{name, T{}, true});
        return entries_.back().item;
    }

    bool remove(QStringView name) {
        const auto it = index_.constFind(foldRegistryName(name));
        if (it == index_.cend())
            return false;
        Entry& entry = entries_[*it];
        entry.live = false;
        entry.item = T{};
        index_.erase(it);
        if (++holes_ > 16 && holes_ * 2 > static_cast<qsizetype>(entries_.size()))
            compact();
        return true;
    }

    qsizetype size() const { return index_.size(); }
    void reserve(qsizetype n) {
        entries_.reserve(static_cast<size_t>(n));
        index_.reserve(n);
    }

    template <class F> void forEach(F&& f) const {
        for (const Entry& entry : entries_)
            if (entry.live)
                f(entry.name, entry.item);
    }

private:
    void compact() {
        std::vector<Entry> kept;
        kept.reserve(static_cast<size_t>(index_.size()));
        index_.clear();
        for (Entry& entry : entries_) {
            if (!entry.live)
                continue;
            index_.insert(foldRegistryName(entry.name), static_cast<qsizetype>(kept.size()));
            kept.push_back(std::move(entry));
        }
        entries_ = std::move(kept);
        holes_ = 0;
    }

    std::vector<Entry> entries_;
    QHash<QString, qsizetype> index_;
    qsizetype holes_ = 0;
};

// A key: named values and subkeys, both in the order they came. The root of a tree is a nameless
// key whose subkeys are the hives (HKEY_CURRENT_USER ...).
class RegistryKey {
public:
    RegistryKey() = default;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    const RegistryValue* value(QStringView name) const { return values_.find(name); }
    void setValue(const QString& name, RegistryValue value) {
        values_.findOrAdd(name) = std::move(value);
    }
    bool removeValue(QStringView name) { return values_.remove(name); }
    qsizetype valueCount() const { return values_.size(); }
    void reserveValues(qsizetype n) { values_.reserve(n); }

    RegistryKey* subkey(QStringView name) const {
        const auto* found = subkeys_.find(name);
        return found ? found->get() : nullptr;
    }
    RegistryKey& createSubkey(const QString& name);
    // Removes the subkey with every key and value below it.
    bool removeSubkey(QStringView name) { return subkeys_.remove(name); }
    qsizetype subkeyCount() const { return subkeys_.size(); }

    // Follows a path of key names; null when a part is missing.
    RegistryKey* find(const QStringList& path);
    RegistryKey& create(const QStringList& path);

    template <class F> void forEachValue(F&& f) const { values_.forEach(f); }
    template <class F> void forEachSubkey(F&& f) const {
        subkeys_.forEach(
            [&](const QString& name, const std::unique_ptr<RegistryKey>& key) { f(name, *key); });
    }

    // Same names (exact case), values and subkeys in the same order.
    bool operator==(const RegistryKey& other) const;

private:
    RegistryNameList<RegistryValue> values_;
    RegistryNameList<std::unique_ptr<RegistryKey>> subkeys_;
};
