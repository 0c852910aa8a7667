/*
 * Builds groups of timed fever effects by adding each to a layer of the manager and then
 * overwriting its age, end tick and parameters. A negative age serves as a start delay, since
 * drawing skips ages below 0, and the end tick counts from age 0, not from creation. The score
 * panel and rainbow get distant end ticks and are wound down by EndFeverEffects, while letters and
 * fireworks carry their own ends. Random draws come from one shared sequence, so adding, dropping
 * or reordering one changes the values that follow.
 */
#include "foundation/Random.h"
#include "game/fx/EffectMgr.h"
#include "game/physics/Ball.h"
#include <algorithm>
#include <cmath>
#include <cstring>

// Builders of the fever: the banner's letters, the finale's score panel and rainbow, rays and fireworks.

namespace Lumo {

namespace {

constexpr double PI = 3.14159265358979323846;

double Radians(double degrees)
{
    return degrees * PI / 180.0;
}

struct FireworksLevel
{
    int rays;
    int life;
    int rayLength;
    double speed;
    double countFactor;
    // Caps a streak's life in ticks; a star's cap is one and a half times this, so 50 gives 75.
    int starLifeCap;
};

constexpr FireworksLevel FIREWORKS[3] = {
    {10, 150, 160, 0.7, 0.5, 50},
    {15, 180, 240, 0.8, 0.8, 60},
    {25, 250, 300, 1.0, 1.1, 70},
};

// Three colours per level, picked by level * 3 plus a draw of 0 to 2; STREAK_COLORS has the same
// layout.
constexpr int32_t STAR_COLORS[9] = {0x0066FF, 0x4444FF, 0x8888FF, 0x00FF00, 0xBBFF00,
                                    0x0044FF, 0xFF2200, 0xCC5515, 0x88AA30};
constexpr int32_t STREAK_COLORS[9] = {0x0066FF, 0x4444FF, 0x8888FF, 0x00FF00, 0xBBFF00,
                                      0x0044FF, 0xFF2200, 0xBB4415, 0x999930};

// The glyph cells of the banner's letters, in the order of the letter image.
constexpr const char* LETTERS = "ultraexmfv";

} // namespace

void EffectMgr::AddFeverBanner(float x, float y, bool withUltra, int delay)
{
    if (mBoard == nullptr)
        return;
    struct Word
    {
        const char* text;
        int shift;
        int spacing;
        int offsets[7];
    };
    static constexpr Word WORDS[3] = {
        {"ultra", 20, -3, {0, 0, -2, 2, 10}},
        {"extreme", 0, 0, {-2, -4, 2, -4, -7, -4, 3}},
        {"fever", -22, 3, {4, -2, 0, 6, 1}},
    };
    int rowY = static_cast<int>(y + 20.0f);
    int d = 0;
    for (int w = withUltra ? 0 : 1; w < 3; ++w) {
        const Word& word = WORDS[w];
        const int n = static_cast<int>(std::strlen(word.text));
        // Centres the row on x before the word's shift; 39 is half of a letter's 78. For ultra at
        // x = 400 this gives 400 - 195 + 39 + 20 = 264.
        int letterX = static_cast<int>(x - (n * 78) / 2 + 39 + word.shift);
        int startAge = -(delay + d);
        // Shortened by the same d that delays the start, so the words end together, delay + 300
        // ticks on. After ultra, d is 115: extreme starts at age -(delay + 115) and ends at 185.
        int endTick = 300 - d;
        for (int j = 0; j < n; ++j) {
            Effect& e = AddEffect(EFFECT_FEVER_LETTER, static_cast<float>(letterX), static_cast<float>(rowY), 3,
                                  false);
            // The glyph cell is the letter's position in LETTERS, so r gives 3. Each letter of
            // WORDS must occur there, since strchr returns null otherwise.
            e.mIParam3 = static_cast<int32_t>(std::strchr(LETTERS, word.text[j]) - LETTERS);
            e.mEndTick = endTick;
            e.mAge = startAge;
            e.mFullSpeed = true;
            if (w == 0) {
                // One letter after another, all ending together.
                e.mIParam4 = 1;
                startAge -= 20;
                endTick -= 20;
                d += 20;
            } else if (w == 1) {
                e.mIParam1 = -500;
                e.mFParam1 = 20.0f;
                if (j == 0)
                    e.mIParam4 = 2;
            } else {
                e.mIParam1 = 500;
                e.mFParam1 = 10.0f;
                if (j == n - 1)
                    e.mIParam4 = 3;
            }
            // Shifts this letter alone; letterX is left as it was, so offsets do not add up along
            // the word.
            e.mX += static_cast<float>(word.offsets[j]);
            letterX += 78 + word.spacing;
        }
        rowY += 88;
        d += 15;
    }
}

Effect& EffectMgr::AddFeverScore()
{
    Effect& e = AddEffect(EFFECT_FEVER_SCORE, 400.0f, 300.0f, 0, false);
    e.mEndTick = 100000;
    e.mIParam3 = 3;
    return e;
}

Effect& EffectMgr::AddFeverRainbow()
{
    Effect& e = AddEffect(EFFECT_FEVER_RAINBOW, 325.0f, 500.0f, 0, false);
    e.mEndTick = 100000;
    return e;
}

void EffectMgr::EndFeverEffects()
{
    for (auto& list : mLayers) {
        for (Effect& e : list) {
            // Ends are set from the current age, so each effect gets a fixed number of further
            // ticks; another call restarts that countdown.
            if (e.mType == EFFECT_FEVER_RAINBOW)
                e.mEndTick = e.mAge + 100;
            else if (e.mType == EFFECT_FEVER_DOT)
                e.mEndTick = e.mAge + 80;
            else if (e.mType == EFFECT_FEVER_SCORE)
                e.mEndTick = e.mAge + 60;
        }
    }
}

Effect& EffectMgr::AddFeverRay(float x, float y)
{
    Effect& e = AddEffect(EFFECT_FEVER_RAY, x, y, 1, false);
    e.mEndTick = 200;
    e.mIParam1 = NextRandom() % 100 + 362;
    e.mFParam1 = static_cast<float>(Radians(NextRandom() % 21 - 10));
    // A hundredth of the angle with its sign kept: 10 degrees is about 0.1745 radians and gives
    // 0.001745.
    e.mFParam2 = e.mFParam1 * 0.01f;
    return e;
}

void EffectMgr::AddFeverFireworks(float x, float y, int level)
{
    // Every level beyond the table is its top row, for the colours and the star kind too.
    if (level != 0 && level != 1)
        level = 2;
    const FireworksLevel& set = FIREWORKS[level];
    const bool accelerated = Context().accelerated;
    const int rays = accelerated ? set.rays : 8;
    const double countFactor = accelerated ? set.countFactor : set.countFactor * 0.75;
    const int h = set.life;

    for (int i = 0; i < rays; ++i) {
        Effect& ray = AddFeverRay(x, y + 20.0f);
        ray.mEndTick = h;
        ray.mAge = -(NextRandom() % 5);
        ray.mIParam1 = set.rayLength + NextRandom() % 100;
        ray.mIParam3 = level;
        // The limit corresponds to about 5.7 degrees, so rays leaning 6 degrees or more are halved
        // and those at 5 or less keep their value.
        if (std::fabs(ray.mFParam2) > 0.001f)
            ray.mFParam2 *= 0.5f;
    }

    // An upper bound, since launches too late to live over 10 ticks are skipped. Level 0 gives 75
    // tries, or 56 without acceleration.
    const int n = static_cast<int>(h * countFactor);
    auto place = [&](int32_t type, int wait, double a) -> Effect& {
        Effect& e = AddEffect(type, static_cast<float>(x + 60.0 * std::cos(a)), y, 1, false);
        e.mAge = -wait;
        return e;
    };
    // The spin and speed of one launch; without 3D most of them do not turn.
    auto spin = [&](Effect& e, double a) {
        e.mFParam1 = static_cast<float>(Radians(NextRandom() % 360));
        e.mFParam2 = static_cast<float>((NextRandom() % 1000) / 1000.0 * 0.1 + 0.02);
        double speed = (NextRandom() % 1000) / 500.0 - 1.0 + 7.0 * set.speed;
        e.mVx = static_cast<float>(speed * std::cos(a));
        e.mVy = static_cast<float>(-speed * std::sin(a));
        // The extra draw happens only without acceleration, where about one launch in five keeps
        // its spin.
        if (accelerated || NextRandom() % 100 > 79) {
            if (e.mVx > 0.0f)
                e.mFParam2 = -e.mFParam2;
        } else {
            e.mFParam1 = e.mFParam2 = 0.0f;
        }
    };
    for (int i = 0; i < n; ++i) {
        int wait = NextRandom() % (h - 30) + 30;
        // Dividing by more than 1 ends each star before tick h. At level 0, a wait of 30 gives
        // 100, capped to 75; a wait of 136 gives 11 and is kept, while 137 gives 10 and is
        // skipped.
        int life = static_cast<int>((h - wait) / 1.2);
        if (life <= 10)
            continue;
        life = std::min(life, static_cast<int>(set.starLifeCap * 1.5));
        double a = Radians(((NextRandom() % 1000) / 500.0 - 1.0) * 15.0 + 90.0);
        Effect& e = place(EFFECT_FEVER_STAR, wait, a);
        e.mGravity = gGravity * 1.5f;
        spin(e, a);
        e.mEndTick = life;
        e.mIParam1 = NextRandom() % 30 + 20;
        e.mIParam3 = 3 - level;
        e.mIParam2 = STAR_COLORS[level * 3 + NextRandom() % 3];
        // About one star in four turns white and keeps 3 - level in mIParam3; the others keep
        // their level's colour and get 0.
        if (NextRandom() % 4 == 0)
            e.mIParam2 = 0xFFFFFF;
        else
            e.mIParam3 = 0;
    }
    for (int i = 0; i < n; ++i) {
        int wait = NextRandom() % (h - 30) + 30;
        int life = (h - wait) / 2;
        if (life <= 10)
            continue;
        double a = Radians(((NextRandom() % 1000) / 500.0 - 1.0) * 15.0 + 90.0);
        Effect& e = place(EFFECT_STREAK, wait, a);
        e.mGravity = gGravity;
        spin(e, a);
        e.mEndTick = std::min(set.starLifeCap, life);
        e.mIParam3 = 3;
        e.mIParam1 = NextRandom() % 30 + 20;
        e.mIParam2 = STREAK_COLORS[level * 3 + NextRandom() % 3];
    }
}

} // namespace Lumo
