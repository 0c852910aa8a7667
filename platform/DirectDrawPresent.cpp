// The SDL side of the DirectDraw layer: the desktop, the monitor, and the primary surface shown in a window
// through a streaming texture.
#include <SDL.h>
#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Direct3D.h" // a texture's caps
#include "platform/DirectDrawState.h"
#include "platform/Window.h"

namespace Platform {

// Two roads to the window. Where the machine has a graphics card, an accelerated renderer takes the frame
// into a streaming texture and scales it there. Where it has none, every renderer is a software one (Mesa's
// software OpenGL included) and only adds copies: the frame goes straight into the window's own surface,
// which SDL hands to the X server as it is.
struct Presenter
{
    bool mSurfaceRoad = false;
    SDL_Renderer* mRenderer = nullptr;
    bool mOwnsRenderer = false;
    SDL_Texture* mTexture = nullptr;
    int mTextureWidth = 0;
    int mTextureHeight = 0;
    uint32_t mTextureFormat = 0;
    std::vector<uint32_t> mRow;       // one converted row, for layouts the window does not take as they are
    std::vector<int> mSourceColumns; // for each window column of a scaled frame, its frame column
    std::vector<SDL_Rect> mChanged;  // the parts of the window a frame changed
    SDL_Rect mMapped{0, 0, 0, 0};     // where the pointer mapping last put the mode, empty for none
    // The window surface that holds the last frame shown whole or in part, and the window's repaint count
    // then: while both stay, only what changed since needs to go to it.
    SDL_Surface* mShownOn = nullptr;
    void* mShownPixels = nullptr;
    int mShownWidth = 0;
    int mShownHeight = 0;
    uint32_t mShownRepaints = 0;
    // The primary's content version whose changes the window took as they were made; none otherwise.
    bool mDelivered = false;
    uint32_t mDeliveredVersion = 0;
};

namespace {

std::mutex gCaptureLock;
PresentedFrame gCaptured;

// A window's place and size before full screen, given back when it ends; the display that went to full
// screen may be gone by then.
struct WindowedPlace
{
    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;
};
std::map<WindowId, WindowedPlace> gWindowedPlaces;

// Surfaces of the desktop's own layout go to the window as they are; 16-bit layouts are widened on the way,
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

// Whether the machine has a graphics card to draw with: the kernel offers a render node for each. Without
// one every OpenGL is a software one, and asking it costs a context (and the allocations its drivers keep).
bool HasGraphicsCard()
{
    static int known = -1;
    if (known >= 0)
        return known == 1;
    known = 0;
    if (DIR* folder = opendir("/dev/dri")) {
        while (dirent* entry = readdir(folder))
            if (std::strncmp(entry->d_name, "renderD", 7) == 0)
                known = 1;
        closedir(folder);
    }
    return known == 1;
}

// Where a frame of width x height lands in an output of outW x outH: whole and centred with its shape kept,
// bars on the sides that are left over.
SDL_Rect FitInto(int width, int height, int outW, int outH)
{
    SDL_Rect dest{0, 0, outW, outH};
    if (static_cast<int64_t>(outW) * height > static_cast<int64_t>(outH) * width) {
        dest.w = static_cast<int>(static_cast<int64_t>(outH) * width / height);
        dest.x = (outW - dest.w) / 2;
    } else {
        dest.h = static_cast<int>(static_cast<int64_t>(outW) * height / width);
        dest.y = (outH - dest.h) / 2;
    }
    return dest;
}

bool HoldsLast(const Presenter& p, const SDL_Surface* out, uint32_t repaints)
{
    return p.mShownOn == out && p.mShownPixels == out->pixels && p.mShownWidth == out->w &&
           p.mShownHeight == out->h && p.mShownRepaints == repaints;
}

bool IsWordLayout(uint32_t format)
{
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

// The displays presenting into a window's own surface, for the watches below.
std::mutex gSurfaceRoadsLock;
std::vector<std::pair<const DisplayState*, std::weak_ptr<DisplayState>>> gSurfaceRoads;

// SDL takes a window's surface for stale when the window's size is set (even to the same size) and frees it
// in the next SDL_GetWindowSurface. Its size event is sent inside the change, before anything is freed.
int WatchWindowEvents(void* data, SDL_Event* event)
{
    if (event->type == SDL_WINDOWEVENT && (event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                           event->window.event == SDL_WINDOWEVENT_RESIZED)) {
        auto* display = static_cast<DisplayState*>(data);
        if (event->window.windowID == display->mWindow)
            display->WindowSurfaceGoing();
    }
    return 0;
}

void WindowGoing(WindowId window)
{
    std::vector<std::shared_ptr<DisplayState>> going;
    {
        std::lock_guard<std::mutex> lock(gSurfaceRoadsLock);
        for (auto& [display, weak] : gSurfaceRoads)
            if (auto alive = weak.lock(); alive && alive->mWindow == window)
                going.push_back(std::move(alive));
    }
    for (auto& display : going)
        display->WindowSurfaceGoing();
}

} // namespace

bool DisplayState::WindowAlive() const
{
    return mWindow != kNoWindow && SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetWindowFromID(mWindow) != nullptr;
}

void DisplayState::WindowSurfaceGoing()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (mPrimary)
        mPrimary->TakeBackFromWindow();
    if (mPresenter)
        mPresenter->mShownOn = nullptr;
}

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
    if (!window || std::this_thread::get_id() != mWindowThread)
        return;
    bool isFullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (on && !isFullscreen) {
        WindowedPlace& place = gWindowedPlaces[mWindow];
        SDL_GetWindowPosition(window, &place.mX, &place.mY);
        SDL_GetWindowSize(window, &place.mWidth, &place.mHeight);
        // SDL takes the window to be the desktop's size at once, but without a window manager nobody
        // resizes it: the window is given that size first, so the frame is fitted to what is shown.
        SDL_DisplayMode desktop;
        int index = SDL_GetWindowDisplayIndex(window);
        if (SDL_GetDesktopDisplayMode(index < 0 ? 0 : index, &desktop) == 0)
            SDL_SetWindowSize(window, desktop.w, desktop.h);
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else if (!on && isFullscreen) {
        SDL_SetWindowFullscreen(window, 0);
        auto place = gWindowedPlaces.find(mWindow);
        if (place != gWindowedPlaces.end()) {
            SDL_SetWindowSize(window, place->second.mWidth, place->second.mHeight);
            SDL_SetWindowPosition(window, place->second.mX, place->second.mY);
            gWindowedPlaces.erase(place);
        }
    }
    if (on && mModeSet) {
        // The pointer is in the mode's pixels from the first event on, before any frame is shown.
        int width = 0, height = 0;
        SDL_GetWindowSize(window, &width, &height);
        if (width > 0 && height > 0 && mModeWidth > 0 && mModeHeight > 0) {
            SDL_Rect fit = FitInto(mModeWidth, mModeHeight, width, height);
            WindowRect shown{fit.x, fit.y, fit.x + fit.w, fit.y + fit.h};
            SetPointerMapping(mWindow, &shown, mModeWidth, mModeHeight);
        }
    } else {
        SetPointerMapping(mWindow, nullptr, 0, 0);
        if (mPresenter)
            mPresenter->mMapped = SDL_Rect{0, 0, 0, 0};
    }
}

namespace {

// Pointer positions follow the picture: a mode shown scaled is where its pixels are.
void FollowPointer(Presenter& p, WindowId window, bool mapped, const SDL_Rect& shown, int width, int height)
{
    SDL_Rect wanted = mapped ? shown : SDL_Rect{0, 0, 0, 0};
    if (wanted.x == p.mMapped.x && wanted.y == p.mMapped.y && wanted.w == p.mMapped.w && wanted.h == p.mMapped.h)
        return;
    p.mMapped = wanted;
    WindowRect rect{shown.x, shown.y, shown.x + shown.w, shown.y + shown.h};
    SetPointerMapping(window, mapped ? &rect : nullptr, width, height);
}

} // namespace

void DisplayState::DestroyPresenter()
{
    if (!mPresenter)
        return;
    if (mPresenter->mSurfaceRoad) {
        if (mPrimary)
            mPrimary->TakeBackFromWindow();
        SDL_DelEventWatch(&WatchWindowEvents, this);
        std::lock_guard<std::mutex> lock(gSurfaceRoadsLock);
        std::erase_if(gSurfaceRoads, [this](const auto& entry) { return entry.first == this; });
    }
    SetPointerMapping(mWindow, nullptr, 0, 0);
    SDL_Window* window = mWindow != kNoWindow ? SDL_GetWindowFromID(mWindow) : nullptr;
    // A destroyed window took its renderer and textures with it; the window surface is the window's own.
    if (!mPresenter->mSurfaceRoad && WindowStillHas(window, mPresenter->mRenderer)) {
        if (mPresenter->mTexture)
            SDL_DestroyTexture(mPresenter->mTexture);
        if (mPresenter->mOwnsRenderer)
            SDL_DestroyRenderer(mPresenter->mRenderer);
    }
    delete mPresenter;
    mPresenter = nullptr;
}

namespace {

void Capture(int width, int height, uint32_t format, const void* pixels, int pitch,
             const std::vector<SDL_Rect>* sent = nullptr)
{
    if (!GetDirectDrawFaults().mCapturePresented || width <= 0 || height <= 0)
        return;
    PresentedFrame frame;
    frame.mWidth = width;
    frame.mHeight = height;
    frame.mPixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (SDL_ConvertPixels(width, height, format, pixels, pitch, SDL_PIXELFORMAT_ARGB8888, frame.mPixels.data(),
                          width * 4) != 0)
        return;
    if (!sent)
        frame.mSent.push_back(DDRect{0, 0, width, height});
    else
        for (const SDL_Rect& r : *sent)
            frame.mSent.push_back(DDRect{r.x, r.y, r.x + r.w, r.y + r.h});
    std::lock_guard<std::mutex> lock(gCaptureLock);
    frame.mCount = gCaptured.mCount + 1;
    gCaptured = std::move(frame);
}

} // namespace

void DisplayState::Present(DirectDrawSurface& primary)
{
    SDL_Window* window = mWindow != kNoWindow ? SDL_GetWindowFromID(mWindow) : nullptr;
    if (!window)
        return;
    if (mPresenter && !mPresenter->mSurfaceRoad && !WindowStillHas(window, mPresenter->mRenderer)) {
        delete mPresenter;
        mPresenter = nullptr;
    }
    if (!mPresenter) {
        auto presenter = std::make_unique<Presenter>();
        presenter->mRenderer = SDL_GetRenderer(window);
        if (!presenter->mRenderer && HasGraphicsCard()) {
            presenter->mRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
            presenter->mOwnsRenderer = presenter->mRenderer != nullptr;
        }
        if (!presenter->mRenderer) {
            // Left to itself, SDL would put the window's surface on an OpenGL renderer of its own.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            presenter->mSurfaceRoad = true;
            SDL_AddEventWatch(&WatchWindowEvents, this);
            SetWindowGoingWatch(&WindowGoing);
            std::lock_guard<std::mutex> lock(gSurfaceRoadsLock);
            gSurfaceRoads.emplace_back(this, weak_from_this());
        }
        mPresenter = presenter.release();
    }
    if (mPresenter->mSurfaceRoad)
        PresentToSurface(primary);
    else
        PresentToTexture(primary);
    mPresenter->mDelivered = false;
    std::fill(primary.mUnshown.begin(), primary.mUnshown.end(), DDRect{});
    primary.mTrackedVersion = primary.mContentVersion;
}

void DisplayState::PresentToSurface(DirectDrawSurface& primary)
{
    SDL_Window* window = SDL_GetWindowFromID(mWindow);
    Presenter& p = *mPresenter;
    // While the window's surface of the last present holds the primary's newest rows, SDL is not asked for
    // it: it frees a surface gone stale inside SDL_GetWindowSurface (the watches take the rows back first),
    // and refuses to send one.
    const bool held = primary.mHeldByWindow && p.mShownOn && p.mShownPixels == primary.mHeldPixels;
    auto again = [&] {
        primary.TakeBackFromWindow();
        p.mShownOn = nullptr;
        PresentToSurface(primary);
    };
    if (!held)
        primary.TakeBackFromWindow();
    SDL_Surface* out = held ? p.mShownOn : window ? SDL_GetWindowSurface(window) : nullptr;
    if (!out || out->w <= 0 || out->h <= 0)
        return;
    // A window shows the part of the primary under its client area; full screen shows the whole mode,
    // scaled to fit the desktop with its shape kept.
    int width = primary.mWidth;
    int height = primary.mHeight;
    SDL_Rect dest{0, 0, std::min(width, out->w), std::min(height, out->h)};
    if (mModeSet)
        dest = FitInto(width, height, out->w, out->h);
    else {
        width = dest.w;
        height = dest.h;
    }
    if (width <= 0 || height <= 0 || dest.w <= 0 || dest.h <= 0)
        return;
    FollowPointer(p, mWindow, mModeSet, dest, width, height);
    if (SDL_MUSTLOCK(out) && SDL_LockSurface(out) != 0)
        return;
    uint32_t outFormat = out->format->format;
    bool wordOut = IsWordLayout(outFormat);
    bool scaled = dest.w != width || dest.h != height;
    auto* outPixels = static_cast<uint8_t*>(out->pixels);
    const uint8_t* frame = primary.mPixels.data();
    const int bpp = primary.BytesPerPixel();

    // Unscaled in a window that still holds the last frame: only the part that changed since goes to it.
    const uint32_t repaints = WindowRepaintCount(mWindow);
    const bool holdsLast = HoldsLast(p, out, repaints);
    const bool delivered = holdsLast && p.mDelivered && p.mDeliveredVersion == primary.mContentVersion;
    p.mShownOn = out;
    p.mShownPixels = out->pixels;
    p.mShownWidth = out->w;
    p.mShownHeight = out->h;
    p.mShownRepaints = repaints;
    const bool onlyChanges = holdsLast && !mModeSet && !scaled && wordOut &&
                             IsDirectLayout(primary.mFormat) && dest.x == 0 && dest.y == 0 &&
                             primary.mTrackedVersion == primary.mContentVersion;
    if (held && !(onlyChanges && delivered)) {
        if (SDL_MUSTLOCK(out))
            SDL_UnlockSurface(out);
        again();
        return;
    }
    if (onlyChanges) {
        // Each band's bounds, a band running on into the next where the two are as wide.
        std::vector<SDL_Rect>& changed = p.mChanged;
        changed.clear();
        for (const DDRect& band : primary.mUnshown) {
            const int left = std::max(band.mLeft, 0), top = std::max(band.mTop, 0);
            const int right = std::min(band.mRight, width), bottom = std::min(band.mBottom, height);
            if (left >= right || top >= bottom)
                continue;
            for (int y = top; y < bottom && !delivered; ++y)
                CopyRow(outPixels + static_cast<size_t>(y) * static_cast<size_t>(out->pitch) +
                            static_cast<size_t>(left) * 4,
                        frame + static_cast<size_t>(y) * static_cast<size_t>(primary.mPitch) +
                            static_cast<size_t>(left) * 4,
                        static_cast<size_t>(right - left) * 4);
            SDL_Rect* last = changed.empty() ? nullptr : &changed.back();
            if (last && last->x == left && last->w == right - left && last->y + last->h == top)
                last->h = bottom - last->y;
            else
                changed.push_back(SDL_Rect{left, top, right - left, bottom - top});
        }
        Capture(out->w, out->h, outFormat, out->pixels, out->pitch, &changed);
        if (SDL_MUSTLOCK(out))
            SDL_UnlockSurface(out);
        if (SDL_UpdateWindowSurfaceRects(window, changed.data(), static_cast<int>(changed.size())) != 0 &&
            held)
            again();
        return;
    }

    // What the frame leaves of the window is black.
    const SDL_Rect bars[4] = {{0, 0, out->w, dest.y},
                              {0, dest.y + dest.h, out->w, out->h - dest.y - dest.h},
                              {0, dest.y, dest.x, dest.h},
                              {dest.x + dest.w, dest.y, out->w - dest.x - dest.w, dest.h}};
    for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0)
            SDL_FillRect(out, &bar, SDL_MapRGB(out->format, 0, 0, 0));

