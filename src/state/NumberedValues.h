#pragma once

// A key holding a numbered list, taken from a read of the settings file. Internal to src/state.

#include "state/RegistryKey.h"
#include "state/RegistryReader.h"

#include <map>
#include <optional>
#include <QString>
#include <QStringList>
#include <vector>

// The values of a key that holds a numbered list ("Count", then "<prefix>0", "<prefix>1" ...),
// taken as a read meets them (RegistryReader::read's tap): the numbered values are kept by
// number, the others by name. Reads as the same key in the tree would, but for the order of the
// values and their names' case, which a list read once has no use for. A key of 100,000 items
// kept by name takes 40 ms to read and 10 to free; taken here, 12 in all, most of it the texts.
// One thread at a time.
class NumberedValues final : public RegistryValueSink {
public:
    explicit NumberedValues(QString prefix) : prefix_(std::move(prefix)) {}

    void valueRead(const RegistryValueLine& line) override;
    void keyRemoved() override;

    // The value of that name, as RegistryKey::value finds it; null when missing.
    const RegistryValue* value(QStringView name) const;
    // The text of a string value, as SettingsStore::readString reads it: nothing when missing;
    // throws SettingsError "Invalid data type for '<name>'" for a value of another type.
    std::optional<QString> readString(const QString& name) const;
    // The values "<prefix>0" up to "<prefix><count - 1>", as readString reads each, a missing
    // one as empty text. Throws as readString would for the first of them in that order. The
    // texts are moved out, so the values read as empty from then on: handing 100,000 texts over
    // then touches none of them, which copying them (and dropping the copies here) did, at 8 ms.
    QStringList takeNumbered(qsizetype count);
    // How many values the key holds.
    qsizetype valueCount() const { return numberedCount_ + others_.valueCount(); }

private:
    // The number a name is the prefix followed by, written as QString::number writes it (ten
    // digits at most: past any count); -1 when it is no such name.
    template <class Name> qsizetype numberIn(Name name) const;
    const std::optional<RegistryValue>* find(qsizetype number) const;
    std::optional<RegistryValue>* find(qsizetype number) {
        return const_cast<std::optional<RegistryValue>*>(std::as_const(*this).find(number));
    }
    std::optional<RegistryValue>& slot(qsizetype number);

    QString prefix_;
    // Lists are written from 0 up, so the numbers mostly come in order: those up to the first
    // one missing are kept in a vector, the rest in a map until the vector reaches them.
    std::vector<std::optional<RegistryValue>> first_;
    std::map<qsizetype, std::optional<RegistryValue>> rest_;
    qsizetype numberedCount_ = 0; // numbered values held, in both
    RegistryKey others_;
};
