#include "state/RegistryReader.h"

#include <optional>
#include <QStringDecoder>
#include <QStringList>
#include <QtEndian>

namespace {

const QString headerV5 = QStringLiteral("Windows Registry Editor Version 5.00");
const QString headerV4 = QStringLiteral("REGEDIT4");

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

QStringView trimBlanks(QStringView s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

QStringView trimLeft(QStringView s) {
    qsizetype begin = 0;
    while (begin < s.size() && isBlank(s[begin]))
        ++begin;
    return s.sliced(begin);
}

bool hasLoneSurrogate(const QString& text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

struct Decoded {
    QString text;
    QString error;
};

Decoded decode(const QByteArray& bytes) {
    auto decodeWith = [](QStringConverter::Encoding encoding, QByteArrayView data) -> Decoded {
        if (encoding != QStringConverter::Utf8 && data.size() % 2 != 0)
            return {{}, QStringLiteral("the text ends in half a character")};
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        QString text = decoder(data);
        if (decoder.hasError() || hasLoneSurrogate(text))
            return {{}, QStringLiteral("the text is not valid Unicode")};
        return {std::move(text), {}};
    };
    const QByteArrayView view(bytes);
    if (view.startsWith("\xFF\xFE"))
        return decodeWith(QStringConverter::Utf16LE, view.sliced(2));
    if (view.startsWith("\xFE\xFF"))
        return decodeWith(QStringConverter::Utf16BE, view.sliced(2));
    if (view.startsWith("\xEF\xBB\xBF"))
        return decodeWith(QStringConverter::Utf8, view.sliced(3));
    Decoded utf8 = decodeWith(QStringConverter::Utf8, view);
    // Old exports are in the system's 8-bit code page; Latin-1 keeps every byte.
    if (!utf8.error.isEmpty() && view.startsWith(headerV4.toLatin1()))
        return {QString::fromLatin1(bytes), {}};
    return utf8;
}

// Walks the lines; a line ends at LF, CR LF or a lone CR.
class LineCursor {
public:
    explicit LineCursor(const QString& text) : text_(text) {}
    bool atEnd() const { return pos_ >= text_.size(); }
    QStringView next() {
        const qsizetype begin = pos_;
        const qsizetype n = text_.size();
        const char16_t* data = text_.utf16();
        qsizetype end = begin;
        while (end < n && data[end] != u'\n' && data[end] != u'\r')
            ++end;
        pos_ = end;
        if (pos_ < n)
            pos_ += (data[pos_] == u'\r' && pos_ + 1 < n && data[pos_ + 1] == u'\n') ? 2 : 1;
        return text_.sliced(begin, end - begin);
    }

private:
    QStringView text_;
    qsizetype pos_ = 0;
};

// Reads a quoted string starting at s[0] == '"'; returns the text and moves s past the closing
// quote. \\ and \" are the escapes regedit writes; \n, \r and \0 are accepted as other exporters
// write them; any other backslash stays as it is.
std::optional<QString> readQuoted(QStringView& s) {
    QString out;
    qsizetype i = 1;
    while (i < s.size()) {
        qsizetype plain = i;
        while (plain < s.size() && s[plain] != u'"' && s[plain] != u'\\')
            ++plain;
        out.append(s.sliced(i, plain - i));
        i = plain;
        if (i == s.size())
            break;
        if (s[i] == u'"') {
            s = s.sliced(i + 1);
            return out;
        }
        const QChar e = i + 1 < s.size() ? s[i + 1] : QChar();
        if (e == u'\\' || e == u'"') {
            out += e;
            i += 2;
        } else if (e == u'n' || e == u'r' || e == u'0') {
            out += e == u'n' ? QChar(u'\n') : e == u'r' ? QChar(u'\r') : QChar(0);
            i += 2;
        } else {
            out += u'\\';
            ++i;
        }
    }
    return std::nullopt;
}

// Nothing but blanks or a comment may follow a value.
bool isEndOfData(QStringView rest) {
    rest = trimLeft(rest);
    return rest.isEmpty() || rest[0] == u';';
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

std::optional<quint32> parseHex32(QStringView s) {
    if (s.isEmpty() || s.size() > 8)
        return std::nullopt;
    quint32 value = 0;
    for (QChar c : s) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + quint32(d);
    }
    return value;
}

std::optional<QStringList> parseKeyPath(QStringView path) {
    QStringList parts;
    for (QStringView part : path.split(u'\\')) {
        if (part.isEmpty())
            return std::nullopt;
        parts.append(part.toString());
    }
    if (parts.size() > RegistryReader::maxKeyDepth || !RegistryReader::isHive(parts.front()))
        return std::nullopt;
    return parts;
}

struct ValueLine {
    QString name;
    std::optional<RegistryValue> value; // empty: delete the value
};

class Parser {
public:
    explicit Parser(const QString& text) : lines_(text) {}

    int run(RegistryKey& root) {
        while (!lines_.atEnd()) {
            const QStringView line = trimLeft(lines_.next());
            if (line.isEmpty() || line[0] == u';' || line[0] == u'#')
                continue;
            if (line[0] == u'[')
                readKeyLine(root, line);
            else if (line[0] == u'"' || line[0] == u'@')
                readValueLine(line);
            else
                ++skipped_;
        }
        return skipped_;
    }

    // The header must be the first line that is not blank.
    bool readHeader() {
        while (!lines_.atEnd()) {
            const QStringView line = trimBlanks(lines_.next());
            if (line.isEmpty())
                continue;
            unicode_ = line == headerV5;
            return unicode_ || line == headerV4;
        }
        return true;
    }

private:
    void readKeyLine(RegistryKey& root, QStringView line) {
        current_ = nullptr;
        line = trimBlanks(line);
        if (line.size() < 2 || line.back() != u']') {
            ++skipped_;
            return;
        }
        QStringView inner = line.sliced(1, line.size() - 2);
        const bool remove = inner.startsWith(u'-');
        const auto path = parseKeyPath(remove ? inner.sliced(1) : inner);
        if (!path || (remove && path->size() < 2)) {
            ++skipped_;
            return;
        }
        if (remove) {
            QStringList parent = *path;
            const QString last = parent.takeLast();
            if (RegistryKey* key = root.find(parent))
                key->removeSubkey(last);
            return;
        }
        current_ = &root.create(*path);
    }

    void readValueLine(QStringView line) {
        const std::optional<ValueLine> parsed = parseValue(line);
        if (!parsed) {
            ++skipped_;
            return;
        }
        if (!current_)
            return;
        if (parsed->value)
            current_->setValue(parsed->name, *parsed->value);
        else
            current_->removeValue(parsed->name);
    }

    std::optional<ValueLine> parseValue(QStringView s) {
        ValueLine out;
        if (s[0] == u'@') {
            s = s.sliced(1);
        } else {
            auto name = readQuoted(s);
            if (!name)
                return std::nullopt;
            out.name = std::move(*name);
        }
        s = trimLeft(s);
        if (!s.startsWith(u'='))
            return std::nullopt;
        s = trimLeft(s.sliced(1));
        if (s.startsWith(u'-')) {
            if (!isEndOfData(s.sliced(1)))
                return std::nullopt;
            return out;
        }
        if (s.startsWith(u'"')) {
            auto text = readQuoted(s);
            if (!text || !isEndOfData(s))
                return std::nullopt;
            out.value = RegistryValue::fromString(*text);
            return out;
        }
        if (s.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            s = s.sliced(6);
            const qsizetype end = s.indexOf(u';');
            const auto number = parseHex32(trimBlanks(end < 0 ? s : s.first(end)));
            if (!number)
                return std::nullopt;
            QByteArray data(4, Qt::Uninitialized);
            qToLittleEndian<quint32>(*number, data.data());
            out.value = RegistryValue(RegistryType::DWord, std::move(data));
            return out;
        }
        quint32 type = RegistryType::Binary;
        if (s.startsWith(QLatin1String("hex("), Qt::CaseInsensitive)) {
            const qsizetype close = s.indexOf(QLatin1String("):"));
            const auto number = close < 0 ? std::nullopt : parseHex32(s.sliced(4, close - 4));
            if (!number)
                return std::nullopt;
            type = *number;
            s = s.sliced(close + 2);
        } else if (s.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive)) {
            s = s.sliced(4);
        } else {
            return std::nullopt;
        }
        auto bytes = readHexBytes(s);
        if (!bytes)
            return std::nullopt;
        if (!unicode_ && (type == RegistryType::String || type == RegistryType::ExpandString))
            out.value = RegistryValue::fromString(QString::fromLatin1(*bytes), type);
        else
            out.value = RegistryValue(type, std::move(*bytes));
        return out;
    }

    // Comma-separated hex bytes; a line ending in a backslash goes on on the next line. The
    // continuation lines are always consumed, even when the value turns out bad.
    std::optional<QByteArray> readHexBytes(QStringView s) {
        QByteArray bytes;
        bool ok = true;
        bool more = true;
        while (more) {
            const qsizetype comment = s.indexOf(u';');
            if (comment >= 0)
                s = s.first(comment);
            s = trimBlanks(s);
            more = s.endsWith(u'\\');
            if (more)
                s.chop(1);
            ok = ok && appendHexBytes(s, bytes);
            if (more) {
                if (lines_.atEnd())
                    break;
                s = lines_.next();
            }
        }
        if (!ok)
            return std::nullopt;
        return bytes;
    }

    // One line's share of the byte list. A trailing comma is allowed, and needed before a line
    // break, but an empty item elsewhere is not.
    static bool appendHexBytes(QStringView s, QByteArray& bytes) {
        s = trimBlanks(s);
        if (s.isEmpty())
            return true;
        const auto items = s.split(u',');
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QStringView item = trimBlanks(items[i]);
            if (item.isEmpty()) {
                if (i == items.size() - 1 && i > 0)
                    continue;
                return false;
            }
            const auto value = item.size() <= 2 ? parseHex32(item) : std::nullopt;
            if (!value)
                return false;
            bytes.append(char(*value));
        }
        return true;
    }

    LineCursor lines_;
    bool unicode_ = true;
    RegistryKey* current_ = nullptr;
    int skipped_ = 0;
};

} // namespace

bool RegistryReader::isHive(QStringView name) {
    static const char* const hives[] = {
        "HKEY_LOCAL_MACHINE",  "HKEY_CURRENT_USER",     "HKEY_CLASSES_ROOT", "HKEY_USERS",
        "HKEY_CURRENT_CONFIG", "HKEY_PERFORMANCE_DATA", "HKEY_DYN_DATA"};
    for (const char* hive : hives)
        if (registryNamesEqual(name, QString::fromLatin1(hive)))
            return true;
    return false;
}

RegistryParse RegistryReader::read(const QByteArray& bytes) {
    RegistryParse result;
    Decoded decoded = decode(bytes);
    if (!decoded.error.isEmpty()) {
        result.error = decoded.error;
        return result;
    }
    Parser parser(decoded.text);
    if (!parser.readHeader()) {
        result.error = QStringLiteral("the first line is not \"%1\"").arg(headerV5);
        return result;
    }
    result.skippedLines = parser.run(*result.root);
    return result;
}
