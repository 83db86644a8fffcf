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
// taken as a read meets them (RegistryReader::read's tap): the numbered texts are kept by number
// in the list they are handed over in, the other values by name. Reads as the same key in the
// tree would, but for the order of the values and their names' case, which a list read once has
// no use for. Restoring 100,000 items kept by name in the tree took 70 ms (saved_state_bench),
// taken here 30, most of it making the texts. One thread at a time.
class NumberedValues final : public RegistryValueSink {
public:
    explicit NumberedValues(QString prefix) : prefix_(std::move(prefix)) {}

    void valueRead(const RegistryValueLine& line) override;
    void keyRemoved() override;

    // The value of that name, as RegistryKey::value finds it; nothing when missing.
    std::optional<RegistryValue> value(QStringView name) const;
    // The text of a string value, as SettingsStore::readString reads it: nothing when missing;
    // throws SettingsError "Invalid data type for '<name>'" for a value of another type.
    std::optional<QString> readString(const QString& name) const;
    // How many values the key holds.
    qsizetype valueCount() const { return numberedCount_ + others_.valueCount(); }
    // The values "<prefix>0" up to "<prefix><count - 1>", as readString reads each, a missing
    // one as empty text. Throws as readString would for the first of them in that order. The
    // texts are handed over in the list they were read into, with no copy: the object holds no
    // numbered value afterwards.
    QStringList takeNumbered(qsizetype count);

private:
    // The number a name is the prefix followed by, written as QString::number writes it (ten
    // digits at most: past any count); -1 when it is no such name.
    template <class Name> qsizetype numberIn(Name name) const;
    bool holds(qsizetype number) const;
    void set(qsizetype number, std::optional<RegistryValue> value);

    QString prefix_;
    // Lists are written from 0 up, so the numbers mostly come in order. texts_ holds the numbers
    // up to the first one missing: the text of a value held as its text, else a null string.
    QStringList texts_;
    // The values of the numbers past them, and those not held as their text.
    std::map<qsizetype, RegistryValue> rest_;
    qsizetype numberedCount_ = 0; // numbered values held, in both
    RegistryKey others_;
};