    if (scaled) {
        p.mSourceColumns.resize(static_cast<size_t>(dest.w));
        for (int x = 0; x < dest.w; ++x)
            p.mSourceColumns[static_cast<size_t>(x)] =
                static_cast<int>(static_cast<int64_t>(x) * width / dest.w);
    }
    std::vector<uint32_t> converted;
    int lastSource = -1;
    for (int y = 0; y < dest.h; ++y) {
        int sy = scaled ? static_cast<int>(static_cast<int64_t>(y) * height / dest.h) : y;
        const uint8_t* sourceRow = frame + static_cast<size_t>(sy) * static_cast<size_t>(primary.mPitch);
        const uint32_t* words = reinterpret_cast<const uint32_t*>(sourceRow);
        if (!IsDirectLayout(primary.mFormat)) {
            if (sy != lastSource) {
                p.mRow.resize(static_cast<size_t>(width));
                for (int x = 0; x < width; ++x) {
                    uint32_t value = 0;
                    for (int i = 0; i < bpp; ++i)
                        value |= static_cast<uint32_t>(sourceRow[x * bpp + i]) << (8 * i);
                    p.mRow[static_cast<size_t>(x)] = ShownRGB(value, primary.mFormat);
                }
                lastSource = sy;
            }
            words = p.mRow.data();
        }
        uint8_t* target = outPixels + static_cast<size_t>(dest.y + y) * static_cast<size_t>(out->pitch) +
                          static_cast<size_t>(dest.x) * 4;
        if (wordOut) {
            auto* targetWords = reinterpret_cast<uint32_t*>(target);
            if (!scaled)
                CopyRow(target, reinterpret_cast<const uint8_t*>(words), static_cast<size_t>(width) * 4);
            else
                for (int x = 0; x < dest.w; ++x)
                    targetWords[x] = words[p.mSourceColumns[static_cast<size_t>(x)]];
        } else {
            // A window of another layout: the row goes through SDL's conversion.
            converted.resize(static_cast<size_t>(dest.w));
            for (int x = 0; x < dest.w; ++x)
                converted[static_cast<size_t>(x)] = words[scaled ? p.mSourceColumns[static_cast<size_t>(x)] : x];
            target = outPixels + static_cast<size_t>(dest.y + y) * static_cast<size_t>(out->pitch) +
                     static_cast<size_t>(dest.x) * out->format->BytesPerPixel;
            SDL_ConvertPixels(dest.w, 1, SDL_PIXELFORMAT_RGB888, converted.data(), dest.w * 4, outFormat, target,
                              out->pitch);
        }
    }
    Capture(out->w, out->h, outFormat, out->pixels, out->pitch);
    if (SDL_MUSTLOCK(out))
        SDL_UnlockSurface(out);
    SDL_UpdateWindowSurface(window);
}

