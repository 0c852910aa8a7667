/*
 * Emits particles at a steady rate, moves them and draws them, with an optional path for them to
 * start on. Update adds the rate to an accumulator, spawns template copies until the count catches
 * up, then moves the particles and drops the dead. SpawnParticle lets the initializer change the
 * new particle last. Drawing does not change the particles: GetCopy works out the look of each
 * echo from age, curves and orbit. ShapeParticleEmitter places its own particles along the path
 * first and then runs the plain update, so the new ones already move in the same tick.
 */
#include "game/fx/ParticleEmitter.h"
#include "foundation/Color.h"
#include "foundation/Matrix3.h"
#include "foundation/Random.h"
#include "game/look/DrawRandom.h"
#include "game/physics/CurvedVal.h"
#include "game/physics/GameHelpers.h"
#include "graphics/DrawMode.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include <cmath>

namespace Lumo {

namespace {

constexpr double TWO_PI = 6.283185307179586;

// Keeps the last four decimal digits: 12345 gives 0.2345. For a value that is not negative the
// result is at least 0 and below 1.
float Fraction(int32_t value)
{
    return static_cast<float>(static_cast<double>(value % 10000) / 10000.0);
}

// Curves are read in units of 100 ticks, so age 150 is looked up at 1.5. The curve must not be
// null; callers test their slot first.
float Curve(const CurvedVal* curve, int32_t age)
{
    return static_cast<float>(curve->Evaluate(static_cast<double>(age) / 100.0));
}

// Scales (x, y) to the length; a negative length reverses it and a zero vector stays zero.
void NormalizeTo(float& x, float& y, float length)
{
    float l = std::sqrt(x * x + y * y);
    if (l == 0.0f)
        return;
    x = x / l * length;
    y = y / l * length;
}

// A missing image counts as zero cells, which callers must test before taking a cell modulo this
// number.
int CellCount(const Image* image)
{
    return image ? image->mNumCols * image->mNumRows : 0;
}

// Zero counts as positive, so a component that is 0 does not wipe out its axis in SpawnAlongPath.
float Sign(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}

} // namespace

// Takes the same whole number from both values, so the fraction still owed is unchanged. A count
// of 5001 with 5001.4 accumulated becomes 1 and 1.4. Without this the float would grow until small
// rates were lost to rounding.
void ParticleEmitter::Rebase(float& accumulator, int32_t& count)
{
    if (count <= REBASE_COUNT)
        return;
    int32_t base = count - 1;
    count -= base;
    accumulator -= static_cast<float>(base);
}

// t is the weight of the first colour: 1 gives a, 0 gives b, and a quarter of 255 over 0 gives 63.
// Callers therefore pass the later colour first. The result holds 24 bits, without alpha.
uint32_t LerpColor(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        float ca = static_cast<float>((a >> shift) & 0xFF);
        float cb = static_cast<float>((b >> shift) & 0xFF);
        int c = static_cast<int>(ca * t + cb * (1.0f - t));
        c = c < 0 ? 0 : (c > 255 ? 255 : c);
        out |= static_cast<uint32_t>(c) << shift;
    }
    return out;
}

float RandomFraction(bool useDrawRandom)
{
    return Fraction(useDrawRandom ? DrawRandom() : NextRandom());
}

