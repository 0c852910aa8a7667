#include <gtest/gtest.h>

#include "common/TestEnv.h"
#include "EditorHarness.h"

using namespace Lumo;
using LumoTest::EditorHarness;

namespace {

TEST(LevelEditorWidgetTest, EveryBoardMadeWithTheFactoryCarriesAnEditorThatStartsAsBuilt)
{
    EditorHarness h;
    LevelEditor& e = h.Editor();
    EXPECT_TRUE(e.IsShown());
    EXPECT_EQ(e.mGridWidth, 5);
    EXPECT_EQ(e.mGridHeight, 5);
    EXPECT_FLOAT_EQ(e.mBrickRadius, 35.0f);
    EXPECT_FLOAT_EQ(e.mBrickRotation, -90.0f);
    EXPECT_EQ(e.mPanelCount, 1);
    EXPECT_EQ(e.mDisplayFlags, 0);
    EXPECT_EQ(e.mSelectFlags, 0);
}

} // namespace
