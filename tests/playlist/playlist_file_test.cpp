// Playlist files' text: what M3U and PLS bytes name, in which encoding they are read, which
// code page stands for the locale's 8-bit one, and what the M3U writer gives.
#include "playlist/CodePage.h"
#include "playlist/PlaylistFile.h"
#include "support/TestPrinting.h"

#include <gtest/gtest.h>
#include <QUrl>

namespace {

using PlaylistFile::Format;

// Puts the byte-order mark first, then each 16-bit unit of the text. The bytes come from shifts
// and masks, so the result does not depend on this machine's own byte order. A character outside
// the basic plane is already two units in a QString and goes out as its surrogate pair.
QByteArray utf16(const QString& text, bool bigEndian) {
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        // For к, U+043A, high is 04 and low is 3A: big-endian appends 04 3A, little-endian 3A 04.
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
    }
    return bytes;
}

// One input and the entries it must give, in order. The name in what is for test output; nothing
// is looked up by it.
struct ReadCase {
    const char* what;
    QByteArray bytes;
    Format format;
    QStringList entries;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in ReadCase's namespace.
// Without it a failing case would be shown as a dump of the object's bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.what;
}

// The 8-bit code page the cases read in, whatever this machine's locale: Russian Windows'.
QString fromCp1251(QByteArrayView bytes) {
    return CodePage::decode(bytes, "CP1251");
}

class Read : public ::testing::TestWithParam<ReadCase> {};

// Runs for the M3u and the Pls cases below alike. fromCp1251 is handed in as the decoder, so the
// 8-bit cases give the same result under any locale.
TEST_P(Read, GivesTheEntriesAsWrittenInTheFilesOrder) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(PlaylistFile::read(c.bytes, c.format, fromCp1251), c.entries);
}

// "кино" in Windows-1251.
const QByteArray kCp1251Kino("\xEA\xE8\xED\xEE");
const QString kKino = QStringLiteral("кино");
// One replacement character for each byte of kCp1251Kino read as UTF-8: EA, E8, ED and EE each
// open a three-byte sequence, and none is followed by a continuation byte.
const QString kFour = QString(4, QChar(0xFFFD));

// A line starting with # gives no entry, even when indented, and neither does a blank one. Blanks
// round a line go first, then a matching pair of quotes, then blanks inside them: " /e "x".mpg"
// becomes /e "x".mpg, while a lone opening quote stays and "" gives nothing. A byte-order mark
// outweighs the format asked for. Without a mark, .m3u falls back to the code page when the bytes
// are not valid UTF-8, and .m3u8 does not. The NUL case passes its length, 8, because a QByteArray
// made from a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    M3u, Read,
    ::testing::Values(
        ReadCase{"extended",
                 "#EXTM3U\n#EXTINF:123,A film\n/v/a.mpg\n#EXTINF:-1,B\nsub/b.avi\n",
                 Format::M3u,
                 {"/v/a.mpg", "sub/b.avi"}},
        ReadCase{"plain, no last line end", "a.mpg\n../b.mpg", Format::M3u, {"a.mpg", "../b.mpg"}},
        ReadCase{"CR LF", "#EXTM3U\r\n/a.mpg\r\nb.mpg\r\n", Format::M3u8, {"/a.mpg", "b.mpg"}},
        ReadCase{"lone CR", "/a.mpg\rb.mpg\r", Format::M3u, {"/a.mpg", "b.mpg"}},
        ReadCase{
            "mixed ends and blank lines", "a\r\n\r\n\n  \t\nb\n\rc", Format::M3u, {"a", "b", "c"}},
        ReadCase{"UTF-8 byte-order mark",
                 "\xEF\xBB\xBF#EXTM3U\n/\xD0\xBA.avi\n",
                 Format::M3u,
                 {QStringLiteral("/к.avi")}},
        ReadCase{"UTF-16LE with its mark",
                 utf16(QStringLiteral("#EXTM3U\r\n/кино.avi\r\nb"), false),
                 Format::M3u,
                 {QStringLiteral("/кино.avi"), "b"}},
        ReadCase{"UTF-16BE with its mark",
                 utf16(QStringLiteral("/кино.avi\nb"), true),
                 Format::M3u8,
                 {QStringLiteral("/кино.avi"), "b"}},
        ReadCase{
            "blanks and quotes round an entry go, quotes in a name stay",
            "  /a b.mpg \t\n\"/c d.mpg\"\n\" /e \"x\".mpg\"\n/it's \"y\".mpg\n\"/z.mpg\n\"\"\n",
            Format::M3u,
            {"/a b.mpg", "/c d.mpg", "/e \"x\".mpg", "/it's \"y\".mpg", "\"/z.mpg"}},
        ReadCase{"Cyrillic in UTF-8",
                 "/фильмы/кино 1.avi\n",
                 Format::M3u,
                 {QStringLiteral("/фильмы/кино 1.avi")}},
        ReadCase{"comments only",
                 "#EXTM3U\n#EXTINF:1,x\n  # indented\n#/not/a/file.mpg\n",
                 Format::M3u,
                 {}},
        ReadCase{"empty", "", Format::M3u, {}},
        ReadCase{"line ends only", "\n\r\n\r", Format::M3u8, {}},
        ReadCase{"URIs as written",
                 "http://example.org/a.mpg\nfile:///v/a%20b.mpg\n",
                 Format::M3u,
                 {"http://example.org/a.mpg", "file:///v/a%20b.mpg"}},
        ReadCase{"8-bit .m3u in the code page",
                 "/" + kCp1251Kino + ".avi\n",
                 Format::M3u,
                 {"/" + kKino + ".avi"}},
        ReadCase{"8-bit .m3u8 stays UTF-8",
                 "/" + kCp1251Kino + ".avi\n",
                 Format::M3u8,
                 {"/" + kFour + ".avi"}},
        ReadCase{"valid UTF-8 .m3u is never the code page",
                 "/\xD0\xBA\xD0\xB8.avi",
                 Format::M3u,
                 {QStringLiteral("/ки.avi")}},
        ReadCase{"a NUL is part of the entry",
                 QByteArray("a\0b.mpg\n", 8),
                 Format::M3u,
                 {QString("a") + QChar(0) + "b.mpg"}}));

