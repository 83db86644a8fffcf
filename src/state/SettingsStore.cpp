#include "state/SettingsStore.h"

#include "common/Exception.h"
#include "state/RegistryReader.h"

#include <QDir>

namespace {

const QString currentUser = QStringLiteral("HKEY_CURRENT_USER");
constexpr qsizetype maxKeyNameLength = 255;
constexpr qsizetype maxValueNameLength = 16383;

bool isKeyName(const QString& name) {
    if (name.isEmpty() || name.size() > maxKeyNameLength || hasBrokenSurrogate(name))
        return false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

} // namespace

QString SettingsStore::defaultPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // XDG has a relative XDG_CONFIG_HOME ignored.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/tarnwick/registry.reg");
}

SettingsStore::SettingsStore(const QString& filePath, const QString& keyPath,
                             std::shared_ptr<FileSystem> fileSystem)
    : file_(filePath, std::move(fileSystem)), root_(std::make_unique<RegistryKey>()) {
    const auto path = sectionPath(keyPath);
    if (!path || path->isEmpty())
        throw ERegistryException(QStringLiteral("Failed to create key %1").arg(keyPath));
    keyPath_ = QStringList{currentUser} + *path;
    key_ = &root_->create(keyPath_);
}

void SettingsStore::load() {
    if (loaded_)
        return;
    loaded_ = true;
    // Until now the tree held only the changes; they are made again on the file's tree.
    std::unique_ptr<RegistryKey> pending = std::move(root_);
    RegistryKey* pendingKey = key_;
    try {
        adopt(file_.load());
        if (!root_->find(keyPath_) && changes_.empty()) {
            root_->create(keyPath_);
            adopt(file_.update([this](RegistryKey& root) { root.create(keyPath_); },
                               RegistryDraft{basis_, *root_}));
        }
    } catch (const ERegistryException& error) {
        if (problem_.isEmpty())
            problem_ = error.message();
        if (!root_) {
            root_ = std::move(pending);
            key_ = pendingKey;
            return;
        }
    }
    key_ = &root_->create(keyPath_);
    replay(*pendingKey, *key_);
}

void SettingsStore::adopt(RegistrySnapshot snapshot) {
    if (snapshot.root)
        root_ = std::move(snapshot.root);
    basis_ = std::move(snapshot.version);
    key_ = root_->find(keyPath_);
    cursor_.forget();
    readKey_ = nullptr;
    if (snapshot.movedAsideTo.isEmpty())
        return;
    movedAsideTo_ = snapshot.movedAsideTo;
    problem_ = RegistryFile::damageMessage(file_.path(), snapshot.damage, movedAsideTo_);
}

std::optional<QStringList> SettingsStore::sectionPath(const QString& section) {
    if (section.isEmpty())
        return QStringList{};
    QStringList parts = section.split(u'\\');
    if (parts.size() >= RegistryReader::maxKeyDepth)
        return std::nullopt;
    for (const QString& part : parts)
        if (!isKeyName(part))
            return std::nullopt;
    return parts;
}

const RegistryKey* SettingsStore::sectionToRead(const QString& section) {
    load();
    if (!readKey_ || section != readSection_) {
        const auto path = sectionPath(section);
        readKey_ = path ? key_->find(*path) : nullptr;
        readSection_ = section;
    }
    return readKey_;
}

std::optional<QString> SettingsStore::readString(const QString& section, const QString& name) {
    const RegistryKey* key = sectionToRead(section);
    const RegistryValue* value = key ? key->value(name) : nullptr;
    if (!value)
        return std::nullopt;
    if (!value->isString())
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return value->toString();
}

namespace {
// The number n < count that name is prefix followed by, written as QString::number writes it;
// -1 when it is no such name.
qsizetype numberAfter(QByteArrayView name, QByteArrayView prefix, qsizetype count) {
    if (name.size() <= prefix.size() || !registryNamesEqual(name.first(prefix.size()), prefix))
        return -1;
    const QByteArrayView digits = name.sliced(prefix.size());
    if (digits.size() > 1 && digits[0] == '0')
        return -1;
    qsizetype number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
        if (number >= count)
            return -1;
    }
    return number;
}
} // namespace

QStringList SettingsStore::readNumbered(const QString& section, QStringView prefix,
                                        qsizetype count) {
    const RegistryKey* key = sectionToRead(section);
    QStringList texts(std::max<qsizetype>(count, 0));
    const RegistryLookupName stem(prefix);
    if (!key || !stem.isValid())
        return texts;
    // Names are unique in a key, so each number is met once at most.
    qsizetype wrongType = -1;
    key->forEachValue([&](const SharedBytes& name, const RegistryValue& value) {
        const qsizetype number = numberAfter(name.view(), stem.view(), count);
        if (number < 0)
            return;
        if (value.isString())
            texts[number] = value.toString();
        else if (wrongType < 0 || number < wrongType)
            wrongType = number;
    });
    if (wrongType >= 0)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1%2'")
                                     .arg(prefix.toString(), QString::number(wrongType)));
    return texts;
}

qsizetype SettingsStore::valueCount(const QString& section) {
    load();
    const auto path = sectionPath(section);
    const RegistryKey* key = path ? key_->find(*path) : nullptr;
    return key ? key->valueCount() : 0;
}

qsizetype SettingsStore::sectionIndex(const QString& section) {
    if (lastSectionIndex_ >= 0 && section == lastSection_)
        return lastSectionIndex_;
    auto path = sectionPath(section);
    if (!path || keyPath_.size() + path->size() > RegistryReader::maxKeyDepth)
        return -1;
    sections_.push_back(std::move(*path));
    lastSection_ = section;
    lastSectionIndex_ = qsizetype(sections_.size()) - 1;
    return lastSectionIndex_;
}

