#pragma once

#include "state/HugePages.h"
#include "state/RegistryValue.h"

#include <algorithm>
#include <memory>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <utility>
#include <vector>

// Registry names compare without regard to the case of ASCII letters, and only those. Names are
// kept in UTF-8, where the bytes of other characters never look like ASCII.
bool registryNamesEqual(QByteArrayView a, QByteArrayView b);
bool registryNamesEqual(QStringView a, QStringView b);
// Names equal without ASCII case hash alike.
quint64 registryNameHash(QByteArrayView name);
// Whether a key path is outer or lies below it.
bool registryPathWithin(const QStringList& path, const QStringList& outer);

// A name in UTF-8 for a lookup, on the stack for the usual short names. Text with a broken
// surrogate pair names nothing that can be stored, so it finds nothing.
class RegistryLookupName {
public:
    explicit RegistryLookupName(QStringView name);
    bool isValid() const { return valid_; }
    QByteArrayView view() const { return {bytes_.constData(), bytes_.size()}; }

private:
    QVarLengthArray<char, 128> bytes_;
    bool valid_ = true;
};

// playlist kept in insertion order and found by name in constant time, through an open-addressing
// index that keeps each name's hash, so growing never hashes again and a probe compares names
// only when their hashes agree. Removed items leave a hole until enough have gone, so deleting
// many values stays linear.
template <class T> class RegistryNameList {
public:
    struct Entry {
        SharedBytes name; // UTF-8
        T item;
        bool live = true;
    };

    T* find(QByteArrayView name) {
        const qsizetype at = slotOf(name, registryNameHash(name));
        return at < 0 || slots_[size_t(at)].entry < 0
                   ? nullptr
                   : &entries_[size_t(slots_[size_t(at)].entry)].item;
    }
    const T* find(QByteArrayView name) const {
        return const_cast<RegistryNameList*>(this)->find(name);
    }
    T* find(QStringView name) {
        const RegistryLookupName utf8(name);
        return utf8.isValid() ? find(utf8.view()) : nullptr;
    }
    const T* find(QStringView name) const {
        return const_cast<RegistryNameList*>(this)->find(name);
    }

    // Returns the existing item of that name or a new one; a new one keeps the name's case.
    T& findOrAdd(const QString& name) { return findOrAdd(SharedBytes(name.toUtf8())); }
    T& findOrAdd(SharedBytes name) {
        const quint64 hash = registryNameHash(name.view());
        if (2 * (count_ + 1) > qsizetype(slots_.size()))
            grow(std::max<qsizetype>(16, 2 * qsizetype(slots_.size())));
        const qsizetype at = slotOf(name.view(), hash);
        Slot& slot = slots_[size_t(at)];
        if (slot.entry >= 0)
            return entries_[size_t(slot.entry)].item;
        slot = Slot{quint32(hash >> 32), qint32(entries_.size())};
        ++count_;
        if (entries_.size() == entries_.capacity())
            reserveOnHugePages(entries_, std::max<size_t>(8, 2 * entries_.capacity()));
        entries_.push_back(Entry{std::move(name), T{}, true});
        return entries_.back().item;
    }

    bool remove(QStringView name) {
        const RegistryLookupName utf8(name);
        return utf8.isValid() && remove(utf8.view());
    }
    bool remove(QByteArrayView name) {
        qsizetype at = slotOf(name, registryNameHash(name));
        if (at < 0 || slots_[size_t(at)].entry < 0)
            return false;
        Entry& entry = entries_[size_t(slots_[size_t(at)].entry)];
        entry.live = false;
        entry.item = T{};
        entry.name = SharedBytes();
        eraseSlot(at);
        --count_;
        if (++holes_ > 16 && holes_ * 2 > qsizetype(entries_.size()))
            compact();
        return true;
    }

    qsizetype size() const { return count_; }
    void reserve(qsizetype n) {
        reserveOnHugePages(entries_, size_t(n));
        qsizetype want = 16;
        while (want < 2 * n)
            want *= 2;
        if (want > qsizetype(slots_.size()))
            grow(want);
    }

    template <class F> void forEach(F&& f) const {
        for (const Entry& entry : entries_)
            if (entry.live)
                f(entry.name, entry.item);
    }

private:
    struct Slot {
        quint32 hash = 0;
        qint32 entry = -1; // -1: empty
    };

    qsizetype mask() const { return qsizetype(slots_.size()) - 1; }
    qsizetype home(quint32 hash) const { return qsizetype(hash) & mask(); }

    // The slot holding the name, or the empty slot where it would go; -1 when there are none.
    qsizetype slotOf(QByteArrayView name, quint64 hash) const {
        if (slots_.empty())
            return -1;
        const auto key = quint32(hash >> 32);
        for (qsizetype at = home(key);; at = (at + 1) & mask()) {
            const Slot& slot = slots_[size_t(at)];
            if (slot.entry < 0 ||
                (slot.hash == key &&
                 registryNamesEqual(entries_[size_t(slot.entry)].name.view(), name)))
                return at;
        }
    }

    // Linear probing's deletion: moves later entries of the run back so no probe breaks.
    void eraseSlot(qsizetype hole) {
        slots_[size_t(hole)] = Slot{};
        for (qsizetype at = (hole + 1) & mask(); slots_[size_t(at)].entry >= 0;
             at = (at + 1) & mask()) {
            const qsizetype want = home(slots_[size_t(at)].hash);
            // The entry may move into the hole unless its home lies after the hole, up to it.
            const bool stays =
                hole <= at ? (hole < want && want <= at) : (hole < want || want <= at);
            if (stays)
                continue;
            slots_[size_t(hole)] = slots_[size_t(at)];
            slots_[size_t(at)] = Slot{};
            hole = at;
        }
    }

    void grow(qsizetype capacity) {
        std::vector<Slot> fresh;
        reserveOnHugePages(fresh, size_t(capacity));
        fresh.resize(size_t(capacity));
        std::vector<Slot> old = std::exchange(slots_, std::move(fresh));
        for (const Slot& slot : old) {
            if (slot.entry < 0)
                continue;
            qsizetype at = home(slot.hash);
            while (slots_[size_t(at)].entry >= 0)
                at = (at + 1) & mask();
            slots_[size_t(at)] = slot;
        }
    }

    void compact() {
        std::vector<Entry> kept;
        kept.reserve(size_t(count_));
        for (Entry& entry : entries_)
            if (entry.live)
                kept.push_back(std::move(entry));
        entries_ = std::move(kept);
        slots_.assign(slots_.size(), Slot{});
        for (size_t i = 0; i < entries_.size(); ++i) {
            const auto key = quint32(registryNameHash(entries_[i].name.view()) >> 32);
            qsizetype at = home(key);
            while (slots_[size_t(at)].entry >= 0)
                at = (at + 1) & mask();
            slots_[size_t(at)] = Slot{key, qint32(i)};
        }
        holes_ = 0;
    }

    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
    qsizetype count_ = 0;
    qsizetype holes_ = 0;
};

