/*
 * Gives tests a display in a chosen pixel layout and access to the raw values in its surfaces.
 * Start comes first, because it brings up mDisplay, on which Surface then builds its images;
 * Source makes memory images to draw from. After drawing, Get and Changed read the surface back,
 * so a test compares stored bits and not converted colours.
 */
#pragma once
// Surface images of a chosen pixel format, with raw reads and writes of their pixels.
#include "DisplayFixture.h"

#include <utility>

namespace LumoTest {

enum SurfaceFormat
{
    F565,
    F555,
    F888
};

class SurfaceFormatFixture : public DisplayFixture
{
protected:
    void Start(SurfaceFormat format)
    {
        // Both settings come before InitWindowed, so that the display starts in that layout: F555
        // gives depth 16 with the 555 flag, F565 depth 16 without it, F888 depth 32.
        Platform::GetDirectDrawFaults().mDesktopDepth = format == F888 ? 32 : 16;
        Platform::GetDirectDrawFaults().mDesktop555 = format == F555;
        ASSERT_EQ(InitWindowed(), Lumo::RESULT_OK) << mDisplay->mErrorString;
    }
    void TearDown() override
    {
        // The order is a global, which would otherwise carry over into the next test.
        Lumo::gScreenRGBOrder = mSavedOrder;
        DisplayFixture::TearDown();
    }

    // A surface image of the size with every raw pixel set to fill.
    std::unique_ptr<Lumo::DDImage> Surface(int width, int height, uint32_t fill = 0)
    {
        auto image = std::make_unique<Lumo::DDImage>(mDisplay.get());
        std::vector<uint32_t> pixels(static_cast<size_t>(width * height), 0xFF000000);
        image->SetPixels(pixels.data(), width, height, true);
        EXPECT_TRUE(image->GenerateSurface());
        image->DropSoftwareCopies();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Put(*image, x, y, fill);
        return image;
    }

    std::unique_ptr<Lumo::MemoryImage> Source(std::vector<uint32_t> pixels, int width)
    {
        // The height is the pixel count divided by width, so width must not be zero: 2 pixels at
        // width 2 give one row.
        auto image = std::make_unique<Lumo::MemoryImage>(&mApp);
        image->SetPixels(pixels.data(), width, static_cast<int>(pixels.size()) / width, true);
        return image;
    }

    static void Put(Lumo::DDImage& image, int x, int y, uint32_t value)
    {
        ASSERT_TRUE(image.LockSurface());
        // The pitch counts bytes, so the row is found through a byte pointer before the cast to
        // the pixel size.
        auto* row = static_cast<uint8_t*>(image.mLockDesc.mSurface) + y * image.mLockDesc.mPitch;
        if (image.mLockDesc.mPixelFormat.mRGBBitCount == 16)
            reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(value);
        else
            reinterpret_cast<uint32_t*>(row)[x] = value;
        image.UnlockSurface();
    }

    // The raw value, without the top byte of a 32-bit surface (copies leave the source's alpha there).
    static uint32_t Get(Lumo::DDImage& image, int x, int y)
    {
        EXPECT_TRUE(image.LockSurface());
        const auto* row = static_cast<const uint8_t*>(image.mLockDesc.mSurface) + y * image.mLockDesc.mPitch;
        uint32_t value = image.mLockDesc.mPixelFormat.mRGBBitCount == 16
                             ? reinterpret_cast<const uint16_t*>(row)[x]
                             : reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
        image.UnlockSurface();
        return value;
    }

    // The positions whose raw value differs from background.
    static std::vector<std::pair<int, int>> Changed(Lumo::DDImage& image, uint32_t background)
    {
        // Get clears the top byte of 32-bit pixels, so there a background with a nonzero top byte
        // would report every position.
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < image.mHeight; ++y)
            for (int x = 0; x < image.mWidth; ++x)
                if (Get(image, x, y) != background)
                    out.emplace_back(x, y);
        return out;
    }

    bool mSavedOrder = Lumo::gScreenRGBOrder;
};

} // namespace LumoTest
