// The SDL side of the DirectDraw layer: the desktop, the monitor, and the primary surface shown in a window
// through a streaming texture.
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <mutex>

#include "platform/DirectDrawState.h"

namespace Platform {

struct Presenter
{
    SDL_Renderer* mRenderer = nullptr;
    bool mOwnsRenderer = false;
    SDL_Texture* mTexture = nullptr;
    int mTextureWidth = 0;
    int mTextureHeight = 0;
    uint32_t mTextureFormat = 0;
};

namespace {

std::mutex gCaptureLock;
PresentedFrame gCaptured;

// Surfaces of the desktop's own layout go to the texture as they are; 16-bit layouts are widened on the way,
// since not every renderer takes 16-bit textures.
bool IsDirectLayout(const DDPixelFormat& f)
{
    return f.mRGBBitCount == 32 && f.mRBitMask == 0xFF0000 && f.mGBitMask == 0xFF00 && f.mBBitMask == 0xFF;
}

uint32_t ShownRGB(uint32_t pixel, const DDPixelFormat& f)
{
    return ChannelTo8(pixel, f.mRBitMask, true) << 16 | ChannelTo8(pixel, f.mGBitMask, true) << 8 |
           ChannelTo8(pixel, f.mBBitMask, true);
}

bool WindowStillHas(SDL_Window* window, SDL_Renderer* renderer)
{
    return window && SDL_GetRenderer(window) == renderer;
}

} // namespace

DesktopInfo QueryDesktop()
{
    DesktopInfo info;
    SDL_DisplayMode mode;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        info.mWidth = mode.w;
        info.mHeight = mode.h;
        // SDL names its 4-byte formats by their colour bits (24); DirectDraw counts the whole pixel.
        int bytes = SDL_BYTESPERPIXEL(mode.format);
        info.mBitsPerPixel = bytes == 4 ? 32 : SDL_BITSPERPIXEL(mode.format);
        int bits = 0;
        uint32_t alpha = 0;
        SDL_PixelFormatEnumToMasks(mode.format, &bits, &info.mRedMask, &info.mGreenMask, &info.mBlueMask,
                                   &alpha);
    } else {
        info.mWidth = 1024;
        info.mHeight = 768;
        info.mBitsPerPixel = 32;
    }
    const DirectDrawFaults& faults = GetDirectDrawFaults();
    if (faults.mDesktopDepth != 0 && faults.mDesktopDepth != info.mBitsPerPixel) {
        info.mBitsPerPixel = faults.mDesktopDepth;
        DDPixelFormat format = FormatForDepth(faults.mDesktopDepth, faults.mDesktop555);
        info.mRedMask = format.mRBitMask;
        info.mGreenMask = format.mGBitMask;
        info.mBlueMask = format.mBBitMask;
    }
    if (faults.mDesktopWidth > 0 && faults.mDesktopHeight > 0) {
        info.mWidth = faults.mDesktopWidth;
        info.mHeight = faults.mDesktopHeight;
    }
    return info;
}

int QueryRefreshRate()
{
    SDL_DisplayMode mode;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetCurrentDisplayMode(0, &mode) == 0)
        return mode.refresh_rate;
    return 0;
}

std::string QueryRendererName(WindowId window)
{
    SDL_Window* sdlWindow = window != kNoWindow ? SDL_GetWindowFromID(window) : nullptr;
    SDL_Renderer* renderer = sdlWindow ? SDL_GetRenderer(sdlWindow) : nullptr;
    SDL_RendererInfo info;
    if (renderer && SDL_GetRendererInfo(renderer, &info) == 0 && info.name)
        return info.name;
    return "software";
}

std::string QueryRendererLibrary()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&SDL_CreateRenderer), &info) != 0 && info.dli_fname)
        return info.dli_fname;
    return {};
}

bool GetWindowClientRect(WindowId window, int& x, int& y, int& width, int& height)
{
    SDL_Window* sdlWindow = window != kNoWindow ? SDL_GetWindowFromID(window) : nullptr;
    if (!sdlWindow)
        return false;
    SDL_GetWindowPosition(sdlWindow, &x, &y);
    SDL_GetWindowSize(sdlWindow, &width, &height);
    return true;
}

void SetWindowClientRect(WindowId window, int x, int y, int width, int height)
{
    SDL_Window* sdlWindow = window != kNoWindow ? SDL_GetWindowFromID(window) : nullptr;
    if (!sdlWindow)
        return;
    SDL_SetWindowSize(sdlWindow, width, height);
    SDL_SetWindowPosition(sdlWindow, x, y);
}

