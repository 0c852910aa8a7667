/*
 * Checks the animated parts of the main menu and its lounge: flames, lightning, outline sparks,
 * the walker, hint bubbles, trophy sparkles and the gallop sound. Most tests build an
 * InstituteLounge or MainMenu on a fake host, set a tick or alpha directly, then call the update a
 * fixed number of times and look at the particles or the host's records. The visual randomness
 * comes from a generator of its own, seeded by SeedDrawRandom. The last test guards that split,
 * because NextRandom's sequence belongs to the rules.
 */
#include "FakeLoungeHost.h"
#include "game/data/ResourceBindings.h"
#include "foundation/Random.h"
#include "game/look/DrawRandom.h"
#include "game/screens/InstituteLounge.h"
#include "game/screens/MainMenu.h"
#include "graphics/MemoryImage.h"
#include "widgets/HyperlinkWidget.h"
#include <algorithm>
#include <cmath>
#include <iterator>
#include <gtest/gtest.h>

using namespace Lumo;
using LoungeTest::FakeLoungeHost;
using LoungeTest::MakeProfile;

namespace {

// A lounge with Tamble on stage on a 3D display.
struct TambleLounge
{
    // The host only borrows the profile. The profile is declared first, so it exists before the
    // host and outlives it.
    TambleLounge()
    {
        host.mProfile = profile.get();
        host.m3D = true;
    }
    std::unique_ptr<PlayerInfo> profile = MakeProfile("Ann", 0);
    FakeLoungeHost host;
};

// Adds up the live particles of all hair emitters, so 0 means that none of them has spawned.
size_t HairParticles(const InstituteLounge& lounge)
{
    size_t count = 0;
    for (const auto& hair : lounge.mHairFlames)
        count += hair->mParticles.size();
    return count;
}

} // namespace

TEST(LoungeEffectsTest, NothingRunsWithout3DAndTheBannerTickThenRunsOn)
{
    TambleLounge setup;
    setup.host.m3D = false;
    InstituteLounge lounge(setup.host);
    lounge.mBannerTick = 0;
    // More than the 100 ticks the banner flames run in 3D, to show that without 3D the tick passes
    // that end unchecked.
    for (int i = 0; i < 150; ++i)
        lounge.UpdateLounge();
    EXPECT_TRUE(lounge.mTambleOutline.mParticles.empty());
    EXPECT_TRUE(lounge.mBannerFlames.mParticles.empty());
    EXPECT_EQ(lounge.mMainMenuEffect.mTicks, 0);
    EXPECT_EQ(lounge.mBannerTick, 150) << "the trophy room restarts it, nothing else stops it";

    // The same lounge goes on with 3D switched on, so the display is asked again as it runs and
    // not just once at the start.
    setup.host.m3D = true;
    lounge.mBannerTick = 0;
    // Ticks 1 to 99 still burn; the hundredth update sets the tick to -1 and turns both burst
    // values to 0.
    for (int i = 0; i < 99; ++i)
        lounge.UpdateLounge();
    EXPECT_EQ(lounge.mBannerTick, 99);
    EXPECT_GT(lounge.mBannerFlames.mBurstRate, 0.0f);
    lounge.UpdateLounge();
    EXPECT_EQ(lounge.mBannerTick, -1);
    EXPECT_EQ(lounge.mBannerFlames.mBurstRate, 0.0f);
    EXPECT_EQ(lounge.mBannerFlames.mBurstJitter, 0.0f);
    EXPECT_GT(lounge.mMainMenuEffect.mTicks, 0);
}

TEST(LoungeEffectsTest, TheFadedSceneSpawnsNoTambleParticlesButTheOutlineBurstStillFires)
{
    TambleLounge setup;
    InstituteLounge lounge(setup.host);
    // With their start delay gone the hair flames are free to spawn, so the zero count below can
    // only come from the faded scene.
    for (auto& hair : lounge.mHairFlames)
        hair->mDelayCountdown = 0;
    lounge.mSceneAlpha = 0.5f;
    lounge.UpdateLounge(); // tick 0: the burst over the whole outline
    EXPECT_GT(lounge.mTambleOutline.mParticles.size(), 0u);
    // Clears what tick 0 left, so the next count shows only particles spawned in ticks 1 to 34.
    lounge.mTambleOutline.ClearParticles();
    for (int tick = 1; tick < 35; ++tick)
        lounge.UpdateLounge();
    EXPECT_EQ(lounge.mTambleOutline.mParticles.size(), 0u);
    EXPECT_EQ(HairParticles(lounge), 0u);
    lounge.UpdateLounge(); // tick 35
    EXPECT_GT(lounge.mTambleOutline.mParticles.size(), 0u);

    // The counter-check: in a fully shown scene one update is enough for the hair to spawn.
    lounge.mSceneAlpha = 1;
    for (auto& hair : lounge.mHairFlames)
        hair->mDelayCountdown = 0;
    lounge.UpdateLounge();
    EXPECT_GT(HairParticles(lounge), 0u);
}

