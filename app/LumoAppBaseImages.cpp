/*
 * Cuts a rectangle, or the whole picture, out of a memory image into a newly allocated DDImage,
 * which the caller receives as a raw pointer.
 */
#include "app/LumoAppBase.h"

#include "display/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace Lumo {

DDImage* LumoAppBase::CopyImageRect(MemoryImage* src, const Rect& rect)
{
    auto* image = new DDImage(mDDInterface);
    image->Allocate(rect.mWidth, rect.mHeight);
    Graphics g(image);
    // A rect at x 30 draws the source at -30, so source column 30 lands on column 0.
    g.DrawImage(src, -rect.mX, -rect.mY);
    Image::CopyGridAndAnimation(src, image);
    return image;
}

DDImage* LumoAppBase::CopyImage(MemoryImage* src)
{
    return CopyImageRect(src, Rect(0, 0, src->mWidth, src->mHeight));
}

} // namespace Lumo
