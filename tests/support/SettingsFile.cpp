/*
 * Reads registry-style text into keys with ordered values, and builds the same structure from a
 * StoredSession, so that a test can compare the file found with the one expected. quoted and
 * escaped are opposites: one undoes the backslashes the other adds. exported turns the expected
 * keys into file text, and describe makes either side readable in a message.
 */
#include "support/SettingsFile.h"

#include <optional>
#include <QFile>

namespace {

// The quoted text that opens at `at`: its characters with \\ and \" read back, and where the
// closing quote is; none when it never closes.
std::optional<std::pair<QString, qsizetype>> quoted(const QString& line, qsizetype at) {
    if (at >= line.size() || line[at] != QLatin1Char('"'))
        return std::nullopt;
    QString text;
    for (qsizetype i = at + 1; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('"'))
            return std::pair{text, i};
        // The character after a backslash is taken as it is, so an escaped quote does not end the
        // text. A backslash at the very end of the line has nothing to escape and is kept.
        if (c == QLatin1Char('\\') && i + 1 < line.size())
            text += line[++i];
        else
            text += c;
    }
    return std::nullopt;
}

QByteArray escaped(const QString& text) {
    QString out = text;
    // Backslashes go first; otherwise the ones added before quotes would be doubled in turn.
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return out.toUtf8();
}

} // namespace

QString settingsFilePath(const QString& configHome) {
    return configHome + QStringLiteral("/tarnwick/registry.reg");
}

StoredKeys readSettings(const QByteArray& bytes) {
    StoredKeys keys;
    QString key;
    for (QString line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A heading alone adds no entry, since the first value appended creates it. A heading
            // that appears twice continues the same list.
            key = line.mid(1, line.size() - 2);
            continue;
        }
        if (line.isEmpty() || line == QLatin1String("Windows Registry Editor Version 5.00"))
            continue;
        const auto name = quoted(line, 0);
        // For the line "A"="b" the name closes at 2, the equals sign is at 3, and the text opens
        // at 4 and closes at 6. mid gives an empty string past the end, so a line that stops after
        // the name is not read out of range.
        const qsizetype equals = name ? name->second + 1 : -1;
        const auto text = name && line.mid(equals, 1) == QLatin1String("=")
                              ? quoted(line, equals + 1)
                              : std::nullopt;
        // The closing quote must be the line's last character; anything after it makes the whole
        // line raw.
        if (text && text->second == line.size() - 1)
            keys[key].append({name->first, text->first});
        else
            keys[key].append({QStringLiteral("raw"), line});
    }
    for (auto it = keys.begin(); it != keys.end();)
        it = it.value().isEmpty() ? keys.erase(it) : std::next(it);
    return keys;
}

StoredKeys readSettingsFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? readSettings(file.readAll()) : StoredKeys();
}

std::string describe(const StoredKeys& keys) {
    std::string out;
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        out += "[" + it.key().toStdString() + "]\n";
        for (const auto& [name, text] : it.value())
            out += "  " + name.toStdString() + " = " + text.toStdString() + "\n";
    }
    return out;
}

StoredKeys StoredSession::keys() const {
    // QRect::right() is left + width - 1, so the edges are summed by hand: left 10 and width 100
    // give 110, not 109.
    const QRect frame(origin, MainWindowLayout::kSize);
    // The right and bottom edges as the placement keeps them: left + width, top + height.
    const QString normal = QStringLiteral("%1,%2,%3,%4")
                               .arg(frame.left())
                               .arg(frame.top())
                               .arg(frame.left() + frame.width())
                               .arg(frame.top() + frame.height());
    const auto boolean = [](bool on) { return on ? QStringLiteral("True") : "False"; };
    // The order counts, because StoredValues is a list and compares element by element.
    // items.value gives an empty file name when current lies outside the list, as with no items.
    const StoredValues form = {{"Flags", "0"},
                               {"ShowCmd", "1"},
                               {"PixelsPerInch", "96"},
                               {"MinMaxPos(1280x1024)", "-1,-1,-1,-1"},
                               {"MinMaxPos", "-1,-1,-1,-1"},
                               {"NormPos(1280x1024)", normal},
                               {"NormPos", normal},
                               {"Visible", "0"},
                               {"FileIndex_Value", QString::number(current)},
                               {"MPlayer_FileName", items.value(current)},
                               {"AutoNext_Checked", boolean(autoNext)},
                               {"Loop_Checked", boolean(loop)},
                               {"Resume_Checked", boolean(resume)}};
    // Two items give Count 2, then Item0 and Item1.
    StoredValues list = {{"Count", QString::number(items.size())}};
    list.reserve(items.size() + 1);
    for (qsizetype i = 0; i < items.size(); ++i)
        list.append({QStringLiteral("Item%1").arg(i), items[i]});
    return {{SettingsKeys::kForm, form}, {SettingsKeys::kList, list}};
}

QByteArray StoredSession::exported() const {
    QByteArray out = "Windows Registry Editor Version 5.00\r\n\r\n";
    const StoredKeys stored = keys();
    // The map is sorted by key, so the form's key comes before the list's, whose name extends it.
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        out += "[" + it.key().toUtf8() + "]\r\n";
        for (const auto& [name, text] : it.value())
            out += "\"" + escaped(name) + "\"=\"" + escaped(text) + "\"\r\n";
        out += "\r\n";
    }
    return out;
}
