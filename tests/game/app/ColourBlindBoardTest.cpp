/*
 * Draws one peg brick on a live board and samples the pixel at its position to see which of two
 * differently coloured sheets its look came from. The look is kept between draws, so the test
 * separates writing the colour-blind field directly from going through SetColorblindMode, which
 * also refreshes bricks already on the board.
 */
#include "../physics/DrawTestUtil.h"
#include "AppFlowFixture.h"
#include "game/data/ResourceBindings.h"
#include "game/physics/Brick.h"
#include "game/physics/PegInfo.h"

#include <gtest/gtest.h>

using namespace Lumo;
using PhysTest::Canvas;
using PhysTest::HandleScope;
using PhysTest::SolidSheet;

namespace {

class ColourBlindBoardTest : public AppFlowTest::AppFlowFixture
{
protected:
    void SetUp() override { MakeApp(); }
};

} // namespace

TEST_F(ColourBlindBoardTest, TheColourBlindSwitchRemakesTheLooksOfPegBricksOnTheBoardShown)
{
    auto normal = SolidSheet(40, 16, 8, 1, {0x2020A0, 0xA04020, 0x602060, 0x206020});
    auto colourBlind = SolidSheet(40, 16, 8, 1, {0x20A0A0, 0x20A020, 0xA0A020, 0x2060A0});
    HandleScope<Image> bricks(IMAGE_BRICK, normal.get());
    HandleScope<Image> bricksCb(IMAGE_BRICKCB, colourBlind.get());
    mApp->mGameMode = 2;
    mApp->StartGame(false);
    Board* board = mApp->mBoard;
    ASSERT_NE(board, nullptr);
    RefPtr<Brick> brick(new Brick());
    brick->mBrickType = 5; // a straight slab
    brick->mRadius = 40.0f;
    brick->BuildShape();
    brick->SetPosition(60.0f, 60.0f);
    brick->SetPeg(true);
    // Peg type 2 shows the second colour of whichever sheet is in use: 0xA04020 from the normal
    // one, 0x20A020 from the colour-blind one.
    brick->SetPegType(2);
    board->AddPhysObj(brick.Get());
    const int x = static_cast<int>(brick->GetX()), y = static_cast<int>(brick->GetY());
    auto colourAt = [&] {
        Canvas canvas(120, 120);
        brick->Draw(canvas.G());
        return canvas.At(x, y);
    };
    EXPECT_COLOUR(colourAt(), 0xA04020u);

    mApp->mColorblindImages = true;
    EXPECT_COLOUR(colourAt(), 0xA04020u) << "a look once made stays until it is rebuilt";
    // Put back first, because SetColorblindMode returns false when the setting already has the
    // requested value.
    mApp->mColorblindImages = false;
    EXPECT_TRUE(mApp->SetColorblindMode(true));
    EXPECT_COLOUR(colourAt(), 0x20A020u) << "the board's objects see the application's setting";
    EXPECT_FALSE(mApp->SetColorblindMode(true));
    EXPECT_TRUE(mApp->SetColorblindMode(false));
    EXPECT_COLOUR(colourAt(), 0xA04020u);
}
