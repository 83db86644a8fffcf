/*
 * Turns the playback memory into lines of tab-separated UTF-8 fields under a header line, and
 * back. read() checks the header and gives each further non-empty line to a Reader, which applies
 * volume and mute at once but gathers languages and files until finish(), so that call must follow
 * the last line. A line that cannot be read is counted and skipped, costing only itself. write()
 * produces the same lines, escaping control characters so that no text can break a line or a field
 * in two.
 */
#include "state/PlaybackMemoryFormat.h"

#include <algorithm>
#include <climits>
#include <QLocale>
#include <QSet>

namespace {

constexpr QByteArrayView kHeaderStem = "Tarnwick playback state ";
constexpr QByteArrayView kVersion = "1";

constexpr QByteArrayView kVolume = "volume";
constexpr QByteArrayView kMuted = "muted";
constexpr QByteArrayView kAudioLanguage = "audio-language";
constexpr QByteArrayView kSubtitleLanguage = "subtitle-language";
constexpr QByteArrayView kSubtitles = "subtitles";
constexpr QByteArrayView kFile = "file";

constexpr QByteArrayView kYes = "yes";
constexpr QByteArrayView kNo = "no";
constexpr QByteArrayView kOff = "off";
constexpr QByteArrayView kOn = "on";
constexpr QByteArrayView kNone = "-";
// The prefix keeps a subtitle file named "off" or "2" apart from the choices written that way.
constexpr QByteArrayView kFilePrefix = "file:";

const char kHex[] = "0123456789ABCDEF";

// A tab becomes \x09, a line feed \x0A and a backslash two backslashes. Bytes of characters past
// ASCII go out unchanged.
void appendEscaped(QByteArray& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters without this.
        const auto u = uchar(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (u < 0x20 || u == 0x7F) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        } else {
            out += c;
        }
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The field's text; nothing for a broken escape.
std::optional<QString> unescaped(QByteArrayView field) {
    if (!field.contains('\\'))
        return QString::fromUtf8(field);
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '\\') {
            bytes += c;
            continue;
        }
        if (i + 1 < field.size() && field[i + 1] == '\\') {
            bytes += '\\';
            ++i;
            continue;
        }
        // Both digits must lie inside the field, so a field ending in \x4 is broken.
        if (i + 3 < field.size() && field[i + 1] == 'x') {
            const int high = hexDigit(field[i + 2]);
            const int low = hexDigit(field[i + 3]);
            if (high >= 0 && low >= 0) {
                // Escapes give bytes, not characters; decoding waits for the whole field, so a
                // UTF-8 sequence spread over several escapes still comes together.
                bytes += char(high << 4 | low);
                i += 3;
                continue;
            }
        }
        return std::nullopt;
    }
    return QString::fromUtf8(bytes);
}

// A whole number from 0 (or 1) up; nothing for anything else.
std::optional<int> number(QByteArrayView field, int least) {
    // Ten digits stay far below what 64 bits hold, so the sum cannot overflow before it is
    // compared with INT_MAX: 2147483647 passes, 2147483648 does not. An empty field, a sign or a
    // blank is refused.
    if (field.isEmpty() || field.size() > 10)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < least || value > INT_MAX)
        return std::nullopt;
    return int(value);
}

// A choice's field: nothing (in the optional's optional) for a field that cannot be read.
std::optional<std::optional<TrackChoice>> choice(QByteArrayView field) {
    if (field == kNone)
        return std::optional<TrackChoice>();
    if (field == kOff)
        return std::optional<TrackChoice>(TrackChoice::off());
    if (field.startsWith(kFilePrefix)) {
        const std::optional<QString> path = unescaped(field.sliced(kFilePrefix.size()));
        if (!path || path->isEmpty())
            return std::nullopt;
        return std::optional<TrackChoice>(TrackChoice::subtitleFile(*path));
    }
    if (const std::optional<int> id = number(field, 1))
        return std::optional<TrackChoice>(TrackChoice::track(*id));
    return std::nullopt;
}

// Writes what choice() reads back: "-" for no choice, "off", "file:" with the escaped path, or the
// bare track number.
void appendChoice(QByteArray& out, const std::optional<TrackChoice>& choice) {
    if (!choice) {
        out += kNone;
        return;
    }
    switch (choice->kind) {
    case TrackChoice::Kind::Off:
        out += kOff;
        return;
    case TrackChoice::Kind::File:
        out += kFilePrefix;
        appendEscaped(out, choice->file);
        return;
    case TrackChoice::Kind::Track:
        out += QByteArray::number(choice->id);
        return;
    }
}

// Empty fields are kept, so a line with n tabs gives n + 1 parts and there is a first part even
// without a tab. The parts are views into the line and live no longer than its bytes.
QList<QByteArrayView> fields(QByteArrayView line) {
    QList<QByteArrayView> parts;
    qsizetype start = 0;
    for (;;) {
        const qsizetype tab = line.indexOf('\t', start);
        if (tab < 0) {
            parts.append(line.sliced(start));
            return parts;
        }
        parts.append(line.sliced(start, tab - start));
        start = tab + 1;
    }
}

// Collects the lines after the header into a Parse, which must outlive it.
class Reader {
public:
    explicit Reader(PlaybackMemoryFormat::Parse& parse) : parse_(parse) {}

    void line(QByteArrayView line) {
        if (!take(fields(line)))
            ++parse_.skippedLines;
    }