// Entries follow the number in their key, compared as a number, so File10 comes after File2. A
// repeated number keeps its place and takes the later value. Keys with no number, a negative one
// or one too large to hold give nothing, nor does an empty value such as File3=. Lines ahead of
// any section header count as the playlist's, and a header may have blanks inside its brackets.
INSTANTIATE_TEST_SUITE_P(
    Pls, Read,
    ::testing::Values(
        ReadCase{"as written",
                 "[playlist]\nFile1=/a.mpg\nTitle1=A\nLength1=-1\nFile2=b.mpg\n"
                 "NumberOfEntries=2\nVersion=2\n",
                 Format::Pls,
                 {"/a.mpg", "b.mpg"}},
        ReadCase{"numbered order, any letter case",
                 "[Playlist]\nfile3=c\nFILE1=a\nFile2=b\n",
                 Format::Pls,
                 {"a", "b", "c"}},
        ReadCase{"gaps; a later line replaces; other keys skipped",
                 "[playlist]\nFile10=j\nFile2=b\nFile2=b2\nFile=x\nFilex=y\nFile-1=z\n"
                 "File1 = a \nFile3=\nFile99999999999999999999=huge\n",
                 Format::Pls,
                 {"a", "b2", "j"}},
        ReadCase{"only the playlist section, or none",
                 "File1=first\n[other]\nFile2=no\n"
                 "[ playlist ]\nFile3=yes\n",
                 Format::Pls,
                 {"first", "yes"}},
        ReadCase{"CR LF, mark, quotes",
                 "\xEF\xBB\xBF[playlist]\r\nFile1=\"/a b.mpg\"\r\nFile2=/\xD0\xBA.mpg\r\n",
                 Format::Pls,
                 {"/a b.mpg", QStringLiteral("/к.mpg")}},
        ReadCase{
            "8-bit", "[playlist]\nFile1=" + kCp1251Kino + ".avi\n", Format::Pls, {kKino + ".avi"}},
        ReadCase{"nothing", "[playlist]\nNumberOfEntries=0\n", Format::Pls, {}}));