void SettingsStore::writeString(const QString& section, const QString& name, const QString& text) {
    const qsizetype index = sectionIndex(section);
    if (index < 0)
        throw ERegistryException(QStringLiteral("Failed to create key %1").arg(section));
    if (name.size() > maxValueNameLength || hasBrokenSurrogate(name))
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
    SharedBytes utf8Name(name.toUtf8());
    cursor_.create(*key_, index, sections_[size_t(index)])
        .setValue(utf8Name, RegistryValue::fromString(text));
    changes_.push_back(Change{index, false, std::move(utf8Name)});
}

void SettingsStore::eraseSection(const QString& section) {
    const qsizetype index = section.isEmpty() ? -1 : sectionIndex(section);
    if (index < 0)
        return;
    erase(*key_, sections_[size_t(index)]);
    changes_.push_back(Change{index, true, {}});
    cursor_.forget();
    readKey_ = nullptr;
}

void SettingsStore::commit() {
    if (changes_.empty())
        return;
    adopt(file_.update([this](RegistryKey& root) { replay(*key_, root.create(keyPath_)); },
                       RegistryDraft{basis_, *root_}));
    loaded_ = true;
    changes_.clear();
    sections_.clear();
    lastSectionIndex_ = -1;
}

namespace {

// Whether path is outer or lies below it.
bool isWithin(const QStringList& path, const QStringList& outer) {
    if (path.size() < outer.size())
        return false;
    for (qsizetype i = 0; i < outer.size(); ++i)
        if (!registryNamesEqual(path[i], outer[i]))
            return false;
    return true;
}

} // namespace

// Makes the session's changes again, in order, on another version of the key. Each write sets
// the value the session's tree holds now: that is its last write's value, and when the tree no
// longer holds the value, a later erase took it, so the write can only create the keys on its
// way that are still there. Values leave the tree only by erases, which is what makes this true.
//
// An erase that no later erase of the section or above it undoes leaves the section holding
// exactly what the session's tree holds there once the changes after it are made, so the
// section is copied whole where the first of those writes would create it, and the changes
// below it after the erase are passed over: a saved list is one erase and thousands of writes.
void SettingsStore::replay(const RegistryKey& source, RegistryKey& fresh) const {
    struct FinalErase {
        qsizetype at; // in changes_
        const QStringList* path;
        bool copied = false;
    };
    std::vector<FinalErase> finals;
    std::vector<const QStringList*> laterErases;
    for (qsizetype i = qsizetype(changes_.size()) - 1; i >= 0; --i) {
        if (!changes_[size_t(i)].erase)
            continue;
        const QStringList& path = sections_[size_t(changes_[size_t(i)].section)];
        if (std::none_of(laterErases.begin(), laterErases.end(),
                         [&](const QStringList* later) { return isWithin(path, *later); }))
            finals.push_back(FinalErase{i, &path});
        laterErases.push_back(&path);
    }
    // The outermost final erase before position at that path lies within.
    const auto finalEraseAbove = [&](const QStringList& path, qsizetype at) -> FinalErase* {
        FinalErase* found = nullptr;
        for (FinalErase& final : finals)
            if (final.at < at && isWithin(path, *final.path) &&
                (!found || final.path->size() < found->path->size()))
                found = &final;
        return found;
    };

    SectionCursor cursor;
    qsizetype mineIndex = -1;
    const RegistryKey* mine = nullptr;
    FinalErase* above = nullptr;
    qsizetype aboveSection = -1;
    bool afterErase = false;
    for (qsizetype i = 0; i < qsizetype(changes_.size()); ++i) {
        const Change& change = changes_[size_t(i)];
        const QStringList& path = sections_[size_t(change.section)];
        if (change.section != aboveSection || change.erase || afterErase) {
            above = finalEraseAbove(path, i);
            aboveSection = change.section;
        }
        afterErase = change.erase;
        if (above) {
            if (!change.erase && !above->copied) {
                above->copied = true;
                // Spelt as this write spells it, as the write would create it.
                const qsizetype depth = above->path->size();
                if (const RegistryKey* whole = source.find(path.first(depth)))
                    fresh.create(path.first(depth - 1)).setSubkey(path[depth - 1], whole->clone());
            }
            continue;
        }
        if (change.erase) {
            erase(fresh, path);
            cursor.forget();
            mineIndex = -1;
            continue;
        }
        if (change.section != mineIndex) {
            mine = source.find(path);
            mineIndex = change.section;
        }
        const RegistryValue* value = mine ? mine->value(change.name.view()) : nullptr;
        if (value) {
            cursor.create(fresh, change.section, path).setValue(change.name, *value);
            continue;
        }
        const RegistryKey* have = &source;
        RegistryKey* make = &fresh;
        for (const QString& part : path) {
            have = have->subkey(part);
            if (!have)
                break;
            make = &make->createSubkey(part);
        }
        cursor.forget();
    }
}

void SettingsStore::erase(RegistryKey& key, const QStringList& path) {
    QStringList parent = path;
    const QString last = parent.takeLast();
    if (RegistryKey* found = key.find(parent))
        found->removeSubkey(last);
}

RegistryKey& SettingsStore::SectionCursor::create(RegistryKey& key, qsizetype section,
                                                  const QStringList& path) {
    if (!key_ || section_ != section) {
        section_ = section;
        key_ = &key.create(path);
    }
    return *key_;
}
