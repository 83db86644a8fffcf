/*
 * Checks that a holder's text and integer follow each other.
 */
#include "playlist/FileIndexHolder.h"
#include <gtest/gtest.h>

TEST(FileIndexHolder, KeepsAnyIntegerAndReadsOtherTextAsZero) {
    FileIndexHolder holder;
    EXPECT_EQ(holder.Value(), 0);
    holder.setValue(-1);
    EXPECT_EQ(holder.Text(), "-1");
    EXPECT_EQ(holder.Value(), -1);
    // One trailing letter voids the whole number, leading digits included.
    holder.setText("12x");
    EXPECT_EQ(holder.Value(), 0);
}
