// A playlist file of 100,000 entries (60-character paths of real, empty files): read, checked and
// inserted in the middle of a 100,000-item list, alone and behind the window's list view; and the
// list written as an M3U file. Beside them, as the references from the same run, the settings
// file's save and restore of the same 100,000 items.
#include "control/IncomingFiles.h"
#include "playlist/PlaylistFile.h"
#include "PlaylistTiming.h"
#include "state/AtomicFile.h"
#include "state/StateStorage.h"
#include "ui/PlaylistView.h"

#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

namespace {

using namespace PlaylistTiming;

// The files the playlist names, made once: 100,000 empty files in one folder, each path 60
// characters long.
class Library {
public:
    Library() {
        const QString folder = dir_.path() + QStringLiteral("/Videos");
        QDir().mkpath(folder);
        const qsizetype pad =
            kPathLength - folder.size() - QStringLiteral("/e0000000000.mpg").size();
        const QString stem =
            folder + QStringLiteral("/") + QString(std::max<qsizetype>(pad, 0), u'x');
        files_.reserve(kItems);
        for (int i = 0; i < kItems; ++i) {
            files_ << stem + QStringLiteral("e%1.mpg").arg(i, 10, 10, QLatin1Char('0'));
            const int fd = ::open(QFile::encodeName(files_.back()).constData(),
                                  O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0)
                ::close(fd);
        }
        // As other players write it: a header, and a title line before each entry.
        QByteArray m3u = "#EXTM3U\n";
        for (int i = 0; i < kItems; ++i)
            m3u += "#EXTINF:-1,Episode " + QByteArray::number(i) + '\n' + files_[i].toUtf8() + '\n';
        playlist_ = dir_.filePath(QStringLiteral("evening.m3u8"));
        QFile file(playlist_);
        if (file.open(QIODevice::WriteOnly))
            file.write(m3u);
    }
    const QStringList& files() const { return files_; }
    const QString& playlist() const { return playlist_; }
    QString path(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QStringList files_;
    QString playlist_;
};

const Library& library() {
    static const Library made;
    return made;
}

const View kPlaylistView{"PlaylistView", [] { return std::make_unique<PlaylistView>(nullptr); },
                         kItems / 2};

// What a drop of the playlist file on the list does: the file read, each entry checked, the
// files inserted at the drop's row.
void focusNearTheMiddle(Playlist& list) {
    list.setFocusRow(kItems / 2 + 5);
}

void BM_ReadAndInsert100kInTheMiddle(benchmark::State& state) {
    // Made before the timing.
    library();
    const auto readAndInsert = [&](Playlist& list) {
        const IncomingFiles incoming = IncomingFiles::fromArguments({library().playlist()}, {});
        if (incoming.files().size() != kItems)
            state.SkipWithError("the playlist did not come in whole");
        list.insert(kItems / 2, incoming.files());
    };
    timeEach(state, kPlaylistView, focusNearTheMiddle, readAndInsert);
}

// The parts: the text alone, and the files checked.
void BM_Part_Parse100k(benchmark::State& state) {
    QFile file(library().playlist());
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlaylistFile::read(bytes, PlaylistFile::Format::M3u8, {}));
}

void BM_Write100k(benchmark::State& state) {
    const QString path = library().path(QStringLiteral("saved.m3u8"));
    for (auto _ : state)
        AtomicFile::save(path, PlaylistFile::writeM3u(library().files(), QStringLiteral("/")));
    state.counters["file_MiB"] = double(QFile(path).size()) / (1 << 20);
}

// The references: the settings file's save and restore of the same list, as the window does
// them at its close and its start.
void ignorePlacement(const WindowPlacement&) {}

// A settings file that holds the list, as a run's first save leaves it.
QString storeWithList(const QTemporaryDir& dir) {
    const QString file = dir.filePath(QStringLiteral("registry.reg"));
    StateStorage storage(file);
    SavedState saved = storage.restore(SavedState(), ignorePlacement).state;
    saved.playlist = library().files();
    saved.currentIndex = kItems / 2;
    storage.save(saved);
    return file;
}

void BM_Reference_SettingsSave100k(benchmark::State& state) {
    const QTemporaryDir dir;
    StateStorage storage(storeWithList(dir));
    const SavedState saved = storage.restore(SavedState(), ignorePlacement).state;
    if (saved.playlist.size() != kItems)
        state.SkipWithError("the list did not come back");
    for (auto _ : state)
        storage.save(saved);
}

void BM_Reference_SettingsRestore100k(benchmark::State& state) {
    const QTemporaryDir dir;
    const QString file = storeWithList(dir);
    for (auto _ : state) {
        const RestoredState restored = StateStorage(file).restore(SavedState(), ignorePlacement);
        if (restored.state.playlist.size() != kItems)
            state.SkipWithError("the list did not come back");
    }
}

} // namespace

BENCHMARK(BM_ReadAndInsert100kInTheMiddle)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Part_Parse100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write100k)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_SettingsSave100k)
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reference_SettingsRestore100k)
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
