#pragma once
#include "game/fx/SparkleField.h"
#include "game/physics/CurvedVal.h"
#include <memory>
#include <string>

namespace Lumo {

class Image;

// One object of the lounge's trophy room: a trophy, the tabard's unrolling strip or a stage's decal.
struct LoungeDecor
{
    static constexpr int SPARKLE_TICKS = 400;

    std::string mName;
    // The announcement's sparkle while it runs.
    std::unique_ptr<SparkleField> mSparkle;
    Image* mImage = nullptr;
    std::string mText;
    int mHoverX = 0, mHoverY = 0, mHoverWidth = 0, mHoverHeight = 0;
    std::unique_ptr<CurvedVal> mAlphaCurve, mXCurve, mYCurve;
    int mX = 0, mY = 0;
    float mSparkleDensity = 1.0f;
    bool mAnimated = false;
    float mAnimationRate = 0;
    int mLayer = 0;
    int mKind = -1;
    int mGroup = -1;
    float mGlow = 0;
    float mFade = 1;
    bool mHovered = false;

    bool HasHoverRect() const { return mHoverWidth > 0 && mHoverHeight > 0; }
    bool Contains(int x, int y) const
    {
        return HasHoverRect() && x >= mHoverX && x < mHoverX + mHoverWidth && y >= mHoverY &&
               y < mHoverY + mHoverHeight;
    }
    static void Free(LoungeDecor& decor);
};

} // namespace Lumo
