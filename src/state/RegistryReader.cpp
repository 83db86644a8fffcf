#include "state/RegistryReader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <QStringDecoder>
#include <QtEndian>

namespace {

using Bytes = QByteArrayView;

constexpr Bytes headerV5("Windows Registry Editor Version 5.00");
constexpr Bytes headerV4("REGEDIT4");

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

// An empty line, blanks or a comment: passed over wherever it stands.
bool saysNothing(Bytes line) {
    line = trimLeft(line);
    return line.isEmpty() || line[0] == ';' || line[0] == '#';
}

// UTF-8 to text, keeping a byte-order mark at the start, which QString::fromUtf8 drops.
QString textOf(Bytes utf8) {
    if (!utf8.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(utf8);
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    return decoder(utf8);
}

struct Decoded {
    QByteArray utf8;
    QString error;
};

// Brings every encoding to UTF-8, which the parser reads; UTF-8 is read as it is.
Decoded decode(const QByteArray& bytes) {
    const Bytes view(bytes);
    for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        const Bytes mark =
            encoding == QStringConverter::Utf16LE ? Bytes("\xFF\xFE", 2) : Bytes("\xFE\xFF", 2);
        if (!view.startsWith(mark))
            continue;
        if (view.size() % 2 != 0)
            return {{}, QStringLiteral("the text ends in half a character")};
        // A byte-order mark after the one that told the encoding is text, kept as it is.
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless |
                                             QStringConverter::Flag::ConvertInitialBom);
        const QString text = decoder(view.sliced(2));
        if (decoder.hasError() || text.size() != view.size() / 2 - 1 || hasBrokenSurrogate(text))
            return {{}, QStringLiteral("the text is not valid UTF-16")};
        return {text.toUtf8(), {}};
    }
    const bool marked = view.startsWith("\xEF\xBB\xBF");
    if (view.sliced(marked ? 3 : 0).isValidUtf8())
        return {marked ? bytes.sliced(3) : bytes, {}};
    // Old exports are in the system's 8-bit code page; Latin-1 keeps every byte.
    if (view.startsWith(headerV4))
        return {QString::fromLatin1(view).toUtf8(), {}};
    return {{}, QStringLiteral("the text is not valid UTF-8")};
}

// Walks the lines; a line ends at LF, CR LF or a lone CR.
class LineCursor {
public:
    explicit LineCursor(Bytes text) : text_(text) {}
    bool atEnd() const { return pos_ >= text_.size(); }

    Bytes next() {
        begin_ = pos_;
        // Each kind of line end is looked for again only once passed: a file of lone CRs has
        // no LF to find, and looking for one at every line would read the file to its end.
        if (lf_ < pos_)
            lf_ = find('\n');
        if (cr_ < pos_)
            cr_ = find('\r');
        const qsizetype end = std::min(lf_, cr_);
        const bool crlf = end == cr_ && end + 1 == lf_;
        pos_ = end + (crlf ? 2 : 1);
        return text_.sliced(begin_, end - begin_);
    }
    // Makes the line next() gave the next one again.
    void back() { pos_ = begin_; }

private:
    qsizetype find(char c) const {
        const void* at = std::memchr(text_.data() + pos_, c, size_t(text_.size() - pos_));
        return at ? static_cast<const char*>(at) - text_.data() : text_.size();
    }

    Bytes text_;
    qsizetype pos_ = 0;
    qsizetype begin_ = 0;
    qsizetype lf_ = -1;
    qsizetype cr_ = -1;
};

// A quoted string at s[0] == '"'. \\ and \" are the escapes regedit writes; \n, \r and \0 are
// accepted as other exporters write them; any other backslash stays as it is.
class QuotedText {
public:
    // Moves s past the closing quote; false when there is none.
    bool read(Bytes& s) {
        qsizetype i = s.indexOf('"', 1);
        // A quote after a backslash may be escaped: then the text is walked.
        escaped_ = s.first(i < 0 ? s.size() : i).indexOf('\\', 1) >= 0;
        if (escaped_) {
            for (i = 1; i < s.size() && s[i] != '"';)
                i += s[i] == '\\' ? 2 : 1;
        }
        if (i < 0 || i >= s.size())
            return false;
        raw_ = s.sliced(1, i - 1);
        s = s.sliced(i + 1);
        return true;
    }

    Bytes raw() const { return raw_; }
    bool escaped() const { return escaped_; }

