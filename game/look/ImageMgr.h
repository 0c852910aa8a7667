#pragma once
#include <map>
#include <set>
#include <string>

namespace Lumo {

class MemoryImage;

// A named image cache that owns its images, loading them through the application on request.
class ImageMgr
{
public:
    ImageMgr();
    ImageMgr(const ImageMgr&) = delete;
    ImageMgr& operator=(const ImageMgr&) = delete;
    virtual ~ImageMgr();

    void Clear();
    // The entry for name (created when missing); with load set, an empty entry is loaded first.
    // found tells whether the entry already held an image.
    MemoryImage* GetImage(const std::string& name, bool* found, bool load);
    void SetImage(const std::string& name, MemoryImage* image);
    void AddOwnedImage(MemoryImage* image);

    std::map<std::string, MemoryImage*> mImages;
    std::set<MemoryImage*> mOwnedImages;
};

} // namespace Lumo
