/*
 * Carries a window's placement, show state and chosen properties between the window and a section
 * of the settings store named after the form. A restore loads the store, then applies the
 * placement, the show state and the properties that resolved() matches, in that order; a save
 * reads them back from the window, queues them under the same names and commits once. Two flags
 * tie the halves together: saving does nothing until a restore has set the show state, and the
 * save at destruction is skipped once another has completed. Lists get sections of their own,
 * other values are text in the form's section.
 */
#include "state/FormStorage.h"

#include "state/SettingsStore.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <QRegularExpression>

namespace {

// Drops every leading and trailing character whose code is 32 or less.
QString trimControls(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

// The whole trimmed text must be a decimal number that fits an int: " 42 " gives 42, while "42px",
// empty text and 3000000000 give nothing.
std::optional<int> toInteger(const QString& text) {
    bool ok = false;
    const int value = trimControls(text).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Up to four numbers separated by commas or blanks; a missing or bad one takes its default.
std::array<int, 4> fourNumbers(const QString& text, const std::array<int, 4>& defaults) {
    static const QRegularExpression separators(QStringLiteral("[, ]+"));
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    std::array<int, 4> numbers = defaults;
    // Extra parts are ignored. With defaults 1, 2, 3, 4 the text "10,x,30" gives 10, 2, 30, 4: the
    // bad second part and the absent fourth keep their defaults.
    for (qsizetype i = 0; i < 4 && i < parts.size(); ++i)
        numbers[size_t(i)] = toInteger(parts[i]).value_or(defaults[size_t(i)]);
    return numbers;
}

QString joinNumbers(int a, int b, int c, int d) {
    return QStringLiteral("%1,%2,%3,%4").arg(a).arg(b).arg(c).arg(d);
}

// A stored count may be damaged; missing items come back empty, but only so many of them.
constexpr int kMaxMissingItems = 100000;

} // namespace

FormStorage::FormStorage(QString filePath, QString keyPath, QString formName,
                         PlacementWindow& window)
    : filePath_(std::move(filePath)), keyPath_(std::move(keyPath)), formName_(std::move(formName)),
      window_(window) {}

void FormStorage::setPublishedProperties(std::vector<StoredProperty> properties) {
    published_ = std::move(properties);
}

void FormStorage::setStoredProps(const QStringList& entries) {
    storedProps_ = entries;
}

// The pointers lead into published_, so they hold only until setPublishedProperties replaces it.
// The result follows the order of the stored entries, and an entry listed twice comes back twice.
std::vector<const StoredProperty*> FormStorage::resolved() const {
    std::vector<const StoredProperty*> result;
    for (const QString& entry : storedProps_) {
        // Only the first dot splits, so "Edit1.Font.Size" names component "Edit1" and property
        // "Font.Size".
        const qsizetype dot = entry.indexOf(QLatin1Char('.'));
        if (dot < 0)
            continue;
        const QString component = entry.left(dot).trimmed();
        const QString property = entry.mid(dot + 1).trimmed();
        if (component.isEmpty() || property.isEmpty())
            continue;
        const auto found = std::find_if(published_.begin(), published_.end(), [&](auto& p) {
            return p.component.compare(component, Qt::CaseInsensitive) == 0 &&
                   p.property.compare(property, Qt::CaseInsensitive) == 0;
        });
        if (found != published_.end())
            result.push_back(&*found);
    }
    return result;
}

QString FormStorage::listSection(const StoredProperty& property) const {
    return formName_ + QLatin1Char('.') + property.valueName();
}

// On a 1920 by 1080 screen this gives "(1920x1080)", which lets each screen size keep positions of
// its own.
QString FormStorage::screenSuffix() const {
    const QSize size = window_.screenSize();
    return QStringLiteral("(%1x%2)").arg(size.width()).arg(size.height());
}

void FormStorage::restore() {
    // A new restore makes earlier saves stale, so saveOnDestroy has work again until the next save
    // completes.
    saved_ = false;
    SettingsStore store(filePath_, keyPath_);
    store.load();
    if (!store.problem().isEmpty() && onProblem)
        onProblem(store.problem());
    restorePlacement(store);

    const auto readInt = [&](const QString& name, int fallback) {
        const std::optional<QString> text = store.readString(formName_, name);
        return text ? toInteger(*text).value_or(fallback) : fallback;
    };
    WindowShowState state = WindowShowState::Normal;
    // A missing or unreadable value reads as 0 and leaves the window normal. The 2 that saveAll
    // writes for a minimized window comes back here as minimized.
    switch (readInt(QStringLiteral("ShowCmd"), 0)) {
    case 2:
    case 6:
    case 7:
        state = WindowShowState::Minimized;
        break;
    case 3:
        state = WindowShowState::Maximized;
        break;
    default:
        break;
    }
    window_.setShowState(state);
    // Set before the properties are read: from here on a save may replace what is stored, even if
    // single properties fail below.
    restored_ = true;

    for (const StoredProperty* property : resolved()) {
        try {
            restoreProperty(store, *property);
        } catch (const std::exception&) {
            // A property that cannot be read keeps its value; the others still come back.
        }
    }
    if (onRestorePlacement)
        onRestorePlacement();
}

void FormStorage::restorePlacement(SettingsStore& store) {
    // Whatever the store lacks keeps the window's present value, since the stored numbers are laid
    // over this copy.
    const WindowPlacement current = window_.placement();
    const auto readText = [&](const QString& name) -> std::optional<QString> {
        // The entry for the present screen size comes first, then the plain one, which holds the
        // last save on whatever screen. Empty text counts as missing in both.
        std::optional<QString> text = store.readString(formName_, name + screenSuffix());
        if (!text || text->isEmpty())
            text = store.readString(formName_, name);
        return text && !text->isEmpty() ? text : std::nullopt;
    };
    const auto readInt = [&](const QString& name, int fallback) {
        const std::optional<QString> text = store.readString(formName_, name);
        return text ? toInteger(*text).value_or(fallback) : fallback;
    };

    WindowPlacement placement = current;
    placement.flags = readInt(QStringLiteral("Flags"), current.flags);
    const std::optional<QString> minMax = readText(QStringLiteral("MinMaxPos"));
    if (minMax) {
        const auto n = fourNumbers(*minMax, {0, 0, 0, 0});
        placement.minPosition = {n[0], n[1]};
        placement.maxPosition = {n[2], n[3]};
    }
    const std::optional<QString> normal = readText(QStringLiteral("NormPos"));
    if (normal) {
        const auto n =
            fourNumbers(*normal, {current.left, current.top, current.right, current.bottom});
        placement.left = n[0];
        placement.top = n[1];
        placement.right = n[2];
        placement.bottom = n[3];
    }
    // With no stored density the window's own is assumed, so the bounds pass the comparison below.
    const int ppi = readInt(QStringLiteral("PixelsPerInch"), window_.pixelsPerInch());
    // Bounds saved at another pixel density would not fit; the designed ones stay then.
    if ((minMax || normal) && ppi == window_.pixelsPerInch() && placement.right > placement.left)
        window_.setPlacement(placement);
}

// The type the property holds now, not anything in the store, decides how the stored text is read.
void FormStorage::restoreProperty(SettingsStore& store, const StoredProperty& property) {
    const StoredProperty::Value current = property.get();
    const QString name = property.valueName();
    if (std::holds_alternative<TextSource>(current)) {
        const QString section = listSection(property);
        const int count =
            toInteger(
                store.readString(section, QStringLiteral("Count")).value_or(QStringLiteral("0")))
                .value_or(0);
        // A missing, unreadable or non-positive count leaves the list as it is.
        if (count <= 0)
            return;
        // A damaged count of 2000000000 in a section of 4 values is cut to 100004, so it cannot
        // make the list allocate billions of empty items.
        const qsizetype limit =
            std::min<qsizetype>(count, store.valueCount(section) + kMaxMissingItems);
        property.set(store.readNumbered(section, u"Item", limit));
    } else if (const int* value = std::get_if<int>(&current)) {
        const std::optional<QString> text = store.readString(formName_, name);
        // Missing text sets the present number again, but text that is there and is no number sets
        // 0.
        property.set(text ? toInteger(*text).value_or(0) : *value);
    } else if (const QString* text = std::get_if<QString>(&current)) {
        property.set(trimControls(store.readString(formName_, name).value_or(*text)));
    } else if (const bool* checked = std::get_if<bool>(&current)) {
        const QString text = trimControls(
            store.readString(formName_, name)
                .value_or(*checked ? QStringLiteral("True") : QStringLiteral("False")));
        // Text that is neither word, in whatever case, leaves the property untouched.
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            property.set(true);
        else if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            property.set(false);
    }
}

void FormStorage::save() {
    if (restored_)
        saveAll(false);
}

void FormStorage::saveOnDestroy() {
    if (restored_ && !saved_)
        saveAll(true);
}

// The writes gather in the store and reach the file at the commit. If something throws before that
// has finished, saved_ keeps its value, so after a failed first save saveOnDestroy still tries
// again.
void FormStorage::saveAll(bool destroying) {
    // Nothing is read: the file is parsed only once, at the commit.
    SettingsStore store(filePath_, keyPath_);

    WindowPlacement p = window_.placement();
    // The window's own word on being minimized overrides the placement's command, so that restore
    // finds a value it maps to minimized.
    if (window_.isMinimized())
        p.showCmd = 2;
    const QString suffix = screenSuffix();
    const QString minMax =
        joinNumbers(p.minPosition.x(), p.minPosition.y(), p.maxPosition.x(), p.maxPosition.y());
    const QString normal = joinNumbers(p.left, p.top, p.right, p.bottom);
    const auto write = [&](const QString& name, const QString& text) {
        store.writeString(formName_, name, text);
    };
    write(QStringLiteral("Flags"), QString::number(p.flags));
    write(QStringLiteral("ShowCmd"), QString::number(p.showCmd));
    write(QStringLiteral("PixelsPerInch"), QString::number(window_.pixelsPerInch()));
    // Both names are written: the suffixed one serves this screen size, the plain one is what
    // restorePlacement falls back on at a size not seen before.
    write(QStringLiteral("MinMaxPos") + suffix, minMax);
    write(QStringLiteral("MinMaxPos"), minMax);
    write(QStringLiteral("NormPos") + suffix, normal);
    write(QStringLiteral("NormPos"), normal);
    write(QStringLiteral("Visible"), destroying ? QStringLiteral("1") : QStringLiteral("0"));

    for (const StoredProperty* property : resolved()) {
        const StoredProperty::Value value = property->get();
        const QString name = property->valueName();
        if (const TextSource* items = std::get_if<TextSource>(&value)) {
            const QString section = listSection(*property);
            // The old section goes first; otherwise a list shrunk from five items to three would
            // leave Item3 and Item4 behind.
            store.eraseSection(section);
            // An empty list leaves no section at all, not even a count.
            if (items->count == 0)
                continue;
            // The list and the few values after it.
            store.reserve(items->count + 1 + qsizetype(storedProps_.size()));
            store.writeString(section, QStringLiteral("Count"), QString::number(items->count));
            QString scratch;
            QString itemName = QStringLiteral("Item");
            for (qsizetype i = 0; i < items->count; ++i) {
                // Room for a 64-bit number with its sign, at most 20 characters, so the conversion
                // cannot run out of space.
                char digits[24];
                const char* end = std::to_chars(digits, digits + sizeof digits, i).ptr;
                // Cuts the name back to the four letters of "Item" before the next number goes on,
                // so one string serves the whole loop: "Item9", then "Item10".
                itemName.truncate(4);
                itemName.append(QLatin1String(digits, end - digits));
                store.writeString(section, itemName, items->text(i, scratch));
            }
        } else if (const int* number = std::get_if<int>(&value)) {
            write(name, QString::number(*number));
        } else if (const QString* text = std::get_if<QString>(&value)) {
            write(name, trimControls(*text));
        } else if (const bool* checked = std::get_if<bool>(&value)) {
            write(name, *checked ? QStringLiteral("True") : QStringLiteral("False"));
        }
    }
    // Everything above lands in one transaction, or nothing does.
    store.commit();
    // Reached only when the commit did not throw. The problem is asked for afterwards because the
    // commit is what parses the file here.
    saved_ = true;
    if (!store.problem().isEmpty() && onProblem)
        onProblem(store.problem());
}
