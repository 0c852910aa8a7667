#include "foundation/Random.h"
#include "game/board/harness/PlayHarness.h"
#include "game/fx/InterfaceMgr.h"
#include <gtest/gtest.h>

using namespace Lumo;
using namespace LumoTest;

namespace {

constexpr float STRAIGHT_DOWN = 3.14159265f * 1.5f;

void WriteStandardBase(PlayHarness& h)
{
    h.WriteBase({Wall(0), Wall(640)});
}

} // namespace

TEST(PlayE2E, FixtureLevelReachesTheFirstAimWithTheRealBallTube)
{
    PlayHarness h;
    WriteStandardBase(h);
    h.WriteLevel("t1", {FixedPeg(330, 200, 2), FixedPeg(200, 300, 1)});
    SeedRandom(1);
    h.StartQuickPlay("t1");
    EXPECT_EQ(h.Rules().mState, LogicMgr::STATE_LEVEL_INTRO);
    ASSERT_TRUE(h.RunUntil(PlayHarness::AimingReady, 3000)) << "state " << h.Rules().mState;
    EXPECT_EQ(h.Failure(), "");
    EXPECT_EQ(h.Rules().mBalls[0], 10);
    EXPECT_TRUE(h.GetBoard().GetGun().HasBall());
    EXPECT_TRUE(h.GetBoard().Hud().mSettled);
    EXPECT_EQ(h.Rules().OrangeLeftCount(), 1);
}
