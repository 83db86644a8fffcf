// Saving and loading the settings of a 100,000-item playlist, as the form storage does it: the
// form section's values, then the list section erased and written item by item, in one commit;
// loading takes the list section's values by number as the file is read.
#include "state/NumberedValues.h"
#include "state/RegistryReader.h"
#include "state/RegistryWriter.h"
#include "state/SettingsStore.h"

#include <benchmark/benchmark.h>
#include <QTemporaryDir>

namespace {

constexpr int itemCount = 100000;
const QString settingsKey = QStringLiteral(".\\Tarnwick.ini");
const QString form = QStringLiteral("TForm1");
const QString list = QStringLiteral("TForm1.ListBox1_Items");

// Full paths of 60 characters each.
QStringList playlist() {
    QStringList items;
    items.reserve(itemCount);
    for (int i = 0; i < itemCount; ++i) {
        QString item = QStringLiteral("/home/someone/Videos/Collection/Season/episode-%1")
                           .arg(i, 6, 10, QChar(u'0'));
        item += QString(60 - 4 - item.size(), u'x') + QStringLiteral(".avi");
        items.append(item);
    }
    return items;
}

// "Item0" ...: made once, so the figures are the store's own.
QStringList itemNames() {
    QStringList names;
    for (int i = 0; i < itemCount; ++i)
        names << QStringLiteral("Item%1").arg(i);
    return names;
}

void save(const QString& path, const QStringList& items, const QStringList& names) {
    SettingsStore store(path, settingsKey);
    const char* const formValues[][2] = {
        {"Flags", "0"},
        {"ShowCmd", "1"},
        {"PixelsPerInch", "96"},
        {"MinMaxPos(1920x1080)", "-1,-1,-1,-1"},
        {"MinMaxPos", "-1,-1,-1,-1"},
        {"NormPos(1920x1080)", "209,100,1028,669"},
        {"NormPos", "209,100,1028,669"},
        {"Visible", "0"},
    };
    for (const auto& value : formValues)
        store.writeString(form, value[0], value[1]);
    store.eraseSection(list);
    store.writeString(list, QStringLiteral("Count"), QString::number(items.size()));
    for (int i = 0; i < items.size(); ++i)
        store.writeString(list, names[i], items[i]);
    store.writeString(form, QStringLiteral("FileIndex_Value"), QStringLiteral("5"));
    store.writeString(form, QStringLiteral("MPlayer_FileName"), items.front());
    store.writeString(form, QStringLiteral("AutoNext_Checked"), QStringLiteral("True"));
    store.writeString(form, QStringLiteral("Loop_Checked"), QStringLiteral("False"));
    store.commit();
}

// The number of items and their total length.
std::pair<qsizetype, qsizetype> load(const QString& path) {
    SettingsStore store(path, settingsKey);
    NumberedValues numbered(QStringLiteral("Item"));
    store.load(list, numbered);
    for (const char* name :
         {"Flags", "ShowCmd", "PixelsPerInch", "MinMaxPos(1920x1080)", "NormPos(1920x1080)",
          "FileIndex_Value", "MPlayer_FileName", "AutoNext_Checked", "Loop_Checked"})
        benchmark::DoNotOptimize(store.readString(form, QString::fromLatin1(name)));
    const int count = numbered.readString(QStringLiteral("Count")).value_or("0").toInt();
    const QStringList items = numbered.takeNumbered(count);
    qsizetype length = 0;
    for (const QString& item : items)
        length += item.size();
    return {items.size(), length};
}

// A settings file that already holds the list, as from every run after the first.
struct Fixture {
    QTemporaryDir dir;
    QString path = dir.path() + QStringLiteral("/tarnwick/registry.reg");
    QStringList items = playlist();
    QStringList names = itemNames();
    Fixture() { save(path, items, names); }
};

void BM_Save(benchmark::State& state) {
    Fixture fixture;
    for (auto _ : state)
        save(fixture.path, fixture.items, fixture.names);
}

void BM_Load(benchmark::State& state) {
    Fixture fixture;
    for (auto _ : state) {
        const auto [count, length] = load(fixture.path);
        if (count != itemCount || length != 60 * qsizetype(itemCount))
            state.SkipWithError("the list did not come back");
    }
}

// The parts, to see where the time goes.
void BM_ReadExport(benchmark::State& state) {
    Fixture fixture;
    QFile file(fixture.path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    state.counters["bytes"] = double(bytes.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(RegistryReader::read(bytes));
}

void BM_WriteExport(benchmark::State& state) {
    Fixture fixture;
    QFile file(fixture.path);
    file.open(QIODevice::ReadOnly);
    const RegistryParse parse = RegistryReader::read(file.readAll());
    for (auto _ : state)
        benchmark::DoNotOptimize(RegistryWriter::write(parse.root));
}

} // namespace

BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteExport)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
