#include "state/RegistryReader.h"
#include "state/RegistryWriter.h"
#include "StateTestSupport.h"

#include <QStringList>

namespace {

const QString header = QStringLiteral("Windows Registry Editor Version 5.00");
const QStringList formKey{QStringLiteral("HKEY_CURRENT_USER"), QStringLiteral("."),
                          QStringLiteral("Tarnwick.ini"), QStringLiteral("TForm1")};

const RegistryValue* valueAt(const RegistryParse& parse, const QStringList& key,
                             const QString& name) {
    const RegistryKey* found = parse.root->find(key);
    return found ? found->value(name) : nullptr;
}

QString textAt(const RegistryParse& parse, const QStringList& key, const QString& name) {
    const RegistryValue* value = valueAt(parse, key, name);
    return value ? value->toString() : QStringLiteral("<missing>");
}

// The export regedit makes of the form section, in its own line ends.
QString windowsExport(const QString& lineEnd) {
    const QString path = QStringLiteral("C:\\Видео\\clip \"1\".avi");
    QStringList lines{
        header,
        QString(),
        QStringLiteral("[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1]"),
        QStringLiteral("\"ShowCmd\"=\"3\""),
        QStringLiteral("\"MPlayer_FileName\"=hex(2):") + hexList(registryString(path), 8, lineEnd),
        QStringLiteral("\"Flags\"=dword:0000000a"),
        QStringLiteral("\"Escaped\"=\"C:\\\\Movies\\\\\\\"x\\\".avi\""),
        QStringLiteral("@=\"default\""),
        QStringLiteral("\"Blob\"=hex:01,02,\\"),
        QStringLiteral("  03"),
        QString(),
    };
    return lines.join(lineEnd);
}

void expectWindowsExportRead(const RegistryParse& parse) {
    ASSERT_TRUE(parse.isExport()) << parse.error.toStdString();
    EXPECT_EQ(parse.skippedLines, 0);
    EXPECT_EQ(textAt(parse, formKey, "ShowCmd"), "3");
    EXPECT_EQ(textAt(parse, formKey, "MPlayer_FileName"),
              QStringLiteral("C:\\Видео\\clip \"1\".avi"));
    EXPECT_EQ(valueAt(parse, formKey, "MPlayer_FileName")->type(), RegistryType::ExpandString);
    EXPECT_EQ(*valueAt(parse, formKey, "Flags"),
              RegistryValue(RegistryType::DWord, QByteArray("\x0a\0\0\0", 4)));
    EXPECT_EQ(textAt(parse, formKey, "Escaped"), QStringLiteral("C:\\Movies\\\"x\".avi"));
    EXPECT_EQ(textAt(parse, formKey, ""), "default");
    EXPECT_EQ(*valueAt(parse, formKey, "Blob"),
              RegistryValue(RegistryType::Binary, QByteArray("\x01\x02\x03")));
}

} // namespace

TEST(RegistryReader, ReadsExportsInEveryEncodingWindowsAndLinuxWrite) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"UTF-16LE with BOM, CRLF (regedit)", utf16le(windowsExport("\r\n"))},
        {"UTF-8, LF", windowsExport("\n").toUtf8()},
        {"UTF-8 with BOM, CRLF", "\xEF\xBB\xBF" + windowsExport("\r\n").toUtf8()},
        {"UTF-8, lone CR", windowsExport("\r").toUtf8()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectWindowsExportRead(RegistryReader::read(c.bytes));
    }
}

TEST(RegistryReader, ReadsRegedit4ExportsInTheirEightBitCodePage) {
    // REGEDIT4 string bytes are the code page's, not UTF-16.
    const QByteArray bytes = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n"
                             "\"Name\"=\"Caf\xE9\"\r\n\"Path\"=hex(2):25,54,4d,50,25,00\r\n";
    const RegistryParse parse = RegistryReader::read(bytes);
    ASSERT_TRUE(parse.isExport());
    const QStringList key{"HKEY_CURRENT_USER", "Software"};
    EXPECT_EQ(textAt(parse, key, "Name"), QStringLiteral("Café"));
    EXPECT_EQ(textAt(parse, key, "Path"), "%TMP%");
}

TEST(RegistryReader, AppliesDeletionsAndMatchesNamesWithoutAsciiCase) {
    const QByteArray bytes = "Windows Registry Editor Version 5.00\n\n"
                             "; a comment\n"
                             "[HKEY_CURRENT_USER\\App]\n"
                             "\"Size\"=\"1\"\n"
                             "\"Gone\"=\"2\"\n"
                             "\"\xC3\x84rger\"=\"umlaut\"\n"
                             "[HKEY_CURRENT_USER\\App\\Child]\n"
                             "\"x\"=\"3\"\n"
                             "[hkey_current_user\\APP]\n"
                             "\"SIZE\"=\"one\" ; trailing comment\n"
                             "\"gone\"=-\n"
                             "\"\xC3\xA4rger\"=\"other\"\n"
                             "[-HKEY_CURRENT_USER\\app\\child]\n"
                             "[-HKEY_CURRENT_USER\\App\\NeverThere]\n";
    const RegistryParse parse = RegistryReader::read(bytes);
    ASSERT_TRUE(parse.isExport());
    EXPECT_EQ(parse.skippedLines, 0);
    const RegistryKey* app = parse.root->find({"HKEY_CURRENT_USER", "app"});
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->value(u"size")->toString(), "one");
    EXPECT_EQ(app->value(u"Gone"), nullptr);
    EXPECT_EQ(app->subkey(u"Child"), nullptr);
    // Only ASCII letters fold: Ä and ä are two names.
    EXPECT_EQ(app->valueCount(), 3);
    // The first spelling of a name stays.
    QStringList names;
    app->forEachValue(
        [&](const SharedBytes& name, const RegistryValue&) { names << name.toText(); });
    EXPECT_EQ(names, (QStringList{"Size", QStringLiteral("Ärger"), QStringLiteral("ärger")}));
}

