/*
 * Keeps a handle on either a counted table entry or a plain memory image, and reads through
 * whichever is set. Each way of taking an entry raises its count, and Release gives it back.
 * Assignments go through Release, so that is the one place where counts fall and owned images are
 * deleted.
 */
#include "graphics/SharedImageRef.h"

#include "app/LumoAppBase.h"
#include "display/DDImage.h"
#include "graphics/SharedImage.h"

namespace Lumo {

SharedImageRef::SharedImageRef(const SharedImageRef& other)
    : mSharedImage(other.mSharedImage), mUnsharedImage(other.mUnsharedImage), mOwnsUnshared(false)
{
    if (mSharedImage)
        mSharedImage->mRefCount.fetch_add(1);
}

SharedImageRef::~SharedImageRef()
{
    Release();
}

void SharedImageRef::Release()
{
    if (mOwnsUnshared && mUnsharedImage)
        delete mUnsharedImage;
    mUnsharedImage = nullptr;
    if (mSharedImage) {
        // fetch_sub returns the count before the subtraction, so 1 means this was the last handle.
        // The entry is not freed here, only flagged for the application.
        if (mSharedImage->mRefCount.fetch_sub(1) == 1 && gLumoAppBase)
            gLumoAppBase->mSharedImagesDirty = true;
    }
    mSharedImage = nullptr;
}

SharedImageRef& SharedImageRef::operator=(const SharedImageRef& other)
{
    return *this = other.mSharedImage;
}

SharedImageRef& SharedImageRef::operator=(SharedImage* shared)
{
    // Take the new reference before letting go of the old one: both may be the same entry.
    if (shared)
        shared->mRefCount.fetch_add(1);
    Release();
    mSharedImage = shared;
    return *this;
}

SharedImageRef& SharedImageRef::operator=(MemoryImage* image)
{
    // Assigning the image already held must not delete it first.
    if (image == mUnsharedImage && image) {
        // With the flag lowered, Release drops the shared entry but spares the image.
        bool owns = mOwnsUnshared;
        mOwnsUnshared = false;
        Release();
        mOwnsUnshared = owns;
    } else {
        Release();
    }
    mUnsharedImage = image;
    return *this;
}

MemoryImage* SharedImageRef::GetImage() const
{
    if (mUnsharedImage)
        return mUnsharedImage;
    return mSharedImage ? mSharedImage->mImage : nullptr;
}

DDImage* SharedImageRef::GetDDImage() const
{
    return mSharedImage ? mSharedImage->mImage : nullptr;
}

} // namespace Lumo