    // Keeps the files, each at the place of its last line, the newest kMaxFiles of them.
    void finish() {
        QSet<QString> seen;
        QList<std::pair<QString, FileMemory>> kept;
        // Going backwards, the first sight of a path is its last line. Lines for A, B and A again
        // keep the second A and then B; the older A is passed over.
        for (auto it = files_.crbegin();
             it != files_.crend() && kept.size() < PlaybackMemory::kMaxFiles; ++it) {
            if (!seen.contains(it->first)) {
                seen.insert(it->first);
                kept.append(*it);
            }
        }
        // Back to oldest first, so the newest file is the last one given to keep().
        std::reverse(kept.begin(), kept.end());
        for (const auto& [path, memory] : kept)
            parse_.memory.keep(path, memory);
        parse_.memory.setPreference(preference_);
    }

private:
    bool take(const QList<QByteArrayView>& f) {
        const QByteArrayView name = f[0];
        // Tested before the check for two fields, because a file line has five.
        if (name == kFile)
            return takeFile(f);
        if (f.size() != 2)
            return false;
        const QByteArrayView value = f[1];
        if (name == kVolume) {
            bool ok = false;
            const double volume = value.toByteArray().toDouble(&ok);
            if (!ok || !(volume >= 0.0 && volume <= 1.0))
                return false;
            parse_.memory.setVolume(volume);
            return true;
        }
        if (name == kMuted) {
            if (value != kYes && value != kNo)
                return false;
            parse_.memory.setMuted(value == kYes);
            return true;
        }
        if (name == kSubtitles) {
            if (value != kOff && value != kOn)
                return false;
            // A repeated setting simply overwrites the earlier one, so the last readable line
            // holds.
            preference_.subtitlesOff = value == kOff;
            return true;
        }
        if (name == kAudioLanguage || name == kSubtitleLanguage) {
            const std::optional<QString> text = unescaped(value);
            if (!text)
                return false;
            (name == kAudioLanguage ? preference_.audio : preference_.subtitles) = *text;
            return true;
        }
        return false;
    }

    // The fields are the name, the position in milliseconds, the sound, the subtitles and the
    // path. With tabs between them, "file 90000 2 off /films/a.mkv" means 90 seconds in, sound
    // track 2 and no subtitles.
    bool takeFile(const QList<QByteArrayView>& f) {
        if (f.size() != 5)
            return false;
        const std::optional<int> position = number(f[1], 0);
        const auto audio = choice(f[2]);
        const auto subtitles = choice(f[3]);
        const std::optional<QString> path = unescaped(f[4]);
        if (!position || !audio || !subtitles || !path || path->isEmpty())
            return false;
        const FileMemory memory{*position, *audio, *subtitles};
        // An entry that remembers nothing would only take a place among the files kept, so it
        // counts as skipped.
        if (memory.isEmpty())
            return false;
        files_.append({*path, memory});
        return true;
    }

    PlaybackMemoryFormat::Parse& parse_;
    LanguagePreference preference_;
    // In the order of the lines, repeated paths included; finish() sorts these out.
    QList<std::pair<QString, FileMemory>> files_;
};

} // namespace

namespace PlaybackMemoryFormat {

Parse read(QByteArrayView bytes) {
    Parse parse;
    qsizetype start = 0;
    bool first = true;
    Reader reader(parse);
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        // A last line without a line feed is still read, and a line feed at the very end adds no
        // empty line.
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        QByteArrayView line = bytes.sliced(start, end - start);
        // Lets a file saved with CR LF line ends read the same.
        if (line.endsWith('\r'))
            line.chop(1);
        start = next;
        if (first) {
            first = false;
            // Any version: a later one's lines that this one does not know are skipped.
            const QByteArrayView version =
                line.startsWith(kHeaderStem) ? line.sliced(kHeaderStem.size()) : QByteArrayView();
            // A line without the stem leaves the version empty, which number() refuses just as it
            // does a version of 0.
            if (!number(version, 1)) {
                parse.error = QStringLiteral("it does not begin with \"%1\"")
                                  .arg(QLatin1String(kHeaderStem) + QLatin1String(kVersion));
                return parse;
            }
            parse.recognized = true;
            continue;
        }
        if (!line.isEmpty())
            reader.line(line);
    }
    // Only input of no bytes gets here; a lone line feed already failed as a bad header.
    if (first) {
        parse.error = QStringLiteral("it is empty");
        return parse;
    }
    reader.finish();
    return parse;
}

QByteArray write(const PlaybackMemory& memory) {
    const QList<std::pair<QString, FileMemory>> files = memory.files();
    QByteArray out;
    out.reserve(128 + files.size() * 128);
    const auto line = [&](QByteArrayView name) {
        out += name;
        out += '\t';
    };
    out += kHeaderStem;
    out += kVersion;
    out += '\n';
    line(kVolume);
    // The shortest digits that read back as the same double, so 0.7 is written as "0.7" and
    // repeated saves do not drift.
    out += QByteArray::number(memory.volume(), 'g', QLocale::FloatingPointShortest);
    out += '\n';
    line(kMuted);
    out += memory.isMuted() ? kYes : kNo;
    out += '\n';
    const LanguagePreference& preference = memory.preference();
    line(kAudioLanguage);
    appendEscaped(out, preference.audio);
    out += '\n';
    line(kSubtitleLanguage);
    appendEscaped(out, preference.subtitles);
    out += '\n';
    line(kSubtitles);
    out += preference.subtitlesOff ? kOff : kOn;
    out += '\n';
    // The order carries meaning: on reading, a later line counts as newer, and the files beyond
    // the limit are dropped from the front.
    for (const auto& [path, file] : files) {
        line(kFile);
        out += QByteArray::number(file.positionMs);
        out += '\t';
        appendChoice(out, file.audio);
        out += '\t';
        appendChoice(out, file.subtitles);
        out += '\t';
        appendEscaped(out, path);
        out += '\n';
    }
    return out;
}

} // namespace PlaybackMemoryFormat
