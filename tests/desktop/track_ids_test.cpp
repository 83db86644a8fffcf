// Track ids belong to list entries: new for every row added, kept by the rows that stay.
#include "desktop/TrackIds.h"
#include "playlist/Playlist.h"

#include <gtest/gtest.h>
#include <QSet>

namespace {

class Ids : public ::testing::Test {
protected:
    QList<quint64> all() const {
        QList<quint64> ids;
        for (int row = 0; row < playlist.count(); ++row)
            ids << trackIds.at(row);
        return ids;
    }
    void select(const QList<int>& rows) {
        playlist.setSelected(-1, false);
        for (int row : rows)
            playlist.setSelected(row, true);
    }

    Playlist playlist;
    TrackIds trackIds{playlist};
};

TEST_F(Ids, EveryEntryHasItsOwnEvenForTheSamePath) {
    playlist.append({"/m/a.mpg", "/m/a.mpg", "/m/b.mpg"});
    playlist.append({"/m/a.mpg"});
    const QList<quint64> ids = all();
    EXPECT_EQ(QSet<quint64>(ids.cbegin(), ids.cend()).size(), 4);
    EXPECT_FALSE(ids.contains(0));
    EXPECT_EQ(trackIds.at(-1), 0u);
    EXPECT_EQ(trackIds.at(4), 0u);
}

TEST_F(Ids, TheRowsLeftByADeleteKeepTheirs) {
    playlist.append({"/m/a.mpg", "/m/b.mpg", "/m/a.mpg", "/m/c.mpg", "/m/d.mpg", "/m/a.mpg"});
    const QList<quint64> before = all();
    // Scattered, and an overlapping range as a shift-click may leave.
    select({0, 2, 3});
    playlist.selectionModel()->select(
        QItemSelection(playlist.model()->index(3), playlist.model()->index(4)),
        QItemSelectionModel::Select);
    playlist.removeSelected();
    ASSERT_EQ(playlist.items(), QStringList({"/m/b.mpg", "/m/a.mpg"}));
    EXPECT_EQ(all(), QList<quint64>({before[1], before[5]}));
}

TEST_F(Ids, ANewListHasNewOnesAndNoneComesBack) {
    playlist.append({"/m/a.mpg", "/m/b.mpg"});
    const QList<quint64> first = all();
    playlist.clear();
    EXPECT_EQ(trackIds.count(), 0);
    playlist.append({"/m/a.mpg", "/m/b.mpg"});
    const QList<quint64> second = all();
    // Replaced as a whole while rows are selected. (A new list that is exactly the unselected
    // rows cannot be told from a delete of the selected ones: it keeps their ids.)
    select({0});
    playlist.setItems({"/m/a.mpg"});
    const QList<quint64> third = all();
    EXPECT_EQ(third.size(), 1);
    QSet<quint64> seen;
    for (const QList<quint64>& ids : {first, second, third}) {
        for (quint64 id : ids) {
            EXPECT_FALSE(seen.contains(id)) << id;
            seen.insert(id);
        }
    }
}

TEST_F(Ids, AListThereBeforeGetsIdsToo) {
    Playlist filled;
    filled.append({"/m/a.mpg", "/m/b.mpg"});
    const TrackIds ids(filled);
    EXPECT_EQ(ids.count(), 2);
    EXPECT_NE(ids.at(0), ids.at(1));
}

} // namespace
