/*
 * Saves a picture of the whole screen when the current GoogleTest test has already recorded a
 * failure, and prints the file's path only once the save has worked.
 */
#include "support/DisplaySession.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <QDir>

void DisplaySession::saveScreenOnFailure(const QString& suffix) const {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test GoogleTest gives a null test info.
    if (!test || !::testing::Test::HasFailure())
        return;
    // Parameterised tests are named "Name/0": no folders, please.
    QString name = QString::fromLatin1(test->name()).replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString file = QDir::current().absoluteFilePath(name + suffix + QStringLiteral(".png"));
    if (grabScreen().save(file))
        std::fprintf(stderr, "The screen at the failure: %s\n", qPrintable(file));
}
