#pragma once
// Pictures of the data set, painted by its builder at their table size, put in place of a skin handle for
// one test: for checks of how a screen's drawing and the art it draws meet.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/Color.h"
#include "graphics/MemoryImage.h"
#include "tools/datagen/Painters.h"
#include "tools/datagen/ResourceRows.h"

namespace LumoTest {

inline const Lumo::DataGen::Row& ArtRow(const char* name)
{
    for (const Lumo::DataGen::Row& row : Lumo::DataGen::GetRows())
        if (std::strcmp(row.mName, name) == 0)
            return row;
    throw std::runtime_error(std::string("no row ") + name);
}

inline std::unique_ptr<Lumo::MemoryImage> PaintArt(const char* name)
{
    const Lumo::DataGen::Row& row = ArtRow(name);
    const Lumo::DataGen::Canvas canvas = Lumo::DataGen::PaintImage(row, row.mWidth, row.mHeight);
    auto image = std::make_unique<Lumo::MemoryImage>();
    image->Allocate(row.mWidth, row.mHeight);
    const std::vector<uint32_t> pixels = canvas.ToArgb();
    std::copy(pixels.begin(), pixels.end(), image->GetPixels());
    image->mNumRows = row.mRows;
    image->mNumCols = row.mCols;
    image->OnPixelsChanged();
    return image;
}

// Binds a handle to the painted picture while it lives, then puts the handle's old picture back.
class ArtBinding
{
public:
    ArtBinding(Lumo::Image*& handle, const char* name) : mHandle(handle), mOld(handle), mImage(PaintArt(name))
    {
        mHandle = mImage.get();
    }
    ~ArtBinding() { mHandle = mOld; }
    ArtBinding(const ArtBinding&) = delete;
    ArtBinding& operator=(const ArtBinding&) = delete;

private:
    Lumo::Image*& mHandle;
    Lumo::Image* mOld;
    std::unique_ptr<Lumo::MemoryImage> mImage;
};

// Relative luminance contrast of two opaque colours, 1 (none) to 21 (black on white).
inline double Contrast(const Lumo::Color& a, const Lumo::Color& b)
{
    auto luminance = [](const Lumo::Color& c) {
        auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.mRed) + 0.7152 * channel(c.mGreen) + 0.0722 * channel(c.mBlue);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace LumoTest
