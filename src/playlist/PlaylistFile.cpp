#include "playlist/PlaylistFile.h"

#include <algorithm>
#include <QStringDecoder>
#include <QUrl>
#include <vector>

namespace PlaylistFile {

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

QStringView trimmed(QStringView text) {
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// An entry as written: trimmed, without the quotes round the whole of it.
QString entryOf(QStringView text) {
    text = trimmed(text);
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"')
        text = trimmed(text.sliced(1, text.size() - 2));
    return text.toString();
}

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QString textOf(QByteArrayView bytes, Format format, const Decoder& eightBit) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeWith(QStringConverter::Utf8, bytes.sliced(3));
    if (bytes.startsWith("\xFF\xFE"))
        return decodeWith(QStringConverter::Utf16LE, bytes.sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return decodeWith(QStringConverter::Utf16BE, bytes.sliced(2));
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (format == Format::M3u8 || !utf8.hasError() || !eightBit)
        return text;
    return eightBit(bytes);
}

// Calls take(line) for each line of the text, without its line end.
template <class Take> void forEachLine(QStringView text, Take take) {
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        take(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        take(text.sliced(start));
}

QStringList readM3u(QStringView text) {
    QStringList entries;
    forEachLine(text, [&](QStringView line) {
        line = trimmed(line);
        if (!line.isEmpty() && line.front() != u'#') {
            QString entry = entryOf(line);
            if (!entry.isEmpty())
                entries.append(std::move(entry));
        }
    });
    return entries;
}

// The number of a "FileN" key; none for any other key. Numbers too long to hold are none too.
std::optional<quint64> fileNumber(QStringView key) {
    if (key.size() <= 4 || key.first(4).compare(u"file", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QStringView digits = key.sliced(4);
    if (digits.size() > 18)
        return std::nullopt;
    quint64 number = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        number = number * 10 + quint64(c.unicode() - u'0');
    }
    return number;
}

QStringList readPls(QStringView text) {
    struct Numbered {
        quint64 number;
        QString entry;
    };
    std::vector<Numbered> found;
    // Lines before any section count as the playlist's: some writers leave the header out.
    bool inPlaylist = true;
    forEachLine(text, [&](QStringView line) {
        line = trimmed(line);
        if (line.startsWith(u'[')) {
            inPlaylist =
                line.endsWith(u']') && trimmed(line.sliced(1, line.size() - 2))
                                               .compare(u"playlist", Qt::CaseInsensitive) == 0;
            return;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inPlaylist || equals < 0)
            return;
        const std::optional<quint64> number = fileNumber(trimmed(line.first(equals)));
        if (!number)
            return;
        QString entry = entryOf(line.sliced(equals + 1));
        if (!entry.isEmpty())
            found.push_back({*number, std::move(entry)});
    });
    const auto byNumber = [](const Numbered& a, const Numbered& b) { return a.number < b.number; };
    // Writers number in order, so the sort is seldom needed; stable, so the later of two equal
    // numbers stays the later.
    if (!std::is_sorted(found.begin(), found.end(), byNumber))
        std::stable_sort(found.begin(), found.end(), byNumber);
    QStringList entries;
    entries.reserve(qsizetype(found.size()));
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (i + 1 < found.size() && found[i + 1].number == found[i].number)
            continue;
        entries.append(std::move(found[i].entry));
    }
    return entries;
}

// Whether read() gives the absolute path back as written: it starts with '/', so it is neither
// a comment nor quoted nor a URI, nor has blanks in front.
bool readsBackAsWritten(QStringView path) {
    return !isBlank(path.back()) && !path.contains(u'\n') && !path.contains(u'\r');
}

} // namespace

std::optional<Format> formatOf(QStringView fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0 || fileName.sliced(dot).contains(u'/'))
        return std::nullopt;
    const QStringView suffix = fileName.sliced(dot + 1);
    if (suffix.compare(u"m3u", Qt::CaseInsensitive) == 0)
        return Format::M3u;
    if (suffix.compare(u"m3u8", Qt::CaseInsensitive) == 0)
        return Format::M3u8;
    if (suffix.compare(u"pls", Qt::CaseInsensitive) == 0)
        return Format::Pls;
    return std::nullopt;
}

const QStringList& patterns() {
    static const QStringList list{QStringLiteral("*.m3u"), QStringLiteral("*.m3u8"),
                                  QStringLiteral("*.pls")};
    return list;
}

QStringList read(QByteArrayView bytes, Format format, const Decoder& eightBit) {
    const QString text = textOf(bytes, format, eightBit);
    return format == Format::Pls ? readPls(text) : readM3u(text);
}

QByteArray writeM3u(const QStringList& items, const QString& baseFolder) {
    QByteArray out;
    // Most items are plain ASCII paths: one allocation for the whole list.
    qsizetype size = 8;
    for (const QString& item : items)
        size += item.size() + 1;
    out.reserve(size);
    out.append("#EXTM3U\n");
    for (const QString& item : items) {
        const QString path = item.startsWith(u'/') ? item : baseFolder + QLatin1Char('/') + item;
        if (readsBackAsWritten(path))
            out.append(path.toUtf8());
        else
            out.append(QUrl::fromLocalFile(path).toEncoded());
        out.append('\n');
    }
    return out;
}

} // namespace PlaylistFile