// A key: named values and subkeys, both in the order they came. The root of a tree is a nameless
// key whose subkeys are the hives (HKEY_CURRENT_USER ...). Names are given as text or as UTF-8;
// text is expected to have no broken surrogate pair (see RegistryLookupName).
class RegistryKey {
public:
    RegistryKey() = default;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    const RegistryValue* value(QStringView name) const { return values_.find(name); }
    const RegistryValue* value(QByteArrayView name) const { return values_.find(name); }
    void setValue(const QString& name, RegistryValue value) {
        values_.findOrAdd(name) = std::move(value);
    }
    void setValue(SharedBytes name, RegistryValue value) {
        values_.findOrAdd(std::move(name)) = std::move(value);
    }
    bool removeValue(QStringView name) { return values_.remove(name); }
    bool removeValue(QByteArrayView name) { return values_.remove(name); }
    qsizetype valueCount() const { return values_.size(); }
    void reserveValues(qsizetype n) { values_.reserve(n); }

    RegistryKey* subkey(QStringView name) const {
        const auto* found = subkeys_.find(name);
        return found ? found->get() : nullptr;
    }
    RegistryKey& createSubkey(const QString& name) {
        return createSubkey(SharedBytes(name.toUtf8()));
    }
    RegistryKey& createSubkey(SharedBytes name);
    // Removes the subkey with every key and value below it.
    bool removeSubkey(QStringView name) { return subkeys_.remove(name); }
    qsizetype subkeyCount() const { return subkeys_.size(); }

    // Follows a path of key names; null when a part is missing.
    RegistryKey* find(const QStringList& path) const;
    RegistryKey& create(const QStringList& path);

    // f(const SharedBytes& name, const RegistryValue& value), the name in UTF-8.
    template <class F> void forEachValue(F&& f) const { values_.forEach(f); }
    // f(const SharedBytes& name, const RegistryKey& subkey), the name in UTF-8.
    template <class F> void forEachSubkey(F&& f) const {
        subkeys_.forEach([&](const SharedBytes& name, const std::unique_ptr<RegistryKey>& key) {
            f(name, *key);
        });
    }

    // Same names (exact case), values and subkeys in the same order.
    bool operator==(const RegistryKey& other) const;

private:
    RegistryNameList<RegistryValue> values_;
    RegistryNameList<std::unique_ptr<RegistryKey>> subkeys_;
};