// Advances one tick and returns false when the particle's life is over, which tells MoveParticles
// to remove it. From the target's start tick on, the flight replaces velocity, acceleration and
// freezing.
bool Particle::Step()
{
    mRotation += mSpin;
    ++mAge;
    if (mTarget && mAge >= mTarget->mStartTick) {
        ParticleTarget& t = *mTarget;
        // A start x of -1000 marks a flight that has not begun. The first tick records where the
        // particle is, stops its own motion and gives it a new spin between -0.1 and 0.1.
        if (t.mStartX == -1000.0f) {
            t.mStartX = mX;
            t.mStartY = mY;
            mAx = mAy = mVx = mVy = 0.0f;
            mSpin = RandomFraction(true) * 0.2f - 0.1f;
        }
        // A flight that starts at or after the end of life arrives at once.
        int32_t span = mLife - t.mStartTick;
        // With life 100 and start tick 60, age 80 is halfway, f = 0.5. The place is worked out
        // from the recorded start each tick, so errors and sway do not add up.
        float f = span > 0 ? static_cast<float>(mAge - t.mStartTick) / static_cast<float>(span) : 1.0f;
        mX = t.mStartX + (t.mTargetX - t.mStartX) * f;
        mY = t.mStartY + (t.mTargetY - t.mStartY) * f;
        if (t.mSway != 0.0f) {
            // (nx, ny) is at right angles to the line to the target. Both parts are read before
            // the place is changed, or the second would use a swayed position.
            float nx = mY - t.mTargetY, ny = t.mTargetX - mX;
            // The sway is full to one side at a quarter of the flight, zero halfway, full to the
            // other side at three quarters and gone on arrival.
            NormalizeTo(nx, ny, static_cast<float>(std::sin(TWO_PI * f)) * t.mSway);
            mX += nx;
            mY += ny;
        }
        int cells = CellCount(mOwner ? mOwner->mImage : nullptr);
        // A cell of -1 stands for the whole image and is not animated. Otherwise rate 0.25 at age
        // 10 with first cell 3 of 4 gives (2 + 3) % 4 = 1, and a negative remainder is brought
        // back into range.
        if (mCell != -1 && cells > 0) {
            int c = (static_cast<int>(mCellRate * static_cast<float>(mAge)) + mFirstCell) % cells;
            mCell = c < 0 ? c + cells : c;
        }
    } else if (mFrozen == 0) {
        // The place moves before the velocity changes, so an acceleration shows from the next
        // tick. While the delay counts down, the velocity stays constant.
        mX += mVx;
        mY += mVy;
        if (mAccelDelay > 0) {
            --mAccelDelay;
        } else {
            mVx += mAx;
            mVy += mAy;
        }
    }
    // Shrinking to zero on either axis ends the particle by setting its age to its life. A step of
    // 0 skips the test, so a fixed scale does not end it.
    if (mScaleXStep != 0.0f) {
        mScaleX += mScaleXStep;
        if (mScaleX <= 0.0f)
            mAge = mLife;
    }
    if (mScaleYStep != 0.0f) {
        mScaleY += mScaleYStep;
        if (mScaleY <= 0.0f)
            mAge = mLife;
    }
    return mAge < mLife;
}

ParticleEmitter::ParticleEmitter()
{
    // Particles copied from an untouched template live 100 ticks.
    mTemplate.mLife = 100;
}

ParticleEmitter::~ParticleEmitter()
{
    DeleteCurves();
    mParticles.clear();
}

// The curve is held through a unique_ptr, so the returned pointer stays good while the list grows,
// until DeleteCurves.
CurvedVal* ParticleEmitter::CreateCurve()
{
    mOwnedCurves.push_back(std::make_unique<CurvedVal>());
    return mOwnedCurves.back().get();
}

// A filled slot keeps its curve and has it rewritten in place, so another slot holding the same
// pointer changes with it.
void ParticleEmitter::SetCurveText(CurvedVal*& slot, const char* text)
{
    if (!slot)
        slot = CreateCurve();
    slot->SetCurve(text);
}

// The slots point into the owned list and must be cleared with it. Null then means no curve, which
// is what MoveParticles and GetCopy test for.
void ParticleEmitter::DeleteCurves()
{
    mOwnedCurves.clear();
    mAbsXCurve = mAbsYCurve = mYDriftCurve = mXDriftCurve = nullptr;
    mAlphaCurve = mScaleCurve = mOrbitRadiusCurve = nullptr;
}

// Runs 100 ticks ahead, so the first draw can show an emitter already in flow. From a fresh start
// a rate of 0.5 without jitter brings out 50 particles, less those that died meanwhile.
void ParticleEmitter::Prewarm()
{
    for (int i = 0; i < 100; ++i)
        Update(true);
}

Particle& ParticleEmitter::SpawnParticle(bool copyTemplate)
{
    auto p = copyTemplate ? std::make_unique<Particle>(mTemplate) : std::make_unique<Particle>();
    p->mAge = 0;
    p->mOwner = this;
    p->mX = mX;
    p->mY = mY;
    mParticles.push_back(std::move(p));
    Particle& made = *mParticles.back();
    // Called after the defaults are set and the particle is stored, so what the initializer writes
    // is kept. The reference stays good while the list grows, because the particles are held by
    // pointer.
    if (mInitializer)
        mInitializer->InitializePart(*this, made);
    return made;
}

