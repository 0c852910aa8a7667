#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "raster/TriRaster.h"

namespace PhysTest {

// A sheet of rows x cols cells, each filled with its own opaque colour (0xRRGGBB), cell by cell in order.
inline std::unique_ptr<Lumo::MemoryImage> SolidSheet(int cellW, int cellH, int rows, int cols,
                                                     const std::vector<uint32_t>& colours)
{
    auto image = std::make_unique<Lumo::MemoryImage>();
    image->Allocate(cellW * cols, cellH * rows);
    image->mNumRows = rows;
    image->mNumCols = cols;
    uint32_t* px = image->GetPixels();
    for (int y = 0; y < cellH * rows; y++)
        for (int x = 0; x < cellW * cols; x++) {
            const size_t cell = static_cast<size_t>((y / cellH) * cols + x / cellW);
            px[y * cellW * cols + x] = 0xFF000000u | colours[cell % colours.size()];
        }
    image->OnPixelsChanged();
    return image;
}

// A black canvas to draw on. The span table is filled as the application does at start-up, so that
// matrix and triangle blits reach the canvas.
struct Canvas
{
    Canvas(int w, int h)
    {
        Lumo::TriRaster::InitSpanTable();
        mImage.Allocate(w, h);
        uint32_t* px = mImage.GetPixels();
        for (int i = 0; i < w * h; i++)
            px[i] = 0xFF000000u;
        mImage.OnPixelsChanged();
        mGraphics = std::make_unique<Lumo::Graphics>(&mImage);
    }
    uint32_t At(int x, int y) { return mImage.GetPixels()[y * mImage.GetWidth() + x] & 0xFFFFFFu; }
    Lumo::Graphics& G() { return *mGraphics; }
    Lumo::MemoryImage mImage;
    std::unique_ptr<Lumo::Graphics> mGraphics;
};

// Blits round each channel down a little (more through filtered and pre-blended copies): colours
// match within 16 steps, far less than the fixture colours differ by.
inline bool Near(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        if (ca - cb > 16 || cb - ca > 16)
            return false;
    }
    return true;
}
#define EXPECT_COLOUR(actual, expected)                                                                      \
    EXPECT_PRED2(PhysTest::Near, static_cast<uint32_t>(actual), static_cast<uint32_t>(expected))

// Puts a resource handle back when the test ends.
template <class T> struct HandleScope
{
    HandleScope(T*& handle, T* value) : mHandle(handle), mOld(handle) { handle = value; }
    ~HandleScope() { mHandle = mOld; }
    T*& mHandle;
    T* mOld;
};

} // namespace PhysTest