TEST(LoungeEffectsTest, TheBannerFlamesFollowTheTabardStripOrStartFromTheCorner)
{
    TambleLounge setup;
    // Gives the banner emitter's place after one update from tick 40, with or without a strip
    // among the decors. Each call has a new lounge, so the two results differ only by the strip.
    auto place = [&](bool withStrip) {
        MemoryImage strip(nullptr);
        InstituteLounge lounge(setup.host);
        // The handle is game-wide and strip is local, so the old value has to be put back before
        // the lambda returns.
        Image* saved = IMAGE_MM_TABARD_STRIP;
        if (withStrip) {
            IMAGE_MM_TABARD_STRIP = &strip;
            auto decor = std::make_unique<LoungeDecor>();
            decor->mImage = &strip;
            decor->mX = 354;
            decor->mY = 170;
            lounge.mDecors.push_back(std::move(decor));
        }
        lounge.mBannerTick = 40;
        lounge.UpdateLounge();
        IMAGE_MM_TABARD_STRIP = saved;
        return std::make_pair(lounge.mBannerFlames.mX, lounge.mBannerFlames.mY);
    };
    const auto corner = place(false);
    const auto strip = place(true);
    // Both places are taken at the same tick, so the movement of the flames cancels out and the
    // decor's own position, 354 and 170, remains.
    EXPECT_FLOAT_EQ(strip.first - corner.first, 354);
    EXPECT_FLOAT_EQ(strip.second - corner.second, 170);
    EXPECT_GE(corner.first, -28.0f) << "the flames ride inside the strip's corner while it unrolls";
    EXPECT_LE(corner.first, 17.0f);
}

TEST(LoungeEffectsTest, NewParticlesAreRandomisedWithinTheirRangesAndRepeatFromTheSeed)
{
    TambleLounge setup;
    InstituteLounge lounge(setup.host);
    // Fills a loose particle with the emitter's starting values without adding it to the emitter,
    // so the rounds don't affect each other through its list.
    auto draw = [&](ParticleEmitter& emitter) {
        Particle particle;
        lounge.InitializePart(emitter, particle);
        return particle;
    };
    // The values are random, so a single draw would prove little about a range; 200 rounds also
    // give each of the four hair flames 50 draws.
    for (int round = 0; round < 200; ++round) {
        const Particle outline = draw(lounge.mTambleOutline);
        EXPECT_TRUE(outline.mColor0 == 0x6666ff || outline.mColor0 == 0x2288ff ||
                    outline.mColor0 == 0x0000ff);
        EXPECT_EQ(outline.mColor1Age, 100);
        EXPECT_LE(std::fabs(outline.mVx), 0.075f);
        // The sideways pull is a fixed small share of the speed and points against it, so the
        // drift dies away.
        EXPECT_FLOAT_EQ(outline.mAx, -0.0075f * outline.mVx);
        EXPECT_LE(outline.mScaleX, 2.0f);

        const Particle flame = draw(lounge.mGlimmixFlames);
        const float speed = std::hypot(flame.mVx, flame.mVy);
        // The range is 1.8 to 1.9, with a thousandth to spare on either side for float rounding.
        EXPECT_GE(speed, 1.799f);
        EXPECT_LE(speed, 1.901f);
        // The sign of the dot product tells whether the push goes with or against the movement,
        // whatever direction the particle flies in.
        EXPECT_LT(flame.mAx * flame.mVx + flame.mAy * flame.mVy, 0.0f) << "flames slow down";
        EXPECT_EQ(flame.mColor0, 0x42fdf5u);

        const Particle bolt = draw(lounge.mGlimmixLightning);
        EXPECT_GT(bolt.mAx * bolt.mVx + bolt.mAy * bolt.mVy, 0.0f) << "lightning speeds up";

        const Particle banner = draw(lounge.mBannerFlames);
        EXPECT_TRUE(banner.mColor0 == 0xff4c57 || banner.mColor0 == 0xf1e057);
        // Two separate kinds of particle, long-lived and short-lived: a life of 25 to 49 belongs
        // to neither and fails.
        EXPECT_TRUE((banner.mLife >= 50 && banner.mLife <= 64) || (banner.mLife >= 15 && banner.mLife <= 24))
            << banner.mLife;
        // Only multiples of 5 pass: 10 would, 12 would not.
        EXPECT_EQ(banner.mFirstCell % 5, 0) << "the same column and row of the strip";

        const Particle hair = draw(*lounge.mHairFlames[round % 4]);
        EXPECT_GE(hair.mScaleX, 0.25f);
        EXPECT_LE(hair.mScaleX, 0.5f);
        EXPECT_EQ(hair.mColor2, 0xfffca5u);
    }
    // Seeding again with the same number must repeat the draw exactly, so the values are compared
    // without tolerance.
    SeedDrawRandom(5);
    const Particle first = draw(lounge.mTambleOutline);
    SeedDrawRandom(5);
    const Particle again = draw(lounge.mTambleOutline);
    EXPECT_EQ(first.mVx, again.mVx);
    EXPECT_EQ(first.mScaleX, again.mScaleX);
}

