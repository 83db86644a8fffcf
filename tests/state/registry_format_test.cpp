/*
 * Checks the code that turns a Windows registry export into a tree of keys and values, and writes
 * such a tree out again. RegistryReader::read() gives a RegistryParse with the tree, a count of
 * skipped lines and, when the text is no export, an error; what RegistryWriter::write() makes must
 * read back as an equal tree. Reading with a key left out, or with one key's values handed to a
 * NumberedValues, is checked against a full read with the same part taken away. The last tests
 * exercise the containers under the tree, which find names without ASCII case and keep the order
 * of adding.
 */
#include "state/NumberedValues.h"
#include "state/RegistryReader.h"
#include "state/RegistryWriter.h"
#include "StateTestSupport.h"

#include <optional>
#include <QStringList>

namespace {

const QString header = QStringLiteral("Windows Registry Editor Version 5.00");
const QStringList formKey{QStringLiteral("HKEY_CURRENT_USER"), QStringLiteral("."),
                          QStringLiteral("Tarnwick.ini"), QStringLiteral("TForm1")};

const RegistryValue* valueAt(const RegistryParse& parse, const QStringList& key,
                             const QString& name) {
    const RegistryKey* found = parse.root.find(key);
    return found ? found->value(name) : nullptr;
}

// A missing value gives a text that no check expects, so the check reports it instead of following
// a null pointer.
QString textAt(const RegistryParse& parse, const QStringList& key, const QString& name) {
    const RegistryValue* value = valueAt(parse, key, name);
    return value ? value->text() : QStringLiteral("<missing>");
}

// The export regedit makes of the form section, in its own line ends.
QString windowsExport(const QString& lineEnd) {
    // hexList() breaks its lines with lineEnd too, so each kind of line end is also met in the
    // middle of a hex value.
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
    // An ASSERT in this function returns from it alone, so the caller goes on with its next case.
    ASSERT_TRUE(parse.isExport()) << parse.error.toStdString();
    EXPECT_EQ(parse.skippedLines, 0);
    EXPECT_EQ(textAt(parse, formKey, "ShowCmd"), "3");
    EXPECT_EQ(textAt(parse, formKey, "MPlayer_FileName"),
              QStringLiteral("C:\\Видео\\clip \"1\".avi"));
    EXPECT_EQ(valueAt(parse, formKey, "MPlayer_FileName")->type(), RegistryType::ExpandString);
    // The digits of a dword are written highest first and stored lowest byte first: 0000000a
    // becomes 0a 00 00 00. The length is given because the data holds NULs.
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
        // The checks sit in a shared function, so without this a failure would not tell which
        // encoding it came from.
        SCOPED_TRACE(c.name);
        expectWindowsExportRead(RegistryReader::read(c.bytes));
    }
}

TEST(RegistryReader, ReadsRegedit4ExportsInTheirEightBitCodePage) {
    // REGEDIT4 string bytes are the code page's, not UTF-16.
    const QByteArray bytes = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n"
                             "\"Name\"=\"Caf\xE9\"\r\n\"Path\"=hex(2):25,54,4d,50,25,00\r\n";
    // E9 is é in the code page. The hex bytes 25,54,4d,50,25,00 are one character each, "%TMP%",
    // and the closing 00 is not part of the text; taken as UTF-16 they would make three units.
    const RegistryParse parse = RegistryReader::read(bytes);
    ASSERT_TRUE(parse.isExport());
    const QStringList key{"HKEY_CURRENT_USER", "Software"};
    EXPECT_EQ(textAt(parse, key, "Name"), QStringLiteral("Café"));
    EXPECT_EQ(textAt(parse, key, "Path"), "%TMP%");
}

