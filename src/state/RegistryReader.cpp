#include "state/RegistryReader.h"

#include <cstring>
#include <optional>
#include <QStringDecoder>
#include <QStringList>
#include <QtEndian>

namespace {

using Bytes = QByteArrayView;

constexpr Bytes headerV5("Windows Registry Editor Version 5.00");
constexpr Bytes headerV4("REGEDIT4");
// Below this many lines a key is not worth sizing in advance.
constexpr qsizetype reserveThreshold = 64;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

Bytes trimLeft(Bytes s) {
    qsizetype begin = 0;
    while (begin < s.size() && isBlank(s[begin]))
        ++begin;
    return s.sliced(begin);
}

Bytes trimBlanks(Bytes s) {
    s = trimLeft(s);
    qsizetype end = s.size();
    while (end > 0 && isBlank(s[end - 1]))
        --end;
    return s.first(end);
}

struct Decoded {
    QByteArray utf8;
    QString error;
};

// Brings every encoding to UTF-8, which the parser reads; UTF-8 input is used as it is.
Decoded decode(const QByteArray& bytes) {
    const Bytes view(bytes);
    for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        const Bytes mark =
            encoding == QStringConverter::Utf16LE ? Bytes("\xFF\xFE", 2) : Bytes("\xFE\xFF", 2);
        if (!view.startsWith(mark))
            continue;
        if (view.size() % 2 != 0)
            return {{}, QStringLiteral("the text ends in half a character")};
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        const QString text = decoder(view.sliced(2));
        if (decoder.hasError() || hasBrokenSurrogate(text))
            return {{}, QStringLiteral("the text is not valid UTF-16")};
        return {text.toUtf8(), {}};
    }
    if (view.startsWith("\xEF\xBB\xBF")) {
        if (!view.sliced(3).isValidUtf8())
            return {{}, QStringLiteral("the text is not valid UTF-8")};
        return {bytes.sliced(3), {}};
    }
    if (view.isValidUtf8()) {
        // The tree keeps slices of the text, so borrowed bytes (fromRawData) are copied.
        QByteArray text = bytes;
        if (!text.isEmpty() && !text.data_ptr().isMutable())
            text = QByteArray(bytes.constData(), bytes.size());
        return {text, {}};
    }
    // Old exports are in the system's 8-bit code page; Latin-1 keeps every byte.
    if (view.startsWith(headerV4))
        return {QString::fromLatin1(bytes).toUtf8(), {}};
    return {{}, QStringLiteral("the text is not valid UTF-8")};
}

// Walks the lines; a line ends at LF, CR LF or a lone CR.
class LineCursor {
public:
    explicit LineCursor(Bytes text) : text_(text) {}
    bool atEnd() const { return pos_ >= text_.size(); }
    qsizetype position() const { return pos_; }

    Bytes next() {
        const char* data = text_.data();
        const qsizetype begin = pos_;
        const qsizetype n = text_.size();
        const void* lf = std::memchr(data + begin, '\n', size_t(n - begin));
        qsizetype end = lf ? static_cast<const char*>(lf) - data : n;
        const void* cr = std::memchr(data + begin, '\r', size_t(end - begin));
        if (cr) {
            end = static_cast<const char*>(cr) - data;
            pos_ = end + 1 < n && data[end + 1] == '\n' ? end + 2 : end + 1;
        } else {
            pos_ = lf ? end + 1 : n;
        }
        return text_.sliced(begin, end - begin);
    }

    // How many lines there are up to the next that starts a key: a bound on a key's values.
    qsizetype linesBeforeNextKey() const {
        const char* data = text_.data();
        const qsizetype n = text_.size();
        qsizetype count = 0;
        for (qsizetype at = pos_; at < n;) {
            const void* lf = std::memchr(data + at, '\n', size_t(n - at));
            if (!lf)
                break;
            at = static_cast<const char*>(lf) - data + 1;
            ++count;
            if (at < n && data[at] == '[')
                break;
        }
        return count;
    }

private:
    Bytes text_;
    qsizetype pos_ = 0;
};

// A quoted string starting at s[0] == '"'. \\ and \" are the escapes regedit writes; \n, \r
// and \0 are accepted as other exporters write them; any other backslash stays as it is.
class QuotedText {
public:
    // Moves s past the closing quote; false when there is none.
    bool read(Bytes& s) {
        qsizetype i = 1;
        while (i < s.size() && s[i] != '"') {
            if (s[i] == '\\') {
                escaped_ = true;
                i += i + 1 < s.size() ? 2 : 1;
            } else {
                ++i;
            }
        }
        if (i >= s.size())
            return false;
        raw_ = s.sliced(1, i - 1);
        s = s.sliced(i + 1);
        return true;
    }