WindowRows DisplayState::WritableWindowRows(DirectDrawSurface& primary)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    WindowRows rows;
    // Only where the present that follows takes what changed as it is, on this thread, at once.
    if (!mPresenter || !mPresenter->mSurfaceRoad || mModeSet || std::this_thread::get_id() != mWindowThread ||
        !IsDirectLayout(primary.mFormat))
        return rows;
    for (const DDRect& band : primary.mUnshown)
        if (band.mLeft < band.mRight && band.mTop < band.mBottom)
            return rows;
    if (&primary != mPrimary || (primary.mCaps & DDSCAPS_TEXTURE) != 0)
        return rows;
    SDL_Surface* out = nullptr;
    if (primary.mHeldByWindow) {
        if (mPresenter->mShownPixels != primary.mHeldPixels)
            return rows;
        out = mPresenter->mShownOn;
    } else {
        SDL_Window* window = mWindow != kNoWindow ? SDL_GetWindowFromID(mWindow) : nullptr;
        out = window ? SDL_GetWindowSurface(window) : nullptr;
    }
    if (!out || SDL_MUSTLOCK(out) || !IsWordLayout(out->format->format) ||
        !HoldsLast(*mPresenter, out, WindowRepaintCount(mWindow)))
        return rows;
    rows.mPixels = static_cast<uint8_t*>(out->pixels);
    rows.mPitch = static_cast<size_t>(out->pitch);
    rows.mWidth = std::min(primary.mWidth, out->w);
    rows.mHeight = std::min(primary.mHeight, out->h);
    return rows;
}

