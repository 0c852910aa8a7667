#pragma once
#include <cstdint>
#include <string>

#include "graphics/MemoryImage.h"

namespace Lumo {

class DDInterface;

// The image class through which pictures reach the display. Until a display
// surface is attached it keeps its picture in memory and draws as a MemoryImage.
class DDImage : public MemoryImage
{
public:
    DDImage(); // on the process-wide application object and its display
    explicit DDImage(DDInterface* display);
    DDImage(const DDImage&) = delete;
    DDImage& operator=(const DDImage&) = delete;
    ~DDImage() override;

    void Allocate(int width, int height) override;
    void DropPixels() override;
    void FreeNativeData() override;
    void FreeAllCaches() override;

    // The resource-cache record under "DDImage:" + tag: pixels (or palette), grid and flags.
    virtual void WriteToCache(const std::string& path, const std::string& tag);
    // A new image from the cache's record for the path, or null when the cache holds none.
    static DDImage* ReadFromCache(const std::string& path, const std::string& tag);

    // True for the screen's surface while the display draws through 3D; an image without a surface never is.
    bool IsScreen3D() const;

    DDInterface* mDDInterface;
    bool mAdopted;
    bool mVideoOnly;
    bool mWantVideoMemory;
    bool mWantSurface;
    int32_t mLockCount;
};

// True when the image is a DDImage standing for the 3D screen surface.
bool IsScreenImage3D(const Image* image);

} // namespace Lumo
