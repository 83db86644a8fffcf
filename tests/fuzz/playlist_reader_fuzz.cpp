// libFuzzer target for the playlist files' reader (M3U, M3U8, PLS) and the M3U writer. Besides
// crashes, sanitizer reports and slow inputs it checks that:
// - every entry is a line's worth of text: not empty, no line break, no blank at either end;
// - an M3U file gives no more entries than it has lines;
// - the entries, made absolute and written as M3U, read back as the same paths, as the list
//   takes them (file:// URIs decoded);
// - text that is not UTF-8 is read through the code page, which maps any bytes.
#include "playlist/CodePage.h"
#include "playlist/PlaylistFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <QUrl>

namespace {

using PlaylistFile::Format;

[[noreturn]] void broken(const char* what, const QString& detail) {
    std::fprintf(stderr, "%s\n--- detail ---\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

qsizetype lineCount(QByteArrayView bytes) {
    qsizetype lines = 1;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        lines += bytes[i] == '\n' || bytes[i] == '\r';
    return lines;
}

void checkEntries(const QStringList& entries) {
    for (const QString& entry : entries) {
        if (entry.isEmpty())
            broken("an empty entry", {});
        if (entry.contains(u'\n') || entry.contains(u'\r'))
            broken("an entry holds a line break", entry);
        if (isBlank(entry.front()) || isBlank(entry.back()))
            broken("an entry keeps a blank at an end", entry);
    }
}

// Entries that are valid Unicode, made absolute as the list makes them.
QStringList absolutePaths(const QStringList& entries) {
    QStringList paths;
    for (const QString& entry : entries) {
        if (QString::fromUtf8(entry.toUtf8()) != entry)
            continue;
        paths << (entry.startsWith(u'/') ? entry : QStringLiteral("/base/") + entry);
    }
    return paths;
}

void checkWrittenReadsBack(const QStringList& entries) {
    const QStringList paths = absolutePaths(entries);
    const QByteArray written = PlaylistFile::writeM3u(paths, QStringLiteral("/base"));
    const QStringList back = PlaylistFile::read(written, Format::M3u8, {});
    if (back.size() != paths.size())
        broken("the written list reads back with another count", QString::fromUtf8(written));
    for (qsizetype i = 0; i < back.size(); ++i) {
        const QString path =
            back[i].startsWith(QLatin1String("file://")) ? QUrl(back[i]).toLocalFile() : back[i];
        if (path != paths[i])
            broken("a written path reads back as another", paths[i] + u'\n' + path);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    // The input's first byte picks a single-byte or a multi-byte code page.
    const QByteArray codePage = size > 0 && data[0] % 2 ? "CP932" : "CP1251";
    const auto eightBit = [&](QByteArrayView bytes) { return CodePage::decode(bytes, codePage); };
    for (const Format format : {Format::M3u, Format::M3u8, Format::Pls}) {
        const QStringList entries = PlaylistFile::read(input, format, eightBit);
        checkEntries(entries);
        if (format != Format::Pls && entries.size() > lineCount(input))
            broken("more entries than lines", QString::number(entries.size()));
        checkWrittenReadsBack(entries);
    }
    return 0;
}
