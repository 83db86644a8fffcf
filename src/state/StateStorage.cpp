/*
 * Turns a saved state into named texts in two sections of the settings store, and back.
 * StoredState::read() takes the list from the file; restore() then reads the placement, where a
 * value of the wrong type throws, and after it the single values, which fall back one by one.
 * Between the two it sets restored_, without which no save runs. A save opens a store of its own,
 * queues everything through write() and sets saved_ once the commit is through, which makes the
 * destroy-time save skip.
 */
#include "state/StateStorage.h"

#include "state/NumberedValues.h"
#include "state/SettingsStore.h"
#include "state/StorageKeys.h"

#include <algorithm>
#include <array>
#include <optional>
#include <QRegularExpression>

namespace key = storagekey;

namespace {

// Drops every leading and trailing character whose code is 32 or less.
QString trimControls(const QString& text) {
    // Text of nothing but such characters ends with begin equal to end and comes back empty. A
    // no-break space (code 160) is kept.
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

std::optional<int> toInteger(const QString& text) {
    bool ok = false;
    // The whole text must be a decimal number that fits an int: " 12 " gives 12, while "12px", an
    // empty text and 3000000000 give nothing.
    const int value = trimControls(text).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Up to four numbers separated by commas or blanks; a missing or bad one takes its default.
std::array<int, 4> fourNumbers(const QString& text, const std::array<int, 4>& defaults) {
    static const QRegularExpression separators(QStringLiteral("[, ]+"));
    // An empty field holds no place, but a bad one does: "5,,7" reads as 5 and 7 in the first two
    // places, and "5,x,7" with zero defaults as 5, 0, 7, 0.
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    std::array<int, 4> numbers = defaults;
    for (qsizetype i = 0; i < 4 && i < parts.size(); ++i)
        numbers[size_t(i)] = toInteger(parts[i]).value_or(defaults[size_t(i)]);
    return numbers;
}

QString joinNumbers(int a, int b, int c, int d) {
    return QStringLiteral("%1,%2,%3,%4").arg(a).arg(b).arg(c).arg(d);
}

QString screenSuffix(const ScreenMetrics& screen) {
    // A screen of 1920 by 1080 gives "(1920x1080)". Reads and saves both build the suffix here, so
    // the names match.
    return QStringLiteral("(%1x%2)").arg(screen.size.width()).arg(screen.size.height());
}

// A stored count may be damaged; missing items come back empty, but only so many of them.
constexpr int kMaxMissingItems = 100000;

// Reads from the form section.
class FormReader {
public:
    FormReader(SettingsStore& store, const ScreenMetrics& screen)
        : store_(store), suffix_(screenSuffix(screen)) {}

    std::optional<QString> text(const QString& name) {
        return store_.readString(key::FormSection, name);
    }
    int integer(const QString& name, int fallback) {
        const std::optional<QString> t = text(name);
        // A missing value and one that is no number both give the fallback; a value of the wrong
        // type throws out of text().
        return t ? toInteger(*t).value_or(fallback) : fallback;
    }
    // The value for this screen size, else the plain one; nothing when neither has text.
    std::optional<QString> perScreen(const QString& name) {
        // On a screen size never saved before, the plain value answers, which holds the placement
        // of the last save on any screen.
        std::optional<QString> t = text(name + suffix_);
        if (!t || t->isEmpty())
            t = text(name);
        return t && !t->isEmpty() ? t : std::nullopt;
    }

private:
    SettingsStore& store_;
    QString suffix_;
};

// Runs one value's restore; a value that cannot be read keeps its default.
template <class Step> void tryRestore(Step step) {
    // Steps assign their target last, after the reads that can throw, so a failed step leaves it
    // untouched.
    try {
        step();
    } catch (const std::exception&) {
    }
}

} // namespace

StateStorage::StateStorage(QString filePath) : filePath_(std::move(filePath)) {}

// These are defined here, not in the header, because destroying the unique_ptr needs the full
// SettingsStore type.
StoredState::StoredState() = default;
StoredState::StoredState(StoredState&&) noexcept = default;
StoredState& StoredState::operator=(StoredState&&) noexcept = default;
StoredState::~StoredState() = default;

const QString& StoredState::filePath() const {
    // Not to be called on a moved-from object, whose store_ is null.
    return store_->filePath();
}

StoredState StoredState::read(const QString& filePath) {
    StoredState stored;
    stored.store_ = std::make_unique<SettingsStore>(filePath, key::KeyPath);
    // The list is read once, here: its values are taken by number as the file is read, which
    // costs no name for each and no tree to free afterwards.
    NumberedValues list(QString::fromUtf16(key::ItemPrefix));
    stored.store_->load(key::ListSection, list);
    tryRestore([&] {
        // A missing or unreadable count becomes 0, and playlist_ then stays unset. A save of an
        // empty list writes no count, so the restore keeps the caller's list for it too.
        const int count =
            toInteger(list.readString(key::ItemCount).value_or(QString())).value_or(0);
        if (count <= 0)
            return;
        // With 10 values present, a count of 12 is taken as it is, but one of 2000000000 is cut to
        // 100010, so a damaged count cannot demand huge memory.
        const qsizetype limit = std::min<qsizetype>(count, list.valueCount() + kMaxMissingItems);
        stored.playlist_ = list.takeNumbered(limit);
    });
    return stored;
}

std::future<StoredState> StoredState::readAhead(const QString& filePath) {
    // The path is captured by value, as the caller's string may be gone before the thread reads
    // it. Destroying the future unused waits for the read to end.
    return std::async(std::launch::async, [filePath] { return read(filePath); });
}

RestoredState
StateStorage::restore(const SavedState& current,
                      const std::function<void(const WindowPlacement&)>& applyPlacement) {
    return restore(StoredState::read(filePath_), current, applyPlacement);
}

RestoredState
StateStorage::restore(StoredState stored, const SavedState& current,
                      const std::function<void(const WindowPlacement&)>& applyPlacement) {
    Q_ASSERT(stored.filePath() == filePath_);
    // A new restore asks for a new save: the destroy-time save runs again unless one completes
    // after this.
    saved_ = false;
    SettingsStore& store = *stored.store_;
    if (!store.problem().isEmpty() && onProblem)
        onProblem(store.problem());
    FormReader form(store, current.screen);

    // Starts as a copy of the current values, so whatever is not read below keeps its default.
    RestoredState result{current, false, WindowShowState::Normal, std::nullopt};
    SavedState& s = result.state;

    // The placement first; a value of the wrong type stops the whole restore here.
    WindowPlacement& p = s.placement;
    p.flags = form.integer(key::Flags, current.placement.flags);
    const std::optional<QString> minMax = form.perScreen(key::MinMaxPos);
    if (minMax) {
        // Missing numbers become 0 here, whereas the normal rectangle below fills its gaps from
        // the current one.
        const auto n = fourNumbers(*minMax, {0, 0, 0, 0});
        p.minPosition = {n[0], n[1]};
        p.maxPosition = {n[2], n[3]};
    }
    const std::optional<QString> normal = form.perScreen(key::NormPos);
    if (normal) {
        const WindowPlacement& c = current.placement;
        const auto n = fourNumbers(*normal, {c.left, c.top, c.right, c.bottom});
        p.left = n[0];
        p.top = n[1];
        p.right = n[2];
        p.bottom = n[3];
        // Recorded before the density check, so the caller gets it even when the placement is
        // refused.
        result.storedPosition = QPoint(p.left, p.top);
    }
    // Without a stored density the current one is assumed, and the check below passes.
    const int ppi = form.integer(key::PixelsPerInch, current.screen.pixelsPerInch);
    // Bounds saved at another pixel density would not fit; the window keeps its own then.
    result.applyPlacement =
        (minMax || normal) && ppi == current.screen.pixelsPerInch && p.right > p.left;
    if (result.applyPlacement)
        applyPlacement(p);
    else
        p = current.placement;

    // The stored command goes into showState only; p.showCmd keeps the current value. A missing or
    // other number shows the window normally.
    switch (form.integer(key::ShowCmd, 0)) {
    case 2:
    case 6:
    case 7:
        result.showState = WindowShowState::Minimized;
        break;
    case 3:
        result.showState = WindowShowState::Maximized;
        break;
    default:
        break;
    }
    // Every read that can throw out of the restore is behind this line. Had one thrown, the flag
    // would not be set here, and a save could not overwrite the stored state with defaults.
    restored_ = true;

    if (stored.playlist_)
        s.playlist = std::move(*stored.playlist_);
    tryRestore([&] {
        // A stored text that is no number gives 0, while a missing value keeps the current index.
        if (const std::optional<QString> text = form.text(key::CurrentIndex))
            s.currentIndex = toInteger(*text).value_or(0);
    });
    tryRestore([&] { s.fileName = trimControls(form.text(key::FileName).value_or(s.fileName)); });
    const auto restoreBool = [&](const QString& name, bool& value) {
        tryRestore([&] {
            const std::optional<QString> stored = form.text(name);
            if (!stored)
                return;
            // Any text but the two known words leaves the option as it was.
            const QString text = trimControls(*stored);
            if (text.compare(key::True, Qt::CaseInsensitive) == 0)
                value = true;
            else if (text.compare(key::False, Qt::CaseInsensitive) == 0)
                value = false;
        });
    };
    restoreBool(key::AutoAdvance, s.autoAdvance);
    restoreBool(key::Loop, s.loop);
    restoreBool(key::Resume, s.resume);
    return result;
}

void StateStorage::save(const SavedState& state) {
    if (restored_)
        saveAll(state, false);
}

void StateStorage::saveOnDestroy(const SavedState& state) {
    if (restored_ && !saved_)
        saveAll(state, true);
}

void StateStorage::write(SettingsStore& store, const SavedState& state, bool destroying) {
    const WindowPlacement& p = state.placement;
    const QString suffix = screenSuffix(state.screen);
    const QString minMax =
        joinNumbers(p.minPosition.x(), p.minPosition.y(), p.maxPosition.x(), p.maxPosition.y());
    const QString normal = joinNumbers(p.left, p.top, p.right, p.bottom);
    const auto write = [&](const QString& name, const QString& text) {
        store.writeString(key::FormSection, name, text);
    };
    write(key::Flags, QString::number(p.flags));
    write(key::ShowCmd, QString::number(p.showCmd));
    write(key::PixelsPerInch, QString::number(state.screen.pixelsPerInch));
    write(key::MinMaxPos + suffix, minMax);
    write(key::MinMaxPos, minMax);
    write(key::NormPos + suffix, normal);
    write(key::NormPos, normal);
    // Tells the two kinds of save apart in the file; restore() does not read it.
    write(key::Visible, destroying ? QStringLiteral("1") : QStringLiteral("0"));

    // Erasing first drops the items beyond a shorter list: going from five to three, Item3 and
    // Item4 would otherwise remain.
    store.eraseSection(key::ListSection);
    if (!state.playlist.isEmpty()) {
        // Three items are stored as a count of 3 and the numbers 0 to 2.
        store.writeString(key::ListSection, key::ItemCount, QString::number(state.playlist.size()));
        const QString prefix = QString::fromUtf16(key::ItemPrefix);
        for (qsizetype i = 0; i < state.playlist.size(); ++i)
            store.writeString(key::ListSection, prefix + QString::number(i), state.playlist[i]);
    }
    write(key::CurrentIndex, QString::number(state.currentIndex));
    write(key::FileName, trimControls(state.fileName));
    write(key::AutoAdvance, state.autoAdvance ? key::True : key::False);
    write(key::Loop, state.loop ? key::True : key::False);
    write(key::Resume, state.resume ? key::True : key::False);
}

void StateStorage::saveAll(const SavedState& state, bool destroying) {
    // A fresh store that reads nothing before its commit, so the file is read once and values it
    // holds under other names survive.
    SettingsStore store(filePath_, key::KeyPath);
    write(store, state, destroying);
    // Everything above lands in one transaction, or nothing does.
    store.commit();
    // Reached only when the commit did not throw; after a failed first save the flag is still
    // false, and saveOnDestroy() tries once more.
    saved_ = true;
    // The commit itself may have moved a damaged file aside. That does not make the save fail, so
    // it is reported here.
    if (!store.problem().isEmpty() && onProblem)
        onProblem(store.problem());
}
