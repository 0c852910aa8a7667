#pragma once
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "app/LumoAppBase.h"
#include "graphics/MemoryImage.h"
#include "graphics/NativeDisplay.h"

namespace LumoTest {

// An application object without a window, with a 32-bit 8888 display format.
class ImageFixture : public ::testing::Test
{
protected:
    ImageFixture()
    {
        mDisplay.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
        mApp.mNativeDisplay = &mDisplay;
    }

    // A w x h image filled from the given pixels (row-major).
    static void Fill(Lumo::MemoryImage& image, int w, int h, const std::vector<uint32_t>& pixels)
    {
        image.SetPixels(pixels.data(), w, h, true);
    }

    static std::vector<uint32_t> Pixels(Lumo::MemoryImage& image)
    {
        const uint32_t* bits = image.GetPixels();
        return std::vector<uint32_t>(bits, bits + image.PixelCount());
    }

    Lumo::LumoAppBase mApp;
    Lumo::NativeDisplay mDisplay;
};

} // namespace LumoTest
