// libFuzzer target for the settings file's reader and writer. Besides crashes and sanitizer
// reports it checks that:
// - whatever the reader takes as an export is written back as the same tree, and writing that
//   tree again gives the same bytes;
// - every string value reads as its bytes say: UTF-16LE up to the first NUL;
// - leaving a key out of a read changes the tree by that key alone;
// - a key's values taken by number as they are read are the values the tree holds for it, and
//   the tree then holds the key without them;
// - a save of the program's values (a section erased, values written below
//   HKEY_CURRENT_USER\.\Tarnwick.ini) changes nothing else in the file.
#include "state/NumberedValues.h"
#include "state/RegistryReader.h"
#include "state/RegistryWriter.h"
#include "state/SettingsStore.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

namespace {

[[noreturn]] void broken(const char* what, const QByteArray& written) {
    std::fprintf(stderr, "%s\n--- written ---\n%s\n", what, written.constData());
    std::abort();
}

// A string value's text, as its bytes say.
QString textOfBytes(const QByteArray& data) {
    QString text;
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        const char16_t unit = char16_t(uchar(data[i]) | uchar(data[i + 1]) << 8);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

void checkValues(const RegistryKey& key) {
    for (const auto& [name, value] : key.values()) {
        const QByteArray data = value.data();
        if (!(RegistryValue(value.type(), data) == value))
            broken("a value and the value made from its bytes differ", data);
        if (value.isString() && value.text() != textOfBytes(data))
            broken("a string value reads as other text than its bytes", data);
    }
    for (const auto& [name, subkey] : key.subkeys())
        checkValues(*subkey);
}

void checkLeftOut(const QByteArray& input, const RegistryParse& whole, const QStringList& left) {
    RegistryKey expected = RegistryReader::read(input).root;
    QStringList parent = left;
    const QString last = parent.takeLast();
    if (RegistryKey* above = expected.find(parent))
        above->removeSubkey(last);
    const RegistryParse partial = RegistryReader::read(input, {left});
    if (!(partial.root == expected) || partial.skippedLines != whole.skippedLines)
        broken("leaving a key out changes more than that key", RegistryWriter::write(partial.root));
}

void checkTaken(const QByteArray& input, const RegistryParse& whole, const QStringList& path) {
    NumberedValues taken(QStringLiteral("Item"));
    const RegistryParse tapped = RegistryReader::read(input, {}, {path, &taken});
    RegistryKey expected = RegistryReader::read(input).root;
    RegistryKey* held = expected.find(path);
    if (taken.valueCount() != (held ? held->valueCount() : 0))
        broken("values taken by number are not as many as the tree holds", {});
    if (held) {
        for (const auto& [name, value] : std::vector(held->values())) {
            if (!(taken.value(name) == value))
                broken("a value taken by number differs from the tree's", name.toUtf8());
            held->removeValue(name);
        }
    }
    if (!(tapped.root == expected) || tapped.skippedLines != whole.skippedLines)
        broken("taking a key's values changes more than its values",
               RegistryWriter::write(tapped.root));
}

// The real file system, but for the flushes, which a fuzz run has no use for.
class UnflushedFileSystem : public FileSystem {
public:
    int syncFile(int) override { return 0; }
};

const QString form = QStringLiteral("TForm1");
const QString list = QStringLiteral("TForm1.ListBox1_Items");

void checkSave(const QByteArray& input) {
    static const QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/registry-fuzz-XXXXXX"));
    static const auto fileSystem = std::make_shared<UnflushedFileSystem>();
    const QString path = dir.filePath(QStringLiteral("registry.reg"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(input) != input.size())
            broken("cannot write the input to a file", {});
    }
    RegistryKey expected = RegistryReader::read(input).root;
    RegistryKey& key = expected.create({"HKEY_CURRENT_USER", ".", "Tarnwick.ini"});
    SettingsStore store(path, QStringLiteral(".\\Tarnwick.ini"), fileSystem);
    const auto write = [&](const QString& section, const QString& name, const QString& text) {
        store.writeString(section, name, text);
        key.create({section}).setValue(name, RegistryValue::fromText(text));
    };
    write(form, QStringLiteral("ShowCmd"), QStringLiteral("1"));
    store.eraseSection(list);
    key.removeSubkey(list);
    write(list, QStringLiteral("Count"), QStringLiteral("2"));
    write(list, QStringLiteral("Item0"), QStringLiteral("/a \"b\".avi"));
    write(list, QStringLiteral("Item1"), QStringLiteral("C:\\x\\"));
    write(form, QStringLiteral("FileIndex_Value"), QStringLiteral("1"));
    store.commit();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        broken("the save left no file", {});
    const QByteArray saved = file.readAll();
    const RegistryParse reread = RegistryReader::read(saved);
    if (!reread.isExport() || !(reread.root == expected))
        broken("a save changes more than the values it writes", saved);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // QHash's probing is compiled in here: with a seed of its own each run would cover other
    // code, and a run from a fixed seed would not be the same run twice.
    QHashSeed::setDeterministicGlobalSeed();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const RegistryParse first = RegistryReader::read(input);
    if (!first.isExport())
        return 0;
    const QByteArray written = RegistryWriter::write(first.root);
    const RegistryParse second = RegistryReader::read(written);
    if (!second.isExport() || second.skippedLines != 0)
        broken("the written export does not read back cleanly", written);
    if (!(second.root == first.root))
        broken("the written export reads back as another tree", written);
    if (RegistryWriter::write(second.root) != written)
        broken("writing the tree again gives other bytes", written);
    checkValues(first.root);

    // Leaving out the list a save replaces, and the first key at each level down to the input's
    // second byte's choice of depth.
    checkLeftOut(input, first, {"HKEY_CURRENT_USER", ".", "Tarnwick.ini", list});
    QStringList left;
    const RegistryKey* key = &first.root;
    const int depth = size > 1 ? 1 + data[1] % 3 : 1;
    while (key->subkeyCount() > 0 && left.size() < depth) {
        left << key->subkeys().front().first;
        key = key->subkeys().front().second.get();
    }
    if (!left.isEmpty()) {
        checkLeftOut(input, first, left);
        checkTaken(input, first, left);
    }
    checkTaken(input, first, {"HKEY_CURRENT_USER", ".", "Tarnwick.ini", list});

    checkSave(input);
    return 0;
}
