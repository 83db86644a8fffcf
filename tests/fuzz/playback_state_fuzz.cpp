// libFuzzer target for the playback state file's reader and writer, and the file's load. Besides
// crashes and sanitizer reports it checks that:
// - whatever the reader recognizes is written back as the same memory, which reads back without
//   a skipped line, and writing that again gives the same bytes;
// - no more files are remembered than the memory keeps;
// - loading the bytes as the file gives the same memory, and a file that is not one is moved
//   aside and named in the problem, never left in place.
#include "state/PlaybackMemoryFile.h"
#include "state/PlaybackMemoryFormat.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <QDir>
#include <QFile>
#include <QHashSeed>
#include <QTemporaryDir>

namespace {

[[noreturn]] void broken(const char* what, const QByteArray& written) {
    std::fprintf(stderr, "%s\n--- written ---\n%s\n", what, written.constData());
    std::abort();
}

void checkLoad(const QByteArray& input, const PlaybackMemoryFormat::Parse& parse) {
    static const QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/playback-fuzz-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("playback.state"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(input) != input.size())
            broken("cannot write the input to a file", {});
    }
    const PlaybackMemoryFile::Loaded loaded = PlaybackMemoryFile(path).load();
    if (parse.recognized) {
        if (!loaded.problem.isEmpty() || !(loaded.memory == parse.memory))
            broken("the file loads otherwise than its text reads", loaded.problem.toUtf8());
        return;
    }
    if (QFile::exists(path) || loaded.problem.isEmpty() || loaded.memory.fileCount() != 0)
        broken("a file that is not one was not moved aside", loaded.problem.toUtf8());
    for (const QString& aside : QDir(dir.path()).entryList(QDir::Files))
        QFile::remove(dir.filePath(aside));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // QHash's order is compiled in here: a run from a fixed seed must be the same run twice.
    QHashSeed::setDeterministicGlobalSeed();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const PlaybackMemoryFormat::Parse first = PlaybackMemoryFormat::read(input);
    checkLoad(input, first);
    if (!first.recognized)
        return 0;
    if (first.memory.fileCount() > PlaybackMemory::kMaxFiles)
        broken("more files remembered than kept", {});
    const QByteArray written = PlaybackMemoryFormat::write(first.memory);
    const PlaybackMemoryFormat::Parse second = PlaybackMemoryFormat::read(written);
    if (!second.recognized || second.skippedLines != 0)
        broken("the written file does not read back cleanly", written);
    if (!(second.memory == first.memory))
        broken("the written file reads back as another memory", written);
    if (PlaybackMemoryFormat::write(second.memory) != written)
        broken("writing the memory again gives other bytes", written);
    return 0;
}
