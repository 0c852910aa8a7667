/*
 * Fills in effect records for one-off visuals, from a single ribbon to a blast of hundreds of
 * particles, and leaves their movement and ending to the manager's later ticks. AddEffect puts a
 * record into a layer with an end tick of 100, and the builder then overwrites the fields its type
 * needs. A negative mAge is a start delay: the effect neither moves nor draws until its age has
 * counted up to 0. Builders that need a board return before their first random draw when there is
 * none, so they leave the random sequence alone.
 */
#include "foundation/Random.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/BoardView.h"
#include "game/fx/EffectDraw.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/SoundMgr.h"
#include "game/look/DrawRandom.h"
#include "game/physics/Ball.h"
#include "graphics/Image.h"
#include <cmath>

// Builders of the peg hits, sprays, rings, blasts and the level end: each adds a prepared group of effects.
// The order of the NextRandom draws is part of every replay, so each draw sits exactly where its value is
// first needed.

namespace Lumo {

namespace {

constexpr double PI = 3.14159265358979323846;

double Radians(int degrees)
{
    return degrees * PI / 180.0;
}

// (r % 1000) / 1000: 0 .. 0.999.
double Fraction()
{
    return (NextRandom() % 1000) / 1000.0;
}

// (1 - (r % 1000) / 500): -0.998 .. 1.
double Spread1000()
{
    return 1.0 - (NextRandom() % 1000) / 500.0;
}

// A draw of -5 .. 4 that shifts a spray's positions.
float Jitter()
{
    return static_cast<float>(NextRandom() % 10 - 5);
}

} // namespace

Effect& EffectMgr::AddRibbon(int delay, float x, float y, int kind)
{
    Effect& e = AddEffect(EFFECT_RIBBON, x, y, 0, false);
    e.mAge = -delay;
    // Zero replaces AddEffect's 100 ticks and switches off the end by age, so the ribbon stays
    // until it is removed.
    e.mEndTick = 0;
    e.mIParam3 = kind;
    e.mIParam4 = 0;
    return e;
}

Effect& EffectMgr::AddMasterBadge(float x, float y)
{
    Effect& e = AddEffect(EFFECT_MASTER_BADGE, x, y, 0, false);
    e.mEndTick = 0;
    e.mAge = -130;
    return e;
}

Effect& EffectMgr::AddCoinToss(float x, float y, bool heads)
{
    Effect& e = AddEffect(EFFECT_COIN_TOSS, x, y, 0, false);
    e.mEndTick = 250;
    e.mIParam1 = NextRandom() % 360;
    e.mIParam2 = heads ? 1 : 0;
    return e;
}

Effect& EffectMgr::AddBubble(float x, float y)
{
    // Pixels per full tick; y grows downwards, so the minus sign below makes the bubble rise.
    static constexpr float SPEEDS[6] = {0.67f, 0.83f, 1.0f, 1.07f, 0.76f, 0.93f};
    Effect& e = AddEffect(EFFECT_BUBBLE, x, y, 0, false);
    // Bubbles are only seen, and the computer's copy of the level makes none: their draws come from the
    // drawing-only source, so the game's sequence stays the same with or without them.
    e.mVy = -SPEEDS[DrawRandom() % 6];
    // With the second draw, 3 comes up once in 16 and each smaller value 5 times in 16.
    e.mIParam1 = DrawRandom() % 4;
    // The largest bubble needs two draws in a row, so it stays rare.
    if (e.mIParam1 == 3)
        e.mIParam1 = DrawRandom() % 4;
    e.mEndTick = 0;
    return e;
}

// Streaks start up to 9 pixels from the centre and stars up to 19, and both fly outward along the
// angle they were placed on. With the large burst's numbers, streaks get 1.5 to just under 4
// pixels a tick and stars 0.1 to about 4.1.
void EffectMgr::AddBurst(float x, float y, int streaks, int stars, double streakSpeed, double streakBase,
                         double starSpeed)
{
    for (int i = 0; i < streaks; ++i) {
        // Thousandths of a full turn: a draw of 250 gives PI / 2, which points along +x because
        // streaks use sin for x and cos for y.
        double a = (NextRandom() % 1000) * PI / 500.0;
        double m = (NextRandom() % 1000) * streakSpeed / 1000.0 + streakBase;
        int d = NextRandom() % 10;
        Effect& e = AddEffect(EFFECT_STREAK, static_cast<float>(x + d * std::sin(a)),
                              static_cast<float>(y + d * std::cos(a)), 0, false);
        e.mIParam2 = static_cast<int32_t>(HSLToRGB(NextRandom() % 255, 64));
        e.mIParam3 = 3;
        e.mVx = static_cast<float>(m * std::sin(a));
        // The extra -1 lifts the particle at first, before gravity pulls it down.
        e.mVy = static_cast<float>(m * std::cos(a) - 1.0);
        e.mEndTick = 45;
        e.mGravity = gGravity;
    }
    for (int i = 0; i < stars; ++i) {
        double a = Radians(NextRandom() % 360);
        int d = NextRandom() % 20;
        double m = Fraction() * starSpeed + 0.1;
        Effect& e = AddEffect(EFFECT_BURST_STAR, static_cast<float>(x + d * std::cos(a)),
                              static_cast<float>(y + d * std::sin(a)), 0, false);
        e.mVx = static_cast<float>(m * std::cos(a));
        e.mVy = static_cast<float>(m * std::sin(a) - 1.0);
        e.mIParam3 = NextRandom() % 255;
        e.mGravity = gGravity;
        // The value is 3 to 47, and the star ends 30 ticks after it, at 33 to 77.
        e.mIParam4 = NextRandom() % 45 + 3;
        e.mEndTick = e.mIParam4 + 30;
    }
}

void EffectMgr::AddLargeBurst(float x, float y)
{
    if (mBoard == nullptr)
        return;
    mBoard->SetShakeTicks(20);
    AddBurst(x, y, 80, 150, 2.5, 1.5, 4.0);
}

void EffectMgr::AddSmallBurst(float x, float y)
{
    if (mBoard == nullptr)
        return;
    mBoard->SetShakeTicks(0);
    // The three speed arguments are half the large burst's.
    AddBurst(x, y, 20, 20, 1.25, 0.75, 2.0);
}

void EffectMgr::AddDebrisSpray(float x, float y, float angle)
{
    if (mBoard == nullptr)
        return;
    // Turns the angle to suit sin for x and cos for y: an angle of 0 sprays to the right, and PI /
    // 2 sprays straight up the screen.
    const double a = angle + PI / 2.0;
    const float top = y + 4.0f;
    // At a distance along a direction from the spray's start, shifted by two more draws.
    auto place = [&](int32_t type, int layer, double direction, int distance) -> Effect& {
        // The two shifts are drawn in separate statements, x first. As arguments of one call they
        // could be evaluated in either order, which would change the replay.
        float px = static_cast<float>(x + distance * std::sin(direction)) + Jitter();
        float py = static_cast<float>(top + distance * std::cos(direction)) + Jitter();
        return AddEffect(type, px, py, layer, false);
    };
    for (int i = 0; i < 40; ++i) {
        double m = (NextRandom() % 1000) * 1.5 / 1000.0 + 0.3;
        // Faster streaks keep closer to the spray's direction: at speed 0.3 they stray up to 0.47
        // radians, at 1.8 only about 0.32.
        double o = a + Spread1000() * (1.0 - 0.2 * m) * 0.5;
        Effect& e = place(EFFECT_STREAK, 2, o, NextRandom() % 10);
        e.mIParam2 = 0x994411;
        e.mIParam3 = 3;
        e.mVx = static_cast<float>(m * std::sin(o));
        e.mVy = static_cast<float>(m * std::cos(o));
        e.mGravity = gGravity * 0.1f;
        e.mEndTick = NextRandom() % 30 + 5;
    }
    for (int i = 0; i < 35; ++i) {
        double g = a + Spread1000() * 0.7;
        // The distance runs from -10 to 9, so some puffs start behind the spray's origin.
        Effect& e = place(EFFECT_SMOKE, 2, g, NextRandom() % 20 - 10);
        e.mIParam3 = 1;
        e.mIParam2 = 0xAAAAAA;
        double s = Fraction() * 1.5 + 0.3;
        e.mVx = static_cast<float>(s * std::sin(g));
        e.mVy = static_cast<float>(s * std::cos(g) - 0.2);
        // Faster puffs die sooner: the slowest last 36 ticks at most, the fastest as few as 15.
        e.mEndTick = static_cast<int>(NextRandom() % 10 + 30 - 8.0 * s);
        e.mGravity = gGravity * 0.1f;
    }
    static constexpr int32_t GREYS[3] = {0x404040, 0x808080, 0xF0F0F0};
    for (int i = 0; i < 35; ++i) {
        double g = a + Spread1000() * 0.4;
        Effect& e = place(EFFECT_FLECK, 3, g, NextRandom() % 20 - 10);
        e.mIParam3 = NextRandom() % 2;
        e.mIParam4 = NextRandom() % 16;
        e.mIParam2 = GREYS[NextRandom() % 3];
        double s = Fraction() * 2.0 + 0.1;
        e.mVx = static_cast<float>(s * std::sin(g));
        e.mVy = static_cast<float>(s * std::cos(g) - 0.2);
        e.mEndTick = static_cast<int>(NextRandom() % 10 + 30 - 4.0 * s);
        e.mGravity = gGravity * 0.1f;
    }
}

void EffectMgr::AddCurveRing(float x, float y)
{
    if (mBoard == nullptr)
        return;
    for (int i = 0; i < 120; ++i) {
        double a = Radians(NextRandom() % 360);
        int d = NextRandom() % 20 + 150;
        Effect& e = AddEffect(EFFECT_CURVE_TRAIL, static_cast<float>(x + d * std::cos(a)),
                              static_cast<float>(y + d * std::sin(a)), 2, false);
        e.mEndTick = 125;
        // The velocity points inward. Away from balls the trail step keeps 0.95 of it each tick,
        // so a speed of 8.5 covers about 161 pixels in all and the trail comes to rest near the
        // centre.
        double s = Fraction() + 8.5;
        e.mVx = static_cast<float>(-s * std::cos(a));
        e.mVy = static_cast<float>(-s * std::sin(a));
        e.mGravity = 0.0f;
        // Must not be 0, as StepCurveTrail skips the steering of such trails. Near a ball, 1 turns
        // the trail by -0.04 radians and 2 by 0.04.
        e.mIParam4 = NextRandom() % 2 + 1;
        e.mIParam2 = 0xFFFF88;
        // Hides the trail until its first tick, which brings the age to 0.
        e.mAge = -1;
        e.mIParam1 = 1;
    }
}

void EffectMgr::AddSpaceBlast(float x, float y, int delay)
{
    auto add = [&](int32_t type, int layer, bool atFront, int age, int endTick) {
        Effect& e = AddEffect(type, x, y, layer, atFront);
        e.mAge = age;
        e.mEndTick = endTick;
    };
    // Being first in its layer, the burst is drawn beneath the layer's other effects.
    add(EFFECT_SPACE_BURST, -1, true, -delay, 40);
    add(EFFECT_SPACE_FLASH, 0, false, -delay, 30);
    // The bubble and the halo start five ticks after the burst and the flash.
    add(EFFECT_SPACE_BUBBLE, 0, false, -delay - 5, 40);
    add(EFFECT_SPACE_HALO, 0, false, -delay - 5, 40);
    for (int i = 0; i < 100; ++i) {
        double a = Radians(NextRandom() % 360);
        int d = NextRandom() % 60;
        double m = Fraction() * 2.5 + 0.75;
        Effect& e = AddEffect(EFFECT_SPACE_STAR, static_cast<float>(x + d * std::cos(a)),
                              static_cast<float>(y + d * std::sin(a)), 0, false);
        e.mAge = -delay;
        e.mEndTick = 60;
        e.mVx = static_cast<float>(m * std::cos(a));
        e.mVy = static_cast<float>(m * std::sin(a) - 0.25);
        e.mGravity = gGravity * 0.15f;
    }
}

void EffectMgr::AddCatcherGlow(int delay, bool withPyramid)
{
    if (mBoard == nullptr)
        return;
    // The first hole with this id is taken; without one nothing is added and no random number is
    // drawn.
    PhysObj* hole = nullptr;
    for (const RefPtr<PhysObj>& object : mBoard->Objects()) {
        if (object->GetShapeKind() == SHAPE_HOLE && object->mId == "freeball") {
            hole = object.Get();
            break;
        }
    }
    if (hole == nullptr)
        return;
    Effect& glow = AddEffect(EFFECT_CATCHER_GLOW, hole->GetX(), hole->GetY(), 0, false);
    glow.mAge = -delay;
    glow.mEndTick = 90;
    glow.mObj1 = hole;
    glow.mIParam3 = withPyramid ? 1 : 0;
    for (int i = 0; i < 20; ++i) {
        // Whole pixels from -29 to 30. The sideways speed below is a hundredth of this, so stars
        // drift away from the middle: 30 moves at 0.3 a tick.
        int f = static_cast<int>((0.5 - Fraction()) * 60.0);
        float offsetY = static_cast<float>(20 - NextRandom() % 40);
        // The star's position is an offset from the bucket, which may move.
        Effect& e = AddEffect(EFFECT_CATCHER_STAR, static_cast<float>(f), offsetY, 0, false);
        e.mVx = f * 0.01f;
        e.mAge = -delay;
        e.mVy = (NextRandom() % 50 + 50) * 0.01f;
        e.mEndTick = NextRandom() % 50 + 70;
        e.mObj1 = hole;
        e.mIParam3 = NextRandom() % 3 + 1;
        e.mIParam4 = NextRandom() % 100;
    }
}

void EffectMgr::AddCheerCharacter(int phrase, bool rightSide)
{
    if (mBoard == nullptr)
        return;
    int imageWidth = IMAGE_RUFO != nullptr ? IMAGE_RUFO->GetWidth() : 0;
    // On the left the image's width is taken off, so a width of 100 gives x = -60; a null image
    // counts as width 0.
    float x = static_cast<float>(rightSide ? BoardView::FIELD_WIDTH - 40 : 40 - imageWidth);
    float y = static_cast<float>(BoardView::FIELD_HEIGHT - 3);
    // Drawn once before the loop, so that both copies carry the same phrase.
    if (phrase < 0)
        phrase = NextRandom();
    // Drawn once behind the frame and once in front of it.
    for (int layer : {-1, 2}) {
        Effect& e = AddEffect(EFFECT_CHEER_CHARACTER, x, y, layer, false);
        e.mEndTick = 150;
        e.mIParam2 = phrase % 255;
        e.mAge = -30;
        e.mIParam3 = rightSide ? 1 : 0;
        // Slow-motion steps skip this effect and scaled updates give it a whole tick, so it keeps
        // its normal pace.
        e.mFullSpeed = true;
    }
}

void EffectMgr::AddStyleStars(float x, float y)
{
    if (mBoard == nullptr)
        return;
    for (int i = 0; i < 35; ++i) {
        double t = 2.0 * PI * i / 35.0;
        double k = Fraction();
        // Squaring crowds the stars towards the rim of a 90 by 30 ellipse: k = 0.5 gives 0.75, so
        // about half of them lie in the outer quarter of the radius.
        double m = 1.0 - k * k;
        Effect& e = AddEffect(EFFECT_STYLE_STAR, static_cast<float>(x + 90.0 * m * std::sin(t)),
                              static_cast<float>(y - 10.0 + 30.0 * m * std::cos(t)), 0, false);
        e.mEndTick = 40;
        e.mIParam3 = SaturateInt(x);
        e.mIParam4 = SaturateInt(y - 10.0f);
        e.mFullSpeed = true;
    }
}

Effect* EffectMgr::AddBumperFlash(PhysObj* bumper)
{
    if (mBoard == nullptr || bumper == nullptr)
        return nullptr;
    // A bumper's existing flash is reused, with the objects it already holds, instead of adding a
    // second one.
    for (Effect& e : Layer(0)) {
        if (e.mType != EFFECT_BUMPER_FLASH || e.mObj1.Get() != bumper)
            continue;
        // A hit while the flash is still bright restarts it quietly.
        if (e.mAge > 35)
            mBoard->Sounds().PlaySound(SOUND_SCORECOUNTER, 1);
        e.mAge = 0;
        return &e;
    }
    // Sub-id 0 fills first and any other fills second. The last match in the list wins, and either
    // stays null if none has an image.
    PhysObj* first = nullptr;
    PhysObj* second = nullptr;
    for (const RefPtr<PhysObj>& object : mBoard->Objects()) {
        if (object->mId != "lbump" || object->mImage.empty())
            continue;
        (object->mSubId == 0 ? first : second) = object.Get();
    }
    Vector2 center = bumper->GetCenter();
    Effect& e = AddEffect(EFFECT_BUMPER_FLASH, center.x, center.y, 0, false);
    e.mEndTick = 40;
    e.mObj1 = bumper;
    e.mObj2 = first;
    e.mObj3 = second;
    e.mIParam3 = bumper->mSubId;
    mBoard->Sounds().PlaySound(SOUND_SCORECOUNTER, 1);
    e.mAge = 0;
    return &e;
}

} // namespace Lumo
