#include "state/NumberedValues.h"

#include "common/Exception.h"

template <class Name> qsizetype NumberedValues::numberIn(Name name) const {
    const auto unit = [&](qsizetype i) { return QChar(name[i]).unicode(); };
    const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    const qsizetype digits = name.size() - prefix_.size();
    if (digits <= 0 || digits > 10 || (digits > 1 && unit(prefix_.size()) == u'0'))
        return -1;
    for (qsizetype i = 0; i < prefix_.size(); ++i)
        if (fold(unit(i)) != fold(prefix_[i].unicode()))
            return -1;
    qsizetype number = 0;
    for (qsizetype i = prefix_.size(); i < name.size(); ++i) {
        if (unit(i) < u'0' || unit(i) > u'9')
            return -1;
        number = number * 10 + (unit(i) - u'0');
    }
    return number;
}

const std::optional<RegistryValue>* NumberedValues::find(qsizetype number) const {
    if (number < qsizetype(first_.size()))
        return &first_[size_t(number)];
    const auto found = rest_.find(number);
    return found == rest_.end() ? nullptr : &found->second;
}

std::optional<RegistryValue>& NumberedValues::slot(qsizetype number) {
    if (number < qsizetype(first_.size()))
        return first_[size_t(number)];
    if (number > qsizetype(first_.size()))
        return rest_[number];
    first_.emplace_back();
    // The vector now reaches the numbers that came early.
    while (!rest_.empty() && rest_.begin()->first == qsizetype(first_.size())) {
        first_.push_back(std::move(rest_.begin()->second));
        rest_.erase(rest_.begin());
    }
    return first_[size_t(number)];
}

void NumberedValues::valueRead(const RegistryValueLine& line) {
    const std::optional<QLatin1StringView> plain = line.plainName();
    // A name with an escape or a character past ASCII never reads as prefix and digits.
    const qsizetype number = plain ? numberIn(*plain) : -1;
    std::optional<RegistryValue> value = line.value();
    if (number < 0) {
        const QString name = plain ? QString(*plain) : line.name();
        if (value)
            others_.setValue(name, std::move(*value));
        else
            others_.removeValue(name);
        return;
    }
    std::optional<RegistryValue>& held = slot(number);
    numberedCount_ += qsizetype(value.has_value()) - qsizetype(held.has_value());
    held = std::move(value);
}

void NumberedValues::keyRemoved() {
    first_.clear();
    rest_.clear();
    numberedCount_ = 0;
    others_ = RegistryKey();
}

const RegistryValue* NumberedValues::value(QStringView name) const {
    const qsizetype number = numberIn(name);
    if (number < 0)
        return others_.value(name);
    const std::optional<RegistryValue>* found = find(number);
    return found && *found ? &**found : nullptr;
}

std::optional<QString> NumberedValues::readString(const QString& name) const {
    const RegistryValue* found = value(name);
    if (!found)
        return std::nullopt;
    if (!found->isString())
        throw SettingsError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return found->text();
}

QStringList NumberedValues::takeNumbered(qsizetype count) {
    for (qsizetype number = 0; number < count; ++number) {
        const std::optional<RegistryValue>* found = find(number);
        if (found && *found && !(*found)->isString())
            throw SettingsError(QStringLiteral("Invalid data type for '%1%2'")
                                    .arg(prefix_, QString::number(number)));
    }
    QStringList texts;
    texts.reserve(count);
    for (qsizetype number = 0; number < count; ++number) {
        std::optional<RegistryValue>* found = find(number);
        texts.append(found && *found ? std::move(**found).text() : QString());
    }
    return texts;
}