TEST(RegistryReader, WidensTheStringsOfRegedit4ExportsAsWindowsDoes) {
    // Windows stores the 8-bit bytes of REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ widened, one
    // UTF-16 unit each; other types keep their bytes, and a version 5.00 export is UTF-16 already.
    const QByteArray eightBit("a\xE9\0b\0\0", 6);
    // Six bytes become twelve, each followed by a zero: E9 turns into E9 00. The zeros are octal
    // \0, since \x00 before the b would take it in as one more hex digit.
    const QByteArray wide("a\0\xE9\0\0\0b\0\0\0\0\0", 12);
    struct Case {
        const char* header;
        const char* type;
        QByteArray data;
    };
    const Case cases[] = {
        {"REGEDIT4", "hex(1)", wide},
        {"REGEDIT4", "hex(2)", wide},
        {"REGEDIT4", "hex(7)", wide},
        {"REGEDIT4", "hex", eightBit},
        {"REGEDIT4", "hex(0)", eightBit},
        {"REGEDIT4", "hex(b)", eightBit},
        {"Windows Registry Editor Version 5.00", "hex(7)", eightBit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.header) + " " + c.type);
        const QByteArray bytes = QByteArray(c.header) +
                                 "\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n" + "\"v\"=" + c.type +
                                 ":61,e9,00,62,00,00\r\n";
        const RegistryParse parse = RegistryReader::read(bytes);
        const RegistryValue* value = valueAt(parse, {"HKEY_CURRENT_USER", "Software"}, "v");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->data(), c.data);
        // Saved under the 5.00 header, the value reads back as the same bytes.
        EXPECT_TRUE(RegistryReader::read(RegistryWriter::write(parse.root)).root == parse.root);
    }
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
    // Lines take effect in order: the second block finds the same key in another case, overwrites
    // Size and removes Gone, and the deleted-key line takes Child away. Removing a key that was
    // never there is no error and adds nothing to skippedLines.
    const RegistryParse parse = RegistryReader::read(bytes);
    ASSERT_TRUE(parse.isExport());
    EXPECT_EQ(parse.skippedLines, 0);
    const RegistryKey* app = parse.root.find({"HKEY_CURRENT_USER", "app"});
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->value(u"size")->text(), "one");
    EXPECT_EQ(app->value(u"Gone"), nullptr);
    EXPECT_EQ(app->subkey(u"Child"), nullptr);
    // Only ASCII letters fold: Ä and ä are two names.
    EXPECT_EQ(app->valueCount(), 3);
    // The first spelling of a name stays.
    QStringList names;
    for (const auto& value : app->values())
        names << value.first;
    EXPECT_EQ(names, (QStringList{"Size", QStringLiteral("Ärger"), QStringLiteral("ärger")}));
}

TEST(RegistryReader, SkipsLinesItCannotReadAndKeepsTheRest) {
    struct Case {
        const char* line;
        bool dropsFollowingValues; // a bad key line must not let its values land elsewhere
    };
    // hex(100000000) is one past the largest 32-bit type number, and 123456789 has a digit more
    // than a dword holds. A hive by itself cannot be deleted.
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
        // The bad line stands between two good values: "before" shows that what was read stays,
        // "after" where the reader stands once it has skipped the line.
        const QByteArray bytes = "Windows Registry Editor Version 5.00\n\n"
                                 "[HKEY_CURRENT_USER\\App]\n"
                                 "\"before\"=\"1\"\n" +
                                 QByteArray(c.line) + "\n\"after\"=\"2\"\n";
        const RegistryParse parse = RegistryReader::read(bytes);
        ASSERT_TRUE(parse.isExport());
        // Stays 1 after a bad key line too: "after" is dropped there for want of a key, but is not
        // counted.
        EXPECT_EQ(parse.skippedLines, 1);
        const RegistryKey* app = parse.root.find({"HKEY_CURRENT_USER", "App"});
        ASSERT_NE(app, nullptr);
        EXPECT_NE(app->value(u"before"), nullptr);
        EXPECT_EQ(app->value(u"x"), nullptr);
        EXPECT_EQ(app->value(u"after") != nullptr, !c.dropsFollowingValues);
    }
}

