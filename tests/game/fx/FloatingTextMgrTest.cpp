#include "game/fx/FloatingTextMgr.h"
#include "game/fx/RecordTestUtil.h"
#include <gtest/gtest.h>

using namespace Lumo;
using RecordTest::Load;
using RecordTest::Save;

TEST(FloatingTextMgrTest, IdsSkipZeroAndTextsEndAfterTheirEndTick)
{
    FloatingTextMgr mgr;
    mgr.mIdCounter = -1;
    FloatingText& t = mgr.AddText();
    EXPECT_EQ(t.mId, 1);
    t.mEndTick = 100;
    FloatingText& late = mgr.AddText();
    late.mAge = -70;
    late.mVx = 1.0f;
    int updates = 0;
    while (mgr.FindText(1) != nullptr && updates < 1000) {
        mgr.Update();
        ++updates;
        if (updates == 69) {
            EXPECT_FLOAT_EQ(late.mX, 0.0f); // still waiting
        }
    }
    EXPECT_EQ(updates, 101);
    EXPECT_FLOAT_EQ(mgr.FindText(2)->mX, 32.0f); // moving from its 70th tick on
    mgr.RemoveText(99);
    mgr.RemoveText(2);
    EXPECT_TRUE(mgr.mTexts.empty());
}

TEST(FloatingTextMgrTest, LinesPathsAndScaleKeys)
{
    FloatingText t;
    t.SetText("a\nb\n");
    EXPECT_EQ(t.mLines.size(), 3u);
    EXPECT_EQ(t.mLines[2], "");
    EXPECT_FALSE(t.mColorCodes);
    t.SetText("^ff0000^x");
    EXPECT_TRUE(t.mColorCodes);

    FloatingText still;
    still.mVy = -1.0f;
    still.mPath.push_back({5, 5, 0});
    still.Update();
    EXPECT_FLOAT_EQ(still.mY, -1.0f); // one point is no path: the velocity moves it

    FloatingText moving;
    moving.AddPathPoint(100, 0, 10);
    for (int i = 0; i < 5; ++i)
        moving.Update();
    EXPECT_FLOAT_EQ(moving.mX, 50.0f);

    FloatingText grow;
    grow.AddScaleKey(10, 3.0f);
    for (int i = 0; i < 5; ++i)
        grow.Update();
    EXPECT_FLOAT_EQ(grow.mScale, 2.0f);
    for (int i = 0; i < 10; ++i)
        grow.Update();
    EXPECT_FLOAT_EQ(grow.mScale, 3.0f);
}

TEST(FloatingTextMgrTest, RecordRoundTripsAndMendsFonts)
{
    FloatingTextMgr mgr;
    FloatingText& t = mgr.AddText();
    t.mFontId = 40;
    t.SetText("Free Ball!\nx");
    t.mFadeOut = 30;
    t.mMarker = 3;
    t.mMarkerToX = 20;
    t.mSpin = 0.1f;
    t.mSpinTicks = 50;
    t.AddPathPoint(10, 20, 30);
    mgr.AddText().mFontId = 73;
    mgr.AddText().mFontId = 15;
    std::vector<uint8_t> bytes = Save(mgr, 82);
    FloatingTextMgr back;
    ASSERT_TRUE(Load(back, bytes, 82));
    auto it = back.mTexts.begin();
    EXPECT_EQ((it++)->mFontId, 46);
    EXPECT_EQ((it++)->mFontId, 73);
    EXPECT_EQ(it->mFontId, 15);
    EXPECT_EQ(back.mTexts.front().mMarkerToX, 20);
    back.mTexts.front().mFontId = 40; // as it was stored
    EXPECT_EQ(Save(back, 82), bytes);

    // A truncated record leaves the texts as they were.
    for (size_t cut = 0; cut < bytes.size(); cut += 3) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        EXPECT_FALSE(Load(back, part, 82)) << cut;
        EXPECT_EQ(back.mTexts.size(), 3u);
    }
}

// A spin turns by its speed a tick, wraps while the age is below the spin ticks, and once they are over
// stops at the next pass of a full turn.
TEST(FloatingTextMgrTest, SpinWrapsUntilItsTicksEndThenStopsAtAFullTurn)
{
    FloatingText t;
    t.mSpin = 2.0f;
    t.mSpinTicks = 5;
    const float expected[] = {2.0f, 4.0f, 6.0f, 1.7168147f, 3.7168147f, 5.7168147f, 0.0f, 0.0f};
    for (int tick = 1; tick <= 8; ++tick) {
        t.Update();
        EXPECT_NEAR(t.mAngle, expected[tick - 1], 1e-5) << tick;
    }
    EXPECT_FLOAT_EQ(t.mAngle, 0.0f);
}
