/*
 * Caches up to 16 shifted copies of one source rect. Draw picks a copy by the quarter of the
 * fractional position and makes it on first use. Copies don't follow later changes to the source
 * pixels, so call ClearCopies or set the image again then. The source must stay alive while it is
 * set.
 */
#include "game/look/BlendedImage.h"

#include <cmath>

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace Lumo {

BlendedImage::BlendedImage() = default;

BlendedImage::~BlendedImage()
{
    ClearCopies();
}

void BlendedImage::SetImage(MemoryImage* image)
{
    SetImageRect(image, image ? Rect(0, 0, image->mWidth, image->mHeight) : Rect());
}

void BlendedImage::SetImageRect(MemoryImage* image, const Rect& rect)
{
    ClearCopies();
    mImage = image;
    mSrcRect = rect;
}

void BlendedImage::ClearCopies()
{
    for (auto& column : mCopies)
        for (auto& copy : column)
            copy.reset();
}

void BlendedImage::MakeCopy(int i, int j)
{
    auto copy = std::make_unique<MemoryImage>();
    copy->Allocate(mSrcRect.mWidth, mSrcRect.mHeight);
    Graphics g(copy.get());
    g.SetSmoothFilter(true);
    // Index 0 shifts by -0.75 and index 3 by 0.
    g.DrawImageF(mImage, (i + 1) * 0.25f - 1.0f, (j + 1) * 0.25f - 1.0f, mSrcRect);
    mCopies[i][j] = std::move(copy);
}

void BlendedImage::Draw(Graphics* g, float x, float y)
{
    if (!mImage || mSrcRect.mWidth <= 0 || mSrcRect.mHeight <= 0)
        return;
    // x = 10.6 has fraction 0.6 and takes index 2.
    int i = static_cast<int>((x - std::floor(x)) * 4);
    int j = static_cast<int>((y - std::floor(y)) * 4);
    // A fraction a hair below 1 can round up to 4 in float.
    i = i > 3 ? 3 : i;
    j = j > 3 ? 3 : j;
    if (!mCopies[i][j])
        MakeCopy(i, j);
    g->DrawImage(mCopies[i][j].get(), static_cast<int>(x), static_cast<int>(y));
}

} // namespace Lumo