TEST(RegistryReader, ConsumesContinuationLinesOfABadHexValue) {
    // The comma and backslash after zz still promise another line, so "fake" is swallowed as part
    // of the bad value rather than set as a value of its own. Reading goes on at "good".
    const QByteArray bytes = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\App]\n"
                             "\"bad\"=hex:01,zz,\\\n  \"fake\"=\"1\"\n\"good\"=\"2\"\n";
    const RegistryParse parse = RegistryReader::read(bytes);
    const RegistryKey* app = parse.root.find({"HKEY_CURRENT_USER", "App"});
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->value(u"fake"), nullptr);
    EXPECT_EQ(app->value(u"bad"), nullptr);
    EXPECT_NE(app->value(u"good"), nullptr);
}

TEST(RegistryReader, ReadsHexLinesAsWindowsImportsThem) {
    // Between "before" and "after" in HKEY_CURRENT_USER\Other, the lines of a value "x".
    struct Case {
        const char* name;
        QByteArray lines;
        std::optional<QByteArray> x; // nothing: the value is rejected
        const char* afterIn;         // the key "after" lands in; null: none
    };
    const std::optional<QByteArray> rejected;
    // A hex value goes on when its line ends in a comma and a backslash, or in a backslash
    // straight after the colon. Blanks or a comment may follow the backslash, and comments and
    // empty lines may stand between. A key line ends the value and is read in its own right, which
    // the rows show by where "after" lands.
    const Case cases[] = {
        {"one line", "\"x\"=hex:01,02", QByteArray("\1\2"), "Other"},
        {"lines going on after a comma and a backslash", "\"x\"=hex:01,\\\n  02,\\\n  03",
         QByteArray("\1\2\3"), "Other"},
        {"a comment, an empty line and blanks between",
         "\"x\"=hex:01,02,\\\n; a comment\n\n   \n\t\n  03,04", QByteArray("\1\2\3\4"), "Other"},
        {"CR CR LF line ends between", "\"x\"=hex:01,\\\r\r\n  02,\\\r\r\n  03",
         QByteArray("\1\2\3"), "Other"},
        {"a comment after the backslash", "\"x\"=hex:01,\\ ; more below\n  02", QByteArray("\1\2"),
         "Other"},
        {"the backslash alone after the type", "\"x\"=hex(0):\\\n  01", QByteArray("\1"), "Other"},
        // Not a continuation: the value is rejected and the next line read as it is.
        {"no comma before the backslash", "\"x\"=hex:01,65\\", rejected, "Other"},
        {"no comma before the backslash, then a key line",
         "\"x\"=hex:01,65\\\n[HKEY_CURRENT_USER\\App]", rejected, "App"},
        {"two backslashes, then a key line", "\"x\"=hex(0):\\\\\n[HKEY_CURRENT_USER\\App]",
         rejected, "App"},
        {"text after the backslash", "\"x\"=hex:01,\\ 02", rejected, "Other"},
        // A key line is never hex data: the value ends there, cut short.
        {"a key line where more was due", "\"x\"=hex:01,\\\n[HKEY_CURRENT_USER\\App]", rejected,
         "App"},
        {"a deleted-key line where more was due",
         "\"x\"=hex:01,\\\n; comment\n[-HKEY_CURRENT_USER\\Gone]", rejected, nullptr},
        {"a bad item on a line that goes on", "\"x\"=hex:01,zz,\\\n  02", rejected, "Other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = "Windows Registry Editor Version 5.00\n\n"
                                 "[HKEY_CURRENT_USER\\Other]\n"
                                 "\"before\"=\"1\"\n" +
                                 c.lines + "\n\"after\"=\"2\"\n";
        const RegistryParse parse = RegistryReader::read(bytes);
        ASSERT_TRUE(parse.isExport());
        // A rejected value counts once, however many lines it took: the row with zz covers two
        // lines and adds 1.
        EXPECT_EQ(parse.skippedLines, c.x ? 0 : 1);
        const QStringList other{"HKEY_CURRENT_USER", "Other"};
        EXPECT_EQ(textAt(parse, other, "before"), "1");
        const RegistryValue* x = valueAt(parse, other, "x");
        EXPECT_EQ(x ? std::optional(x->data()) : std::nullopt, c.x);
        for (const char* key : {"Other", "App"}) {
            const bool landed = valueAt(parse, {"HKEY_CURRENT_USER", key}, "after") != nullptr;
            // After a deleted-key line there is no current key, so afterIn is null and "after"
            // must be in neither of the two.
            EXPECT_EQ(landed, c.afterIn && qstrcmp(c.afterIn, key) == 0) << key;
        }
    }
    // A file that ends where more was due keeps what came.
    const RegistryParse cut = RegistryReader::read("Windows Registry Editor Version 5.00\n\n"
                                                   "[HKEY_CURRENT_USER\\Other]\n"
                                                   "\"x\"=hex:01,\\\n\n");
    // The promised line never comes, but the end of the file is no key line, so the byte 01 is
    // kept; a key line in the same place rejects the value.
    EXPECT_EQ(valueAt(cut, {"HKEY_CURRENT_USER", "Other"}, "x")->data(), "\1");
}

TEST(RegistryReader, LeavingKeysOutChangesNothingElse) {
    // What a fuzz run once found: in a key left out, a hex line ending in two backslashes was
    // taken as going on, so the key line after it was not read, where a full read read it.
    const QByteArray fuzzFound = QByteArray::fromBase64(
        "UkVHRURJVDQNDQoNCltIS0VZX0xPQ0FMX01BQ0hJTkVcU29mdHdhcmVcWF0NCkA9ImRlZmF1PWhleDowDQoibiI9"
        "aGV4KDApOlxcDQpbSEtFWV9DVVJSRU5UX1VTRVJcKUFcQl0KIngiPSIxIgoiV2luZG9vbXdzIFJlZ2l5Ij0tCjsg"
        "DABtbWVudApbLUhLRVlfQ1VSUkVOVF+2DzYAYGAAAF0KW2hrNQBX");
    const QByteArray v5 = "Windows Registry Editor Version 5.00\r\n\r\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList left; // the key left out
    };
    // These rows aim at a reader that passes over the lines of the left-out key: a key line inside
    // a comment between hex lines must not end that key, and the deletion of a key above must
    // still act. In the row with Sub, A is deleted and made again, so what stays beside L is M
    // alone, without y.
    const Case cases[] = {
        {"the input the fuzz run found", fuzzFound, {"HKEY_LOCAL_MACHINE", "Software", "X"}},
        {"a key line after a hex line with no comma before its backslash",
         v5 + "[HKEY_USERS\\L]\r\n\"n\"=hex:01,65\\\r\n[HKEY_USERS\\K]\r\n\"a\"=\"1\"\r\n",
         {"HKEY_USERS", "L"}},
        {"a key line where more hex was due",
         v5 + "[HKEY_USERS\\L]\r\n\"n\"=hex:01,\\\r\n[HKEY_USERS\\K]\r\n\"a\"=\"1\"\r\n",
         {"HKEY_USERS", "L"}},
        {"hex lines in a key left out, with comments and CR CR LF",
         v5 + "[HKEY_USERS\\L]\r\r\n\"n\"=hex:01,\\\r\r\n; [HKEY_USERS\\K]\r\r\n  02\r\r\n"
              "\"a\"=\"1\"\r\r\n[HKEY_USERS\\K]\r\r\n\"b\"=\"2\"\r\r\n",
         {"HKEY_USERS", "L"}},
        {"deleted-key lines in and around a key left out",
         v5 +
             "[HKEY_USERS\\A\\L\\Sub]\n\"x\"=\"1\"\n[-HKEY_USERS\\A\\L\\Sub]\n[HKEY_USERS\\A]\n"
             "\"y\"=\"2\"\n[-HKEY_USERS\\A]\n[HKEY_USERS\\A\\L]\n\"z\"=\"3\"\n[HKEY_USERS\\A\\M]\n",
         {"HKEY_USERS", "A", "L"}},
        {"a key left out named in another case, below other hives",
         v5 + "[HKEY_CLASSES_ROOT\\k]\n\"a\"=\"1\"\n[hkey_current_user\\.\\TARNWICK.INI\\List]\n"
              "\"Item0\"=\"x\"\n[HKEY_CURRENT_USER\\.\\Tarnwick.ini]\n\"b\"=\"2\"\n",
         {"HKEY_CURRENT_USER", ".", "Tarnwick.ini", "list"}},
        {"binary in key names",
         v5 + "[HKEY_USERS\\\x01\x7f\xC3\xA9]\n\"a\"=hex:01,\\\n  "
              "02\n[HKEY_USERS\\\x02]\n\"b\"=\"2\"\n",
         {"HKEY_USERS", QStringLiteral("\x01\x7f\u00e9")}},
        {"REGEDIT4 in its 8-bit code page",
         "REGEDIT4\n\n[HKEY_USERS\\\xE9]\n\"a\"=hex(7):61,00,\\\n  "
         "00\n[HKEY_USERS\\k]\n\"b\"=\"\xE9\"\n",
         {"HKEY_USERS", QStringLiteral("\u00e9")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RegistryParse partial = RegistryReader::read(c.bytes, {c.left});
        RegistryParse whole = RegistryReader::read(c.bytes);
        ASSERT_TRUE(whole.isExport());
        QStringList parent = c.left;
        const QString last = parent.takeLast();
        ASSERT_NE(whole.root.find(parent), nullptr);
        // Expects the key to have been in the full tree, so a row whose path is misspelt fails
        // instead of passing unnoticed.
        EXPECT_TRUE(whole.root.find(parent)->removeSubkey(last));
        // Bad lines count inside a left-out key as well.
        EXPECT_EQ(partial.skippedLines, whole.skippedLines);
        EXPECT_TRUE(partial.root == whole.root)
            << RegistryWriter::write(partial.root).toStdString() << "---\n"
            << RegistryWriter::write(whole.root).toStdString();
    }
}

TEST(NumberedValues, TakesAKeysValuesAsTheTreeWouldHoldThem) {
    const QByteArray v5 = "Windows Registry Editor Version 5.00\n\n";
    const QByteArray key = "[HKEY_USERS\\A\\L]\n";
    const QStringList path{"HKEY_USERS", "A", "L"};
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Near misses such as Item01, Item+1 and Item1x are names of their own and must not be taken
    // for Item1. Item9999999999 and Item12345678901 are larger than 32 bits can hold. Other rows
    // set, remove and retype values or remove the key itself, and the taken values have to follow
    // each step as the tree would.
    const Case cases[] = {
        {"a list in order", v5 + key +
                                "\"Count\"=\"3\"\n\"Item0\"=\"a\"\n\"Item1\"=\"b\"\n"
                                "\"Item2\"=\"c\"\n"},
        {"numbers backwards, with gaps and past ten digits",
         v5 + key +
             "\"Item5\"=\"5\"\n\"Item3\"=\"3\"\n\"Item1\"=\"1\"\n\"Item0\"=\"0\"\n"
             "\"Item2\"=\"2\"\n\"Item9999999999\"=\"ten digits\"\n"
             "\"Item12345678901\"=\"eleven\"\n"},
        {"names that are no number",
         v5 + key +
             "\"Item\"=\"a\"\n\"Item01\"=\"b\"\n\"Item+1\"=\"c\"\n\"Item1x\"=\"d\"\n"
             "\"Ite\"=\"e\"\n@=\"f\"\n\"It\\\\em1\"=\"g\"\n\"Item\xC3\xA9\"=\"h\"\n"
             "\"\xC3\xA9tem1\"=\"i\"\n\"Item1\\\"\"=\"j\"\n"},
        {"one name in several cases, set again and removed",
         v5 + key +
             "\"Item0\"=\"a\"\n\"ITEM0\"=\"b\"\n\"item1\"=\"c\"\n\"Item1\"=-\n"
             "\"COUNT\"=\"1\"\n\"count\"=-\n\"Count\"=\"2\"\n\"Item2\"=-\n\"Item7\"=\"x\"\n"
             "\"Item7\"=-\n"},
        {"values of other types, empty texts and texts set over them",
         v5 + key +
             "\"Item0\"=dword:00000001\n\"Item1\"=hex(2):61,00,00,00\n"
             "\"Item2\"=hex(1):61,00,00,00,62,00,00,00\n\"Item3\"=hex(0):\n"
             "\"Count\"=hex:01,\\\n  02\n\"Item4\"=\"\"\n\"Item6\"=hex:06\n\"Item5\"=\"\"\n"
             "\"Item1\"=\"a\"\n\"Item0\"=-\n\"Item7\"=\"\"\n\"Item7\"=hex:07\n"},
        {"the key removed and made again",
         v5 + key + "\"Item0\"=\"gone\"\n\"Other\"=\"gone\"\n[-HKEY_USERS\\A\\L]\n" + key +
             "\"Item1\"=\"kept\"\n"},
        {"a key above removed, then the key again in another case",
         v5 + key +
             "\"Item0\"=\"gone\"\n[-HKEY_USERS\\A]\n[hkey_users\\a\\l]\n"
             "\"Item0\"=\"kept\"\n"},
        {"the key twice, with keys around and below it and a bad key line",
         v5 + key +
             "\"Item0\"=\"a\"\n[HKEY_USERS\\A\\L\\Sub]\n\"Item1\"=\"below\"\n"
             "[HKEY_USERS\\A]\n\"Item2\"=\"above\"\n[HKEY_USERS\\A\\L\n\"Item3\"=\"lost\"\n" +
             key + "\"Item4\"=\"e\"\n[-HKEY_USERS\\A\\L\\Sub]\n\"Item5\"=\"f\"\n"},
        {"REGEDIT4 in its 8-bit code page",
         "REGEDIT4\n\n[HKEY_USERS\\A\\L]\n\"Item0\"=\"\xE9\"\n\"\xE9\"=\"0\"\n"
         "\"Item1\"=hex(1):e9,00\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NumberedValues taken(QStringLiteral("Item"));
        // The third argument names one key and the object its values go to; the tree then gets the
        // key without them. Deletions reach the object too: after [-HKEY_USERS\A] and the key
        // again in small letters, one value is left, Item0 with "kept".
        const RegistryParse tapped = RegistryReader::read(c.bytes, {}, {path, &taken});
        RegistryParse whole = RegistryReader::read(c.bytes);
        ASSERT_TRUE(whole.isExport());
        EXPECT_EQ(tapped.skippedLines, whole.skippedLines);
        // The same values, each found by its name, and no other.
        RegistryKey* held = whole.root.find(path);
        ASSERT_NE(held, nullptr);
        // Equal counts and each name found together mean equal sets, so an extra value in taken
        // would be noticed.
        EXPECT_EQ(taken.valueCount(), held->valueCount());
        for (const auto& [name, value] : held->values()) {
            // Found in another case of ASCII letters too, as names match.
            QString upper = name;
            // Done by hand and for a to z alone, because é and É are two names here: toUpper()
            // would change é and the lookup would miss. Upper case lies 32 below lower case in
            // ASCII. The inner c hides the row of the same name.
            for (QChar& c : upper)
                if (c >= u'a' && c <= u'z')
                    c = QChar(c.unicode() - 32);
            EXPECT_TRUE(taken.value(upper) == value) << name.toStdString();
        }
        // The tree holds the key with none of its values.
        for (const auto& [name, value] : std::vector(held->values()))
            held->removeValue(name);
        // The values were taken out of the full tree through held, which points into it. That loop
        // goes over a copy, since removing changes the list it would otherwise be walking through.
        EXPECT_TRUE(tapped.root == whole.root)
            << RegistryWriter::write(tapped.root).toStdString() << "---\n"
            << RegistryWriter::write(whole.root).toStdString();
    }
}

TEST(RegistryReader, TellsARegistryExportFromAnythingElse) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool isExport;
    };
    // One malformed sequence anywhere refuses the whole file, where a line with bad syntax is just
    // skipped. An empty file is an export with nothing in it. In the last row the bytes 00 D8 are
    // D800, the first half of a pair, and the ] after it is no second half. The noise literal is
    // split after \x7f because the E would be read as a further hex digit.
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
    form.setValue("ShowCmd", RegistryValue::fromText("1"));
    form.setValue("Path", RegistryValue::fromText(QStringLiteral("C:\\a \"b\"")));
    // The name can carry \n as an escape, but a text with a line end is written as hex(1): a, line
    // feed, b and the closing NUL, two bytes each.
    form.setValue("Two\nLines", RegistryValue::fromText("a\nb"));
    form.setValue("", RegistryValue::fromText(QStringLiteral("ё")));
    form.setValue("Flags", RegistryValue(RegistryType::DWord, QByteArray("\x0a\0\0\0", 4)));
    // Thirty bytes show the wrapping: 23 fit on the first line, which is 80 characters long with
    // its backslash, and 7 follow on the next.
    form.setValue("Raw", RegistryValue(RegistryType::Binary, QByteArray(30, '\x5a')));
    form.setValue("Env", RegistryValue::fromText("%TMP%", RegistryType::ExpandString));
    // A key without values still gets its line, or it would be lost. The levels above hold nothing
    // but keys and get none, as the longer paths imply them.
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
    // The name holds brackets, so the key line has to end at the last ] rather than the first.
    RegistryKey& key = root.create({"HKEY_CURRENT_USER", "Software", "Key ]with[ \"odd\" name"});
    key.setValue("Multi",
                 RegistryValue(RegistryType::MultiString,
                               registryString("a") + registryString("b") + QByteArray(2, 0)));
    key.setValue("Empty", RegistryValue(RegistryType::Binary, QByteArray()));
    key.setValue("Null text", RegistryValue::fromText(QString()));
    key.setValue("Null expandable text",
                 RegistryValue::fromText(QString(), RegistryType::ExpandString));
    // Two bytes are too few for the dword: form, whose eight digits stand for four bytes, so the
    // value needs a form that keeps its length.
    key.setValue("Short dword", RegistryValue(RegistryType::DWord, QByteArray("\1\2", 2)));
    // Three bytes are not whole UTF-16 units, and the next value lacks its closing NUL; written in
    // quotes, neither would come back with the same bytes.
    key.setValue("Odd string", RegistryValue(RegistryType::String, QByteArray("a\0b", 3)));
    key.setValue("No NUL", RegistryValue(RegistryType::String, QByteArray("a\0", 2)));
    key.setValue("Type 0xffff", RegistryValue(0xffff, QByteArray(200, '\x01')));
    // The length 11 is given because the NUL inside would otherwise end the name after three
    // letters.
    key.setValue(QString::fromUtf16(u"Nul\0in name", 11), RegistryValue::fromText("x"));
    key.setValue("Back\\slash", RegistryValue::fromText(QStringLiteral("\x7f\t")));
    // QString::fromUtf8 would drop a byte-order mark at the start of a name.
    key.setValue(QStringLiteral("\uFEFF\uFEFFmarked"), RegistryValue::fromText("x"));
    root.create({"HKEY_LOCAL_MACHINE", QStringLiteral("\uFEFFEmpty")});
    // A hive with nothing in it has to survive the round trip as well.
    root.create({"HKEY_USERS"});

    const QByteArray bytes = RegistryWriter::write(root);
    const RegistryParse parse = RegistryReader::read(bytes);
    ASSERT_TRUE(parse.isExport());
    EXPECT_EQ(parse.skippedLines, 0);
    EXPECT_TRUE(parse.root == root) << bytes.toStdString();
}

TEST(RegistryKey, FindsEveryValueThroughAddsAndRemovesInAnyOrder) {
    RegistryKey key;
    // 3000 is a multiple of 3 and shares no factor with 7, so (i * 7) % count visits each multiple
    // of 3 once, out of order: i = 429 gives 3003 and so Item3. In all, 1000 names go and 2000
    // stay.
    constexpr int count = 3000;
    for (int i = 0; i < count; ++i)
        key.setValue(QStringLiteral("Item%1").arg(i), RegistryValue::fromText(QString::number(i)));
    // Removing in a scattered order, in another letter case, moves entries around the index.
    for (int i = 0; i < count; i += 3)
        EXPECT_TRUE(key.removeValue(QStringLiteral("ITEM%1").arg((i * 7) % count)));
    // Item0 went in the first step of the loop, so a second removal finds nothing; setting it
    // again adds it at the end with its new spelling.
    EXPECT_FALSE(key.removeValue(u"ITEM0"));
    key.setValue("item0", RegistryValue::fromText("again"));
    QStringList order;
    for (const auto& value : key.values())
        order << value.first;
    EXPECT_EQ(order.size(), key.valueCount());
    EXPECT_EQ(order.back(), "item0");
    // Starts at 1, because item0 is back. The multiples of 3 from there on must be gone, and the
    // others still hold their own number, which shows that no lookup lands on a neighbour.
    for (int i = 1; i < count; ++i) {
        const bool removed = i % 3 == 0;
        const RegistryValue* value = key.value(QStringLiteral("iTeM%1").arg(i));
        ASSERT_EQ(value == nullptr, removed) << i;
        if (value) {
            EXPECT_EQ(value->text(), QString::number(i));
        }
    }
}

namespace {
// Names of one length share a hash.
size_t lengthHash(QStringView name) {
    // The length does not change with letter case, so names that match get the same hash, which a
    // lookup by hash depends on. Four of the five names below have length 2 and collide.
    return size_t(name.size());
}
} // namespace

TEST(RegistryNameList, FindsNamesWhoseHashesCollide) {
    RegistryNameList<int, lengthHash> list;
    const QStringList names{"ab", "cd", "EF", "xyz", "gh"};
    for (qsizetype i = 0; i < names.size(); ++i)
        list.findOrAdd(names[i]) = int(i);
    // Matches EF, so it replaces 2 with 20 and adds no sixth name.
    list.findOrAdd("ef") = 20;
    EXPECT_EQ(list.size(), 5);
    for (const char* name : {"AB", "cd", "ef", "XYZ", "gh"})
        EXPECT_NE(list.find(QString(name)), nullptr) << name;
    EXPECT_EQ(*list.find(u"Ef"), 20);
    // Has the hash of four names in the list and equals none of them: the lookup must compare
    // names and not go by the hash alone.
    EXPECT_EQ(list.find(u"ij"), nullptr);
    // Removing the name the index holds hands its hash on to the next.
    EXPECT_TRUE(list.remove(u"AB"));
    EXPECT_FALSE(list.remove(u"ab"));
    EXPECT_EQ(list.find(u"ab"), nullptr);
    EXPECT_EQ(*list.find(u"cd"), 1);
    EXPECT_EQ(*list.find(u"gh"), 4);
    EXPECT_TRUE(list.remove(u"CD"));
    EXPECT_EQ(*list.find(u"ef"), 20);
    EXPECT_EQ(*list.find(u"xyz"), 3);
    QStringList order;
    for (const auto& item : list.items())
        order << item.first;
    EXPECT_EQ(order, (QStringList{"EF", "xyz", "gh"}));
}