TEST(LoungeEffectsTest, PathsStartAndEndWhereTheArtNeedsThem)
{
    // Checks the number of points, a few of them by value and the box that holds them all; a lost
    // or shifted point would show in one of these.
    const auto outline = GetTambleOutlinePath();
    ASSERT_EQ(outline.size(), 333u);
    EXPECT_EQ(outline[0], std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(outline[3], std::make_pair(-1.3f, -8.75f));
    EXPECT_EQ(outline[332], std::make_pair(0.9f, 6.75f));
    for (const auto& [x, y] : outline) {
        EXPECT_GE(x, -1.31f);
        EXPECT_LE(x, 279.66f);
        EXPECT_GE(y, -309.96f);
        EXPECT_LE(y, 64.81f);
    }
    // The last point of each hair path, in the order of the flame numbers given to
    // GetHairFlamePath.
    const std::pair<float, float> ends[4] = {
        {185.15f, 8.8f}, {209.55f, -12.35f}, {142.6f, -36.25f}, {234.05f, 23.1f}};
    for (int flame = 0; flame < 4; ++flame) {
        const auto hair = GetHairFlamePath(flame);
        ASSERT_EQ(hair.size(), 199u);
        EXPECT_EQ(hair.front(), std::make_pair(0.0f, 0.0f));
        EXPECT_EQ(hair.back(), ends[flame]);
    }
}

TEST(LoungeEffectsTest, TheWalkerCrossesThePortalAndFadesOnItsLastStretch)
{
    struct Case
    {
        int t;
        int x;
        bool left;
        float fade;
    };
    // Samples from the different stretches of the walk; x goes both ways, and only the late tick
    // 305 is partly faded.
    const Case cases[] = {
        {0, 0, false, 1},     {100, 0, false, 1},   {125, 10, false, 1},     {167, -18, true, 1},
        {185, -60, false, 1}, {210, -20, false, 1}, {305, -18, false, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const WalkerPlace place = GetWalkerPlace(c.t);
        EXPECT_EQ(place.x, c.x);
        EXPECT_EQ(place.facingLeft, c.left);
        EXPECT_FLOAT_EQ(place.fade, c.fade);
    }
}

TEST(LoungeEffectsTest, TheGallopLoopsFromTick190WithItsVolumeCurveAndStopsAtTheEnd)
{
    TambleLounge setup;
    MainMenu menu(setup.host);
    menu.StartEasterEgg();
    // The tick goes negative when the egg is over, so this runs it to its end, however long that
    // takes.
    while (menu.mEasterEggTick >= 0)
        menu.Update();
    const std::string loop = "loop " + std::to_string(SOUND_GALLOP);
    int starts = 0;
    // The host writes each call down as text, so one match means the loop was started once and not
    // again on every tick.
    for (const std::string& call : setup.host.mCalls)
        starts += call == loop ? 1 : 0;
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(setup.host.mCalls.back(), "stop loop 7");
    // One volume a tick from 190 to 600, from the curve over the egg's six seconds.
    ASSERT_EQ(setup.host.mLoopVolumes.size(), 411u);
    CurvedVal curve;
    curve.SetCurve("b+0,1,0,6,~###     p~###    1####");
    // The curve is read in seconds at 100 ticks each, so tick 190 is 1.9 and tick 600 is 6.0.
    EXPECT_DOUBLE_EQ(setup.host.mLoopVolumes.front(), curve.Evaluate(1.9));
    EXPECT_DOUBLE_EQ(setup.host.mLoopVolumes.back(), curve.Evaluate(6.0));
    for (double volume : setup.host.mLoopVolumes) {
        EXPECT_GE(volume, 0.0);
        EXPECT_LE(volume, 1.0);
    }
}

TEST(LoungeEffectsTest, AnAnnouncedTrophySparklesOverItsRectangleUntilItsFieldEnds)
{
    TambleLounge setup;
    // Set before the lounge is built, so that the room has a trophy to show.
    setup.profile->mMilestones[1] = 1;
    InstituteLounge lounge(setup.host);
    lounge.UpdateTrophyRoom(true);
    // The trophy is told from the other decors by its hover rectangle; should several have one,
    // the last is taken.
    LoungeDecor* trophy = nullptr;
    for (auto& decor : lounge.mDecors)
        if (decor->HasHoverRect())
            trophy = decor.get();
    ASSERT_NE(trophy, nullptr);
    ASSERT_NE(trophy->mSparkle, nullptr);
    for (int tick = 0; tick < 100; ++tick)
        lounge.UpdateLounge();
    // Asked again because a tick may delete the field, and the lines below follow the pointer.
    ASSERT_NE(trophy->mSparkle, nullptr);
    EXPECT_FALSE(trophy->mSparkle->mSparkles.empty());
    for (const auto& sparkle : trophy->mSparkle->mSparkles) {
        // Sparkles may stand up to 50 pixels outside the rectangle on either side.
        EXPECT_GE(sparkle->x, trophy->mHoverX - 50.0f);
        EXPECT_LE(sparkle->x, trophy->mHoverX + trophy->mHoverWidth + 50.0f);
    }
    // After 600 ticks in all the field has run out. The decor itself stays; only its sparkle goes.
    for (int tick = 0; tick < 500; ++tick)
        lounge.UpdateLounge();
    EXPECT_EQ(trophy->mSparkle, nullptr) << "a finished field is deleted";
    // A room seen before is not announced again.
    lounge.UpdateTrophyRoom(true);
    for (auto& decor : lounge.mDecors)
        EXPECT_EQ(decor->mSparkle, nullptr);
}

TEST(LoungeEffectsTest, HintBubblesCarryTheirOwnContentAndHideDuringTheEasterEgg)
{
    TambleLounge setup;
    InstituteLounge lounge(setup.host);
    InfoBubble* welcome = lounge.UpdateHintText(0, "", 0, true);
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(welcome->mKeepImage) << "the welcome lines are drawn into its picture";
    EXPECT_EQ(welcome->mMinHeight, 80);
    EXPECT_EQ(welcome->mState, InfoBubble::STATE_APPEARING);
    lounge.UpdateLounge();
    // Kept after a single tick, so the later value can show that the alpha has risen.
    const int early = lounge.mUserLink->mColor.mAlpha;
    for (int i = 0; i < 30; ++i)
        lounge.UpdateLounge();
    EXPECT_LT(early, lounge.mUserLink->mColor.mAlpha) << "the link fades in with the welcome";

    InfoBubble* stats = lounge.UpdateHintText(2, "", 0, true);
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->mMinHeight, 110);
    EXPECT_TRUE(stats->mKeepImage);
    InfoBubble* plain = lounge.UpdateHintText(3, "", 0, true);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->mKeepImage);

    // A scene that is not fully shown, as during the easter egg, hides a new bubble and moves the
    // user link off the screen.
    lounge.mSceneAlpha = 0.5f;
    InfoBubble* hidden = lounge.UpdateHintText(9, "", 0, true);
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->mHidden);
    EXPECT_EQ(lounge.mUserLink->mX, -800);
    EXPECT_EQ(lounge.mUserLink->mY, -800);
}