void DisplayState::SetFullscreen(bool on)
{
    SDL_Window* window = mWindow != kNoWindow ? SDL_GetWindowFromID(mWindow) : nullptr;
    if (window && std::this_thread::get_id() == mWindowThread)
        SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void DisplayState::DestroyPresenter()
{
    if (!mPresenter)
        return;
    SDL_Window* window = mWindow != kNoWindow ? SDL_GetWindowFromID(mWindow) : nullptr;
    // A destroyed window took its renderer and textures with it.
    if (WindowStillHas(window, mPresenter->mRenderer)) {
        if (mPresenter->mTexture)
            SDL_DestroyTexture(mPresenter->mTexture);
        if (mPresenter->mOwnsRenderer)
            SDL_DestroyRenderer(mPresenter->mRenderer);
    }
    delete mPresenter;
    mPresenter = nullptr;
}

void DisplayState::Present(DirectDrawSurface& primary)
{
    SDL_Window* window = mWindow != kNoWindow ? SDL_GetWindowFromID(mWindow) : nullptr;
    if (!window)
        return;
    if (mPresenter && !WindowStillHas(window, mPresenter->mRenderer)) {
        delete mPresenter;
        mPresenter = nullptr;
    }
    if (!mPresenter) {
        auto presenter = std::make_unique<Presenter>();
        presenter->mRenderer = SDL_GetRenderer(window);
        if (!presenter->mRenderer) {
            // Showing a finished 2D frame needs no graphics card; the software renderer also follows a
            // window's size changes at once, where an OpenGL back buffer may lag behind.
            presenter->mRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
            if (!presenter->mRenderer)
                presenter->mRenderer = SDL_CreateRenderer(window, -1, 0);
            presenter->mOwnsRenderer = true;
        }
        if (!presenter->mRenderer)
            return;
        mPresenter = presenter.release();
    }
    Presenter& p = *mPresenter;

    // A window shows the part of the primary under its client area; full screen shows the whole mode.
    int windowW = 0;
    int windowH = 0;
    SDL_GetWindowSize(window, &windowW, &windowH);
    int width = primary.mWidth;
    int height = primary.mHeight;
    if (!mModeSet) {
        width = std::min(width, windowW);
        height = std::min(height, windowH);
    }
    if (width <= 0 || height <= 0)
        return;

    bool direct = IsDirectLayout(primary.mFormat);
    uint32_t textureFormat = SDL_PIXELFORMAT_RGB888;
    if (!p.mTexture || p.mTextureWidth != width || p.mTextureHeight != height ||
        p.mTextureFormat != textureFormat) {
        if (p.mTexture)
            SDL_DestroyTexture(p.mTexture);
        p.mTexture =
            SDL_CreateTexture(p.mRenderer, textureFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
        p.mTextureWidth = width;
        p.mTextureHeight = height;
        p.mTextureFormat = textureFormat;
        if (!p.mTexture)
            return;
    }
    if (direct) {
        SDL_UpdateTexture(p.mTexture, nullptr, primary.mPixels.data(), primary.mPitch);
    } else {
        std::vector<uint32_t> converted(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                converted[static_cast<size_t>(y) * width + x] =
                    ShownRGB(primary.ReadPixel(x, y), primary.mFormat);
        SDL_UpdateTexture(p.mTexture, nullptr, converted.data(), width * 4);
    }

    int outW = 0;
    int outH = 0;
    SDL_GetRendererOutputSize(p.mRenderer, &outW, &outH);
    SDL_Rect dest{0, 0, outW, outH};
    if (!mModeSet) {
        // Window pixels to output pixels (the two differ on high-density screens).
        dest.w = windowW > 0 ? width * outW / windowW : width;
        dest.h = windowH > 0 ? height * outH / windowH : height;
    } else if (outW > 0 && outH > 0) {
        // The emulated mode keeps its shape on the desktop: bars where the aspects differ.
        if (static_cast<int64_t>(outW) * height > static_cast<int64_t>(outH) * width) {
            dest.w = static_cast<int>(static_cast<int64_t>(outH) * width / height);
            dest.x = (outW - dest.w) / 2;
        } else {
            dest.h = static_cast<int>(static_cast<int64_t>(outW) * height / width);
            dest.y = (outH - dest.h) / 2;
        }
    }
    // The whole output, even when the window's size change has not reached the renderer yet.
    SDL_RenderSetViewport(p.mRenderer, nullptr);
    SDL_SetRenderDrawColor(p.mRenderer, 0, 0, 0, 255);
    SDL_RenderClear(p.mRenderer);
    SDL_RenderCopy(p.mRenderer, p.mTexture, nullptr, &dest);
    if (GetDirectDrawFaults().mCapturePresented && outW > 0 && outH > 0) {
        PresentedFrame frame;
        frame.mWidth = outW;
        frame.mHeight = outH;
        frame.mPixels.resize(static_cast<size_t>(outW) * static_cast<size_t>(outH));
        if (SDL_RenderReadPixels(p.mRenderer, nullptr, SDL_PIXELFORMAT_ARGB8888, frame.mPixels.data(),
                                 outW * 4) == 0) {
            std::lock_guard<std::mutex> lock(gCaptureLock);
            frame.mCount = gCaptured.mCount + 1;
            gCaptured = std::move(frame);
        }
    }
    SDL_RenderPresent(p.mRenderer);
}

void ClearPresentedFrame()
{
    std::lock_guard<std::mutex> lock(gCaptureLock);
    gCaptured = PresentedFrame{};
}

PresentedFrame GetPresentedFrame()
{
    std::lock_guard<std::mutex> lock(gCaptureLock);
    return gCaptured;
}

} // namespace Platform
