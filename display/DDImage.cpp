#include "display/DDImage.h"

#include "app/LumoAppBase.h"

namespace Lumo {

DDImage::DDImage() : DDImage(gLumoAppBase ? gLumoAppBase->mDDInterface : nullptr) {}

// There is one application per process; the display belongs to it.
DDImage::DDImage(DDInterface* display)
    : MemoryImage(gLumoAppBase), mDDInterface(display), mAdopted(false), mVideoOnly(false),
      mWantVideoMemory(false), mWantSurface(false), mLockCount(0)
{}

DDImage::~DDImage() = default;

void DDImage::Allocate(int width, int height)
{
    // Unlike a plain memory image, the alpha flags stay as they were.
    bool hasTrans = mHasTrans;
    bool hasAlpha = mHasAlpha;
    MemoryImage::Allocate(width, height);
    mHasTrans = hasTrans;
    mHasAlpha = hasAlpha;
}

void DDImage::DropPixels()
{
    if (mAdopted)
        return;
    mDropBits = true;
    RefreshAlphaFlags();
    // Without a surface the memory copy is the only one: drop it the memory image's way.
    MemoryImage::DropPixels();
}

// An adopted surface belongs to the display: the image keeps everything it has.
void DDImage::FreeNativeData()
{
    if (!mAdopted)
        MemoryImage::FreeNativeData();
}

void DDImage::FreeAllCaches()
{
    if (!mAdopted)
        MemoryImage::FreeAllCaches();
}

bool DDImage::IsScreen3D() const
{
    return false;
}

bool IsScreenImage3D(const Image* image)
{
    const DDImage* ddImage = dynamic_cast<const DDImage*>(image);
    return ddImage && ddImage->IsScreen3D();
}

} // namespace Lumo