// Replays and the rules rely on NextRandom's exact sequence, so however long the menu animates, with either
// host and through the easter egg, it must not draw a single value from it.
TEST(LoungeEffectsTest, TheMenuAnimatesWithoutDrawingFromTheRulesGenerator)
{
    // The number of completed adventures decides which host the menu shows, so both are run.
    for (int completions : {0, 1}) {
        TambleLounge setup;
        setup.profile->mAdventureCompletions = completions;
        SeedRandom(1234);
        // A braced list is evaluated from left to right, so these are the first three values after
        // the seed. Seeding again below winds the generator back to the same start.
        const int32_t expected[3] = {NextRandom(), NextRandom(), NextRandom()};
        SeedRandom(1234);
        {
            // The menu's whole life lies between the seeding and the check, so its constructor and
            // destructor may not draw either.
            MainMenu menu(setup.host);
            for (int tick = 0; tick < 400; ++tick) {
                // 100 ticks of the plain menu, then 300 with the easter egg running.
                if (tick == 100)
                    menu.StartEasterEgg();
                menu.Update();
            }
            // At least one of the two emitters must hold particles; if the effect never ran, the
            // check below would pass without proving anything.
            EXPECT_FALSE(menu.mMainMenuEffect.mThird.mParticles.empty() &&
                         menu.mMainMenuEffect.mFirst.mParticles.empty())
                << "the flame swirl ran";
        }
        // A single stray draw would shift the sequence by one, so these three would no longer
        // match.
        const int32_t drawn[3] = {NextRandom(), NextRandom(), NextRandom()};
        EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), std::begin(drawn)))
            << "completed adventures " << completions;
    }
}
