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
    try {
        adopt(file_.load());
        if (!root_->find(keyPath_)) {
            root_->create(keyPath_);
            adopt(file_.update([this](RegistryKey& root) { root.create(keyPath_); },
                               RegistryDraft{basis_, *root_}));
        }
    } catch (const ERegistryException& error) {
        if (problem_.isEmpty())
            problem_ = error.message();
    }
    key_ = &root_->create(keyPath_);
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
    problem_ = QStringLiteral("The settings file \"%1\" could not be used (%2). It was moved to "
                              "\"%3\", and the settings start from their defaults")
                   .arg(file_.path(), snapshot.damage, movedAsideTo_);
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

std::optional<QString> SettingsStore::readString(const QString& section,
                                                 const QString& name) const {
    const RegistryKey* key = readKey_;
    if (!key || section != readSection_) {
        const auto path = sectionPath(section);
        key = path ? key_->find(*path) : nullptr;
        readKey_ = key;
        readSection_ = section;
    }
    const RegistryValue* value = key ? key->value(name) : nullptr;
    if (!value)
        return std::nullopt;
    if (!value->isString())
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return value->toString();
}

qsizetype SettingsStore::valueCount(const QString& section) const {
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
    cursor_.create(*key_, index, sections_[size_t(index)])
        .setValue(name, RegistryValue::fromString(text));
    changes_.push_back(Change{index, false, name});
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
    adopt(file_.update([this](RegistryKey& root) { replay(root.create(keyPath_)); },
                       RegistryDraft{basis_, *root_}));
    changes_.clear();
    sections_.clear();
    lastSectionIndex_ = -1;
}

// Makes the session's changes again, in order, on another version of the key. Each write sets
// the value the session's tree holds now: that is its last write's value, and when the tree no
// longer holds the value, a later erase took it, so the write can only create the keys on its
// way that are still there. Values leave the tree only by erases, which is what makes this true.
void SettingsStore::replay(RegistryKey& fresh) const {
    SectionCursor cursor;
    qsizetype mineIndex = -1;
    const RegistryKey* mine = nullptr;
    for (const Change& change : changes_) {
        const QStringList& path = sections_[size_t(change.section)];
        if (change.erase) {
            erase(fresh, path);
            cursor.forget();
            mineIndex = -1;
            continue;
        }
        if (change.section != mineIndex) {
            mine = key_->find(path);
            mineIndex = change.section;
        }
        const RegistryValue* value = mine ? mine->value(change.name) : nullptr;
        if (value) {
            cursor.create(fresh, change.section, path).setValue(change.name, *value);
            continue;
        }
        const RegistryKey* have = key_;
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
