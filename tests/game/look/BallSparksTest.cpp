#include "../fx/EffectFixture.h"
#include "game/look/BallSparks.h"
#include <algorithm>
#include <gtest/gtest.h>

using namespace Lumo;

namespace {

// The effects' test pictures, with an eight-cell spark strip.
class BallSparksTest : public LumoTest::EffectFixture
{
protected:
    BallSparksTest() { Bind(IMAGE_LIGHTNING_BALLSPARK, Strip(8, 1, 8, 8)); }
};

TEST_F(BallSparksTest, BallSparksStayAtThreeAndPlayTheirCells)
{
    BallSparks sparks;
    size_t most = 0;
    for (int i = 0; i < 2000; ++i) {
        sparks.Update(true);
        most = std::max(most, sparks.mSparks.size());
    }
    EXPECT_EQ(most, 3u);
    // A spark added with age 40 is gone after 40 updates.
    sparks.mSparks = {{1.0f, 40}};
    for (int i = 0; i < 39; ++i)
        sparks.Update(false);
    EXPECT_EQ(sparks.mSparks.size(), 1u);
    sparks.Update(false);
    EXPECT_TRUE(sparks.mSparks.empty());

    // 8 cells of 5 ticks: age 40 would be cell 8, one past the strip, and shows the last cell; a negative
    // angle plays from the last cell to the first. The angle is tiny, so the cell is drawn upright.
    const struct
    {
        float angle;
        int age, cell;
    } rows[] = {{0.0001f, 40, 7}, {0.0001f, 39, 7}, {0.0001f, 12, 2}, {-0.0001f, 12, 5}, {-0.0001f, 40, 0}};
    for (const auto& row : rows) {
        sparks.mSparks = {{row.angle, row.age}};
        ClearCanvas();
        Graphics g(&mCanvas);
        sparks.Draw(g, 200, 200);
        uint32_t p = Pixel(200, 200);
        double red = (p >> 16) & 0xFF, blue = p & 0xFF;
        ASSERT_GT(blue, 0) << row.age;
        EXPECT_NEAR((red / blue * 0xA5 - 8.0) / 12.0, row.cell, 0.4) << row.angle << " " << row.age;
    }
}

} // namespace
