#include "state/RegistryWriter.h"

#include <QtEndian>

namespace {

// Regedit breaks a hex line once it reaches 77 columns, so no line passes 80.
constexpr qsizetype hexLineLimit = 77;

void appendQuoted(QByteArray& out, QStringView text) {
    out += '"';
    qsizetype plain = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.utf16()[i];
        const char* escape = c == u'\\'   ? "\\\\"
                             : c == u'"'  ? "\\\""
                             : c == u'\n' ? "\\n"
                             : c == u'\r' ? "\\r"
                             : c == 0     ? "\\0"
                                          : nullptr;
        if (!escape)
            continue;
        out += text.sliced(plain, i - plain).toUtf8();
        out += escape;
        plain = i + 1;
    }
    out += text.sliced(plain).toUtf8();
    out += '"';
}

void appendName(QByteArray& out, const QString& name) {
    if (name.isEmpty())
        out += '@';
    else
        appendQuoted(out, name);
}

void appendHex(QByteArray& out, qsizetype column, const QByteArray& data) {
    static const char digits[] = "0123456789abcdef";
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        out += digits[byte >> 4];
        out += digits[byte & 15];
        if (i + 1 == data.size())
            break;
        out += ',';
        column += 3;
        if (column >= hexLineLimit) {
            out += "\\\n  ";
            column = 2;
        }
    }
}

// The quoted form holds a string only when it reads back exactly: one NUL at the very end and
// no control character or broken surrogate before it.
bool fitsQuotedForm(const RegistryValue& value, QString& text) {
    const QByteArray& data = value.data();
    if (value.type() != RegistryType::String || data.size() < 2 || data.size() % 2 != 0)
        return false;
    const qsizetype units = data.size() / 2 - 1;
    if (data[units * 2] != 0 || data[units * 2 + 1] != 0)
        return false;
    text = value.toString();
    if (text.size() != units)
        return false;
    for (qsizetype i = 0; i < units; ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
        if (c.isHighSurrogate() && i + 1 < units && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

void appendValue(QByteArray& out, const QString& name, const RegistryValue& value) {
    const qsizetype lineStart = out.size();
    appendName(out, name);
    out += '=';
    QString text;
    if (fitsQuotedForm(value, text)) {
        appendQuoted(out, text);
    } else if (value.type() == RegistryType::DWord && value.data().size() == 4) {
        out += "dword:";
        out += QByteArray::number(qFromLittleEndian<quint32>(value.data().constData()), 16)
                   .rightJustified(8, '0');
    } else {
        if (value.type() == RegistryType::Binary)
            out += "hex:";
        else
            out += "hex(" + QByteArray::number(value.type(), 16) + "):";
        appendHex(out, out.size() - lineStart, value.data());
    }
    out += '\n';
}

void appendKey(QByteArray& out, const QString& path, const RegistryKey& key) {
    if (key.valueCount() > 0 || key.subkeyCount() == 0) {
        out += '[';
        out += path.toUtf8();
        out += "]\n";
        key.forEachValue([&](const QString& name, const RegistryValue& value) {
            appendValue(out, name, value);
        });
        out += '\n';
    }
    key.forEachSubkey([&](const QString& name, const RegistryKey& subkey) {
        appendKey(out, path + u'\\' + name, subkey);
    });
}

} // namespace

QByteArray RegistryWriter::write(const RegistryKey& root) {
    QByteArray out = "Windows Registry Editor Version 5.00\n\n";
    root.forEachSubkey(
        [&](const QString& hive, const RegistryKey& key) { appendKey(out, hive, key); });
    return out;
}