// The format hangs on what follows the last dot of the file's own name, not on the file's content.
TEST(PlaylistFormat, IsTheSuffixInAnyLetterCase) {
    EXPECT_EQ(PlaylistFile::formatOf(u"/a/list.m3u"), Format::M3u);
    EXPECT_EQ(PlaylistFile::formatOf(u"LIST.M3U8"), Format::M3u8);
    EXPECT_EQ(PlaylistFile::formatOf(u"/a b/x.Pls"), Format::Pls);
    // In turn: a longer suffix, the suffix on a folder, a name without a dot, the suffix not in
    // last place, and no suffix at all.
    for (const char16_t* other :
         {u"/a/list.m3u8x", u"/a.m3u/film.mpg", u"m3u", u"/a/list.m3u.mpg", u"/a/list"})
        EXPECT_EQ(PlaylistFile::formatOf(other), std::nullopt)
            << QString::fromUtf16(other).toStdString();
}

// The entries as the list takes them: file:// URIs decoded.
QStringList readBack(const QByteArray& bytes) {
    QStringList paths;
    // No decoder is needed: the writer gives UTF-8, and .m3u8 is not read in the code page.
    for (const QString& entry : PlaylistFile::read(bytes, Format::M3u8, {}))
        paths << (entry.startsWith("file://") ? QUrl(entry).toLocalFile() : entry);
    return paths;
}

TEST(WriteM3u, WritesUtf8WithAHeaderAndAbsolutePaths) {
    // The relative sub/b.avi is joined to the base folder, while paths that are already absolute
    // pass unchanged. Cyrillic letters go out as plain UTF-8, with no percent-encoding.
    EXPECT_EQ(
        PlaylistFile::writeM3u({"/v/a.mpg", "sub/b.avi", QStringLiteral("/кино.avi")}, "/base"),
        "#EXTM3U\n/v/a.mpg\n/base/sub/b.avi\n/\xD0\xBA\xD0\xB8\xD0\xBD\xD0\xBE.avi\n");
    // An empty list still gives the header, so the file is recognisable and reads back as no
    // entries.
    EXPECT_EQ(PlaylistFile::writeM3u({}, "/base"), "#EXTM3U\n");
}

TEST(WriteM3u, NamesThatWouldNotReadBackGoAsFileUrisAndAllReadBackTheSame) {
    // The first two would be split at their line ends and the next two would lose their last blank
    // or tab when trimmed. The other four are harmless as plain paths: an absolute path starts
    // with a slash, so a quote or # after it is neither an enclosing quote nor a comment.
    const QStringList odd{"/line\nbreak.mpg", "/cr\rhere.mpg", "/ends in a blank ", "/tab\t",
                          "/100% #1?.mpg",    "/\"q\".mpg",    "/ lead/x.mpg",      "/#x.mpg"};
    const QByteArray written = PlaylistFile::writeM3u(odd, "/base");
    // The header is lines[0], so lines[n] belongs to odd[n - 1].
    const QList<QByteArray> lines = written.split('\n');
    EXPECT_EQ(lines[1], "file:///line%0Abreak.mpg");
    EXPECT_EQ(lines[2], "file:///cr%0Dhere.mpg");
    // Once a name goes as a URI all its blanks are encoded, not just the last one that made it
    // necessary.
    EXPECT_EQ(lines[3], "file:///ends%20in%20a%20blank%20");
    // Percent, # and ? have a meaning in a URI but none in a plain path, so this name stays as it
    // is.
    EXPECT_EQ(lines[5], "/100% #1?.mpg");
    // Covers the names not compared above, such as the one ending in a tab.
    EXPECT_EQ(readBack(written), odd);
}

// The locale's name, the character set the C library reports for it, and the code page expected
// from the two.
struct LocaleCase {
    const char* locale;
    const char* codeset;
    const char* codePage;
};

// The quotes keep the empty locale name visible in the output.
void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << '"' << c.locale << "\" in " << c.codeset;
}

class LocaleCodePage : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleCodePage, IsTheLocalesOwnElseItsLanguagesWindowsOne) {
    EXPECT_EQ(CodePage::forLocale(GetParam().locale, GetParam().codeset), GetParam().codePage);
}

