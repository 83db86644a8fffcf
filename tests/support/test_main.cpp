/*
 * Runs every linked GoogleTest test while one IsolatedApplication is alive.
 */
#include "support/IsolatedApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    IsolatedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
