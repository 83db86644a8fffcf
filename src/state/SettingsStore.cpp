#include "state/SettingsStore.h"

#include "common/Exception.h"
#include "state/HugePages.h"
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
        throw SettingsError(QStringLiteral("Failed to create key %1").arg(keyPath));
    keyPath_ = QStringList{currentUser} + *path;
    key_ = &root_->create(keyPath_);
}

void SettingsStore::load() {
    if (loaded_)
        return;
    loaded_ = true;
    try {
        adopt(file_.load());
        if (!root_->find(keyPath_) && changes_.empty()) {
            root_->create(keyPath_);
            adopt(file_.update([this](RegistryKey& root) { root.create(keyPath_); },
                               RegistryDraft{basis_, *root_}));
        }
    } catch (const SettingsError& error) {
        if (problem_.isEmpty())
            problem_ = error.message();
    }
    key_ = &root_->create(keyPath_);
    apply(*key_);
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
        throw SettingsError(QStringLiteral("Invalid data type for '%1'").arg(name));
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
    auto values = std::make_shared<std::vector<const RegistryValue*>>(
        size_t(std::max<qsizetype>(count, 0)), nullptr);
    const RegistryLookupName stem(prefix);
    if (key && stem.isValid()) {
        // Names are unique in a key, so each number is met once at most.
        qsizetype wrongType = -1;
        key->forEachValue([&](const SharedBytes& name, const RegistryValue& value) {
            const qsizetype number = numberAfter(name.view(), stem.view(), count);
            if (number < 0)
                return;
            if (value.isString())
                (*values)[size_t(number)] = &value;
            else if (wrongType < 0 || number < wrongType)
                wrongType = number;
        });
        if (wrongType >= 0)
            throw SettingsError(QStringLiteral("Invalid data type for '%1%2'")
                                         .arg(prefix.toString(), QString::number(wrongType)));
    }
    QStringList texts;
    texts.reserve(qsizetype(values->size()));
    for (const RegistryValue* value : *values)
        texts.append(value ? value->toString() : QString());
    return texts;
}

qsizetype SettingsStore::valueCount(const QString& section) {
    const RegistryKey* key = sectionToRead(section);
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

void SettingsStore::writeString(const QString& section, const QString& name, QStringView text) {
    const qsizetype index = sectionIndex(section);
    if (index < 0)
        throw SettingsError(QStringLiteral("Failed to create key %1").arg(section));
    if (name.size() > maxValueNameLength || hasBrokenSurrogate(name))
        throw SettingsError(QStringLiteral("Failed to set data for '%1'").arg(name));
    std::optional<SharedBytes> utf8 = arena_.keepUtf8(text);
    // Text UTF-8 cannot hold keeps its UTF-16 form.
    RegistryValue value =
        utf8 ? RegistryValue::fromUtf8(std::move(*utf8)) : RegistryValue::fromString(text);
    record(Change{index, false, *arena_.keepUtf8(name), std::move(value)});
}

void SettingsStore::eraseSection(const QString& section) {
    const qsizetype index = section.isEmpty() ? -1 : sectionIndex(section);
    if (index >= 0)
        record(Change{index, true, {}, {}});
}

void SettingsStore::record(Change change) {
    // The log of a long list's save is large: grown by hand, so each new buffer can be advised.
    if (changes_.size() == changes_.capacity())
        reserve(qsizetype(std::max<size_t>(64, changes_.capacity())));
    changes_.push_back(std::move(change));
    if (!loaded_)
        return;
    // The tree read from the file stays what the reads see and what a commit writes when the
    // file has not changed since.
    const Change& made = changes_.back();
    const QStringList& path = sections_[size_t(made.section)];
    if (made.erase) {
        erase(*key_, path);
        cursor_.forget();
        readKey_ = nullptr;
    } else {
        cursor_.create(*key_, made.section, path).setValue(made.name, made.value);
    }
}

void SettingsStore::commit() {
    if (changes_.empty())
        return;
    const auto draft =
        loaded_ ? std::optional<RegistryDraft>(RegistryDraft{basis_, *root_}) : std::nullopt;
    adopt(file_.update([this](RegistryKey& root) { apply(root.create(keyPath_)); }, draft,
                       replacedSections()));
    loaded_ = true;
    changes_.clear();
    sections_.clear();
    lastSectionIndex_ = -1;
}

void SettingsStore::apply(RegistryKey& key) const {
    SectionCursor cursor;
    qsizetype runEnd = 0;
    for (size_t i = 0; i < changes_.size(); ++i) {
        const Change& change = changes_[i];
        const QStringList& path = sections_[size_t(change.section)];
        if (change.erase) {
            erase(key, path);
            cursor.forget();
            continue;
        }
        RegistryKey& section = cursor.create(key, change.section, path);
        // A run of writes into one section is sized at its start: a list is thousands.
        if (qsizetype(i) >= runEnd) {
            size_t end = i + 1;
            while (end < changes_.size() && !changes_[end].erase &&
                   changes_[end].section == change.section)
                ++end;
            runEnd = qsizetype(end);
            section.reserveValues(section.valueCount() + qsizetype(end - i));
        }
        section.setValue(change.name, change.value);
    }
}

void SettingsStore::reserve(qsizetype changes) {
    reserveOnHugePages(changes_, changes_.size() + size_t(std::max<qsizetype>(changes, 0)));
}

std::vector<QStringList> SettingsStore::replacedSections() const {
    std::vector<QStringList> replaced;
    std::vector<const QStringList*> laterErases;
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
        if (!change->erase)
            continue;
        const QStringList& path = sections_[size_t(change->section)];
        if (std::none_of(laterErases.begin(), laterErases.end(), [&](const QStringList* later) {
                return registryPathWithin(path, *later);
            }))
            replaced.push_back(keyPath_ + path);
        laterErases.push_back(&path);
    }
    return replaced;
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
