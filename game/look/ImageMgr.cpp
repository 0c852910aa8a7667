/*
 * Keeps images by name and deletes them. GetImage fills an empty entry through the application,
 * SetImage replaces one, and Clear deletes what both containers hold.
 */
#include "game/look/ImageMgr.h"

#include "app/LumoAppBase.h"
#include "display/DDImage.h"
#include "graphics/MemoryImage.h"

namespace Lumo {

ImageMgr::ImageMgr() = default;

ImageMgr::~ImageMgr()
{
    Clear();
}

void ImageMgr::Clear()
{
    // An image both named and added as owned is deleted once.
    std::set<MemoryImage*> doomed = mOwnedImages;
    for (auto& entry : mImages)
        if (entry.second)
            doomed.insert(entry.second);
    mImages.clear();
    mOwnedImages.clear();
    for (MemoryImage* image : doomed)
        delete image;
}

MemoryImage* ImageMgr::GetImage(const std::string& name, bool* found, bool load)
{
    MemoryImage*& slot = mImages[name];
    // Set before loading, so a fresh load still reports false.
    if (found)
        *found = slot != nullptr;
    // If the load yields null, the entry stays empty and the next loading call tries again.
    if (!slot && load && gLumoAppBase)
        slot = gLumoAppBase->GetImage(name, true);
    return slot;
}

void ImageMgr::SetImage(const std::string& name, MemoryImage* image)
{
    MemoryImage*& slot = mImages[name];
    if (slot == image)
        return;
    MemoryImage* old = slot;
    slot = image;
    // Images in mOwnedImages are left for Clear. Others are deleted here, so such an image mustn't
    // sit under two names.
    if (old && !mOwnedImages.count(old))
        delete old;
}

void ImageMgr::AddOwnedImage(MemoryImage* image)
{
    if (image)
        mOwnedImages.insert(image);
}

} // namespace Lumo