void ParticleEmitter::Update(bool spawn)
{
    mAccumulator += mEmissionRate;
    if (mRateJitter != 0.0f)
        mAccumulator += RandomFraction(true) * mRateJitter;
    // At a rate of 0.4 the first particle comes on the first tick and the second on the third,
    // when 1.2 passes the count of 1.
    while (mAccumulator > static_cast<float>(mEmittedCount)) {
        if (spawn)
            SpawnParticle(true);
        // Counted even when nothing is spawned, so a pause does not build up a burst for later.
        ++mEmittedCount;
    }
    Rebase(mAccumulator, mEmittedCount);
    MoveParticles();
}

void ParticleEmitter::MoveParticles()
{
    size_t i = 0;
    while (i < mParticles.size()) {
        Particle& p = *mParticles[i];
        // An absolute curve sets the place anew each tick from the curve, the particle's start and
        // the emitter's point, so velocity does not add up on that axis. A drift curve is added to
        // the place and does add up when no absolute curve overrides it. Both read the age before
        // Step raises it.
        if (mAbsXCurve || mAbsYCurve) {
            if (mAbsXCurve)
                p.mX = Curve(mAbsXCurve, p.mAge) + p.mStartX + mX;
            if (mAbsYCurve)
                p.mY = Curve(mAbsYCurve, p.mAge) + p.mStartY + mY;
        }
        if (mXDriftCurve)
            p.mX += Curve(mXDriftCurve, p.mAge);
        if (mYDriftCurve)
            p.mY += Curve(mYDriftCurve, p.mAge);
        if (p.Step()) {
            ++i;
            continue;
        }
        // In either case another particle may now stand at i, so i does not advance. Erasing keeps
        // the drawing order but shifts the rest; otherwise the last particle fills the gap, which
        // is cheaper and changes the order.
        if (mKeepOrder) {
            mParticles.erase(mParticles.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            mParticles[i] = std::move(mParticles.back());
            mParticles.pop_back();
        }
    }
}

void ParticleEmitter::Draw(Graphics& g, float offsetX, float offsetY)
{
    for (const auto& p : mParticles)
        DrawParticle(g, *p, offsetX, offsetY);
    // Leaves white and the normal mode for whatever is drawn next.
    g.SetColor(Color(255, 255, 255, 255));
    g.SetDrawMode(DrawMode::Normal);
}

// Works out echo k as the particle looked k * mEchoSpacing ticks ago; k = 0 is the particle
// itself. Alpha, colour, orbit and scale curve use that earlier age, but the base place is the
// present one, so it is the orbit that spreads the echoes out. False means there is nothing to
// draw, and out must not be used.
bool ParticleEmitter::GetCopy(const Particle& p, int32_t k, float offsetX, float offsetY,
                              ParticleCopy& out) const
{
    int32_t a = p.mAge - k * mEchoSpacing;
    if (a < 0)
        return false;
    float alpha = mAlphaCurve ? Curve(mAlphaCurve, a) * p.mAlpha : p.mAlpha;
    // Later echoes are fainter: with three echoes the factors are 1, 0.75, 0.5 and 0.25.
    alpha *= 1.0f - static_cast<float>(k) / static_cast<float>(mEchoCount + 1);
    // Fading in takes precedence, so the fade-out waits until it is over. With life 100 and a
    // fade-out from 60, age 80 keeps half the alpha. A negative start turns the fade-out off.
    if (mFadeIn > 0 && a < mFadeIn) {
        alpha = static_cast<float>(a) * alpha / static_cast<float>(mFadeIn);
    } else if (mFadeOutStart >= 0 && a >= mFadeOutStart) {
        // A life that ends where the fade starts has nothing left to show.
        int32_t span = p.mLife - mFadeOutStart;
        alpha = span > 0 ? (1.0f - static_cast<float>(a - mFadeOutStart) / static_cast<float>(span)) * alpha
                         : 0.0f;
    }
    if (alpha == 0.0f)
        return false;

    // Colours pass from 0 to 1 to 2. With ages 20 and 60, age 10 is halfway between the first two,
    // age 40 halfway between the last two, and from 60 on the third stays. A stage whose age is 0
    // or less is left out.
    uint32_t colour = p.mColor0;
    if (p.mColor2Age > 0 && a >= p.mColor2Age) {
        colour = p.mColor2;
    } else if (p.mColor2Age > 0 && p.mColor1Age < a && a < p.mColor2Age) {
        colour =
            LerpColor(p.mColor2, p.mColor1,
                      static_cast<float>(a - p.mColor1Age) / static_cast<float>(p.mColor2Age - p.mColor1Age));
    } else if (p.mColor1Age > 0) {
        colour = a >= p.mColor1Age ? p.mColor1
                                   : LerpColor(p.mColor1, p.mColor0,
                                               static_cast<float>(a) / static_cast<float>(p.mColor1Age));
    }
    out.mAge = a;
    out.mAlpha = alpha;
    out.mColor = colour;
    out.mX = p.mX + offsetX;
    out.mY = p.mY + offsetY;
    out.mDx = p.mVx;
    out.mDy = p.mVy;
    if (mOrbitTurns != 0.0f && p.mLife > 0) {
        // The remainder keeps w below the life, and the correction after it handles a negative
        // one, so the share below stays from 0 up to but not including 1.
        int32_t w = (mOrbitReversed ? p.mLife - a : a) % p.mLife;
        if (w < 0)
            w += p.mLife;
        float share = static_cast<float>(w) / static_cast<float>(p.mLife);
        double angle = TWO_PI * (p.mOrbitPhase + share * mOrbitTurns);
        float radius = static_cast<float>(mOrbitRadius);
        if (mOrbitRadiusCurve)
            radius *= Curve(mOrbitRadiusCurve, a);
        // The radius shrinks in a straight line as w grows, giving a spiral: radius 50 at 40 of
        // 100 ticks is 30. A reversed orbit runs w downwards and so opens outwards.
        radius *= static_cast<float>(p.mLife - w) / static_cast<float>(p.mLife);
        out.mDx += static_cast<float>(std::cos(angle)) * radius;
        out.mDy += static_cast<float>(std::sin(angle)) * radius;
        // The offset added here holds the particle's velocity as well as the orbit. DrawParticle
        // uses the same pair to orient the picture.
        out.mX += out.mDx;
        out.mY += out.mDy;
    }
    out.mScaleX = p.mScaleX;
    out.mScaleY = p.mScaleY;
    // The growth is one fixed amount for all echoes, not multiplied by k, and is added before the
    // scale curve multiplies the result.
    if (k >= 1 && mEchoGrowth != 0.0f) {
        out.mScaleX += mEchoGrowth;
        out.mScaleY += mEchoGrowth;
    }
    if (mScaleCurve) {
        float c = Curve(mScaleCurve, a);
        out.mScaleX *= c;
        out.mScaleY *= c;
    }
    return true;
}

void ParticleEmitter::DrawParticle(Graphics& g, const Particle& p, float offsetX, float offsetY)
{
    if (!mImage) {
        // The emitter's point is added on top of the particle's own, which already holds it; every
        // emitter of the game has an image, so this plain form only shows in tests.
        g.SetTintImages(false);
        g.SetDrawMode(DrawMode::Normal);
        g.SetColor(Color(p.mColor0, 255));
        g.FillRect(
            static_cast<int>(p.mX + static_cast<float>(static_cast<int>(mX)) + offsetX - p.mScaleX / 2),
            static_cast<int>(p.mY + static_cast<float>(static_cast<int>(mY)) + offsetY - p.mScaleY / 2),
            static_cast<int>(p.mScaleX), static_cast<int>(p.mScaleY));
        return;
    }
    // A cell the image does not have draws nothing.
    if (p.mCell != -1 && (p.mCell < 0 || p.mCell >= CellCount(mImage)))
        return;
    Rect src =
        p.mCell != -1 ? mImage->GetCellRect(p.mCell) : Rect(0, 0, mImage->GetWidth(), mImage->GetHeight());
    ParticleCopy c;
    for (int32_t k = 0; k <= mEchoCount; ++k) {
        if (!GetCopy(p, k, offsetX, offsetY, c))
            continue;
        // Tinting is left off only for a fully opaque white copy. An alpha of 0.5 becomes 127, and
        // the clamp is needed because curves can take it outside 0 to 1.
        bool tinted = !(c.mAlpha == 1.0f && c.mColor == 0xFFFFFF);
        if (tinted) {
            int ia = static_cast<int>(c.mAlpha * 255.0f);
            g.SetTintImages(true);
            g.SetColor(Color(c.mColor, ia < 0 ? 0 : (ia > 255 ? 255 : ia)));
        }
        g.SetDrawMode(p.mAdditive ? DrawMode::Additive : DrawMode::Normal);
        // The plain stretch serves upright pictures without pivot or scale curve and cuts place
        // and size to whole pixels. Everything else takes the matrix road, which keeps the
        // fractions.
        if (p.mRotation == 0.0f && !mOrient && mPivotX == 0.0f && mPivotY == 0.0f && !mScaleCurve) {
            Rect dest(static_cast<int>(c.mX) - 1, static_cast<int>(c.mY) - 1,
                      static_cast<int>(static_cast<float>(src.mWidth) * c.mScaleX),
                      static_cast<int>(static_cast<float>(src.mHeight) * c.mScaleY));
            g.DrawImage(mImage, dest, src);
        } else {
            float angle = p.mRotation;
            // atan covers only half a circle, so a particle moving with negative y gets another
            // half turn. Equal dx and dy give an eighth of a turn.
            if (mOrient && c.mDx != 0.0f) {
                // atan of dx / 0 is a quarter turn, without the division.
                angle += c.mDy != 0.0f ? static_cast<float>(std::atan(c.mDx / c.mDy))
                                       : static_cast<float>(c.mDx > 0.0f ? TWO_PI / 4 : -TWO_PI / 4);
                if (p.mVy < 0.0f)
                    angle += static_cast<float>(TWO_PI / 2);
            }
            Matrix3 m;
            // Shift, scale and turn give a different picture in another order, so this order is
            // part of the look.
            if (mPivotX != 0.0f || mPivotY != 0.0f)
                m.Translate(mPivotX, mPivotY);
            m.Scale(c.mScaleX, c.mScaleY);
            m.Rotate(angle);
            g.DrawImageWithMatrix(mImage, m, src, c.mX, c.mY);
        }
        // Undone after each tinted copy, or a following untinted one would be drawn in this
        // colour.
        if (tinted) {
            g.SetTintImages(false);
            g.SetColor(Color(255, 255, 255, 255));
        }
    }
}

// ---------------------------------------------------------------------------------------------------------

void ShapeParticleEmitter::ClearPath()
{
    // Steps and lengths are parallel lists, index for index, and the path length is their sum, so
    // they are cleared together.
    mSteps.clear();
    mStepLengths.clear();
    mCentroidX = mCentroidY = 0.0f;
    mPathLength = 0.0;
}

// The path is stored as steps from point to point, starting at (0, 0), so the first point is
// itself a step. A closed path ends with a step back to (0, 0), which is taken off and made again
// for each new point. mClosed must therefore be set before the first point and left alone, or a
// real step would be removed.
void ShapeParticleEmitter::AddPoint(float x, float y)
{
    auto append = [this](float dx, float dy) {
        float len = std::sqrt(dx * dx + dy * dy);
        mSteps.push_back({dx, dy});
        mStepLengths.push_back(len);
        mPathLength += len;
    };
    // Remembered before the first append, since the code below must add the new point only if the
    // loop over the steps has not already counted it.
    bool hadSteps = !mSteps.empty();
    if (!hadSteps) {
        append(x, y);
    } else if (mClosed) {
        mPathLength -= mStepLengths.back();
        mSteps.pop_back();
        mStepLengths.pop_back();
    }
    // Adding up the steps recovers the last point in (ex, ey) and the sum of all points. An open
    // path through (10, 0) and (10, 10) has its centroid at (10, 5).
    float ex = 0.0f, ey = 0.0f, sumX = 0.0f, sumY = 0.0f;
    for (const PathStep& s : mSteps) {
        ex += s.dx;
        ey += s.dy;
        sumX += ex;
        sumY += ey;
    }
    if (hadSteps) {
        append(x - ex, y - ey);
        sumX += x;
        sumY += y;
        ex = x;
        ey = y;
    }
    if (mClosed) {
        append(-ex, -ey);
        sumX += -ex;
        sumY += -ey;
    }
    mCentroidX = sumX / static_cast<float>(mSteps.size());
    mCentroidY = sumY / static_cast<float>(mSteps.size());
}

// Adds to x and y instead of setting them, so the caller passes in the origin, here the emitter's
// point. Steps of (10, 0) and (0, 10) with distance 15 add (10, 5). A distance beyond the path
// changes nothing.
void ShapeParticleEmitter::GetPointAt(float distance, float& x, float& y) const
{
    if (static_cast<double>(distance) > mPathLength || mSteps.empty())
        return;
    float r = distance;
    size_t i = 0;
    while (mStepLengths[i] < r) {
        x += mSteps[i].dx;
        y += mSteps[i].dy;
        r -= mStepLengths[i];
        // Rounding can leave a sliver past the last step; the point stays at the path's end.
        if (++i == mSteps.size())
            return;
    }
    // A point added twice makes a step of length zero, which must not be divided by.
    float f = mStepLengths[i] > 0.0f ? r / mStepLengths[i] : 0.0f;
    x += f * mSteps[i].dx;
    y += f * mSteps[i].dy;
}

// The delay runs from mMinDelay up to just below mMinDelay + mDelayRange, cut to whole ticks.
void ShapeParticleEmitter::RandomizeStartDelay()
{
    mDelayCountdown = static_cast<int32_t>(RandomFraction(true) * static_cast<float>(mDelayRange) +
                                           static_cast<float>(mMinDelay));
}

void ShapeParticleEmitter::Update(bool spawn)
{
    if (mSteps.empty()) {
        ParticleEmitter::Update(true);
        return;
    }
    // The head's place at the start of the tick. Both the travelling particles and the bursts are
    // measured from it, after the head itself has moved on.
    float previous = static_cast<float>(mTravelDistance);
    float length = static_cast<float>(mPathLength);
    // While the delay runs the head waits at the start of the path, and the travel accumulator
    // does not grow.
    if (mDelayCountdown > 0) {
        --mDelayCountdown;
        mTravelDistance = 0.0;
        previous = 0.0f;
    } else if (mTravelRate > 0.0f || mTravelJitter > 0.0f) {
        float old = mTravelAccumulator;
        mTravelAccumulator += mTravelRate;
        if (mTravelJitter > 0.0f)
            mTravelAccumulator += RandomFraction(true) * mTravelJitter;
        float next = static_cast<float>(mTravelDistance + mTravelSpeed);
        bool emit = true;
        // Past the end a looping head carries the excess into the next round. Without looping it
        // goes back to the start, draws a new delay and emits nothing this tick.
        if (static_cast<double>(next) > mPathLength) {
            next -= length;
            if (!mLoop) {
                RandomizeStartDelay();
                mTravelDistance = 0.0;
                emit = false;
            }
        }
        if (emit) {
            // Particles due in one tick are spread along the distance covered in it. With rate 2,
            // speed 6 and a count starting level at 4, the fifth lies 3 and the sixth 6 beyond the
            // old place.
            while (mTravelAccumulator > static_cast<float>(mTravelCount)) {
                ++mTravelCount;
                // With only jitter there is no rate to spread the particles by: they start together.
                float along = mTravelRate > 0.0f ? (static_cast<float>(mTravelCount) - old) / mTravelRate *
                                                       static_cast<float>(mTravelSpeed)
                                                 : 0.0f;
                float point = length > 0.0f ? WrapFloat(previous + along, length) : 0.0f;
                // Holds the point of the particle being made until the loop ends; the head's own
                // place is stored after it.
                mTravelDistance = point;
                if (spawn) {
                    Particle& p = SpawnParticle(true);
                    GetPointAt(point, p.mX, p.mY);
                }
            }
            mTravelDistance = next;
        }
        Rebase(mTravelAccumulator, mTravelCount);
    }
    mBurstAccumulator += mBurstRate;
    if (mBurstJitter != 0.0f)
        mBurstAccumulator += RandomFraction(true) * mBurstJitter;
    if (mBurstAccumulator > static_cast<float>(mBurstCount)) {
        // Goes back to the start of the tick, since each burst advances the head by itself. Two
        // bursts in one tick therefore move it two steps.
        mTravelDistance = previous;
        while (static_cast<float>(mBurstCount) < mBurstAccumulator) {
            mTravelDistance += mTravelSpeed;
            if (mTravelDistance > mPathLength)
                mTravelDistance -= mPathLength;
            if (spawn)
                SpawnAlongPath(mBurstRadial, mBurstNormal, mBurstSpacingMin, mBurstSpacingMax,
                               static_cast<float>(mBurstOffset));
            ++mBurstCount;
        }
        Rebase(mBurstAccumulator, mBurstCount);
    }
    // Moves the particles just laid, and also emits those due to mEmissionRate at the emitter's
    // point.
    ParticleEmitter::Update(true);
}

void ShapeParticleEmitter::Draw(Graphics& g, float offsetX, float offsetY)
{
    if (!mSteps.empty())
        ParticleEmitter::Draw(g, offsetX, offsetY);
}

// Walks the path from the travel distance plus a random part and lays a particle after each
// spacing, going round to the first step at the end. With start 0, length 100 and a fixed spacing
// of 25 it lays four, at 0, 25, 50 and 75.
void ShapeParticleEmitter::SpawnAlongPath(bool radial, bool normal, float spacingMin, float spacingMax,
                                          float offset)
{
    // Spacings that cannot advance the walk lay nothing.
    if (mSteps.empty() || mPathLength <= 0.0 || spacingMin < 0.0f ||
        (spacingMin == 0.0f && spacingMax <= 0.0f))
        return;
    float range = spacingMax - spacingMin;
    double start =
        mTravelDistance + (spacingMax > 0.0f ? static_cast<double>(RandomFraction(true) * range) : 0.0);
    float r = static_cast<float>(start);
    float runX = 0.0f, runY = 0.0f;
    double walked = 0.0;
    size_t i = 0;
    bool first = true;
    float v = 0.0f, gl = 0.0f;
    // A bound on one call, whatever the spacing; a path of this many particles is far beyond any screen's.
    for (int guard = 0; guard < 100000; ++guard) {
        // r is the distance left within step i, and (runX, runY) is the corner where that step
        // begins. Both are carried from one particle to the next, so the path is not walked again
        // from the start.
        while (r > mStepLengths[i]) {
            runX += mSteps[i].dx;
            runY += mSteps[i].dy;
            r -= mStepLengths[i];
            if (++i == mSteps.size()) {
                i = 0;
                runX = runY = 0.0f;
            }
        }
        float f = mStepLengths[i] > 0.0f ? r / mStepLengths[i] : 0.0f;
        Particle& q = SpawnParticle(true);
        // Speed and acceleration are measured on the first particle and used for the whole walk,
        // even if the initializer gives later ones other values.
        if (first) {
            v = std::sqrt(q.mVx * q.mVx + q.mVy * q.mVy);
            gl = std::sqrt(q.mAx * q.mAx + q.mAy * q.mAy);
            first = false;
        }
        q.mX = runX + f * mSteps[i].dx;
        q.mY = runY + f * mSteps[i].dy;
        // With neither speed nor acceleration no direction is worked out, and the offset below is
        // then not applied either.
        bool moving = v != 0.0f || gl != 0.0f;
        bool haveNormal = false;
        float nx = 0.0f, ny = 0.0f;
        // Radial wins when both are asked for and points away from the centroid. The other
        // direction is the step turned by a quarter: (1, 0) becomes (0, -1).
        if (radial && moving) {
            nx = q.mX - mCentroidX;
            ny = q.mY - mCentroidY;
            haveNormal = true;
        } else if (normal && moving) {
            nx = mSteps[i].dy;
            ny = -mSteps[i].dx;
            haveNormal = true;
        }
        if (haveNormal) {
            if (q.mVx != 0.0f || q.mVy != 0.0f) {
                // The signs the particle came with are kept for each axis, so a template with
                // negative velocity sends particles the opposite way.
                float sx = Sign(q.mVx), sy = Sign(q.mVy);
                q.mVx = sx * nx * v;
                q.mVy = sy * ny * v;
            }
            if (q.mAx != 0.0f || q.mAy != 0.0f) {
                float sx = Sign(q.mAx), sy = Sign(q.mAy);
                q.mAx = sx * nx * gl;
                q.mAy = sy * ny * gl;
            }
            if (offset != 0.0f) {
                q.mX += offset * nx;
                q.mY += offset * ny;
            }
        }
        // Up to here the place is relative to the path, as the centroid is, so the emitter's point
        // has to come last.
        q.mX += mX;
        q.mY += mY;
        // Each gap is drawn anew between the two spacings. With no maximum the minimum is used as
        // it is, and no random number is taken.
        float s = spacingMax > 0.0f ? spacingMin + RandomFraction(true) * range : spacingMin;
        if (walked + s >= mPathLength + start)
            return;
        walked += s;
        r += s;
    }
}

} // namespace Lumo
