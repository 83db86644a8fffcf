#pragma once

#include "state/ByteArena.h"
#include "state/FileSystem.h"
#include "state/RegistryFile.h"

#include <memory>
#include <optional>
#include <QString>
#include <QStringList>
#include <vector>

// One open settings key below HKEY_CURRENT_USER, for one restore or save: reads come from the
// file as it was when it was first read, writes and erases collect until commit() saves them in
// one transaction. Dropping the object without commit() discards them. The file is read only
// when something is read: a save that reads nothing parses the file once, at commit.
class SettingsStore {
public:
    // ${XDG_CONFIG_HOME:-$HOME/.config}/tarnwick/registry.reg
    static QString defaultPath();

    // Opens keyPath (such as ".\\Tarnwick.ini", each part between backslashes one key) below
    // HKEY_CURRENT_USER in the file; throws SettingsError "Failed to create key <keyPath>"
    // for a path the registry refuses. Touches no file.
    SettingsStore(const QString& filePath, const QString& keyPath,
                  std::shared_ptr<FileSystem> fileSystem = std::make_shared<FileSystem>());

    // Reads the file, unless done already; every read does it first. A missing key is created
    // and saved at once, unless changes are pending, which create it at commit. Trouble with the
    // file never throws here: the key then reads as empty (but for the changes made so far) and
    // problem() says what happened. A file that is not a registry export is moved aside
    // (movedAsideTo()).
    void load();

    // The named value of a section (a subkey path below the key); nothing when the section or
    // value is missing. Throws SettingsError "Invalid data type for '<name>'" when the value
    // is neither REG_SZ nor REG_EXPAND_SZ.
    std::optional<QString> readString(const QString& section, const QString& name);
    // The values "<prefix>0" up to "<prefix><count - 1>" of a section, as readString reads each,
    // a missing one as empty text, found in one pass over the section. Throws as readString would
    // for the first of them in that order. The source reads each text when asked; it is valid
    // while the store lives and has neither written nor committed anything since.
    QStringList readNumbered(const QString& section, QStringView prefix, qsizetype count);
    // How many values a section holds; 0 when it is missing.
    qsizetype valueCount(const QString& section);
    // Sets a REG_SZ value, creating the section when missing. Throws SettingsError
    // "Failed to create key <section>" for a section name the registry refuses (an empty part,
    // a part over 255 characters, a control character) and "Failed to set data for '<name>'"
    // for a value name over 16383 characters.
    void writeString(const QString& section, const QString& name, QStringView text);
    void writeString(const QString& section, const QString& name, const QString& text) {
        writeString(section, name, QStringView(text));
    }
    // Deletes the section with every key below it; a missing section is ignored.
    void eraseSection(const QString& section);
    // Makes room for that many more writes and erases; a long list's save knows its length.
    void reserve(qsizetype changes);
    // Saves the writes and erases, in their order, onto the file as it is now (keys and values
    // they do not touch stay as they are), then reads on from the result. Throws
    // SettingsError naming the file and the system's reason when it cannot; the file then
    // stays as it was (though a file that is not a registry export may have been moved aside,
    // which the message then says too) and the changes stay pending.
    void commit();

    bool hasPendingChanges() const { return !changes_.empty(); }
    const QString& filePath() const { return file_.path(); }
    // Where a file that was not a registry export went, at load or at commit; else empty.
    const QString& movedAsideTo() const { return movedAsideTo_; }
    // A message for the user about trouble with the file: a damaged file moved aside (at load or
    // at commit), a file that cannot be read or a key that could not be created at load. Empty
    // when there was none.
    const QString& problem() const { return problem_; }

private:
    // The log of a session's writes and erases, made again in order at commit on the file as it
    // is then. Names and values share the arena's buffers.
    struct Change {
        qsizetype section; // in sections_
        bool erase;
        SharedBytes name; // UTF-8
        RegistryValue value;
    };
    // Finds a section's key, remembering the last one: a save writes thousands of values into
    // the same section.
    class SectionCursor {
    public:
        RegistryKey& create(RegistryKey& key, qsizetype section, const QStringList& path);
        void forget() { key_ = nullptr; }

    private:
        qsizetype section_ = -1;
        RegistryKey* key_ = nullptr;
    };

    void adopt(RegistrySnapshot snapshot);
    const RegistryKey* sectionToRead(const QString& section);
    qsizetype sectionIndex(const QString& section);
    void record(Change change);
    // Makes the changes, in order, on a key.
    void apply(RegistryKey& key) const;
    // The sections (paths from the hive down) the changes replace whole: each is erased, and no
    // later erase takes that section or one above it, so what the file holds there is never
    // seen.
    std::vector<QStringList> replacedSections() const;
    static std::optional<QStringList> sectionPath(const QString& section);
    static void erase(RegistryKey& key, const QStringList& path);

    RegistryFile file_;
    QStringList keyPath_; // from the hive down
    // The file as read, with the changes made on it; empty until the file is read.
    std::unique_ptr<RegistryKey> root_;
    RegistryFileVersion basis_; // the file root_ was read from
    bool loaded_ = false;
    RegistryKey* key_ = nullptr;
    std::vector<Change> changes_;
    std::vector<QStringList> sections_; // the section paths changes_ refer to
    ByteArena arena_;
    SectionCursor cursor_;
    QString lastSection_;
    qsizetype lastSectionIndex_ = -1;
    // The section of the last read that found one; thousands of reads go to the same section.
    QString readSection_;
    const RegistryKey* readKey_ = nullptr;
    QString movedAsideTo_;
    QString problem_;
};