    QString text() const {
        if (!escaped_)
            return textOf(raw_);
        QByteArray out;
        out.reserve(raw_.size());
        for (qsizetype i = 0; i < raw_.size(); ++i) {
            const char e = i + 1 < raw_.size() ? raw_[i + 1] : 0;
            const char mapped = e == 'n' ? '\n' : e == 'r' ? '\r' : e == '0' ? '\0' : e;
            if (raw_[i] == '\\' && (mapped != e || e == '\\' || e == '"')) {
                out.append(mapped);
                ++i;
            } else {
                out.append(raw_[i]);
            }
        }
        return textOf(out);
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
        parts.append(textOf(path.sliced(begin, end - begin)));
        if (end == path.size())
            break;
        begin = end + 1;
    }
    if (!RegistryReader::isHive(parts.front()))
        return std::nullopt;
    return parts;
}

// The bytes of an 8-bit string as UTF-16LE, one unit for each byte.
QByteArray widened(const QByteArray& bytes) {
    QByteArray wide(2 * bytes.size(), '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        wide[2 * i] = bytes[i];
    return wide;
}

// A value line as read, its name and text not yet made: a value of a key that is not kept
// costs no allocation.
struct ValueLine final : RegistryValueLine {
    QuotedText nameText; // the default value's @ reads as the empty name
    enum { Remove, Text, Data } kind = Remove;
    QuotedText text;
    quint32 type = RegistryType::None;
    QByteArray data;

    std::optional<QLatin1StringView> plainName() const override {
        const Bytes raw = nameText.raw();
        if (nameText.escaped() ||
            std::any_of(raw.begin(), raw.end(), [](char c) { return uchar(c) >= 0x80; }))
            return std::nullopt;
        return QLatin1StringView(raw.data(), raw.size());
    }
    QString name() const override { return nameText.text(); }
    std::optional<RegistryValue> value() const override {
        if (kind == Remove)
            return std::nullopt;
        return kind == Text ? RegistryValue::fromText(text.text()) : RegistryValue(type, data);
    }
};

class Parser {
public:
    Parser(Bytes text, RegistryKey& root, const QList<QStringList>& dropped, const RegistryTap& tap)
        : lines_(text), root_(root), dropped_(dropped), tap_(tap) {}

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

    int run() {
        while (!lines_.atEnd()) {
            const Bytes line = trimLeft(lines_.next());
            if (saysNothing(line))
                continue;
            if (line[0] == '[')
                readKeyLine(line);
            else if (line[0] == '"' || line[0] == '@')
                readValueLine(line);
            else
                ++skipped_;
        }
        return skipped_;
    }

private:
    void readKeyLine(Bytes line) {
        // The values after a bad key line belong to no key we know.
        current_ = nullptr;
        tapping_ = false;
        line = trimBlanks(line);
        if (line.size() < 2 || !line.endsWith(']')) {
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
            if (RegistryKey* key = root_.find(parent))
                key->removeSubkey(last);
            if (tap_.sink && registryPathWithin(tap_.path, *path))
                tap_.sink->keyRemoved();
            return;
        }
        for (const QStringList& dropped : dropped_) {
            if (registryPathWithin(*path, dropped)) {
                // The keys above are made as the line would make them.
                root_.create(path->first(dropped.size() - 1));
                return;
            }
        }
        current_ = &root_.create(*path);
        tapping_ =
            tap_.sink && path->size() == tap_.path.size() && registryPathWithin(*path, tap_.path);
    }

    void readValueLine(Bytes line) {
        std::optional<ValueLine> parsed = parseValue(line);
        if (!parsed) {
            ++skipped_;
            return;
        }
        if (!current_)
            return;
        if (tapping_)
            tap_.sink->valueRead(*parsed);
        else if (parsed->kind == ValueLine::Remove)
            current_->removeValue(parsed->name());
        else
            current_->setValue(parsed->name(), *parsed->value());
    }

    std::optional<ValueLine> parseValue(Bytes s) {
        ValueLine out;
        if (s[0] == '@')
            s = s.sliced(1);
        else if (!out.nameText.read(s))
            return std::nullopt;
        s = trimLeft(s);
        if (!s.startsWith('='))
            return std::nullopt;
        s = trimLeft(s.sliced(1));
        if (s.startsWith('-'))
            return isEndOfData(s.sliced(1)) ? std::optional(std::move(out)) : std::nullopt;
        if (s.startsWith('"')) {
            if (!out.text.read(s) || !isEndOfData(s))
                return std::nullopt;
            out.kind = ValueLine::Text;
            return out;
        }
        if (startsWithNoCase(s, "dword:")) {
            s = s.sliced(6);
            const qsizetype comment = s.indexOf(';');
            const auto number = parseHex32(trimBlanks(comment < 0 ? s : s.first(comment)));
            if (!number)
                return std::nullopt;
            out.kind = ValueLine::Data;
            out.type = RegistryType::DWord;
            out.data.resize(4);
            qToLittleEndian<quint32>(*number, out.data.data());
            return out;
        }
        out.kind = ValueLine::Data;
        out.type = RegistryType::Binary;
        if (startsWithNoCase(s, "hex(")) {
            const qsizetype close = s.indexOf("):");
            const auto number = close < 0 ? std::nullopt : parseHex32(s.sliced(4, close - 4));
            if (!number)
                return std::nullopt;
            out.type = *number;
            s = s.sliced(close + 2);
        } else if (startsWithNoCase(s, "hex:")) {
            s = s.sliced(4);
        } else {
            return std::nullopt;
        }
        std::optional<QByteArray> bytes = readHexBytes(s);
        if (!bytes)
            return std::nullopt;
        // An 8-bit export holds the strings' 8-bit bytes; Windows stores them widened.
        const bool text = out.type == RegistryType::String ||
                          out.type == RegistryType::ExpandString ||
                          out.type == RegistryType::MultiString;
        out.data = !unicode_ && text ? widened(*bytes) : *bytes;
        return out;
    }

    // Comma-separated hex bytes. A line ending in a comma and a backslash goes on on the next
    // line that says something, even when an item before was bad; a key line is never more
    // data: the value ends there, cut short, and the key line is read as such.
    std::optional<QByteArray> readHexBytes(Bytes s) {
        QByteArray bytes;
        bool ok = true;
        for (;;) {
            const qsizetype comment = s.indexOf(';');
            s = trimBlanks(comment < 0 ? s : s.first(comment));
            // A backslash goes on only where an item would start: in "65\" it is a bad item.
            const Bytes items = s.endsWith('\\') ? trimBlanks(s.chopped(1)) : s;
            const bool more = items.size() < s.size() && (items.isEmpty() || items.endsWith(','));
            ok = appendHexBytes(more ? items : s, bytes) && ok;
            if (!more)
                break;
            Bytes next;
            do {
                if (lines_.atEnd())
                    return ok ? std::optional(bytes) : std::nullopt;
                next = lines_.next();
            } while (saysNothing(next));
            if (trimLeft(next).startsWith('[')) {
                lines_.back();
                return std::nullopt;
            }
            s = next;
        }
        return ok ? std::optional(bytes) : std::nullopt;
    }

    // One line's share of the byte list: items of one or two hex digits. A trailing comma is
    // allowed, and needed before a line break, but an empty item elsewhere is not.
    static bool appendHexBytes(Bytes s, QByteArray& bytes) {
        qsizetype i = 0;
        const auto skipBlanks = [&] {
            while (i < s.size() && isBlank(s[i]))
                ++i;
        };
        for (;;) {
            skipBlanks();
            if (i == s.size())
                return true;
            int value = hexDigit(s[i]);
            if (value < 0)
                return false;
            if (++i < s.size() && hexDigit(s[i]) >= 0)
                value = value * 16 + hexDigit(s[i++]);
            bytes.append(char(value));
            skipBlanks();
            if (i == s.size())
                return true;
            if (s[i++] != ',')
                return false;
        }
    }

    LineCursor lines_;
    RegistryKey& root_;
    const QList<QStringList>& dropped_;
    const RegistryTap& tap_;
    RegistryKey* current_ = nullptr;
    bool tapping_ = false; // whether current_ is the tapped key
    bool unicode_ = true;
    int skipped_ = 0;
};

} // namespace

bool RegistryReader::isHive(QStringView name) {
    constexpr QStringView hives[] = {
        u"HKEY_LOCAL_MACHINE",  u"HKEY_CURRENT_USER",     u"HKEY_CLASSES_ROOT", u"HKEY_USERS",
        u"HKEY_CURRENT_CONFIG", u"HKEY_PERFORMANCE_DATA", u"HKEY_DYN_DATA"};
    return std::any_of(std::begin(hives), std::end(hives),
                       [&](QStringView hive) { return registryNamesEqual(name, hive); });
}

RegistryParse RegistryReader::read(const QByteArray& bytes, const QList<QStringList>& dropped,
                                   const RegistryTap& tap) {
    RegistryParse result;
    const Decoded decoded = decode(bytes);
    if (!decoded.error.isEmpty()) {
        result.error = decoded.error;
        return result;
    }
    Parser parser(decoded.utf8, result.root, dropped, tap);
    if (!parser.readHeader()) {
        result.error = QStringLiteral("the first line is not \"%1\"").arg(QLatin1String(headerV5));
        return result;
    }
    result.skippedLines = parser.run();
    return result;
}