    // The text in UTF-8: a slice of buffer, which raw_ lies in, unless escapes had to go.
    SharedBytes toShared(const QByteArray& buffer) const {
        return escaped_ ? SharedBytes(toUtf8()) : SharedBytes(buffer, raw_);
    }

    QByteArray toUtf8() const {
        if (!escaped_)
            return raw_.toByteArray();
        QByteArray out;
        out.reserve(raw_.size());
        qsizetype plain = 0;
        for (qsizetype i = 0; i + 1 < raw_.size(); ++i) {
            if (raw_[i] != '\\')
                continue;
            const char e = raw_[i + 1];
            const char mapped = e == 'n' ? '\n' : e == 'r' ? '\r' : e == '0' ? '\0' : e;
            if (mapped == e && e != '\\' && e != '"')
                continue;
            out.append(raw_.sliced(plain, i - plain));
            out.append(mapped);
            plain = i + 2;
            ++i;
        }
        out.append(raw_.sliced(plain));
        return out;
    }

private:
    Bytes raw_;
    bool escaped_ = false;
};

// Nothing but blanks or a comment may follow a value.
bool isEndOfData(Bytes rest) {
    rest = trimLeft(rest);
    return rest.isEmpty() || rest[0] == ';';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<quint32> parseHex32(Bytes s) {
    if (s.isEmpty() || s.size() > 8)
        return std::nullopt;
    quint32 value = 0;
    for (char c : s) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        value = value * 16 + quint32(d);
    }
    return value;
}

bool startsWithNoCase(Bytes s, Bytes prefix) {
    return s.size() >= prefix.size() && qstrnicmp(s.data(), prefix.data(), prefix.size()) == 0;
}

std::optional<QStringList> parseKeyPath(Bytes path) {
    QStringList parts;
    for (qsizetype begin = 0;;) {
        qsizetype end = path.indexOf('\\', begin);
        if (end < 0)
            end = path.size();
        if (end == begin || parts.size() == RegistryReader::maxKeyDepth)
            return std::nullopt;
        parts.append(textFromUtf8(path.sliced(begin, end - begin)));
        if (end == path.size())
            break;
        begin = end + 1;
    }
    if (!RegistryReader::isHive(parts.front()))
        return std::nullopt;
    return parts;
}

struct ValueLine {
    SharedBytes name;                   // UTF-8
    std::optional<RegistryValue> value; // empty: delete the value
};

class Parser {
public:
    // text must own its storage: names and values are slices of it.
    Parser(const QByteArray& text, const std::vector<QStringList>& unread)
        : text_(text), unread_(unread), lines_(text) {}

    // The header must be the first line that is not blank.
    bool readHeader() {
        while (!lines_.atEnd()) {
            const Bytes line = trimBlanks(lines_.next());
            if (line.isEmpty())
                continue;
            unicode_ = line == headerV5;
            return unicode_ || line == headerV4;
        }
        return true;
    }

    int run(RegistryKey& root) {
        while (!lines_.atEnd()) {
            const Bytes line = trimLeft(lines_.next());
            if (line.isEmpty() || line[0] == ';' || line[0] == '#')
                continue;
            if (line[0] == '[')
                readKeyLine(root, line);
            else if (passing_)
                continue;
            else if (line[0] == '"' || line[0] == '@')
                readValueLine(line);
            else
                ++skipped_;
        }
        return skipped_;
    }

private:
    void readKeyLine(RegistryKey& root, Bytes line) {
        current_ = nullptr;
        passing_ = false;
        line = trimBlanks(line);
        if (line.size() < 2 || line.back() != ']') {
            ++skipped_;
            return;
        }
        const Bytes inner = line.sliced(1, line.size() - 2);
        const bool remove = inner.startsWith('-');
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
        for (const QStringList& unread : unread_) {
            if (registryPathWithin(*path, unread)) {
                // The keys above are made as the line would make them; the rest is passed over.
                root.create(path->first(unread.size() - 1));
                passing_ = true;
                return;
            }
        }
        current_ = &root.create(*path);
        if (const qsizetype lines = lines_.linesBeforeNextKey(); lines > reserveThreshold)
            current_->reserveValues(current_->valueCount() + lines);
    }

    void readValueLine(Bytes line) {
        std::optional<ValueLine> parsed = parseValue(line);
        if (!parsed) {
            ++skipped_;
            return;
        }
        if (!current_)
            return;
        if (parsed->value)
            current_->setValue(std::move(parsed->name), std::move(*parsed->value));
        else
            current_->removeValue(parsed->name.view());
    }

