/*
 * Configures the lounge's particle emitters, gives new particles their look and motion, and
 * advances the effects tick by tick. SetupEmitters registers the lounge as the initializer of each
 * emitter it configures, and InitializePart tells them apart by address. Outline and hair paths
 * are computed at setup, while the banner's path is rebuilt as it unrolls. The last two methods
 * share mBannerTick and mBannerLength: UpdateEffects places the banner emitter, and
 * UpdateBannerFlames shapes its path and ends the run by setting mBannerTick to -1.
 */
#include "game/data/ResourceBindings.h"
#include "game/look/DrawRandom.h"
#include "game/screens/InstituteLounge.h"
#include "game/screens/LoungeHost.h"
#include <cmath>

namespace Lumo {

namespace {

constexpr const char* GLIMMIX_FLAME_SCALE = "b+0,1,0,1,~zTM  @~n[*       aHAi9";
constexpr const char* LIGHTNING_SCALE = "b+0,1,0,1,~###         ~#?fD";
constexpr const char* OUTLINE_SCALE = "b+0.1,0.8,0,2,#7)1     t~P##    -#O6R";
constexpr const char* HAIR_SCALE = "b+0,1,0,1,####    r~###     /####";
constexpr const char* BANNER_PLACE_CURVE = "b+0.1,1,0,1,####   &~###      {~###";
constexpr const char* BANNER_RATE_CURVE = "b+0,1,0,1,#### %~###     )~yD? `IjN3  9####";
// The point counts include the fixed points: four at the start and two at the end of the outline,
// two and one for a hair strand.
constexpr int OUTLINE_POINTS = 333;
constexpr int HAIR_POINTS = 199;
constexpr int OUTLINE_BURST_PERIOD = 35;

const float HAIR_ORIGINS[4][2] = {{67, 298}, {48, 343}, {119, 360}, {45, 395}};
// Ends and first steps are relative to the strand's origin, so the first strand runs from (67,
// 298) to (252.15, 306.8).
const float HAIR_ENDS[4][2] = {{185.15f, 8.8f}, {209.55f, -12.35f}, {142.6f, -36.25f}, {234.05f, 23.1f}};
const float HAIR_FIRST_STEPS[4][2] = {{1.65f, -0.65f}, {-0.6f, 1.75f}, {2.1f, 0.15f}, {-1.05f, 1.25f}};

// The outline's given start and end; between them the path runs once round Tamble's figure.
const float OUTLINE_START[4][2] = {{0, 0}, {0.6f, -6.6f}, {0.85f, -13.25f}, {-1.3f, -8.75f}};
const float OUTLINE_END[2][2] = {{1.65f, 12.65f}, {0.9f, 6.75f}};
// Relative to the emitter, which DrawLounge places at Tamble's drawing position plus (4, 314). The
// top of -309.95 therefore lies 4.05 below the top of Tamble's picture.
constexpr float OUTLINE_LEFT = -1.3f, OUTLINE_RIGHT = 279.65f;
constexpr float OUTLINE_TOP = -309.95f, OUTLINE_BOTTOM = 64.8f;

constexpr float TWO_PI = 6.28318530718f;

float RandomAngle()
{
    return TWO_PI * static_cast<float>(DrawRandom() % 1000) / 1000.0f;
}

float RandomThousandth()
{
    return static_cast<float>(DrawRandom() % 1000) / 1000.0f;
}

void SetCommon(ParticleEmitter& emitter, IPartInitializer* owner, Image* image, int life)
{
    emitter.mInitializer = owner;
    emitter.mImage = image;
    emitter.mEchoCount = 0;
    emitter.mTemplate.mLife = life;
    emitter.mTemplate.mAdditive = true;
}

void FillPath(ShapeParticleEmitter& emitter, const std::vector<std::pair<float, float>>& points)
{
    // Clearing first lets setup run again without appending a second copy of the path.
    emitter.ClearPath();
    for (const auto& [x, y] : points)
        emitter.AddPoint(x, y);
}

// The Glimmix particles fly out along one random angle.
void Launch(Particle& particle, float speed, float acceleration, uint32_t colour, float alpha, float scale)
{
    particle.mColor0 = colour;
    particle.mAlpha = alpha;
    particle.mScaleX = particle.mScaleY = scale;
    const float a = RandomAngle();
    particle.mVx = speed * std::cos(a);
    particle.mVy = speed * std::sin(a);
    particle.mAx = acceleration * std::cos(a);
    particle.mAy = acceleration * std::sin(a);
}

// How far the unrolling banner reaches at d (0..1) of its run; the flames ride its lower edge.
float BannerReach(double d)
{
    static CurvedVal curve;
    curve.SetCurve(BANNER_PLACE_CURVE);
    return static_cast<float>(curve.Evaluate(d));
}

} // namespace

std::vector<std::pair<float, float>> GetTambleOutlinePath()
{
    std::vector<std::pair<float, float>> points;
    for (const auto& point : OUTLINE_START)
        points.emplace_back(point[0], point[1]);
    // Round the figure's bounds, starting up its left side and ending back beside the first points.
    const float cx = (OUTLINE_LEFT + OUTLINE_RIGHT) / 2, cy = (OUTLINE_TOP + OUTLINE_BOTTOM) / 2;
    const float rx = (OUTLINE_RIGHT - OUTLINE_LEFT) / 2, ry = (OUTLINE_BOTTOM - OUTLINE_TOP) / 2;
    // Dividing by the radii turns the ellipse into a unit circle, so atan2 yields the parameter
    // that cos and sin need below. It is about 2.6 radians: left of the centre and, with y growing
    // downwards, below it.
    const float start = std::atan2((OUTLINE_START[3][1] - cy) / ry, (OUTLINE_START[3][0] - cx) / rx);
    const int between = OUTLINE_POINTS - 4 - 2;
    for (int k = 1; k <= between; ++k) {
        // The 327 points are spaced 1/328 of a turn apart, so the last stops one step short of the
        // starting angle and does not repeat it.
        const float a = start + TWO_PI * static_cast<float>(k) / static_cast<float>(between + 1);
        points.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
    }
    for (const auto& point : OUTLINE_END)
        points.emplace_back(point[0], point[1]);
    return points;
}

// Returns 199 points relative to the strand's origin, or an empty path for an index outside 0 to
// 3.
std::vector<std::pair<float, float>> GetHairFlamePath(int flame)
{
    std::vector<std::pair<float, float>> points;
    if (flame < 0 || flame >= 4)
        return points;
    const float sx = HAIR_FIRST_STEPS[flame][0], sy = HAIR_FIRST_STEPS[flame][1];
    const float ex = HAIR_ENDS[flame][0], ey = HAIR_ENDS[flame][1];
    points.emplace_back(0.0f, 0.0f);
    points.emplace_back(sx, sy);
    // A strand that waves about the line from the first step to its end.
    const float length = std::hypot(ex - sx, ey - sy);
    // The unit normal of the line, along which the wave is offset. For a line of zero length it is
    // zero, which avoids a division by zero.
    const float nx = length > 0 ? -(ey - sy) / length : 0, ny = length > 0 ? (ex - sx) / length : 0;
    const int last = HAIR_POINTS - 1;
    for (int k = 2; k < last; ++k) {
        const float t = static_cast<float>(k - 1) / static_cast<float>(last - 1);
        // Three half waves whose height shrinks to 0, so the strand runs smoothly into its end
        // point. At t = 0.5 the offset is 7 * -1 * 0.5 = -3.5.
        const float wave = 7.0f * std::sin(t * 3 * TWO_PI / 2) * (1 - t);
        points.emplace_back(sx + (ex - sx) * t + nx * wave, sy + (ey - sy) * t + ny * wave);
    }
    points.emplace_back(ex, ey);
    return points;
}

// Image, initializer, rates and scale curve of the Glimmix emitters are set before Prewarm, so
// that it works with the finished settings.
void InstituteLounge::SetupEmitters()
{
    SetCommon(mGlimmixFlames, this, IMAGE_MM_FLAME_PARTICLE, 140);
    mGlimmixFlames.mEmissionRate = 0.35f;
    mGlimmixFlames.mRateJitter = 0.1f;
    mGlimmixFlames.mFadeOutStart = 50;
    mGlimmixFlames.SetCurveText(mGlimmixFlames.mScaleCurve, GLIMMIX_FLAME_SCALE);

    SetCommon(mGlimmixLightning, this, IMAGE_MM_LIGHTNING, 65);
    mGlimmixLightning.mEmissionRate = 0.04f;
    mGlimmixLightning.mRateJitter = 0.02f;
    mGlimmixLightning.mFadeOutStart = 54;
    mGlimmixLightning.mOrient = true;
    mGlimmixLightning.SetCurveText(mGlimmixLightning.mScaleCurve, LIGHTNING_SCALE);

    // Glimmix's effects start in their steady state.
    mGlimmixFlames.Prewarm();
    mGlimmixLightning.Prewarm();

    // The hair tables have four rows, so mHairFlames must hold no more than four emitters.
    for (size_t i = 0; i < mHairFlames.size(); ++i) {
        ShapeParticleEmitter& hair = *mHairFlames[i];
        hair.SetPosition(HAIR_ORIGINS[i][0], HAIR_ORIGINS[i][1]);
        SetCommon(hair, this, IMAGE_MM_FLAME_01, 100);
        hair.mTravelRate = 4.3f;
        hair.mLoop = false;
        hair.mFadeIn = 40;
        hair.mFadeOutStart = 50;
        hair.SetPathSpeed(6.8f);
        hair.mMinDelay = 200;
        hair.mDelayRange = 400;
        hair.RandomizeStartDelay();
        hair.SetCurveText(hair.mScaleCurve, HAIR_SCALE);
        hair.mTemplate.mVx = hair.mTemplate.mVy = 0;
        hair.mTemplate.mAx = hair.mTemplate.mAy = 0;
        hair.mTemplate.mAlpha = 0.2f;
    }

    SetCommon(mTambleOutline, this, IMAGE_MM_TAMBLE_PART1, 200);
    mTambleOutline.mTemplate.mAlpha = 0.4f;
    mTambleOutline.mTemplate.mRotation = 0;
    mTambleOutline.mFadeOutStart = 10;
    mTambleOutline.SetCurveText(mTambleOutline.mScaleCurve, OUTLINE_SCALE);
    mTambleOutline.SetPathSpeed(0.3f);

    mBannerFlames.ClearParticles();
    SetCommon(mBannerFlames, this, IMAGE_MM_FLAME_STRIP, 30);
    mBannerFlames.mTemplate.mVx = 0.14f;
    mBannerFlames.mTemplate.mVy = -1.64f;
    mBannerFlames.mTemplate.mAx = 0;
    mBannerFlames.mTemplate.mAy = 0.0001f;
    mBannerFlames.mTemplate.mAlpha = 0.3f;
    // The path stays empty until UpdateBannerFlames gives it two points during a banner run.
    mBannerFlames.ClearPath();
    mBannerFlames.mFadeIn = 10;
    mBannerFlames.mFadeOutStart = 15;
    mBannerFlames.SetPathSpeed(0.05f);

    FillPath(mTambleOutline, GetTambleOutlinePath());
    for (size_t i = 0; i < mHairFlames.size(); ++i)
        FillPath(*mHairFlames[i], GetHairFlamePath(static_cast<int>(i)));
}

// Overrides parts of the emitter's template for one new particle. An emitter that matches none of
// the named ones is treated as a hair flame.
void InstituteLounge::InitializePart(ParticleEmitter& emitter, Particle& particle)
{
    if (&emitter == &mTambleOutline) {
        // The third gradient ends in black, which adds no light in additive drawing, so those
        // particles darken away.
        static const uint32_t GRADIENTS[3][2] = {
            {0x6666ff, 0xff0066}, {0x2288ff, 0xff0066}, {0x0000ff, 0x000000}};
        const uint32_t* gradient = GRADIENTS[DrawRandom() % 3];
        particle.mColor0 = gradient[0];
        particle.mColor1 = gradient[1];
        particle.mColor1Age = 100;
        // Fractions are drawn in separate declarations because C++ leaves the evaluation order
        // inside one expression open; this keeps the random sequence fixed.
        const float u1 = RandomFraction(true), u2 = RandomFraction(true);
        const float scale = DrawRandom() % 4 == 0 ? u1 * 0.2f + u2 * 1.5f : u1 * 0.1f + u2 * 1.9f;
        particle.mScaleX = particle.mScaleY = scale;
        const float u3 = RandomFraction(true), u4 = RandomFraction(true);
        // Centres the drift on zero: a fraction of 0.5 gives no movement and 1 gives 0.075. The
        // acceleration points against the velocity and so slows it.
        particle.mVx = 0.15f * u3 - 0.075f;
        particle.mVy = 0.15f * u4 - 0.075f;
        particle.mAx = -0.0075f * particle.mVx;
        particle.mAy = -0.0075f * particle.mVy;
    } else if (&emitter == &mGlimmixFlames) {
        // Flames slow down as they leave; lightning speeds up.
        const float m = RandomThousandth() * 0.005f - 0.03f;
        Launch(particle, RandomThousandth() * 0.1f + 1.8f, m, 0x42fdf5, 0.6f, 2);
    } else if (&emitter == &mGlimmixLightning) {
        const float m = RandomThousandth() * 0.01f + 0.02f;
        Launch(particle, RandomThousandth() * 0.1f + 0.5f, m, 0x6b8cd2, 1, 1);
    } else if (&emitter == &mBannerFlames) {
        particle.mColor0 = DrawRandom() % 2 == 1 ? 0xff4c57 : 0xf1e057;
        // The strip holds four cells a row: the cell is the same column and row.
        const int cell = DrawRandom() % 3;
        // On a strip four cells wide this gives cell 0, 5 or 10.
        particle.mFirstCell = cell * 4 + cell;
        particle.mCell = particle.mFirstCell;
        particle.mCellRate = 0.1f;
        // Replaces the life of 30 from SetCommon: remainders 0 to 4 give 50 to 64, the others 15
        // to 24.
        particle.mLife = DrawRandom() % 10 <= 4 ? 50 + DrawRandom() % 15 : 15 + DrawRandom() % 10;
    } else {
        particle.mColor0 = 0xff7e98;
        particle.mColor1 = 0xff8d23;
        particle.mColor1Age = 30;
        particle.mColor2 = 0xfffca5;
        particle.mColor2Age = 60;
        particle.mScaleX = particle.mScaleY = 0.25f + 0.25f * RandomFraction(true);
        particle.mRotation = RandomFraction(true) * TWO_PI;
    }
}

void InstituteLounge::UpdateEffects()
{
    if (mShowRoom)
        mMainMenuEffect.Update();
    if (ShowsGlimmix() && mShowEffects) {
        mGlimmixLightning.Update(true);
        mGlimmixFlames.Update(true);
    }
    if (ShowsTamble() && mShowEffects) {
        // No new particles while the easter egg fades the scene; the ones alive live on.
        const bool spawn = mSceneAlpha == 1.0f;
        mTambleOutline.Update(spawn);
        for (auto& hair : mHairFlames)
            hair->Update(spawn);
        if (mTick % OUTLINE_BURST_PERIOD == 0)
            mTambleOutline.SpawnAlongPath(false, true, 100, 200, 0.5f);
    }
    mBannerFlames.mBurstSpacingMin = 10;
    mBannerFlames.mBurstSpacingMax = 13;
    // A negative tick means that no banner run is active; a length of 0 would divide by zero.
    if (mBannerTick >= 0 && mBannerLength > 0) {
        const double d = static_cast<double>(mBannerTick) / mBannerLength;
        const float e = BannerReach(d);
        float baseX = -28, baseY = -40;
        for (const auto& decor : mDecors) {
            // The second test stops a decor without an image from matching when the strip image
            // itself is null.
            if (decor->mImage == IMAGE_MM_TABARD_STRIP && IMAGE_MM_TABARD_STRIP) {
                baseX = decor->mX - 28;
                baseY = decor->mY - 40;
                break;
            }
        }
        // The emitter's shift of 50 * (1 - e) and the first path point's 50 * e in
        // UpdateBannerFlames add up to 50 for the same tick. That point thus keeps its x and only
        // drops with the banner, while the second moves from x 50 to 120 beyond the base as e goes
        // from 0 to 1.
        mBannerFlames.SetPosition(baseX + 50 * (1 - e),
                                  baseY + 50 * (1 - e) + static_cast<int>(210 * mBannerCurve.Evaluate(d)));
    }
}

void InstituteLounge::UpdateBannerFlames()
{
    if (mBannerTick >= 0 && mBannerLength > 0) {
        static CurvedVal rateCurve;
        rateCurve.SetCurve(BANNER_RATE_CURVE);
        const double d = static_cast<double>(mBannerTick) / mBannerLength;
        const float e = BannerReach(d);
        mBannerFlames.ClearPath();
        mBannerFlames.AddPoint(50 * e, 50 * e);
        mBannerFlames.AddPoint(120 * e, 0);
        // The path has already been set for the final tick here. Zero rates stop further bursts,
        // and with the tick at -1 a later UpdateEffects leaves the emitter where it is.
        if (mBannerTick >= mBannerLength) {
            mBannerTick = -1;
            mBannerFlames.mBurstRate = 0;
            mBannerFlames.mBurstJitter = 0;
        } else {
            const float g = static_cast<float>(rateCurve.Evaluate(d));
            mBannerFlames.mBurstRate = 0.97f * g;
            mBannerFlames.mBurstJitter = 0.25f * g;
        }
    }
    // Kept outside the condition so that flames still alive go on burning after the run has ended.
    mBannerFlames.Update(true);
}

} // namespace Lumo
