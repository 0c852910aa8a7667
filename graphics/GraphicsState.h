#pragma once
#include "foundation/Color.h"
#include "foundation/Rect.h"

namespace Lumo {

class Font;
class Image;

// Everything a drawing context carries from call to call; copied member-wise when saved or nested.
class GraphicsState
{
public:
    GraphicsState() = default;
    GraphicsState(const GraphicsState&) = default;
    GraphicsState& operator=(const GraphicsState&) = default;

    Image* mDestImage = nullptr; // not owned
    float mTransX = 0.0f;
    float mTransY = 0.0f;
    // Scale of the positioned image draws only, about an origin in destination coordinates.
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mScaleOrigX = 0.0f;
    float mScaleOrigY = 0.0f;
    Rect mClipRect;
    Color mColor = Color(0, 0, 0, 255);
    Font* mFont = nullptr; // not owned
    int mDrawMode = 0;
    bool mTintImages = false;
    bool mQuickStretch = false;
    bool mColorTags = true;
    bool mSmoothFilter = false;
    bool mIs3D = false;
};

} // namespace Lumo