    std::optional<ValueLine> parseValue(Bytes s) {
        ValueLine out;
        if (s[0] == '@') {
            s = s.sliced(1);
        } else {
            QuotedText name;
            if (!name.read(s))
                return std::nullopt;
            out.name = name.toShared(text_);
        }
        s = trimLeft(s);
        if (!s.startsWith('='))
            return std::nullopt;
        s = trimLeft(s.sliced(1));
        if (s.startsWith('-'))
            return isEndOfData(s.sliced(1)) ? std::optional(std::move(out)) : std::nullopt;
        if (s.startsWith('"')) {
            QuotedText text;
            if (!text.read(s) || !isEndOfData(s))
                return std::nullopt;
            out.value = RegistryValue::fromUtf8(text.toShared(text_));
            return out;
        }
        if (startsWithNoCase(s, "dword:")) {
            s = s.sliced(6);
            const qsizetype comment = s.indexOf(';');
            const auto number = parseHex32(trimBlanks(comment < 0 ? s : s.first(comment)));
            if (!number)
                return std::nullopt;
            QByteArray data(4, Qt::Uninitialized);
            qToLittleEndian<quint32>(*number, data.data());
            out.value = RegistryValue(RegistryType::DWord, std::move(data));
            return out;
        }
        quint32 type = RegistryType::Binary;
        if (startsWithNoCase(s, "hex(")) {
            const qsizetype close = s.indexOf("):");
            const auto number = close < 0 ? std::nullopt : parseHex32(s.sliced(4, close - 4));
            if (!number)
                return std::nullopt;
            type = *number;
            s = s.sliced(close + 2);
        } else if (startsWithNoCase(s, "hex:")) {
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
    std::optional<QByteArray> readHexBytes(Bytes s) {
        QByteArray bytes;
        bool ok = true;
        for (;;) {
            const qsizetype comment = s.indexOf(';');
            s = trimBlanks(comment < 0 ? s : s.first(comment));
            const bool more = s.endsWith('\\');
            if (more)
                s.chop(1);
            ok = ok && appendHexBytes(s, bytes);
            if (!more || lines_.atEnd())
                break;
            s = lines_.next();
        }
        if (!ok)
            return std::nullopt;
        return bytes;
    }

    // One line's share of the byte list. A trailing comma is allowed, and needed before a line
    // break, but an empty item elsewhere is not.
    static bool appendHexBytes(Bytes s, QByteArray& bytes) {
        s = trimBlanks(s);
        qsizetype begin = 0;
        while (begin < s.size()) {
            qsizetype end = s.indexOf(',', begin);
            const bool last = end < 0;
            if (last)
                end = s.size();
            const Bytes item = trimBlanks(s.sliced(begin, end - begin));
            const auto value = item.size() <= 2 ? parseHex32(item) : std::nullopt;
            if (!value)
                return false;
            bytes.append(char(*value));
            begin = end + 1;
        }
        return true;
    }

    const QByteArray& text_;
    const std::vector<QStringList>& unread_;
    LineCursor lines_;
    bool passing_ = false; // in a key that is not read
    bool unicode_ = true;
    RegistryKey* current_ = nullptr;
    int skipped_ = 0;
};

} // namespace

bool RegistryReader::isHive(QStringView name) {
    static const QString hives[] = {
        QStringLiteral("HKEY_LOCAL_MACHINE"),  QStringLiteral("HKEY_CURRENT_USER"),
        QStringLiteral("HKEY_CLASSES_ROOT"),   QStringLiteral("HKEY_USERS"),
        QStringLiteral("HKEY_CURRENT_CONFIG"), QStringLiteral("HKEY_PERFORMANCE_DATA"),
        QStringLiteral("HKEY_DYN_DATA")};
    for (const QString& hive : hives)
        if (registryNamesEqual(name, hive))
            return true;
    return false;
}

RegistryParse RegistryReader::read(const QByteArray& bytes,
                                   const std::vector<QStringList>& unread) {
    RegistryParse result;
    const Decoded decoded = decode(bytes);
    if (!decoded.error.isEmpty()) {
        result.error = decoded.error;
        return result;
    }
    Parser parser(decoded.utf8, unread);
    if (!parser.readHeader()) {
        result.error = QStringLiteral("the first line is not \"%1\"")
                           .arg(QLatin1String(headerV5.data(), headerV5.size()));
        return result;
    }
    result.skippedLines = parser.run(*result.root);
    return result;
}
