#pragma once
#include <cstdint>

#include "graphics/MemoryImage.h"

namespace Lumo {

class DDInterface;

// The image class through which pictures reach the display. Until a display
// surface is attached it keeps its picture in memory and draws as a MemoryImage.
class DDImage : public MemoryImage {
public:
    DDImage(); // on the process-wide application object and its display
    explicit DDImage(DDInterface* display);
    DDImage(const DDImage&) = delete;
    DDImage& operator=(const DDImage&) = delete;
    ~DDImage() override;

    void Allocate(int width, int height) override;
    void DropPixels() override;

    DDInterface* mDDInterface;
    bool mAdopted;
    bool mVideoOnly;
    bool mWantVideoMemory;
    bool mWantSurface;
    int32_t mLockCount;
};

} // namespace Lumo