void DisplayState::DeliveredToWindow(DirectDrawSurface& primary)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (mPresenter) {
        mPresenter->mDelivered = true;
        mPresenter->mDeliveredVersion = primary.mContentVersion;
    }
}

void DisplayState::PresentToTexture(DirectDrawSurface& primary)
{
    SDL_Window* window = SDL_GetWindowFromID(mWindow);
    Presenter& p = *mPresenter;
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
    primary.TakeBackFromWindow();
    if (IsDirectLayout(primary.mFormat)) {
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
        dest = FitInto(width, height, outW, outH);
        SDL_Rect shown{dest.x * windowW / outW, dest.y * windowH / outH, dest.w * windowW / outW,
                       dest.h * windowH / outH};
        FollowPointer(p, mWindow, true, shown, width, height);
    }
    // The whole output, even when the window's size change has not reached the renderer yet.
    SDL_RenderSetViewport(p.mRenderer, nullptr);
    SDL_SetRenderDrawColor(p.mRenderer, 0, 0, 0, 255);
    SDL_RenderClear(p.mRenderer);
    SDL_RenderCopy(p.mRenderer, p.mTexture, nullptr, &dest);
    if (GetDirectDrawFaults().mCapturePresented && outW > 0 && outH > 0) {
        std::vector<uint32_t> pixels(static_cast<size_t>(outW) * static_cast<size_t>(outH));
        if (SDL_RenderReadPixels(p.mRenderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), outW * 4) == 0)
            Capture(outW, outH, SDL_PIXELFORMAT_ARGB8888, pixels.data(), outW * 4);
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
