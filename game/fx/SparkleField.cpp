#include "game/fx/SparkleField.h"
#include "foundation/Transform2D.h"
#include "game/fx/EffectDraw.h"
#include "game/fx/GameResources.h"
#include "game/look/DrawRandom.h"
#include "graphics/Graphics.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace Lumo {

SparkleField::SparkleField()
{
    Reset();
}

SparkleField::~SparkleField() = default;

void SparkleField::Reset()
{
    ClearSparkles();
    mImageIds.clear();
    mRate.SetCurve("b+0,1,0,1,####J~###yyl4>        [####");
    mRadius.SetCurve("b+0,1,0,1,#3b;    n~###     3#@Tt");
    mSize.SetCurve("b+0,1,0.01,0.4,####    `i###     AM###");
    mAlpha.SetCurve("b+0,1,0.01,0.4,f###    Y~###     G####");
    mCenterX = mCenterY = 0.0f;
    mDuration = mWidth = mHeight = mSpreadX = mSpreadY = 0;
    mAccumulator = 0.0;
    mSpareCounter = mTick = 0;
    mEllipse = mAdditive = false;
    mDensity = 0.00012;
    mFieldAlpha = 1.0f;
    mBandX = mBandY = -1;
}

void SparkleField::ClearSparkles()
{
    mSparkles.clear();
}

void SparkleField::ClampCounter()
{
    mSpareCounter = std::max(mSpareCounter, 0);
}

void SparkleField::Spawn()
{
    auto sparkle = std::make_unique<Sparkle>();
    const int w = mWidth, h = mHeight;
    if (mEllipse) {
        double d = (mRadius.Evaluate(DrawRandom() / 32767.0) - 0.5) * w;
        double a = DrawRandom() / 32767.0 * 2.0 * std::numbers::pi;
        sparkle->x = static_cast<float>(mCenterX + std::cos(a) * d);
        sparkle->y = static_cast<float>(mCenterY + (w != 0 ? std::sin(a) * d * h / w : 0.0));
    } else {
        sparkle->x = static_cast<float>(PositiveMod(DrawRandom(), w) + mCenterX - w / 2);
        sparkle->y = static_cast<float>(PositiveMod(DrawRandom(), h) + mCenterY - h / 2);
        // A band of 0 would leave nothing to pick from: only a band of at least a pixel confines them.
        if (mBandX > 0 && mBandY > 0) {
            if (DrawRandom() % 2 == 0) {
                sparkle->x = DrawRandom() % 2 == 0 ? static_cast<float>(w / 2 + mCenterX - DrawRandom() % mBandX)
                                                   : static_cast<float>(DrawRandom() % mBandX + mCenterX - w / 2);
            } else {
                sparkle->y = DrawRandom() % 2 == 0 ? static_cast<float>(h / 2 + mCenterY - DrawRandom() % mBandY)
                                                   : static_cast<float>(DrawRandom() % mBandY + mCenterY - h / 2);
            }
        }
    }
    if (!mImageIds.empty())
        sparkle->image = GameImageById(mImageIds[static_cast<size_t>(DrawRandom()) % mImageIds.size()]);
    sparkle->vx = mSpreadX != 0 ? static_cast<float>((DrawRandom() % mSpreadX - mSpreadX / 2) * 0.001) : 0.0f;
    sparkle->vy = mSpreadY != 0 ? static_cast<float>((DrawRandom() % mSpreadY - mSpreadY / 2) * 0.001) : 0.0f;
    DrawRandom(); // drawn and not used, so the sequence stays that of the original field
    mSparkles.push_back(std::move(sparkle));
}

namespace {

// The first age a for which a / 100 passes the end. The test is monotonic in the age, so this search once an
// update stands for a division per sparkle, with the same outcome for every age an int holds.
int64_t FirstAgeOver(double end)
{
    constexpr double AGE_LIMIT = 21474837.0; // past INT32_MAX / 100 either way
    if (!(end < AGE_LIMIT))
        return INT64_MAX; // NaN or beyond every age: no sparkle ever ends
    if (end < -AGE_LIMIT)
        return INT64_MIN;
    auto over = [end](int64_t age) { return static_cast<double>(age) / 100.0 > end; };
    auto age = static_cast<int64_t>(std::floor(end * 100.0));
    while (over(age))
        --age;
    while (!over(age))
        ++age;
    return age;
}

} // namespace

bool SparkleField::Update()
{
    // Without a duration the field is over at once: nothing more is spawned.
    const double t = mDuration > 0 ? static_cast<double>(mTick) / mDuration : mRate.mTimeEnd;
    if (mDuration > 0) {
        const double expected = static_cast<double>(mWidth) * mHeight * mDensity * (mEllipse ? 1.5 : 1.0);
        const double before = std::floor(mAccumulator);
        mAccumulator += mRate.Evaluate(t) * expected;
        const double made = std::floor(mAccumulator) - before;
        for (double i = 0; i < made; ++i)
            Spawn();
    }
    const int64_t endAge = FirstAgeOver(mSize.mTimeEnd);
    for (size_t i = mSparkles.size(); i-- > 0;) {
        Sparkle& s = *mSparkles[i];
        ++s.age;
        if (s.age >= endAge) {
            mSparkles[i] = std::move(mSparkles.back());
            mSparkles.pop_back();
            continue;
        }
        s.vy += s.ay;
        s.x += s.vx;
        s.y += s.vy;
    }
    ++mTick;
    return mRate.mTimeEnd > t || !mSparkles.empty();
}

void SparkleField::Draw(Graphics& g)
{
    for (const auto& sparkle : mSparkles) {
        double at = sparkle->age / 100.0;
        float s = static_cast<float>(mSize.Evaluate(at));
        int alpha = std::clamp(SaturateInt(mAlpha.Evaluate(at) * mFieldAlpha * 255.0), 0, 255);
        EffectPaint paint(g, mAdditive, true, Color(static_cast<uint32_t>(sparkle->color) & 0xFFFFFF, alpha));
        Transform2D t;
        t.Scale(s, s);
        DrawCentered(g, sparkle->image, t, sparkle->x, sparkle->y, false);
    }
    g.SetColor(Color(0xFFFFFF, 255));
}

} // namespace Lumo
