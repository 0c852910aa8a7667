#pragma once
#include "game/physics/CurvedVal.h"
#include <cstdint>
#include <memory>
#include <vector>

namespace Lumo {

class Graphics;
class Image;

// Twinkling sparkles scattered over a rectangle, an ellipse or a rectangle's border band, at a rate that
// follows a curve over the field's lifetime. The owner sets the fields, steps and draws it. Its random
// numbers are the drawing-only ones.
class SparkleField
{
public:
    struct Sparkle
    {
        float x = 0.0f, y = 0.0f;
        float vx = 0.0f, vy = 0.0f;
        int32_t age = 0;
        Image* image = nullptr; // not owned
        int32_t color = 0xFFFFFF;
        float ay = 0.0f;
    };

    SparkleField();
    ~SparkleField();
    SparkleField(const SparkleField&) = delete;
    SparkleField& operator=(const SparkleField&) = delete;

    void Reset();
    void ClearSparkles();
    // One tick; false once the rate curve has run out and no sparkle is left.
    bool Update();
    void ClampCounter();
    void Draw(Graphics& g);

    std::vector<std::unique_ptr<Sparkle>> mSparkles;
    float mCenterX, mCenterY;
    bool mEllipse, mAdditive;
    int32_t mDuration;
    int32_t mWidth, mHeight;
    int32_t mBandX, mBandY;
    int32_t mSpreadX, mSpreadY;
    double mDensity;
    float mFieldAlpha;
    CurvedVal mRate, mRadius, mSize, mAlpha;
    std::vector<int32_t> mImageIds;
    double mAccumulator;
    int32_t mSpareCounter;
    int32_t mTick;

private:
    void Spawn();
};

} // namespace Lumo