TEST(RegistryReader, SkipsLinesItCannotReadAndKeepsTheRest) {
    struct Case {
        const char* line;
        bool dropsFollowingValues; // a bad key line must not let its values land elsewhere
    };
    const Case cases[] = {
        {"garbage", false},
        {"\"x\"=hex:zz,01", false},
        {"\"x\"=hex:01,,02", false},
        {"\"x\"=hex(100000000):01", false},
        {"\"x\"=\"unterminated", false},
        {"\"x\"=\"text\" junk", false},
        {"\"x\"=dword:123456789", false},
        {"\"x\"=dword:", false},
        {"\"x\"=", false},
        {"\"x\"", false},
        {"[HKEY_CURRENT_USER\\Broken", true},
        {"[NOT_A_HIVE\\Key]", true},
        {"[HKEY_CURRENT_USER\\\\Empty]", true},
        {"[-HKEY_CURRENT_USER]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QByteArray bytes = "Windows Registry Editor Version 5.00\n\n"
                                 "[HKEY_CURRENT_USER\\App]\n"
                                 "\"before\"=\"1\"\n" +
                                 QByteArray(c.line) + "\n\"after\"=\"2\"\n";
        const RegistryParse parse = RegistryReader::read(bytes);
        ASSERT_TRUE(parse.isExport());
        EXPECT_EQ(parse.skippedLines, 1);
        const RegistryKey* app = parse.root->find({"HKEY_CURRENT_USER", "App"});
        ASSERT_NE(app, nullptr);
        EXPECT_NE(app->value(u"before"), nullptr);
        EXPECT_EQ(app->value(u"x"), nullptr);
        EXPECT_EQ(app->value(u"after") != nullptr, !c.dropsFollowingValues);
    }
}

TEST(RegistryReader, ConsumesContinuationLinesOfABadHexValue) {
    const QByteArray bytes = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\App]\n"
                             "\"bad\"=hex:01,zz,\\\n  \"fake\"=\"1\"\n\"good\"=\"2\"\n";
    const RegistryParse parse = RegistryReader::read(bytes);
    const RegistryKey* app = parse.root->find({"HKEY_CURRENT_USER", "App"});
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->value(u"fake"), nullptr);
    EXPECT_EQ(app->value(u"bad"), nullptr);
    EXPECT_NE(app->value(u"good"), nullptr);
}

TEST(RegistryReader, TellsARegistryExportFromAnythingElse) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool isExport;
    };
    const Case cases[] = {
        {"empty file", "", true},
        {"blank lines before the header", "\n\r\n  \n" + header.toUtf8() + "\n", true},
        {"header only", header.toUtf8(), true},
        {"REGEDIT4", "REGEDIT4\n", true},
        {"another first line", "[HKEY_CURRENT_USER\\App]\n\"a\"=\"b\"\n", false},
        {"an INI file", "[General]\nsize=1\n", false},
        {"header in other case", "windows registry editor version 5.00\n", false},
        {"binary noise",
         QByteArray("\x7f"
                    "ELF\x02\x01\x01\0\0\0",
                    10),
         false},
        {"invalid UTF-8 after the header", header.toUtf8() + "\n\n\"a\"=\"\xC3\x28\"\n", false},
        {"a surrogate in UTF-8", header.toUtf8() + "\n\n\"a\"=\"\xED\xA0\x80\"\n", false},
        {"an overlong NUL in UTF-8", header.toUtf8() + "\n\n\"a\"=\"\xC0\x80\"\n", false},
        {"UTF-16LE without a byte-order mark", utf16le(header).mid(2), false},
        {"UTF-16LE cut in half a character", utf16le(header + "\r\n").chopped(1), false},
        {"UTF-16LE with a lone surrogate",
         utf16le(header + "\r\n\r\n[HKEY_CURRENT_USER\\") + QByteArray("\x00\xD8]\x00", 4), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RegistryParse parse = RegistryReader::read(c.bytes);
        EXPECT_EQ(parse.isExport(), c.isExport) << parse.error.toStdString();
        if (!c.isExport) {
            EXPECT_FALSE(parse.error.isEmpty());
        }
    }
}