// The reported character set wins when it is neither UTF-8 nor ASCII. Otherwise an 8-bit set in
// the locale's name is taken, and after that the language decides. The language alone is not
// always enough: @latin moves Serbian from CP1251 to CP1250, and the territory parts GBK from BIG5
// for Chinese. C and an empty name end at CP1252.
INSTANTIATE_TEST_SUITE_P(
    Table, LocaleCodePage,
    ::testing::Values(
        LocaleCase{"ru_RU.UTF-8", "UTF-8", "CP1251"}, LocaleCase{"uk_UA.utf8", "UTF-8", "CP1251"},
        LocaleCase{"sr_RS.UTF-8", "UTF-8", "CP1251"},
        LocaleCase{"sr_RS.UTF-8@latin", "UTF-8", "CP1250"},
        LocaleCase{"pl_PL.UTF-8", "UTF-8", "CP1250"}, LocaleCase{"de_DE.UTF-8", "UTF-8", "CP1252"},
        LocaleCase{"el_GR.UTF-8", "UTF-8", "CP1253"}, LocaleCase{"tr_TR.UTF-8", "UTF-8", "CP1254"},
        LocaleCase{"ja_JP.UTF-8", "UTF-8", "CP932"}, LocaleCase{"zh_CN.UTF-8", "UTF-8", "GBK"},
        LocaleCase{"zh_TW.UTF-8", "UTF-8", "BIG5"}, LocaleCase{"C.UTF-8", "UTF-8", "CP1252"},
        LocaleCase{"", "ANSI_X3.4-1968", "CP1252"},
        // The locale's own 8-bit set.
        LocaleCase{"ru_RU.KOI8-R", "KOI8-R", "KOI8-R"},
        LocaleCase{"pl_PL", "ISO-8859-2", "ISO-8859-2"},
        // A locale that is not installed leaves the C library in ASCII.
        LocaleCase{"ru_RU.KOI8-R", "ANSI_X3.4-1968", "KOI8-R"},
        LocaleCase{"ru_RU.UTF-8", "ANSI_X3.4-1968", "CP1251"}));

// The literal with 98 is split before its b, because b is a hex digit and would be read as part of
// the escape.
TEST(CodePageDecode, ReadsTheCodePageAndMarksWhatItDoesNotMap) {
    EXPECT_EQ(CodePage::decode(kCp1251Kino, "CP1251"), kKino);
    // The same word as above from other bytes, so the page's name must really choose the table.
    EXPECT_EQ(CodePage::decode("\xCB\xC9\xCE\xCF", "KOI8-R"), kKino);
    // 80 is the euro sign in CP1252 but a control character in Latin-1, which tells the two apart.
    EXPECT_EQ(CodePage::decode("\xE9t\xE9 \x80", "CP1252"), QStringLiteral("été €"));
    // 0x98 is no character in Windows-1251; a lead byte of Shift JIS cut short at the end.
    EXPECT_EQ(CodePage::decode("a\x98"
                               "b",
                               "CP1251"),
              QStringLiteral("a\uFFFDb"));
    // 82 A0 is a whole two-byte character; the last 82 has no second byte and becomes one
    // replacement character.
    EXPECT_EQ(CodePage::decode("\x82\xA0\x82", "CP932"), QStringLiteral("あ\uFFFD"));
    // An unknown page name still gives text: E9 comes out as é, as it does in Latin-1 and CP1252.
    EXPECT_EQ(CodePage::decode("\xE9", "NO-SUCH-CODE-PAGE"), QStringLiteral("é"));
    EXPECT_EQ(CodePage::decode("", "CP1251"), QString());
}

// Each round adds four letters and one unmapped byte, so the decoder must carry on past 10000 bad
// bytes spread over the whole input.
TEST(CodePageDecode, TakesLongTextInOnePass) {
    QByteArray long8bit;
    for (int i = 0; i < 10000; ++i)
        long8bit += kCp1251Kino + '\x98';
    const QString text = CodePage::decode(long8bit, "CP1251");
    // Five bytes a round, one character for each: 10000 × 5 = 50000. This is an ASSERT because
    // first(5) and last(5) need at least five characters.
    ASSERT_EQ(text.size(), 50000);
    EXPECT_EQ(text.first(5), kKino + QChar(0xFFFD));
    EXPECT_EQ(text.last(5), kKino + QChar(0xFFFD));
}

} // namespace
