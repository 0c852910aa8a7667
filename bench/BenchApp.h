#pragma once
// A headless application with a 32-bit display format, shared by the drawing benchmarks.
#include "app/LumoAppBase.h"
#include "graphics/NativeDisplay.h"

namespace LumoBench {

struct BenchApp
{
    BenchApp()
    {
        mDisplay.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
        mApp.mNativeDisplay = &mDisplay;
    }
    Lumo::LumoAppBase mApp;
    Lumo::NativeDisplay mDisplay;
};

inline BenchApp& App()
{
    static BenchApp app;
    return app;
}

} // namespace LumoBench
