/*
 * Keeps a tree of the settings file in memory beside a queue of changes, so that reads see what is
 * not yet saved. Reads go through load(), which fills the tree once and replays the queue on it.
 * Writes and erases go through record(), which queues them and, once the tree is there, makes them
 * on it too. commit() has apply() replay the queue on the tree the file holds by then, takes the
 * result as the new tree and only then empties the queue.
 */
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

// The key names of a section, each part between backslashes one; nothing for a path the
// registry refuses. The empty section is the key itself.
std::optional<QStringList> sectionPath(const QString& section) {
    // An empty list is a valid answer and differs from nullopt: it names the key itself, while
    // nullopt means a refused path.
    if (section.isEmpty())
        return QStringList{};
    QStringList parts = section.split(u'\\');
    // One level stays free for the hive name, which the constructor puts in front:
    // ".\\Tarnwick.ini" has two parts and makes a path of three.
    if (parts.size() >= RegistryReader::maxKeyDepth)
        return std::nullopt;
    for (const QString& part : parts)
        if (!isKeyName(part))
            return std::nullopt;
    return parts;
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
    : file_(filePath, std::move(fileSystem)) {
    const auto path = sectionPath(keyPath);
    // The empty path is refused here, though sectionPath() accepts it: the settings key would be
    // the hive itself.
    if (!path || path->isEmpty())
        throw SettingsError(QStringLiteral("Failed to create key %1").arg(keyPath));
    keyPath_ = QStringList{currentUser} + *path;
}

void SettingsStore::load() {
    load(RegistryTap());
}

void SettingsStore::load(const QString& section, RegistryValueSink& sink) {
    const std::optional<QStringList> path = sectionPath(section);
    load(path ? RegistryTap{keyPath_ + *path, &sink} : RegistryTap());
}

void SettingsStore::load(const RegistryTap& tap) {
    if (loaded_)
        return;
    // Set before the read, so a file that fails is not tried again by each later read.
    loaded_ = true;
    try {
        adopt(file_.load(tap));
        if (!root_.find(keyPath_) && changes_.empty())
            adopt(file_.update([this](RegistryKey& root) { root.create(keyPath_); }));
    } catch (const SettingsError& error) {
        // The first trouble is kept: when a file was moved aside and creating the key then fails,
        // the user still learns where the file went.
        if (problem_.isEmpty())
            problem_ = error.message();
    }
    // Runs after a failed read too. Even with no changes queued, apply() creates the key in the
    // tree, so later reads find an empty key.
    apply(root_, changes_.begin(), changes_.end());
}

void SettingsStore::adopt(RegistryFileContents contents) {
    root_ = std::move(contents.root);
    // Returning here keeps an earlier message and path: the second adopt() in load() must not wipe
    // what the first one reported.
    if (contents.movedAsideTo.isEmpty())
        return;
    movedAsideTo_ = contents.movedAsideTo;
    problem_ = contents.problem;
}

const RegistryKey* SettingsStore::sectionToRead(const QString& section) {
    load();
    const std::optional<QStringList> path = sectionPath(section);
    const RegistryKey* key = root_.find(keyPath_);
    return path && key ? key->find(*path) : nullptr;
}

std::optional<QString> SettingsStore::readString(const QString& section, const QString& name) {
    const RegistryKey* key = sectionToRead(section);
    const RegistryValue* value = key ? key->value(name) : nullptr;
    if (!value)
        return std::nullopt;
    if (!value->isString())
        throw SettingsError(invalidDataType(name));
    return value->text();
}

void SettingsStore::writeString(const QString& section, const QString& name, const QString& text) {
    // The cached path is empty before the first write and after a write to the key itself; both
    // take the full check again.
    if (lastSectionPath_.isEmpty() || section != lastSection_) {
        const auto path = sectionPath(section);
        // sectionPath() limits the section alone; the depth that counts is from the hive down.
        if (!path || keyPath_.size() + path->size() > RegistryReader::maxKeyDepth)
            throw SettingsError(QStringLiteral("Failed to create key %1").arg(section));
        lastSection_ = section;
        lastSectionPath_ = *path;
    }
    if (name.size() > maxValueNameLength || hasBrokenSurrogate(name))
        throw SettingsError(QStringLiteral("Failed to set data for '%1'").arg(name));
    record(Change{lastSectionPath_, name, text, false});
}

void SettingsStore::eraseSection(const QString& section) {
    const auto path = sectionPath(section);
    // apply() takes the last part off an erased path, so an empty path must not get into the
    // queue.
    if (path && !path->isEmpty())
        record(Change{*path, {}, {}, true});
}

void SettingsStore::record(Change change) {
    changes_.push_back(std::move(change));
    // Before the load a change is only queued, and load() makes it; after it, just the new one is
    // made here. Either way the tree gets each change once.
    if (loaded_)
        apply(root_, changes_.end() - 1, changes_.end());
}

void SettingsStore::commit() {
    if (changes_.empty())
        return;
    // Whatever the file holds in an erased section is gone after the changes, whatever their
    // order, so it is not made at all. A save rewrites a 100,000-item list: making the old list
    // from the file only to erase it took a save from 75-80 ms of processor time to 130-140
    // (bench/saved_state_bench).
    QList<QStringList> replaced;
    for (const Change& change : changes_)
        if (change.erase)
            replaced.append(keyPath_ + change.section);
    // When update() throws, nothing below runs: the queue stays whole and commit() can be called
    // again.
    adopt(file_.update([this](RegistryKey& root) { apply(root, changes_.begin(), changes_.end()); },
                       replaced));
    loaded_ = true;
    changes_.clear();
}

void SettingsStore::apply(RegistryKey& root, Changes::const_iterator first,
                          Changes::const_iterator last) const {
    RegistryKey& key = root.create(keyPath_);
    // The section of the last write: a save writes thousands of values into one.
    RegistryKey* section = nullptr;
    const QStringList* sectionPath = nullptr;
    for (auto change = first; change != last; ++change) {
        if (change->erase) {
            QStringList parent = change->section;
            const QString name = parent.takeLast();
            if (RegistryKey* found = key.find(parent))
                found->removeSubkey(name);
            // The erase may have destroyed the key this points to, so the next write must look its
            // section up again.
            section = nullptr;
            continue;
        }
        if (!section || change->section != *sectionPath) {
            section = &key.create(change->section);
            sectionPath = &change->section;
            // A run of writes into one section is sized at its start: a list is thousands.
            const auto runEnd = std::find_if(change, last, [&](const Change& next) {
                return next.erase || next.section != *sectionPath;
            });
            // Names already present are counted twice, so this is an upper bound. After an erase,
            // a list of three items reserves 0 + 4: the count and the three.
            section->reserveValues(section->valueCount() + (runEnd - change));
        }
        section->setValue(change->name, RegistryValue::fromText(change->text));
    }
}
