// libFuzzer target for the registry export reader. Besides crashes and sanitizer reports it
// checks that whatever the reader takes as an export is written back as the same tree, and that
// writing that tree again gives the same bytes.
#include "state/RegistryReader.h"
#include "state/RegistryWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void broken(const char* what, const QByteArray& written) {
    std::fprintf(stderr, "%s\n--- written ---\n%s\n", what, written.constData());
    std::abort();
}

// Reads every string value the way the settings store does, and checks it against its bytes:
// UTF-16LE up to the first NUL.
void readStrings(const RegistryKey& key) {
    key.forEachValue([](const SharedBytes&, const RegistryValue& value) {
        if (!value.isString())
            return;
        const QByteArray data = value.data();
        QString expected;
        for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
            const char16_t unit = char16_t(uchar(data[i]) | uchar(data[i + 1]) << 8);
            if (unit == 0)
                break;
            expected.append(QChar(unit));
        }
        if (value.toString() != expected)
            broken("a string value reads as other text than its bytes", data);
    });
    key.forEachSubkey([](const SharedBytes&, const RegistryKey& subkey) { readStrings(subkey); });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const RegistryParse first = RegistryReader::read(input);
    if (!first.isExport())
        return 0;
    const QByteArray written = RegistryWriter::write(*first.root);
    const RegistryParse second = RegistryReader::read(written);
    if (!second.isExport() || second.skippedLines != 0)
        broken("the written export does not read back cleanly", written);
    if (!(*second.root == *first.root))
        broken("the written export reads back as another tree", written);
    if (RegistryWriter::write(*second.root) != written)
        broken("writing the tree again gives other bytes", written);
    readStrings(*first.root);

    // Leaving a key unread gives the whole tree less that key: take the first key at each level
    // down to the input's second byte's choice of depth.
    QStringList unread;
    const RegistryKey* key = first.root.get();
    const int depth = size > 1 ? 1 + data[1] % 3 : 1;
    while (key && unread.size() < depth) {
        const RegistryKey* next = nullptr;
        key->forEachSubkey([&](const SharedBytes& name, const RegistryKey& subkey) {
            if (!next) {
                unread << name.toText();
                next = &subkey;
            }
        });
        key = next;
    }
    if (unread.isEmpty())
        return 0;
    const RegistryParse partial = RegistryReader::read(input, {unread});
    RegistryParse whole = RegistryReader::read(input);
    QStringList parent = unread;
    const QString last = parent.takeLast();
    if (RegistryKey* above = whole.root->find(parent))
        above->removeSubkey(last);
    if (!(*partial.root == *whole.root))
        broken("leaving a key unread changes more than that key",
               RegistryWriter::write(*partial.root));
    return 0;
}
