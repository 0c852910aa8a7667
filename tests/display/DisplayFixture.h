#pragma once
// An application with a display and a hidden window under SDL's dummy video driver; the layer's knobs are
// reset before and after each test.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/LumoAppBase.h"
#include "display/DDImage.h"
#include "display/DDInterface.h"
#include "platform/DirectDraw.h"

namespace LumoTest {

class DisplayFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::ResetDirectDrawFaults();
        Platform::SetDirectDrawEntryPoints(true, true);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        mApp.mWidth = 800;
        mApp.mHeight = 600;
        mDisplay = std::make_unique<Lumo::DDInterface>(&mApp);
    }
    void TearDown() override
    {
        mDisplay.reset();
        if (mWindow)
            SDL_DestroyWindow(mWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        Platform::ResetDirectDrawFaults();
        Platform::SetDirectDrawEntryPoints(true, true);
    }

    // A small draw size, and every presentation kept for reading back.
    void CaptureSmallFrames()
    {
        Platform::GetDirectDrawFaults().mCapturePresented = true;
        mApp.mWidth = 160;
        mApp.mHeight = 120;
    }

    Platform::WindowId MakeWindow(int width, int height)
    {
        if (mWindow)
            SDL_DestroyWindow(mWindow);
        mWindow = SDL_CreateWindow("display", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        EXPECT_NE(mWindow, nullptr) << SDL_GetError();
        return mWindow ? SDL_GetWindowID(mWindow) : Platform::kNoWindow;
    }

    // A window of the draw size and an Init in it.
    int InitWindowed(int width = 800, int height = 600)
    {
        return mDisplay->Init(MakeWindow(width, height), true);
    }

    // The surface's pixel as opaque ARGB, read through a throw-away image.
    static std::vector<uint32_t> ReadBack(Lumo::DDInterface& display, Platform::DirectDrawSurface* surface)
    {
        Lumo::DDImage image(&display);
        image.AdoptSurface(surface);
        uint32_t* bits = image.GetPixels();
        return bits ? std::vector<uint32_t>(bits, bits + image.PixelCount()) : std::vector<uint32_t>();
    }

    Lumo::LumoAppBase mApp;
    std::unique_ptr<Lumo::DDInterface> mDisplay;
    SDL_Window* mWindow = nullptr;
};

} // namespace LumoTest
