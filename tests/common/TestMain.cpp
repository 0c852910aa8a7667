#include "TestEnv.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    LumoTest::SetUpHeadlessEnvironment();
    int result = RUN_ALL_TESTS();
    LumoTest::TearDownHeadlessEnvironment();
    return result;
}