TEST(RegistryWriter, WritesTheExportFormat) {
    RegistryKey root;
    RegistryKey& form = root.create(formKey);
    form.setValue("ShowCmd", RegistryValue::fromString("1"));
    form.setValue("Path", RegistryValue::fromString(QStringLiteral("C:\\a \"b\"")));
    form.setValue("Two\nLines", RegistryValue::fromString("a\nb"));
    form.setValue("", RegistryValue::fromString(QStringLiteral("ё")));
    form.setValue("Flags", RegistryValue(RegistryType::DWord, QByteArray("\x0a\0\0\0", 4)));
    form.setValue("Raw", RegistryValue(RegistryType::Binary, QByteArray(30, '\x5a')));
    form.setValue("Env", RegistryValue::fromString("%TMP%", RegistryType::ExpandString));
    root.create({"HKEY_CURRENT_USER", ".", "Tarnwick.ini", "TForm1.ListBox1_Items"});
    const QByteArray expected =
        "Windows Registry Editor Version 5.00\n"
        "\n"
        "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1]\n"
        "\"ShowCmd\"=\"1\"\n"
        "\"Path\"=\"C:\\\\a \\\"b\\\"\"\n"
        "\"Two\\nLines\"=hex(1):61,00,0a,00,62,00,00,00\n"
        "@=\"\xD1\x91\"\n"
        "\"Flags\"=dword:0000000a\n"
        "\"Raw\"=hex:5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,5a,\\\n"
        "  5a,5a,5a,5a,5a,5a,5a\n"
        "\"Env\"=hex(2):25,00,54,00,4d,00,50,00,25,00,00,00\n"
        "\n"
        "[HKEY_CURRENT_USER\\.\\Tarnwick.ini\\TForm1.ListBox1_Items]\n"
        "\n";
    EXPECT_EQ(RegistryWriter::write(root).toStdString(), expected.toStdString());
}

TEST(RegistryWriter, WritesWhatItReadsBackAsTheSameTree) {
    RegistryKey root;
    RegistryKey& key = root.create({"HKEY_CURRENT_USER", "Software", "Key ]with[ \"odd\" name"});
    key.setValue("Multi",
                 RegistryValue(RegistryType::MultiString,
                               registryString("a") + registryString("b") + QByteArray(2, 0)));
    key.setValue("Empty", RegistryValue(RegistryType::Binary, {}));
    key.setValue("Null text", RegistryValue::fromString(QString()));
    key.setValue("Null expandable text",
                 RegistryValue::fromString(QString(), RegistryType::ExpandString));
    key.setValue("Short dword", RegistryValue(RegistryType::DWord, QByteArray("\1\2", 2)));
    key.setValue("Odd string", RegistryValue(RegistryType::String, QByteArray("a\0b", 3)));
    key.setValue("No NUL", RegistryValue(RegistryType::String, QByteArray("a\0", 2)));
    key.setValue("Type 0xffff", RegistryValue(0xffff, QByteArray(200, '\x01')));
    key.setValue(QString::fromUtf16(u"Nul\0in name", 11), RegistryValue::fromString("x"));
    key.setValue("Back\\slash", RegistryValue::fromString(QStringLiteral("\x7f\t")));
    // QString::fromUtf8 would drop a byte-order mark at the start of a name.
    key.setValue(QStringLiteral("\uFEFF\uFEFFmarked"), RegistryValue::fromString("x"));
    root.create({"HKEY_LOCAL_MACHINE", QStringLiteral("\uFEFFEmpty")});
    root.create({"HKEY_USERS"});

    const QByteArray bytes = RegistryWriter::write(root);
    const RegistryParse parse = RegistryReader::read(bytes);
    ASSERT_TRUE(parse.isExport());
    EXPECT_EQ(parse.skippedLines, 0);
    EXPECT_TRUE(*parse.root == root) << bytes.toStdString();
}

TEST(RegistryKey, FindsEveryValueThroughAddsAndRemovesInAnyOrder) {
    RegistryKey key;
    constexpr int count = 3000;
    for (int i = 0; i < count; ++i)
        key.setValue(QStringLiteral("Item%1").arg(i),
                     RegistryValue::fromString(QString::number(i)));
    // Removing in a scattered order, in another letter case, moves entries around the index.
    for (int i = 0; i < count; i += 3)
        EXPECT_TRUE(key.removeValue(QStringLiteral("ITEM%1").arg((i * 7) % count)));
    EXPECT_FALSE(key.removeValue(u"ITEM0"));
    key.setValue("item0", RegistryValue::fromString("again"));
    QStringList order;
    key.forEachValue(
        [&](const SharedBytes& name, const RegistryValue&) { order << name.toText(); });
    EXPECT_EQ(order.size(), key.valueCount());
    EXPECT_EQ(order.back(), "item0");
    for (int i = 1; i < count; ++i) {
        const bool removed = i % 3 == 0;
        const RegistryValue* value = key.value(QStringLiteral("iTeM%1").arg(i));
        ASSERT_EQ(value == nullptr, removed) << i;
        if (value) {
            EXPECT_EQ(value->toString(), QString::number(i));
        }
    }
}
