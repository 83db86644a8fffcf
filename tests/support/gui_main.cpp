// The main of the widget and end-to-end test programs.
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
    IsolatedApplication<QApplication> app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
