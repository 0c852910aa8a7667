#pragma once
#include <memory>

#include "foundation/Rect.h"

namespace Lumo {

class Graphics;
class MemoryImage;

// Draws an image at fractional positions through copies shifted by quarter pixels, made on demand.
class BlendedImage
{
public:
    BlendedImage();
    BlendedImage(const BlendedImage&) = delete;
    BlendedImage& operator=(const BlendedImage&) = delete;
    virtual ~BlendedImage();

    void SetImage(MemoryImage* image);
    void SetImageRect(MemoryImage* image, const Rect& rect);
    void ClearCopies();
    void Draw(Graphics* g, float x, float y);

    MemoryImage* mImage = nullptr; // not owned
    Rect mSrcRect;
    // [i][j]: the copy for x fraction i / 4 and y fraction j / 4.
    std::unique_ptr<MemoryImage> mCopies[4][4];

private:
    void MakeCopy(int i, int j);
};

} // namespace Lumo
