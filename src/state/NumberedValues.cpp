/*
 * Sorts the values of one key as a reader meets them, then answers lookups by name or hands the
 * numbered texts over as a list. valueRead() sends names made of the prefix and a number to set()
 * and the others to a key searched by name. A numbered value lives either in the list or in the
 * map beside it: a null string in the list means that the map must be asked. takeNumbered()
 * empties both, so lookups of numbered values have to come before it.
 */
#include "state/NumberedValues.h"

#include "common/Exception.h"

// Works on Latin-1 and UTF-16 names alike. With the prefix "Item", "item12" gives 12 and "Item0"
// gives 0, while "Item", "Item012" and "Item1x" give -1.
template <class Name> qsizetype NumberedValues::numberIn(Name name) const {
    const auto unit = [&](qsizetype i) { return QChar(name[i]).unicode(); };
    const qsizetype digits = name.size() - prefix_.size();
    if (digits <= 0 || digits > 10 || (digits > 1 && unit(prefix_.size()) == u'0'))
        return -1;
    for (qsizetype i = 0; i < prefix_.size(); ++i)
        if (registryFoldAscii(unit(i)) != registryFoldAscii(prefix_[i].unicode()))
            return -1;
    qsizetype number = 0;
    for (qsizetype i = prefix_.size(); i < name.size(); ++i) {
        if (unit(i) < u'0' || unit(i) > u'9')
            return -1;
        number = number * 10 + (unit(i) - u'0');
    }
    return number;
}

namespace {
// A text that is there, though empty: a null string in texts_ is a value that is not.
QString present(QString text) {
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

bool NumberedValues::holds(qsizetype number) const {
    if (number < texts_.size() && !texts_[number].isNull())
        return true;
    return !rest_.empty() && rest_.contains(number);
}

void NumberedValues::set(qsizetype number, std::optional<RegistryValue> value) {
    // Must run before anything is stored, as holds() has to see the old state: a new number adds
    // 1, a replaced one 0, and removing a held one takes 1 off.
    numberedCount_ += qsizetype(value.has_value()) - qsizetype(holds(number));
    if (number > texts_.size()) {
        if (value)
            rest_.insert_or_assign(number, std::move(*value));
        else
            rest_.erase(number);
        return;
    }
    if (number == texts_.size())
        texts_.append(QString());
    if (value && value->isText()) {
        texts_[number] = present(std::move(*value).text());
        if (!rest_.empty())
            rest_.erase(number);
    } else {
        texts_[number] = QString();
        if (value)
            rest_.insert_or_assign(number, std::move(*value));
        else
            rest_.erase(number);
    }
    // The list now reaches the numbers that came early.
    for (auto next = rest_.find(texts_.size()); next != rest_.end();
         next = rest_.find(texts_.size())) {
        // If 0, 2 and 1 arrive in that order, 2 waits in the map until 1 makes the list two long,
        // and then moves over here.
        if (next->second.isText()) {
            texts_.append(present(std::move(next->second).text()));
            rest_.erase(next);
        } else {
            // The value stays in the map; the null string only marks its place, so the list can
            // grow past it.
            texts_.append(QString());
        }
    }
}

void NumberedValues::valueRead(const RegistryValueLine& line) {
    const std::optional<QLatin1StringView> plain = line.plainName();
    // A name with an escape or a character past ASCII never reads as prefix and digits.
    const qsizetype number = plain ? numberIn(*plain) : -1;
    // A line without a value is a removal, for numbered and other names alike.
    std::optional<RegistryValue> value = line.value();
    if (number >= 0) {
        set(number, std::move(value));
        return;
    }
    const QString name = plain ? QString(*plain) : line.name();
    if (value)
        others_.setValue(name, std::move(*value));
    else
        others_.removeValue(name);
}

void NumberedValues::keyRemoved() {
    texts_.clear();
    rest_.clear();
    numberedCount_ = 0;
    others_ = RegistryKey();
}

std::optional<RegistryValue> NumberedValues::value(QStringView name) const {
    const qsizetype number = numberIn(name);
    if (number < 0) {
        const RegistryValue* found = others_.value(name);
        return found ? std::optional(*found) : std::nullopt;
    }
    if (number < texts_.size() && !texts_[number].isNull())
        return RegistryValue::fromText(texts_[number]);
    const auto found = rest_.find(number);
    return found == rest_.end() ? std::nullopt : std::optional(found->second);
}

std::optional<QString> NumberedValues::readString(const QString& name) const {
    const std::optional<RegistryValue> found = value(name);
    if (!found)
        return std::nullopt;
    if (!found->isString())
        throw SettingsError(invalidDataType(name));
    return found->text();
}

QStringList NumberedValues::takeNumbered(qsizetype count) {
    // Only the values not held as their text are looked at one by one.
    for (const auto& [number, value] : rest_) {
        if (number >= count)
            break;
        if (!value.isString())
            throw SettingsError(invalidDataType(prefix_ + QString::number(number)));
    }
    QStringList texts = std::exchange(texts_, {});
    // A missing value reads as empty text, which a null string is.
    texts.resize(count);
    for (const auto& [number, value] : rest_) {
        if (number >= count)
            break;
        texts[number] = value.text();
    }
    rest_.clear();
    numberedCount_ = 0;
    return texts;
}
