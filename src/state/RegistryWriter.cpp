#include "state/RegistryWriter.h"

#include <QStringEncoder>
#include <QtEndian>

namespace {

// Regedit breaks a hex line once it reaches 77 columns, so no line passes 80.
constexpr qsizetype hexLineLimit = 77;

// Whether the quoted form holds text exactly: no control character and no broken surrogate
// pair. Tells in escapes whether the text holds a \ or ", which go escaped.
bool fitsQuotes(QStringView text, bool& escapes) {
    // No early exit and no branch, so the loop runs on vectors; text with a surrogate is looked
    // at again.
    unsigned control = 0;
    unsigned surrogate = 0;
    unsigned escaped = 0;
    const char16_t* units = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = units[i];
        control |= unsigned(c < 0x20) | unsigned(c == 0x7F);
        surrogate |= unsigned((c & 0xF800) == 0xD800);
        escaped |= unsigned(c == u'\\') | unsigned(c == u'"');
    }
    escapes = escaped != 0;
    return control == 0 && !(surrogate != 0 && hasBrokenSurrogate(text));
}

// Text between quotes with \ and " escaped; a name also has the line breaks and NULs a line
// cannot hold escaped.
void appendQuoted(QString& out, QStringView text, bool isName, bool escapes = true) {
    out += u'"';
    qsizetype plain = 0;
    for (qsizetype i = 0; escapes && i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char16_t escaped = c == u'\\' || c == u'"' ? c
                                 : !isName               ? 0
                                 : c == u'\n'            ? u'n'
                                 : c == u'\r'            ? u'r'
                                 : c == 0                ? u'0'
                                                         : 0;
        if (escaped == 0)
            continue;
        out += text.sliced(plain, i - plain);
        out += u'\\';
        out += QChar(escaped);
        plain = i + 1;
    }
    out += text.sliced(plain);
    out += u'"';
}

void appendHex(QString& out, qsizetype column, const QByteArray& data) {
    static constexpr char16_t digits[] = u"0123456789abcdef";
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        out += QChar(digits[byte >> 4]);
        out += QChar(digits[byte & 15]);
        if (i + 1 == data.size())
            break;
        out += u',';
        column += 3;
        if (column >= hexLineLimit) {
            out += u"\\\n  ";
            column = 2;
        }
    }
}

void appendValue(QString& out, const QString& name, const RegistryValue& value) {
    const qsizetype lineStart = out.size();
    if (name.isEmpty())
        out += u'@';
    else
        appendQuoted(out, name, true);
    out += u'=';
    const QByteArray data = value.isText() ? QByteArray() : value.data();
    const QString text = value.isText() ? value.text() : QString();
    bool escapes = false;
    if (value.type() == RegistryType::String && value.isText() && fitsQuotes(text, escapes)) {
        appendQuoted(out, text, false, escapes);
    } else if (value.type() == RegistryType::DWord && data.size() == 4) {
        out += QStringLiteral("dword:%1")
                   .arg(qFromLittleEndian<quint32>(data.constData()), 8, 16, QChar(u'0'));
    } else {
        out += value.type() == RegistryType::Binary
                   ? QStringLiteral("hex:")
                   : QStringLiteral("hex(%1):").arg(value.type(), 0, 16);
        appendHex(out, out.size() - lineStart, value.data());
    }
    out += u'\n';
}

// The text being written, handed on in pieces of whole lines: a surrogate pair never straddles
// two pieces.
class Output {
public:
    explicit Output(const std::function<void(QByteArrayView)>& out) : out_(out) {
        text.reserve(2 * pieceSize);
    }
    ~Output() { flush(); }

    void endLine() {
        if (text.size() >= pieceSize)
            flush();
    }

    QString text;

private:
    // A 100,000-item list is 15 MB as text and 7.5 MB in UTF-8: held whole, the fresh memory
    // took a save 12,700 page faults where pieces take 6,200, and 128 ms where pieces take 115
    // (the median of a save's, each way, in one run).
    static constexpr qsizetype pieceSize = 16384;

    void flush() {
        utf8_.resize(3 * text.size());
        const char* end = encoder_.appendToBuffer(utf8_.data(), text);
        out_(QByteArrayView(utf8_.constData(), end - utf8_.constData()));
        text.resize(0);
    }

    const std::function<void(QByteArrayView)>& out_;
    QStringEncoder encoder_{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
    QByteArray utf8_;
};

void appendKey(Output& out, const QString& path, const RegistryKey& key) {
    if (key.valueCount() > 0 || key.subkeyCount() == 0) {
        out.text += u'[';
        out.text += path;
        out.text += u"]\n";
        out.endLine();
        for (const auto& [name, value] : key.values()) {
            appendValue(out.text, name, value);
            out.endLine();
        }
        out.text += u'\n';
    }
    for (const auto& [name, subkey] : key.subkeys())
        appendKey(out, path + u'\\' + name, *subkey);
}

} // namespace

void RegistryWriter::write(const RegistryKey& root,
                           const std::function<void(QByteArrayView utf8)>& out) {
    Output output(out);
    output.text += u"Windows Registry Editor Version 5.00\n\n";
    for (const auto& [hive, key] : root.subkeys())
        appendKey(output, hive, *key);
}

QByteArray RegistryWriter::write(const RegistryKey& root) {
    QByteArray bytes;
    write(root, [&](QByteArrayView utf8) { bytes.append(utf8); });
    return bytes;
}
