#pragma once
// The display in 2D or 3D on a hidden 800 x 600 window of SDL's dummy driver, as the drawing benches use it.
#include <SDL.h>

#include <memory>

#include "display/DDInterface.h"

#include "BenchApp.h"

namespace LumoBench {

struct HiddenDisplay
{
    explicit HiddenDisplay(bool threeD)
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        mWindow = SDL_CreateWindow("bench", 0, 0, 800, 600, SDL_WINDOW_HIDDEN);
        App().mApp.mWidth = 800;
        App().mApp.mHeight = 600;
        mDisplay = std::make_unique<Lumo::DDInterface>(&App().mApp);
        mDisplay->mIs3D = threeD;
        mOk = mDisplay->Init(SDL_GetWindowID(mWindow), true) == Lumo::RESULT_OK;
    }
    ~HiddenDisplay()
    {
        mDisplay.reset();
        SDL_DestroyWindow(mWindow);
    }
    HiddenDisplay(const HiddenDisplay&) = delete;
    HiddenDisplay& operator=(const HiddenDisplay&) = delete;

    SDL_Window* mWindow;
    std::unique_ptr<Lumo::DDInterface> mDisplay;
    bool mOk = false;
};

} // namespace LumoBench
