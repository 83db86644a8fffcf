/*
 * Checks that a playlist takes in and hands out its items through a TextSource, a count plus a
 * function that gives the text at an index and may use a caller's scratch string to do so. Texts
 * go in from string lists, from generated paths or from another playlist, and are read back and
 * compared with the originals. A returned view may point into the scratch, so it has to be used or
 * copied before the next read with that scratch. The last test fills one list from a source and
 * another from a string list under the same limit and expects the same outcome.
 */
#include "common/Exception.h"
#include "playlist/Playlist.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// toString() makes a copy of each text, since all reads share one scratch and the next one may
// overwrite what the view points to.
QStringList readAll(const TextSource& texts) {
    QStringList list;
    QString scratch;
    for (qsizetype i = 0; i < texts.count; ++i)
        list.append(texts.text(i, scratch).toString());
    return list;
}

// count paths made on demand into scratch, as a reader of a file would hand them over.
TextSource generatedPaths(qsizetype count) {
    // The view points into the caller's scratch, so it holds only until the scratch is written
    // again or destroyed.
    return {count, [](qsizetype i, QString& scratch) {
                scratch = QStringLiteral("/home/user/Videos/clip%1.mpg").arg(i);
                return QStringView(scratch);
            }};
}

// The lone surrogates are not valid UTF-16 and would be lost in a conversion through UTF-8. U+00FF
// is the last character that fits in one byte, and the two long texts cover both narrow and wide
// characters.
TEST(PlaylistItemTexts, RoundTripEveryKindOfText) {
    const QStringList texts = {
        QStringLiteral("/home/user/a.mpg"),
        QStringLiteral("/home/user/café.mov"),
        QStringLiteral("/home/user/Видео/фильм.avi"),
        QStringLiteral("/home/user/\U0001F3AC\U0001F4FC.dat"),
        QStringLiteral("/tmp/a") + QChar(0xDC00) + QStringLiteral("b"),
        QStringLiteral("/tmp/") + QChar(0xD83C),
        QString(),
        QString(5000, QLatin1Char('x')),
        QString(3001, QChar(0x0416)),
        QStringLiteral("\u00ff"),
    };
    Playlist list;
    list.setItems(TextSource::of(texts));
    ASSERT_EQ(list.Count(), texts.size());
    EXPECT_EQ(list.Items(), texts);
    const TextSource items = list.itemTexts();
    ASSERT_EQ(items.count, texts.size());
    EXPECT_EQ(readAll(items), texts);

    // One scratch, read backwards, so long texts are followed by shorter ones of either kind.
    QString scratch;
    for (qsizetype i = texts.size() - 1; i >= 0; --i)
        EXPECT_EQ(items.text(i, scratch), texts[i]) << i;

    // Another list filled from this one reads each text twice into the same scratch.
    Playlist copy;
    copy.setItems(list.itemTexts());
    EXPECT_EQ(copy.Items(), texts);
}

TEST(PlaylistItemTexts, NarrowAndWideItemsOfOddLengthsKeepTheirPlaces) {
    // Narrow items of odd byte length put the wide ones after them at odd offsets.
    QStringList texts;
    for (int i = 0; i < 40; ++i) {
        // Even items use characters up to U+00F2, which fit in one byte, and odd ones Cyrillic,
        // which don't. Item 1 is two letters U+0431 and the digit 1.
        const QString body(i % 7 + 1, QChar(i % 2 ? 0x0430 + i : 0x00e0 + i % 20));
        texts.append(body + QString::number(i));
    }
    Playlist list;
    list.setItems(TextSource::of(texts));
    EXPECT_EQ(readAll(list.itemTexts()), texts);
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(list.Strings(i), texts[i]) << i;

    // Removing moves the wide texts to other offsets.
    list.Delete(0);
    // Rows have already moved up by one, so this deletes the item that began at row 3. The string
    // list below is cut in the same order to match.
    list.Delete(2);
    texts.removeAt(0);
    texts.removeAt(2);
    EXPECT_EQ(readAll(list.itemTexts()), texts);
}

TEST(PlaylistItemTexts, ReuseAScratchThatHasGrown) {
    const QStringList texts = {QString(300, QChar(0x0436)), QStringLiteral("/a.mpg"),
                               QStringLiteral("/é.mpg"), QStringLiteral("/\U0001F3AC.mpg")};
    Playlist list;
    list.setItems(texts);
    const TextSource items = list.itemTexts();
    QString scratch;
    items.text(0, scratch);
    // The 300-character text has made the scratch large enough for the others, so later reads must
    // leave its buffer at this address instead of allocating again.
    const QChar* buffer = scratch.constData();
    for (qsizetype i = 0; i < items.count; ++i) {
        const QStringView text = items.text(i, scratch);
        EXPECT_EQ(text, texts[i]);
        EXPECT_EQ(scratch.constData(), buffer) << i;
    }
}

struct RefusalCase {
    int count;
    int maxCount;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.count << " items, at most " << c.maxCount;
}

class SetItemsFromTexts : public testing::TestWithParam<RefusalCase> {};

// Refused or not, a list filled from texts ends as one filled from a string list.
TEST_P(SetItemsFromTexts, RefusesWhatDoesNotFitAsAStringListDoes) {
    const RefusalCase& c = GetParam();
    const QStringList all = generatedPaths(c.count).toStringList();
    // Returns whether the filling was refused. The old items, selection and focus are there to be
    // replaced, and they are added before the limit is set, since a limit of 0 would refuse them.
    const auto fill = [&](Playlist& list, const auto& items) -> bool {
        list.AddStrings({QStringLiteral("/old.mpg"), QStringLiteral("/older.mpg")});
        list.setSelected(1, true);
        list.setItemIndex(1);
        list.setMaxCount(c.maxCount);
        try {
            list.setItems(items);
            return false;
        } catch (const EOutOfResources& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Unable to insert a line"));
            return true;
        }
    };
    Playlist fromTexts;
    Playlist fromList;
    const bool refused = fill(fromTexts, generatedPaths(c.count));
    EXPECT_EQ(fill(fromList, all), refused);
    EXPECT_EQ(refused, c.count > c.maxCount);

    // The clamp covers both ends: five paths with a limit of 2 keep the first two, a limit of 10
    // keeps all five, and a limit of -1 keeps none.
    EXPECT_EQ(fromTexts.Items(), all.first(std::clamp(c.maxCount, 0, c.count)));
    EXPECT_EQ(fromTexts.Items(), fromList.Items());
    EXPECT_EQ(fromTexts.SelCount(), 0);
    EXPECT_EQ(fromTexts.ItemIndex(), -1);
}

INSTANTIATE_TEST_SUITE_P(Table, SetItemsFromTexts,
                         testing::Values(RefusalCase{5, 10}, RefusalCase{5, 5}, RefusalCase{5, 2},
                                         RefusalCase{5, 0}, RefusalCase{0, 3}, RefusalCase{3, -1}));

} // namespace
