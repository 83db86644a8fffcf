#pragma once

// The registry's data model, as the settings file holds it: keys with named values and subkeys.
// Internal to src/state. Plain values: not thread-safe, one thread at a time per tree.

#include <algorithm>
#include <memory>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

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

// One value as the registry holds it: a type and its bytes, strings being UTF-16LE with a NUL
// at the end. A string whose bytes are its text and one closing NUL, as programs write them, is
// held as that text, which readers then share; any other value as its bytes. A value read from a
// file goes back out with the same type and bytes.
class RegistryValue {
public:
    RegistryValue() = default;
    RegistryValue(quint32 type, const QByteArray& data);
    // A string value holding text and its closing NUL.
    static RegistryValue fromText(const QString& text, quint32 type = RegistryType::String);

    quint32 type() const { return type_; }
    QByteArray data() const;
    bool isString() const {
        return type_ == RegistryType::String || type_ == RegistryType::ExpandString;
    }
    // Whether the value is held as its text: a string with no NUL but the closing one.
    bool isText() const { return isText_; }
    // The data read as UTF-16LE up to the first NUL, as every registry reader takes a string.
    QString text() const&;
    // The same, moving the text out of a value held as its text.
    QString text() &&;

    // Same type and bytes: each value has one form.
    bool operator==(const RegistryValue&) const = default;

private:
    quint32 type_ = RegistryType::None;
    bool isText_ = false;
    QString text_;     // when isText_
    QByteArray bytes_; // when not
};

// Registry names compare without regard to the case of ASCII letters, and only those.
bool registryNamesEqual(QStringView a, QStringView b);
// A name's unit as names compare: an ASCII capital as its small letter, anything else as it is.
constexpr char16_t registryFoldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}
// Whether a key path is outer or lies below it.
bool registryPathWithin(const QStringList& path, const QStringList& outer);
// Whether text holds half a surrogate pair, which no file encoding can hold.
bool hasBrokenSurrogate(QStringView text);

// A hash of a name that ignores the case of ASCII letters, as names compare.
size_t registryNameHash(QStringView name);

// Named items in the order they came, found by name through an index on the name's hash. The
// rare name whose hash another name holds already is left out of the index and found by a
// search. A key of a long list holds 100,000 values: filling one through a linear search takes
// about 25 s (1 s for 20,000), through a QHash on the folded names 85 ms (a folded copy of each
// name, and a look at it on every probe), through this index 9 ms.
template <class T, size_t (*hashOf)(QStringView) = registryNameHash> class RegistryNameList {
public:
    using Item = std::pair<QString, T>;

    const T* find(QStringView name) const {
        const auto indexed = index_.constFind(hashOf(name));
        if (indexed == index_.cend())
            return nullptr;
        const qsizetype at = position(name, *indexed - 1);
        return at < 0 ? nullptr : &items_[size_t(at)].second;
    }
    T* find(QStringView name) { return const_cast<T*>(std::as_const(*this).find(name)); }
    // The item of that name; a new one, keeping the name's case, goes at the end.
    T& findOrAdd(const QString& name) {
        // One look into the index finds the name's hash or makes room for it.
        qsizetype& indexed = index_[hashOf(name)];
        const qsizetype at = indexed == 0 ? -1 : position(name, indexed - 1);
        if (at >= 0)
            return items_[size_t(at)].second;
        if (indexed == 0)
            indexed = size() + 1;
        else
            shared_ = true;
        items_.emplace_back(name, T{});
        return items_.back().second;
    }
    bool remove(QStringView name) {
        const auto indexed = index_.constFind(hashOf(name));
        const qsizetype gone = indexed == index_.cend() ? -1 : position(name, *indexed - 1);
        if (gone < 0)
            return false;
        items_.erase(items_.begin() + gone);
        if (shared_) {
            // Another name may have to take the hash over: the index is made again.
            index_.clear();
            for (qsizetype at = size() - 1; at >= 0; --at)
                index_[hashOf(items_[size_t(at)].first)] = at + 1;
            return true;
        }
        index_.erase(indexed);
        for (qsizetype& at : index_)
            if (at > gone)
                --at;
        return true;
    }

    qsizetype size() const { return qsizetype(items_.size()); }
    const std::vector<Item>& items() const { return items_; }
    // Makes room for size items; growing a little at a time still doubles.
    void reserve(qsizetype size) {
        if (size_t(size) <= items_.capacity())
            return;
        items_.reserve(std::max(size_t(size), 2 * items_.capacity()));
        index_.reserve(size);
    }

private:
    // Where the name is, given the position the index holds for its hash; -1 when missing.
    qsizetype position(QStringView name, qsizetype indexed) const {
        if (registryNamesEqual(items_[size_t(indexed)].first, name))
            return indexed;
        const auto found = std::find_if(items_.begin(), items_.end(), [&](const Item& item) {
            return registryNamesEqual(item.first, name);
        });
        return found == items_.end() ? -1 : found - items_.begin();
    }

    std::vector<Item> items_;
    // Name hash -> 1 + the position of the first name with that hash; 0 while being filled.
    QHash<size_t, qsizetype> index_;
    bool shared_ = false; // whether two names ever had the same hash
};

// A key: named values and subkeys, both in the order they came. The root of a tree is a nameless
// key whose subkeys are the hives (HKEY_CURRENT_USER ...).
class RegistryKey {
public:
    const RegistryValue* value(QStringView name) const { return values_.find(name); }
    void setValue(const QString& name, RegistryValue value) {
        values_.findOrAdd(name) = std::move(value);
    }
    bool removeValue(QStringView name) { return values_.remove(name); }
    qsizetype valueCount() const { return values_.size(); }
    void reserveValues(qsizetype count) { values_.reserve(count); }
    const std::vector<RegistryNameList<RegistryValue>::Item>& values() const {
        return values_.items();
    }

    RegistryKey* subkey(QStringView name) const;
    RegistryKey& createSubkey(const QString& name);
    // Removes the subkey with every key and value below it.
    bool removeSubkey(QStringView name) { return subkeys_.remove(name); }
    qsizetype subkeyCount() const { return subkeys_.size(); }
    const std::vector<RegistryNameList<std::unique_ptr<RegistryKey>>::Item>& subkeys() const {
        return subkeys_.items();
    }

    // Follows a path of key names; null when a part is missing.
    RegistryKey* find(const QStringList& path) const;
    RegistryKey& create(const QStringList& path);

    // Same names (exact case), values and subkeys in the same order.
    bool operator==(const RegistryKey& other) const;

private:
    RegistryNameList<RegistryValue> values_;
    RegistryNameList<std::unique_ptr<RegistryKey>> subkeys_;
};
