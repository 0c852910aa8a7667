/*
 * Keeps a short list of sparks that Update ages and starts and Draw paints as image cells. A
 * spark's age counts down from mFrameLife and picks its cell, so both methods rely on that value.
 * The angle carries the rotation and, in its sign, the playing direction.
 */
#include "game/look/BallSparks.h"
#include "foundation/Transform2D.h"
#include "game/data/ResourceBindings.h"
#include "game/look/CellDraw.h"
#include "game/look/DrawRandom.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include <algorithm>
#include <cmath>
#include <numbers>

namespace Lumo {

void BallSparks::Update(bool add)
{
    mFrameLife = 40;
    for (Spark& spark : mSparks)
        --spark.age;
    std::erase_if(mSparks, [](const Spark& s) { return s.age <= 0; });
    if (!add)
        return;
    if (DrawRandom() % 10 == 0 && mSparks.size() < MAX_SPARKS) {
        Spark spark{static_cast<float>(DrawRandom() / 32767.0 * 2.0 * std::numbers::pi), mFrameLife};
        if (DrawRandom() % 2 == 0)
            spark.angle = -spark.angle;
        mSparks.push_back(spark);
    }
}

void BallSparks::Draw(Graphics& g, float x, float y)
{
    Image* image = IMAGE_LIGHTNING_BALLSPARK;
    const int cells = image != nullptr ? image->mNumCols : 0;
    if (cells <= 0 || mFrameLife <= 0)
        return;
    // Rounded up, so it is at least 1: 40 ticks over 8 cells give 5, and age 39 shows cell 7, age
    // 4 cell 0.
    const int ticksPerCell = (mFrameLife + cells - 1) / cells;
    for (const Spark& spark : mSparks) {
        // A fresh spark whose age divides evenly would land one past the last cell.
        int cell = std::clamp(spark.age / ticksPerCell, 0, cells - 1);
        if (spark.angle < 0.0f)
            cell = cells - 1 - cell;
        Rect src;
        if (!GetEffectCell(image, cell, src))
            continue;
        EffectPaint paint(g, true, true, Color(0xFFFFFF, 200));
        Transform2D t;
        t.Scale(mScale, mScale);
        t.RotateRad(std::fabs(spark.angle));
        DrawCentered(g, image, t, src, x, y, false);
    }
    // EffectPaint doesn't restore the colour, so it is set to opaque white here.
    g.SetColor(Color(0xFFFFFF, 255));
}

} // namespace Lumo
