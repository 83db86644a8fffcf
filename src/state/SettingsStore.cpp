#include "state/SettingsStore.h"

#include "common/Exception.h"
#include "state/RegistryReader.h"

#include <QDir>

namespace {

const QString currentUser = QStringLiteral("HKEY_CURRENT_USER");
constexpr qsizetype maxKeyNameLength = 255;
constexpr qsizetype maxValueNameLength = 16383;

bool hasBrokenSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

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
    // The base directory specification says to ignore a relative path here.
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
    basis_ = std::move(snapshot.bytes);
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

void SettingsStore::writeString(const QString& section, const QString& name, const QString& text) {
    if (!lastSectionPath_ || section != lastSection_) {
        auto path = sectionPath(section);
        if (!path || keyPath_.size() + path->size() > RegistryReader::maxKeyDepth)
            throw ERegistryException(QStringLiteral("Failed to create key %1").arg(section));
        lastSection_ = section;
        lastSectionPath_ = std::move(path);
    }
    if (name.size() > maxValueNameLength || hasBrokenSurrogate(name))
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
    changes_.push_back(Change{*lastSectionPath_, name, RegistryValue::fromString(text)});
    apply(*key_, cursor_, changes_.back());
}

void SettingsStore::eraseSection(const QString& section) {
    const auto path = sectionPath(section);
    if (!path || path->isEmpty())
        return;
    changes_.push_back(Change{*path, {}, std::nullopt});
    apply(*key_, cursor_, changes_.back());
    readKey_ = nullptr;
}

void SettingsStore::commit() {
    if (changes_.empty())
        return;
    adopt(file_.update(
        [this](RegistryKey& root) {
            RegistryKey& key = root.create(keyPath_);
            SectionCursor cursor;
            for (const Change& change : changes_)
                apply(key, cursor, change);
        },
        RegistryDraft{basis_, *root_}));
    changes_.clear();
}

void SettingsStore::apply(RegistryKey& key, SectionCursor& cursor, const Change& change) {
    if (change.value) {
        cursor.create(key, change.section).setValue(change.name, *change.value);
        return;
    }
    QStringList parent = change.section;
    const QString last = parent.takeLast();
    if (RegistryKey* found = key.find(parent))
        found->removeSubkey(last);
    cursor.forget();
}

RegistryKey& SettingsStore::SectionCursor::create(RegistryKey& key, const QStringList& section) {
    if (!key_ || base_ != &key || section_ != section) {
        base_ = &key;
        section_ = section;
        key_ = &key.create(section);
    }
    return *key_;
}
