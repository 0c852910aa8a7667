/*
 * Implements a DirectDraw-style display layer in main memory: surfaces are byte arrays that can be
 * locked, blitted, flipped and drawn on, and the primary one is presented in a window. A
 * DirectDraw object and its surfaces share one DisplayState, which holds the mode, the window, its
 * thread and the primary surface. Lock, Blt, GetDC and Flip check for loss and conflicting use,
 * settle any render device, change pixels, then call Show, which presents at once on the window's
 * thread or leaves the frame for ShowPendingFrame. Version counters and marked tiles let repeated
 * blits to the primary copy only what differs.
 */
#include "platform/DirectDraw.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Direct3D.h"
#include "platform/DirectDrawState.h"
#include "platform/FontEngine.h"
#include "platform/Modules.h"

namespace Platform {

namespace {

// Bounds both sides of modes and of surfaces created with a size. At 32 bits the largest row is
// 16384 * 4 = 65536 bytes and the whole surface 1 GiB, so sizes and unpadded pitches fit an int
// after the casts from uint32_t.
constexpr int MAX_SURFACE_SIDE = 16384;
// The side of the squares a surface marks as written.
constexpr int WRITE_TILE = 16;

std::mutex gFaultsLock;
DirectDrawFaults gFaults;

// The caller states which of the two description sizes it uses in mSize; a null pointer or another
// size is refused before FillDesc writes through it.
bool ValidDescSize(const DDSurfaceDesc* desc)
{
    return desc && (desc->mSize == DDSURFACEDESC_SIZE || desc->mSize == DDSURFACEDESC2_SIZE);
}

// True means a pixel's raw value has the same meaning in both formats, so Blt can move bytes
// without going through RGB. Of the flags only the palette bit counts.
bool SameLayout(const DDPixelFormat& a, const DDPixelFormat& b)
{
    return a.mRGBBitCount == b.mRGBBitCount && a.mRBitMask == b.mRBitMask && a.mGBitMask == b.mGBitMask &&
           a.mBBitMask == b.mBBitMask &&
           (a.mFlags & DDPF_PALETTEINDEXED8) == (b.mFlags & DDPF_PALETTEINDEXED8);
}

// Scales an 8-bit channel to the width of the mask and moves it there, dropping low bits. For c =
// 0x80 and mask 0x07E0 the shift is 5 and the width 6, so 0x80 >> 2 = 0x20 and the result is
// 0x0400.
uint32_t ChannelFrom8(uint32_t c, uint32_t mask)
{
    // An empty mask would give a shift of 32, which is undefined for a 32-bit value.
    if (mask == 0)
        return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    uint32_t v = bits >= 8 ? c << (bits - 8) : c >> (8 - bits);
    return (v << shift) & mask;
}

// Rectangles are half-open: right and bottom lie one past the last pixel, so they may equal the
// width and height. Empty and inverted rectangles are refused as well.
bool RectInside(const DDRect& r, int width, int height)
{
    return r.mLeft >= 0 && r.mTop >= 0 && r.mLeft < r.mRight && r.mTop < r.mBottom && r.mRight <= width &&
           r.mBottom <= height;
}

// Rectangles that only touch do not overlap: columns 0 to 10 and 10 to 20 give left = right = 10.
// Such a result is replaced by the default rectangle, so no inverted one gets out.
DDRect Intersect(const DDRect& a, const DDRect& b)
{
    DDRect r{std::max(a.mLeft, b.mLeft), std::max(a.mTop, b.mTop), std::min(a.mRight, b.mRight),
             std::min(a.mBottom, b.mBottom)};
    if (r.mLeft >= r.mRight || r.mTop >= r.mBottom)
        return DDRect{};
    return r;
}

bool IsEmpty(const DDRect& r)
{
    return r.mLeft >= r.mRight || r.mTop >= r.mBottom;
}

bool SameRect(const DDRect& a, const DDRect& b)
{
    return a.mLeft == b.mLeft && a.mTop == b.mTop && a.mRight == b.mRight && a.mBottom == b.mBottom;
}

// Sets all but mSize, which stays as the caller gave it. The surface pointer is cleared here; Lock
// fills it in afterwards and adds its flag.
void FillDesc(DDSurfaceDesc* desc, uint32_t caps, int width, int height, int32_t pitch,
              const DDPixelFormat& format)
{
    // Every field's default is zero but the pixel format's, which is written here. Field by field, the
    // compiler merges the stores; a clear of the whole record became a string store, whose start-up alone
    // costs more than a small matrix draw's lock is worth.
    desc->mFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->mHeight = static_cast<uint32_t>(height);
    desc->mWidth = static_cast<uint32_t>(width);
    desc->mPitch = pitch;
    desc->mBackBufferCount = 0;
    desc->mRefreshRate = 0;
    desc->mAlphaBitDepth = 0;
    desc->mReserved = 0;
    desc->mSurface = nullptr;
    desc->mDestOverlay = DDColorKey{};
    desc->mDestBlt = DDColorKey{};
    desc->mSrcOverlay = DDColorKey{};
    desc->mSrcBlt = DDColorKey{};
    desc->mPixelFormat = format;
    desc->mCaps.mCaps = caps;
    desc->mCaps2 = 0;
    desc->mCaps3 = 0;
    desc->mCaps4 = 0;
    desc->mTextureStage = 0;
}
static_assert(sizeof(DDSurfaceDesc) == 136, "a field added to the description must be written in FillDesc");

int32_t CreateEntry(DirectDraw** out)
{
    return DirectDrawCreate(out);
}

int32_t CreateExEntry(DirectDraw** out)
{
    return DirectDrawCreateEx(out);
}

// The lambda runs for its side effect: both entry points are registered during static
// initialization, and the constant only gives it something to initialize.
const bool gDirectDrawRegistered = [] {
    SetDirectDrawEntryPoints(true, true);
    return true;
}();

} // namespace

// Copies 64 bytes a step with unaligned loads and stores, and leaves the rest to memcpy: 150 bytes
// take two steps and a tail of 22. Without SSE2 the memcpy does it all. The ranges must not
// overlap.
void CopyRowSse2(uint8_t* to, const uint8_t* from, size_t bytes)
{
    size_t at = 0;
#if defined(__SSE2__)
    for (; at + 64 <= bytes; at += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at + 48));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at + 16), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at + 32), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at + 48), d);
    }
#endif
    std::memcpy(to + at, from + at, bytes - at);
}

namespace {

// The AVX2 roads are built and this CPU runs them.
bool RunsAvx2()
{
    // Asked once and kept. The build is tested before the CPU, because a CPU with AVX2 is of no
    // use when the AVX2 copy was not compiled in.
    static const bool runs = [] {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_cpu_init();
        return HasCopyRowAvx2() && __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }();
    return runs;
}

} // namespace

void CopyRow(uint8_t* to, const uint8_t* from, size_t bytes)
{
    // The road is picked on the first call and kept in a static, so later rows pay only for an
    // indirect call.
    static const auto road = RunsAvx2() ? &CopyRowAvx2 : &CopyRowSse2;
    road(to, from, bytes);
}

// Returns the byte range, widened to whole pixels, from the first to the last difference. With
// 2-byte pixels and differences at bytes 3 and 6, first = 3 rounds down to 2 and last = 7 rounds
// up to 8. Equal rows give {bytes, bytes}, an empty range. The length must be a multiple of bpp,
// or rounding up could pass the end.
std::pair<size_t, size_t> DifferingSpanPlain(const uint8_t* a, const uint8_t* b, size_t bytes, size_t bpp)
{
    size_t first = 0;
    while (first < bytes && a[first] == b[first])
        ++first;
    if (first == bytes)
        return {bytes, bytes};
    size_t last = bytes;
    // Needs no lower bound: a differing byte is known to exist at first, and the loop stops there
    // at the latest.
    while (a[last - 1] == b[last - 1])
        --last;
    return {first / bpp * bpp, (last + bpp - 1) / bpp * bpp};
}

// Gives the same answer as DifferingSpanPlain, searching from both ends in steps of 64, then 16,
// then single bytes.
std::pair<size_t, size_t> DifferingSpan(const uint8_t* a, const uint8_t* b, size_t bytes, size_t bpp)
{
#if defined(__SSE2__)
    // Yields a 16-bit mask with bit k set where byte k of the block differs: the compare sets bits
    // for equal bytes and the XOR turns them round.
    auto differing = [&](size_t at) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) ^ 0xFFFFu;
    };
    // Rows that are the same all along go 64 bytes a step, as the library compare does.
    auto same64 = [&](size_t at) {
        __m128i equal = _mm_set1_epi8(-1);
        for (size_t k = 0; k < 64; k += 16)
            equal = _mm_and_si128(equal, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at + k)),
                                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at + k))));
        return _mm_movemask_epi8(equal) == 0xFFFF;
    };
    size_t first = 0;
    while (first + 64 <= bytes && same64(first))
        first += 64;
    for (; first + 16 <= bytes; first += 16)
        if (const uint32_t d = differing(first)) {
            // The lowest set bit is the earliest differing byte. The byte loop below then stops at
            // once, and does real work only when fewer than 16 bytes were left.
            first += static_cast<size_t>(std::countr_zero(d));
            break;
        }
    for (; first < bytes && a[first] == b[first];)
        ++first;
    if (first == bytes)
        return {bytes, bytes};
    size_t last = bytes;
    // The backward search does not step past first, where a difference is known, so the
    // subtractions from last cannot wrap.
    while (last >= first + 64 && same64(last - 64))
        last -= 64;
    for (; last >= first + 16; last -= 16)
        if (const uint32_t d = differing(last - 16)) {
            // Moves last to one past the highest differing byte of the block. The mask uses the
            // low 16 of 32 bits, hence the 16 taken off. For d = 0x0010 there are 27 leading
            // zeros, 27 - 16 = 11, and last - 11 is five bytes into the block, just after byte 4.
            last -= static_cast<size_t>(std::countl_zero(d)) - 16;
            break;
        }
    while (a[last - 1] == b[last - 1])
        --last;
    return {first / bpp * bpp, (last + bpp - 1) / bpp * bpp};
#else
    return DifferingSpanPlain(a, b, bytes, bpp);
#endif
}

// Hands out the live record, so a knob changed through the reference affects the next call that
// reads it.
DirectDrawFaults& GetDirectDrawFaults()
{
    return gFaults;
}

void ResetDirectDrawFaults()
{
    std::lock_guard<std::mutex> lock(gFaultsLock);
    gFaults = DirectDrawFaults{};
    ClearPresentedFrame();
}

// An entry point that is switched off is still registered under its name, but with a null
// procedure.
void SetDirectDrawEntryPoints(bool create, bool createEx)
{
    DirectDrawCreateProc createProc = create ? &CreateEntry : nullptr;
    DirectDrawCreateProc createExProc = createEx ? &CreateExEntry : nullptr;
    RegisterBuiltinModule("ddraw.dll", {{"DirectDrawCreate", reinterpret_cast<ModuleProc>(createProc)},
                                        {"DirectDrawCreateEx", reinterpret_cast<ModuleProc>(createExProc)}});
}

// 8 bits means palette indices. 16 bits is split 5-6-5, or 5-5-5 with use555, which matters at no
// other depth. Other depths get 8 bits a channel with red highest.
DDPixelFormat FormatForDepth(int bits, bool use555)
{
    DDPixelFormat format;
    format.mRGBBitCount = static_cast<uint32_t>(bits);
    if (bits == 8) {
        format.mFlags = DDPF_PALETTEINDEXED8 | DDPF_RGB;
        return format;
    }
    format.mFlags = DDPF_RGB;
    if (bits == 16) {
        format.mRBitMask = use555 ? 0x7C00 : 0xF800;
        format.mGBitMask = use555 ? 0x03E0 : 0x07E0;
        format.mBBitMask = 0x001F;
    } else {
        format.mRBitMask = 0xFF0000;
        format.mGBitMask = 0x00FF00;
        format.mBBitMask = 0x0000FF;
    }
    return format;
}

// Widens a channel to 8 bits. A 5-bit value of 22 becomes 22 << 3 = 176; with repeatTopBits the
// gap is filled from the value's own top bits, 176 >> 5 = 5, giving 181. Full scale, 31, gives 248
// without the repeat and 255 with it. Channels wider than 8 bits lose their low bits.
uint32_t ChannelTo8(uint32_t pixel, uint32_t mask, bool repeatTopBits)
{
    if (mask == 0)
        return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    uint32_t c = (pixel & mask) >> shift;
    if (bits >= 8)
        return (c >> (bits - 8)) & 0xFF;
    uint32_t wide = c << (8 - bits);
    for (int filled = bits; repeatTopBits && filled < 8; filled += bits)
        wide |= c << (8 - bits) >> filled;
    return wide & 0xFF;
}

// Leaves the low bits of narrow channels zero, so full red in 5-6-5 gives 0xF80000 and not
// 0xFF0000. RGBToPixel with the same format brings the colour bits back unchanged.
uint32_t PixelToRGB(uint32_t pixel, const DDPixelFormat& format)
{
    return ChannelTo8(pixel, format.mRBitMask, false) << 16 |
           ChannelTo8(pixel, format.mGBitMask, false) << 8 | ChannelTo8(pixel, format.mBBitMask, false);
}

// Bits outside the three masks, such as the top byte of a 32-bit pixel, come out zero.
uint32_t RGBToPixel(uint32_t rgb, const DDPixelFormat& format)
{
    return ChannelFrom8((rgb >> 16) & 0xFF, format.mRBitMask) |
           ChannelFrom8((rgb >> 8) & 0xFF, format.mGBitMask) | ChannelFrom8(rgb & 0xFF, format.mBBitMask);
}

// ---- counted objects ----

DDObject::~DDObject() = default;

uint32_t DDObject::AddRef()
{
    return ++mRefs;
}

uint32_t DDObject::Release()
{
    // The count is kept in a local because the object may be deleted before the value is returned.
    uint32_t left = --mRefs;
    if (left == 0)
        delete this;
    return left;
}

int32_t DirectDrawClipper::SetHWnd(uint32_t, WindowId window)
{
    mWindow = window;
    return DD_OK;
}

int32_t DirectDrawClipper::GetHWnd(WindowId* window) const
{
    if (!window)
        return DDERR_INVALIDPARAMS;
    *window = mWindow;
    return DD_OK;
}

int32_t DirectDrawPalette::GetEntries(uint32_t first, uint32_t count, uint32_t* entries) const
{
    // Testing first before the subtraction keeps 256 - first from wrapping, and comparing count
    // with the remainder avoids an overflowing first + count. first = 250 with count = 10 fails,
    // as only 6 remain; first = 256 with count = 0 passes.
    if (!entries || first > 256 || count > 256 - first)
        return DDERR_INVALIDPARAMS;
    std::copy(mEntries + first, mEntries + first + count, entries);
    return DD_OK;
}

int32_t DirectDrawPalette::SetEntries(uint32_t first, uint32_t count, const uint32_t* entries)
{
    ++mVersion;
    if (!entries || first > 256 || count > 256 - first)
        return DDERR_INVALIDPARAMS;
    std::copy(entries, entries + count, mEntries + first);
    return DD_OK;
}

// ---- the shared state ----

DisplayState::DisplayState() = default;

DisplayState::~DisplayState()
{
    DestroyPresenter();
}

// A mode set by SetDisplayMode wins over the desktop. Otherwise the desktop's depth is used with
// its own channel masks, unless it has palette colour, reports no red mask, or the 5-5-5 knob is
// on.
DDPixelFormat DisplayState::PrimaryFormat() const
{
    bool use555 = GetDirectDrawFaults().mDesktop555;
    if (mModeSet)
        return FormatForDepth(mModeBits, use555);
    DesktopInfo desktop = QueryDesktop();
    DDPixelFormat format = FormatForDepth(desktop.mBitsPerPixel, use555);
    if (desktop.mBitsPerPixel != 8 && desktop.mRedMask != 0 && !use555) {
        format.mRBitMask = desktop.mRedMask;
        format.mGBitMask = desktop.mGreenMask;
        format.mBBitMask = desktop.mBlueMask;
    }
    return format;
}

int DisplayState::PrimaryWidth() const
{
    return mModeSet ? mModeWidth : QueryDesktop().mWidth;
}

int DisplayState::PrimaryHeight() const
{
    return mModeSet ? mModeHeight : QueryDesktop().mHeight;
}

// Can be called from any thread that changes the primary. Several calls from other threads before
// the next ShowPendingFrame collapse into one pending frame, which shows the pixels as they are by
// then.
void DisplayState::Show(DirectDrawSurface& primary)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (std::this_thread::get_id() != mWindowThread) {
        // The renderer belongs to the window's thread: it shows the frame at its next chance.
        mShowPending = true;
        return;
    }
    // Presenting now also covers a frame another thread left waiting, so the flag is dropped to
    // avoid showing it twice.
    mShowPending = false;
    Present(primary);
}

// ---- surfaces ----

DirectDrawSurface::DirectDrawSurface(std::shared_ptr<DisplayState> display, uint32_t caps, int width,
                                     int height, const DDPixelFormat& format)
    : mDisplay(std::move(display)), mCaps(caps), mWidth(width), mHeight(height), mFormat(format)
{
    // Rows are rounded up to 4 bytes: 5 pixels of 3 bytes take 15, which becomes 16. The padding
    // knob then widens the pitch, so rows must be reached through mPitch and not through the
    // width.
    int rowBytes = (width * BytesPerPixel() + 3) & ~3;
    mPitch = rowBytes + std::max(0, GetDirectDrawFaults().mPitchPadding);
    mPixels.assign(static_cast<size_t>(mPitch) * static_cast<size_t>(height), 0);
}

DirectDrawSurface::~DirectDrawSurface()
{
    if (mClipper)
        mClipper->Release();
    if (mPalette)
        mPalette->Release();
    // The back buffer may outlive this surface if a caller still holds a reference from
    // GetAttachedSurface, so its pointer to the front is cleared before the release.
    if (mBackBuffer) {
        mBackBuffer->mFrontBuffer = nullptr;
        mBackBuffer->Release();
    }
    // Clearing mPrimary keeps ShowPendingFrame from presenting a destroyed surface and lets
    // CreateSurface make a new primary. The mutex is reached through the surface's own share of
    // the display state, which therefore outlives the DirectDraw object if need be.
    std::lock_guard<std::recursive_mutex> lock(mDisplay->mMutex);
    if (mDisplay->mPrimary == this)
        mDisplay->mPrimary = nullptr;
}

int32_t DirectDrawSurface::QueryInterface(DDInterfaceId id, void** out)
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (id != DDInterfaceId::DirectDrawSurface && id != DDInterfaceId::DirectDrawSurface7)
        return DDERR_NOINTERFACE;
    AddRef();
    *out = this;
    return DD_OK;
}

// For callers about to touch mPixels: the newest rows may exist only in the window after
// CopyChanged, so they are fetched first. Blt starts with CheckLost instead, because its
// changed-only road wants those rows left where they are.
int32_t DirectDrawSurface::CheckUsable()
{
    TakeBackFromWindow();
    return CheckLost();
}

int32_t DirectDrawSurface::CheckLost() const
{
    return GetDirectDrawFaults().mSurfacesLost ? DDERR_SURFACELOST : DD_OK;
}

// Assembles the pixel low byte first, whatever the host's byte order. The coordinates are not
// checked, and rows still held by the window must have been taken back before.
uint32_t DirectDrawSurface::ReadPixel(int x, int y) const
{
    const uint8_t* p = mPixels.data() + static_cast<size_t>(y) * static_cast<size_t>(mPitch) +
                       static_cast<size_t>(x) * static_cast<size_t>(BytesPerPixel());
    switch (BytesPerPixel()) {
    case 1:
        return p[0];
    case 2:
        return static_cast<uint32_t>(p[0] | p[1] << 8);
    case 3:
        return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
    default:
        // The fourth byte is widened to unsigned before its shift, since a value of 128 or more
        // shifted by 24 would not fit an int.
        return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
    }
}

// Stores the low byte first, the counterpart of ReadPixel. It marks nothing and checks no bounds,
// so the caller clips and calls MarkWritten.
void DirectDrawSurface::WritePixel(int x, int y, uint32_t value)
{
    uint8_t* p = Row(y) + static_cast<size_t>(x) * static_cast<size_t>(BytesPerPixel());
    for (int i = 0; i < BytesPerPixel(); ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Adds the columns [left, right) of row y to the rectangle kept for its band. A band has a single
// rectangle, so columns 10 to 20 of row 3 and 40 to 50 of row 5, if in one band, become columns 10
// to 50 of rows 3 to 5. mUnshown must already have an entry for the band, which CopyChanged sees
// to.
void DirectDrawSurface::MarkUnshownRow(int y, int left, int right)
{
    DDRect& bounds = mUnshown[static_cast<size_t>(y / UNSHOWN_BAND)];
    if (IsEmpty(bounds)) {
        bounds = DDRect{left, y, right, y + 1};
        return;
    }
    bounds.mLeft = std::min(bounds.mLeft, left);
    bounds.mRight = std::max(bounds.mRight, right);
    bounds.mTop = std::min(bounds.mTop, y);
    bounds.mBottom = std::max(bounds.mBottom, y + 1);
}

// Records which tiles of a blit source were written since it was last copied to the shown surface.
// A null area means that anything may have changed: the marks are given up and the next
// CopyChanged compares the whole rectangle.
void DirectDrawSurface::MarkWritten(const DDRect* area)
{
    // Marks count from a blit onto the shown surface: before the first, or once forgotten, there is nothing
    // to keep.
    if (!mWrittenSince)
        return;
    if (!area) {
        mWrittenSince = nullptr;
        return;
    }
    const int left = std::max(area->mLeft, 0), top = std::max(area->mTop, 0);
    const int right = std::min(area->mRight, mWidth), bottom = std::min(area->mBottom, mHeight);
    if (left >= right || top >= bottom)
        return;
    // The last tile is found from the last pixel inside, hence the - 1. Columns 10 to 33 touch
    // tiles 0 to 32 / 16 = 2, while columns 0 to 16 touch tile 0 alone.
    for (int ty = top / WRITE_TILE; ty <= (bottom - 1) / WRITE_TILE; ++ty) {
        uint8_t* row = mWrittenTiles.data() + static_cast<size_t>(ty) * static_cast<size_t>(mTilesAcross);
        std::fill(row + left / WRITE_TILE, row + (right - 1) / WRITE_TILE + 1, uint8_t{1});
    }
}

// Brings the visible part of dest up to date from src, writing only spans that differ, and records
// them for presenting. Blt calls it only for the primary, with equal layouts and sizes, no colour
// key and another surface as source. If nothing but marked tiles can have changed since the last
// such copy, only those are compared; otherwise every visible row is.
void DirectDrawSurface::CopyChanged(DirectDrawSurface& source, const DDRect& src, const DDRect& dest,
                                    const DDRect& visible)
{
    // After the last such blit this surface held the source's rectangle; since then neither changed but
    // where the source marked its writes.
    const bool known = mSyncedSource == &source && source.mWrittenSince == this &&
                       source.mMarkedVersion == source.mContentVersion && mSyncedVersion + 1 == mContentVersion &&
                       SameRect(mSyncedSourceRect, src) && SameRect(mSyncedVisible, visible) && !mRenderDevice;
    const size_t bpp = static_cast<size_t>(BytesPerPixel());
    // Adding the shift turns a destination coordinate into a source one. With src at column 20 and
    // dest at column 100 shiftX is -80, so destination column 130 reads source column 50.
    const int shiftX = src.mLeft - dest.mLeft, shiftY = src.mTop - dest.mTop;
    // Resizing keeps the rectangles already there, so changes noted earlier but not yet shown are
    // not lost.
    mUnshown.resize(static_cast<size_t>((mHeight + UNSHOWN_BAND - 1) / UNSHOWN_BAND));
    // Where the window holds the last frame, the source is compared with the window's own rows and what
    // differs goes there alone; the shown surface takes it back only when something else needs its pixels.
    const WindowRows window = mRenderDevice ? WindowRows{} : mDisplay->WritableWindowRows(*this);
    // Without writable window rows the compare runs against this surface's own pixels, which must
    // then be the newest ones.
    if (!window.mPixels)
        TakeBackFromWindow();
    // The columns [left, right) of row y, where they differ.
    auto copy = [&](int y, int left, int right) {
        const uint8_t* from = source.Row(y + shiftY) + static_cast<size_t>(left + shiftX) * bpp;
        // Starting with first at the right end and last at the left end means that a run without
        // differences leaves firstX >= lastX, and the row is not marked.
        int firstX = right, lastX = left;
        auto into = [&](uint8_t* to, int end) {
            const size_t bytes = static_cast<size_t>(end - left) * bpp;
            const auto [first, last] = DifferingSpan(to, from, bytes, bpp);
            if (first != last) {
                CopyRow(to + first, from + first, last - first);
                firstX = std::min(firstX, left + static_cast<int>(first / bpp));
                // Plain assignment is enough, because a second call works further right than the
                // first.
                lastX = left + static_cast<int>(last / bpp);
            }
        };
        // A run crossing the window's right edge is split. With a window 800 wide, columns 780 to
        // 800 of a run from 780 to 820 go to the window's row and 800 to 820 to the surface's own.
        // The helper sees left by reference, so moving it rebases the second call.
        if (window.mPixels && y < window.mHeight && left < window.mWidth) {
            const int end = std::min(right, window.mWidth);
            into(window.mPixels + static_cast<size_t>(y) * window.mPitch + static_cast<size_t>(left) * bpp,
                 end);
            from += static_cast<size_t>(end - left) * bpp;
            left = end;
        }
        if (left < right)
            into(Row(y) + static_cast<size_t>(left) * bpp, right);
        if (firstX < lastX)
            MarkUnshownRow(y, firstX, lastX);
    };
    // The compare waits on a run's ends, which the hardware does not fetch ahead: the next row's are asked
    // for while this row is compared.
    auto fetchAhead = [&](int y, int left, int right) {
        if (y >= visible.mBottom)
            return;
        // This only picks the address to prefetch. A run that crosses the window's edge is fetched
        // from the surface row, which costs time at worst and does not change the result.
        const uint8_t* to = window.mPixels && y < window.mHeight && right <= window.mWidth
                                ? window.mPixels + static_cast<size_t>(y) * window.mPitch
                                : Row(y);
        const uint8_t* from = source.Row(y + shiftY) + static_cast<size_t>(left + shiftX) * bpp;
        const size_t last = static_cast<size_t>(right - left) * bpp - 1;
        to += static_cast<size_t>(left) * bpp;
        __builtin_prefetch(to);
        __builtin_prefetch(from);
        __builtin_prefetch(to + last);
        __builtin_prefetch(from + last);
    };
    if (!known) {
        for (int y = visible.mTop; y < visible.mBottom; ++y) {
            fetchAhead(y + 1, visible.mLeft, visible.mRight);
            copy(y, visible.mLeft, visible.mRight);
        }
    } else {
        // The runs of marked tiles across each band, all bands first, so that rows of later bands can be
        // fetched ahead.
        const int sourceLeft = visible.mLeft + shiftX, sourceRight = visible.mRight + shiftX;
        const int firstBand = (visible.mTop + shiftY) / WRITE_TILE;
        const int lastBand = (visible.mBottom - 1 + shiftY) / WRITE_TILE;
        std::vector<std::pair<int, int>> runs;
        // Entry b holds where band b's runs start and entry b + 1 where they end, hence one entry
        // more than there are bands. Bands with 2, 0 and 3 runs give 0, 2, 2, 5.
        std::vector<size_t> bandRuns(static_cast<size_t>(lastBand - firstBand + 2), 0);
        for (int band = firstBand; band <= lastBand; ++band) {
            const uint8_t* tiles =
                source.mWrittenTiles.data() + static_cast<size_t>(band) * static_cast<size_t>(source.mTilesAcross);
            for (int tx = sourceLeft / WRITE_TILE; tx * WRITE_TILE < sourceRight;) {
                if (!tiles[tx]) {
                    ++tx;
                    continue;
                }
                int end = tx + 1;
                while (end * WRITE_TILE < sourceRight && tiles[end])
                    ++end;
                // Neighbouring marked tiles are joined, cut to the source rectangle and turned
                // into destination columns. With a source from 10 to 60 and tiles 0 and 1 marked,
                // the run is 10 to 32 before the shift is taken off.
                runs.emplace_back(std::max(tx * WRITE_TILE, sourceLeft) - shiftX,
                                  std::min(end * WRITE_TILE, sourceRight) - shiftX);
                tx = end;
            }
            bandRuns[static_cast<size_t>(band - firstBand + 1)] = runs.size();
        }
        auto runsOf = [&](int y) {
            const size_t band = static_cast<size_t>((y + shiftY) / WRITE_TILE - firstBand);
            return std::pair{runs.begin() + static_cast<ptrdiff_t>(bandRuns[band]),
                             runs.begin() + static_cast<ptrdiff_t>(bandRuns[band + 1])};
        };
        // The rows compared against were last read a frame ago and have left the caches, and each marked run
        // is short and on a page of its own: row by row, every run waits on memory, and fetching a few rows
        // ahead came too late. Every line of them is asked for well before its compare, as much at once as
        // the core's own cache keeps.
        constexpr size_t FETCH_AHEAD_BYTES = 192 * 1024;
        // Bytes asked for but not yet compared. It counts full run widths even where the window
        // cuts a run short, so that what is added here matches what is taken off after each copy.
        size_t ahead = 0;
        int fetched = visible.mTop;
        auto fetchRow = [&](int y) {
            const bool inWindow = window.mPixels && y < window.mHeight;
            const uint8_t* to = inWindow ? window.mPixels + static_cast<size_t>(y) * window.mPitch : Row(y);
            const auto [begin, end] = runsOf(y);
            for (auto run = begin; run != end; ++run) {
                const int right = inWindow ? std::min(run->second, window.mWidth) : run->second;
                const size_t last = static_cast<size_t>(right) * bpp;
                for (size_t at = static_cast<size_t>(run->first) * bpp; at < last; at += 64)
                    __builtin_prefetch(to + at);
                ahead += static_cast<size_t>(run->second - run->first) * bpp;
            }
        };
        // Keeps a moving lead of fetched rows. If each row has 3200 bytes of runs, 62 rows are
        // asked for before the first compare, as 61 make 195200, still under 196608. From then on
        // each compared row makes room for one more.
        for (int y = visible.mTop; y < visible.mBottom; ++y) {
            while (fetched < visible.mBottom && ahead < FETCH_AHEAD_BYTES)
                fetchRow(fetched++);
            const auto [begin, end] = runsOf(y);
            for (auto run = begin; run != end; ++run) {
                copy(y, run->first, run->second);
                ahead -= std::min(ahead, static_cast<size_t>(run->second - run->first) * bpp);
            }
        }
    }
    // The tiles have been used by now, so they are cleared and counting starts afresh from this
    // copy. Doing this before the loops above would lose the very marks they read.
    source.mTilesAcross = (source.mWidth + WRITE_TILE - 1) / WRITE_TILE;
    source.mWrittenTiles.assign(static_cast<size_t>(source.mTilesAcross) *
                                    static_cast<size_t>((source.mHeight + WRITE_TILE - 1) / WRITE_TILE),
                                0);
    source.mWrittenSince = this;
    source.mMarkedVersion = source.mContentVersion;
    // Together with the source's marks these describe the state that the next call tests before it
    // trusts the tiles.
    mSyncedSource = &source;
    mSyncedSourceRect = src;
    mSyncedVisible = visible;
    mSyncedVersion = mContentVersion;
    if (window.mPixels) {
        // What changed inside the window now lives there alone.
        mHeld.resize(mUnshown.size());
        for (size_t band = 0; band < mUnshown.size(); ++band) {
            const DDRect part = Intersect(mUnshown[band], DDRect{0, 0, window.mWidth, window.mHeight});
            if (IsEmpty(part))
                continue;
            DDRect& held = mHeld[band];
            // Rows held from earlier frames may not have been taken back yet, so the band's
            // rectangle grows instead of being replaced.
            held = IsEmpty(held)
                       ? part
                       : DDRect{std::min(held.mLeft, part.mLeft), std::min(held.mTop, part.mTop),
                                std::max(held.mRight, part.mRight), std::max(held.mBottom, part.mBottom)};
            mHeldByWindow = true;
        }
        // TakeBackHeldRows reads through this pointer and pitch later, outside this call.
        mHeldPixels = window.mPixels;
        mHeldPitch = window.mPitch;
        mDisplay->DeliveredToWindow(*this);
    }
}

// Copies the rows that exist only in the window back into mPixels. The flag is cleared first, so a
// second call returns at once.
void DirectDrawSurface::TakeBackHeldRows()
{
    std::lock_guard<std::recursive_mutex> lock(mDisplay->mMutex);
    if (!mHeldByWindow)
        return;
    mHeldByWindow = false;
    // Only a window destroyed behind the layer's back can have taken the rows with it.
    const bool there = mDisplay->WindowAlive();
    const size_t bpp = static_cast<size_t>(BytesPerPixel());
    // If the window is gone its memory must not be read, so the surface keeps its older pixels;
    // the rectangles are reset either way.
    for (DDRect& band : mHeld) {
        if (there && !IsEmpty(band))
            for (int y = band.mTop; y < band.mBottom; ++y)
                std::memcpy(Row(y) + static_cast<size_t>(band.mLeft) * bpp,
                            mHeldPixels + static_cast<size_t>(y) * mHeldPitch +
                                static_cast<size_t>(band.mLeft) * bpp,
                            static_cast<size_t>(band.mRight - band.mLeft) * bpp);
        band = DDRect{};
    }
}

void DirectDrawSurface::Show()
{
    if (IsPrimary())
        mDisplay->Show(*this);
}

// Hands out a pointer straight into mPixels, so the newest rows are taken back and the render
// device is settled first. A writing lock without a rectangle gives up the tile marks, which makes
// the next copy to the primary compare everything; passing a rectangle keeps that cheap. While
// locked, Blt, Flip, GetDC and another Lock report busy.
int32_t DirectDrawSurface::Lock(const DDRect* rect, DDSurfaceDesc* desc, uint32_t flags, void*)
{
    if (!ValidDescSize(desc))
        return DDERR_INVALIDPARAMS;
    if (int32_t usable = CheckUsable(); usable != DD_OK)
        return usable;
    if (mLocked || mDC)
        return DDERR_SURFACEBUSY;
    DDRect area{0, 0, mWidth, mHeight};
    if (rect) {
        if (!RectInside(*rect, mWidth, mHeight))
            return DDERR_INVALIDRECT;
        area = *rect;
    }
    if (mRenderDevice)
        mRenderDevice->Settle(&area, (flags & DDLOCK_READONLY) == 0);
    // The holder of the lock may write anywhere in the area until it unlocks.
    if ((flags & DDLOCK_READONLY) == 0)
        MarkWritten(rect ? &area : nullptr);
    FillDesc(desc, mCaps, mWidth, mHeight, mPitch, mFormat);
    desc->mFlags |= DDSD_LPSURFACE;
    // Points at the area's own first pixel, not the surface's. With 16-bit pixels, a pitch of 1600
    // and an area starting at (10, 5), the offset is 5 * 1600 + 20 = 8020 bytes.
    desc->mSurface = Row(area.mTop) + static_cast<size_t>(area.mLeft) * static_cast<size_t>(BytesPerPixel());
    mLocked = true;
    // Unlock is not given the flags, so the kind of lock is remembered for it.
    mReadOnlyLock = (flags & DDLOCK_READONLY) != 0;
    return DD_OK;
}

// A read-only lock leaves the version counters alone, so it does not spoil the tracking of
// changes. The rectangle is ignored, as there can be only one lock at a time.
int32_t DirectDrawSurface::Unlock(const DDRect*)
{
    if (!mLocked)
        return DDERR_NOTLOCKED;
    mLocked = false;
    if (!mReadOnlyLock)
        NoteMarkedChange();
    Show();
    return DD_OK;
}

// Validates, then takes one of four roads: colour fill, changed-only copy to the primary, plain
// row copy, or a pixel loop for scaling, colour keys and format changes. Scaling and source
// offsets are worked out from the unclipped dest, while only visible is written, so clipping does
// not shift or stretch the picture.
int32_t DirectDrawSurface::Blt(const DDRect* destRect, DirectDrawSurface* source, const DDRect* sourceRect,
                               uint32_t flags, const DDBltFX* fx)
{
    if (int32_t usable = CheckLost(); usable != DD_OK)
        return usable;
    if (fx && fx->mSize != DDBLTFX_SIZE)
        return DDERR_INVALIDPARAMS;
    if (mLocked || mDC || (source && (source->mLocked || source->mDC)))
        return DDERR_SURFACEBUSY;
    // Each road below marks what it writes.
    NoteMarkedChange();

    DDRect dest{0, 0, mWidth, mHeight};
    if (destRect) {
        dest = *destRect;
        if (IsEmpty(dest))
            return DDERR_INVALIDRECT;
    }
    // A clipper keeps the blit inside the surface (and a window's client area); without one the
    // rectangle must fit.
    DDRect visible = dest;
    if (mClipper) {
        visible = Intersect(dest, DDRect{0, 0, mWidth, mHeight});
    } else if (!RectInside(dest, mWidth, mHeight)) {
        return DDERR_INVALIDRECT;
    }

    // A fill needs no source and ignores one if given. The colour is a raw pixel value in this
    // surface's format and is written without conversion.
    if (flags & DDBLT_COLORFILL) {
        if (!fx)
            return DDERR_INVALIDPARAMS;
        TakeBackFromWindow();
        if (mRenderDevice)
            mRenderDevice->Settle(&visible, true);
        MarkWritten(&visible);
        for (int y = visible.mTop; y < visible.mBottom; ++y)
            for (int x = visible.mLeft; x < visible.mRight; ++x)
                WritePixel(x, y, fx->mFillColor);
        Show();
        return DD_OK;
    }
    if (!source)
        return DDERR_INVALIDPARAMS;
    // This also takes back rows the window holds for the source, which matters when the primary
    // itself is read from.
    if (source->CheckUsable() != DD_OK)
        return DDERR_SURFACELOST;
    DDRect src{0, 0, source->mWidth, source->mHeight};
    if (sourceRect) {
        if (!RectInside(*sourceRect, source->mWidth, source->mHeight))
            return DDERR_INVALIDRECT;
        src = *sourceRect;
    }
    bool keyed = (flags & DDBLT_KEYSRC) != 0;
    if (keyed && !source->mHasSourceKey)
        return DDERR_NOCOLORKEY;
    // A rectangle clipped away entirely is a success that draws nothing. Leaving here also keeps
    // an empty rectangle from the code below.
    if (IsEmpty(visible))
        return DD_OK;
    if (source->mRenderDevice)
        source->mRenderDevice->Settle(&src, false);
    if (mRenderDevice)
        mRenderDevice->Settle(&visible, true);
    int destW = dest.mRight - dest.mLeft;
    int destH = dest.mBottom - dest.mTop;
    int srcW = src.mRight - src.mLeft;
    int srcH = src.mBottom - src.mTop;
    bool sameLayout = SameLayout(mFormat, source->mFormat);
    // Only the shown surface's compare may leave its newest rows in the window.
    const bool changedOnly = sameLayout && !keyed && destW == srcW && destH == srcH && IsPrimary() &&
                             source != this && mTrackedVersion + 1 == mContentVersion;
    if (!changedOnly)
        TakeBackFromWindow();

    // A blit within one surface reads from a copy, so overlapping rectangles come out right.
    std::vector<uint8_t> copy;
    const uint8_t* srcPixels = source->mPixels.data();
    // The copy is made after the settling and the taking back above, so it holds the newest
    // pixels.
    if (source == this) {
        copy = mPixels;
        srcPixels = copy.data();
    }
    int srcBpp = source->BytesPerPixel();
    int bpp = BytesPerPixel();

    if (sameLayout && !keyed && destW == srcW && destH == srcH) {
        size_t bytes = static_cast<size_t>(visible.mRight - visible.mLeft) * static_cast<size_t>(bpp);
        // The shown surface takes only the rows that differ, so that the window shows only what changed.
        if (changedOnly) {
            CopyChanged(*source, src, dest, visible);
            // Links this copy to the next one: the next blit adds one to the version and finds
            // mTrackedVersion + 1.
            mTrackedVersion = mContentVersion;
            Show();
            return DD_OK;
        }
        MarkWritten(&visible);
        for (int y = visible.mTop; y < visible.mBottom; ++y) {
            // Skips the source columns whose destination was clipped off: dest from -10 with
            // visible from 0 starts 10 columns into src.
            int sx = src.mLeft + (visible.mLeft - dest.mLeft);
            int sy = src.mTop + (y - dest.mTop);
            std::memmove(Row(y) + static_cast<size_t>(visible.mLeft) * static_cast<size_t>(bpp),
                         srcPixels + static_cast<size_t>(sy) * static_cast<size_t>(source->mPitch) +
                             static_cast<size_t>(sx) * static_cast<size_t>(srcBpp),
                         bytes);
        }
        Show();
        return DD_OK;
    }

    // Nearest-pixel scaling that rounds down. From 100 source columns to 200, offset 51 reads 51 *
    // 100 / 200 = 25. Since the offset stays below destW, the result stays inside src. The product
    // is 64-bit because a clipped dest may be far larger than the surface.
    MarkWritten(&visible);
    for (int y = visible.mTop; y < visible.mBottom; ++y) {
        int sy = src.mTop + static_cast<int>(static_cast<int64_t>(y - dest.mTop) * srcH / destH);
        const uint8_t* srcRow = srcPixels + static_cast<size_t>(sy) * static_cast<size_t>(source->mPitch);
        for (int x = visible.mLeft; x < visible.mRight; ++x) {
            int sx = src.mLeft + static_cast<int>(static_cast<int64_t>(x - dest.mLeft) * srcW / destW);
            const uint8_t* p = srcRow + static_cast<size_t>(sx) * static_cast<size_t>(srcBpp);
            uint32_t value = 0;
            for (int i = 0; i < srcBpp; ++i)
                value |= static_cast<uint32_t>(p[i]) << (8 * i);
            // The key is a range with both ends included, tested on the raw source value before
            // any conversion. Pixels inside it leave the destination as it was.
            if (keyed && value >= source->mSourceKey.mLow && value <= source->mSourceKey.mHigh)
                continue;
            WritePixel(x, y, sameLayout ? value : RGBToPixel(PixelToRGB(value, source->mFormat), mFormat));
        }
    }
    Show();
    return DD_OK;
}

// Exchanges the pixel storage of the front and back buffers while both objects stay what they
// were, so pointers to the surfaces remain valid. A lock or DC on either refuses the flip, since
// its pixels would move to the other surface.
int32_t DirectDrawSurface::Flip(DirectDrawSurface*, uint32_t)
{
    if (!IsPrimary() || !mBackBuffer)
        return DDERR_NOTFLIPPABLE;
    if (int32_t usable = CheckUsable(); usable != DD_OK)
        return usable;
    if (mLocked || mDC || mBackBuffer->mLocked || mBackBuffer->mDC)
        return DDERR_SURFACEBUSY;
    // Each surface's pixels are replaced wholesale.
    for (DirectDrawSurface* surface : {this, mBackBuffer})
        if (surface->mRenderDevice)
            surface->mRenderDevice->Settle(nullptr, true);
    // Swapping the arrays copies no pixels. It works because CreateSurface makes both buffers with
    // the same size and format.
    mPixels.swap(mBackBuffer->mPixels);
    mTrackedVersion = mContentVersion + 1;
    // The tile marks and the synced source describe pixels that have just moved, so both surfaces
    // forget them and the next copy compares in full.
    for (DirectDrawSurface* surface : {this, mBackBuffer}) {
        surface->MarkWritten(nullptr);
        surface->mSyncedSource = nullptr;
    }
    for (DirectDrawSurface* surface : {this, mBackBuffer})
        if (surface->mRenderDevice)
            surface->mRenderDevice->ForgetFrames();
    Show();
    return DD_OK;
}

// The back buffer is the only attachment known here. The caller gets its own reference and must
// release it.
int32_t DirectDrawSurface::GetAttachedSurface(const DDSCaps* caps, DirectDrawSurface** out)
{
    if (!caps || !out)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if ((caps->mCaps & DDSCAPS_BACKBUFFER) == 0 || !mBackBuffer)
        return DDERR_NOTFOUND;
    mBackBuffer->AddRef();
    *out = mBackBuffer;
    return DD_OK;
}

// Reports no pixel pointer, as only Lock hands one out, and includes the source key only when one
// is set.
int32_t DirectDrawSurface::GetSurfaceDesc(DDSurfaceDesc* desc)
{
    if (!ValidDescSize(desc))
        return DDERR_INVALIDPARAMS;
    FillDesc(desc, mCaps, mWidth, mHeight, mPitch, mFormat);
    if (mHasSourceKey) {
        desc->mFlags |= DDSD_CKSRCBLT;
        desc->mSrcBlt = mSourceKey;
    }
    return DD_OK;
}

int32_t DirectDrawSurface::GetPixelFormat(DDPixelFormat* format) const
{
    if (!format)
        return DDERR_INVALIDPARAMS;
    *format = mFormat;
    return DD_OK;
}

// The new clipper gains its reference before the old one loses it, so setting the same clipper
// again cannot destroy it in between.
int32_t DirectDrawSurface::SetClipper(DirectDrawClipper* clipper)
{
    if (clipper)
        clipper->AddRef();
    if (mClipper)
        mClipper->Release();
    mClipper = clipper;
    return DD_OK;
}

int32_t DirectDrawSurface::SetPalette(DirectDrawPalette* palette)
{
    if (palette)
        palette->AddRef();
    if (mPalette)
        mPalette->Release();
    mPalette = palette;
    // New colours change the picture without touching a pixel, so the version is raised as for any
    // other change.
    ++mContentVersion;
    return DD_OK;
}

// Only the source key is supported. A null key switches it off, after which keyed blits from this
// surface fail with DDERR_NOCOLORKEY.
int32_t DirectDrawSurface::SetColorKey(uint32_t flags, const DDColorKey* key)
{
    if ((flags & DDCKEY_SRCBLT) == 0)
        return DDERR_UNSUPPORTED;
    mHasSourceKey = key != nullptr;
    if (key)
        mSourceKey = *key;
    return DD_OK;
}

int32_t DirectDrawSurface::GetColorKey(uint32_t flags, DDColorKey* key) const
{
    if (!key)
        return DDERR_INVALIDPARAMS;
    if ((flags & DDCKEY_SRCBLT) == 0 || !mHasSourceKey)
        return DDERR_NOCOLORKEY;
    *key = mSourceKey;
    return DD_OK;
}

int32_t DirectDrawSurface::IsLost() const
{
    return CheckLost();
}

// Pixels live in main memory, so there is nothing to rebuild. Loss exists only as a fault knob,
// and this succeeds once the knob is cleared.
int32_t DirectDrawSurface::Restore()
{
    return CheckLost();
}

// The surface owns the one DC it can have, and until ReleaseDC it refuses Lock, Blt and Flip.
// 8-bit surfaces get none.
int32_t DirectDrawSurface::GetDC(SurfaceDC** dc)
{
    if (!dc)
        return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    if (int32_t usable = CheckUsable(); usable != DD_OK)
        return usable;
    if (mDC)
        return DDERR_DCALREADYCREATED;
    if (mLocked)
        return DDERR_SURFACEBUSY;
    if (BytesPerPixel() < 2)
        return DDERR_CANTCREATEDC;
    // Each line of text marks what it writes.
    NoteMarkedChange();
    mDC.reset(new SurfaceDC(this));
    *dc = mDC.get();
    return DD_OK;
}

int32_t DirectDrawSurface::ReleaseDC(SurfaceDC* dc)
{
    // Null is tested on its own, because without an open DC mDC.get() is null too and would match
    // it.
    if (!dc || dc != mDC.get())
        return DDERR_NODC;
    mDC.reset();
    Show();
    return DD_OK;
}

// ---- DirectDraw ----

int32_t DirectDrawCreate(DirectDraw** out)
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = new DirectDraw();
    return DD_OK;
}

int32_t DirectDrawCreateEx(DirectDraw** out)
{
    return DirectDrawCreate(out);
}

DirectDraw::DirectDraw() : mDisplay(std::make_shared<DisplayState>()) {}

// The presenter is destroyed explicitly, since surfaces still alive share the display state and
// would keep it going. RestoreDisplayMode locks the same mutex again, which needs it to be
// recursive.
DirectDraw::~DirectDraw()
{
    std::lock_guard<std::recursive_mutex> lock(mDisplay->mMutex);
    if (mDisplay->mExclusive)
        RestoreDisplayMode();
    mDisplay->DestroyPresenter();
}

int32_t DirectDraw::QueryInterface(DDInterfaceId id, void** out)
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // Direct3D is a separate new object, not another reference to this one.
    if (id == DDInterfaceId::Direct3D7) {
        *out = new Direct3D();
        return DD_OK;
    }
    if (id != DDInterfaceId::DirectDraw && id != DDInterfaceId::DirectDraw7)
        return DDERR_NOINTERFACE;
    AddRef();
    *out = this;
    return DD_OK;
}

// Binds the display to a window and to the calling thread, which becomes the one that presents
// frames. Exclusive use needs the fullscreen flag and a real window. Refusals return before any
// state changes, so the earlier level stays in force.
int32_t DirectDraw::SetCooperativeLevel(WindowId window, uint32_t flags)
{
    std::lock_guard<std::recursive_mutex> lock(mDisplay->mMutex);
    DisplayState& d = *mDisplay;
    if (flags & DDSCL_EXCLUSIVE) {
        if ((flags & DDSCL_FULLSCREEN) == 0 || window == kNoWindow)
            return DDERR_INVALIDPARAMS;
        if (GetDirectDrawFaults().mRefuseExclusive)
            return DDERR_EXCLUSIVEMODEALREADYSET;
        d.mExclusive = true;
    } else if (d.mExclusive) {
        RestoreDisplayMode();
        d.mExclusive = false;
    }
    // The presenter belongs to the old window, so it must go before the new one is stored.
    if (window != d.mWindow)
        d.DestroyPresenter();
    d.mWindow = window;
    d.mWindowThread = std::this_thread::get_id();
    d.mLevelSet = true;
    return DD_OK;
}

// Needs exclusive use first. The mode is recorded and the window goes fullscreen, but surfaces
// that already exist keep the size and format they were created with.
int32_t DirectDraw::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t, uint32_t)
{
    std::lock_guard<std::recursive_mutex> lock(mDisplay->mMutex);
    DisplayState& d = *mDisplay;
    if (!d.mExclusive)
        return DDERR_NOEXCLUSIVEMODE;
    if (width == 0 || height == 0 || width > MAX_SURFACE_SIDE || height > MAX_SURFACE_SIDE ||
        (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32))
        return DDERR_INVALIDMODE;
    if (GetDirectDrawFaults().mRefuseModeChange)
        return DDERR_UNSUPPORTEDMODE;
    d.mModeSet = true;
    d.mModeWidth = static_cast<int>(width);
    d.mModeHeight = static_cast<int>(height);
    d.mModeBits = static_cast<int>(bitsPerPixel);
    d.SetFullscreen(true);
    return DD_OK;
}

// Without a mode set this does nothing and still succeeds, so it can be called repeatedly.
// Clearing mModeSet makes the size and format queries follow the desktop again.
int32_t DirectDraw::RestoreDisplayMode()
{
    std::lock_guard<std::recursive_mutex> lock(mDisplay->mMutex);
    if (mDisplay->mModeSet) {
        mDisplay->mModeSet = false;
        mDisplay->SetFullscreen(false);
    }
    return DD_OK;
}

int32_t DirectDraw::GetDisplayMode(DDSurfaceDesc* desc)
{
    if (!ValidDescSize(desc))
        return DDERR_INVALIDPARAMS;
    std::lock_guard<std::recursive_mutex> lock(mDisplay->mMutex);
    DDPixelFormat format = mDisplay->PrimaryFormat();
    int width = mDisplay->PrimaryWidth();
    // The pitch is for tightly packed rows, without the rounding surfaces use: 1366 pixels at 24
    // bits give 4098.
    FillDesc(desc, 0, width, mDisplay->PrimaryHeight(), width * static_cast<int>(format.mRGBBitCount / 8),
             format);
    uint32_t hertz = 0;
    if (GetMonitorFrequency(&hertz) == DD_OK) {
        desc->mFlags |= DDSD_REFRESHRATE;
        desc->mRefreshRate = hertz;
    }
    return DD_OK;
}

// Makes either the one primary surface, with size and format taken from the display, or an
// ordinary surface of a given size. The caller's description is only read, not filled in.
int32_t DirectDraw::CreateSurface(DDSurfaceDesc* desc, DirectDrawSurface** out)
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!ValidDescSize(desc))
        return DDERR_INVALIDPARAMS;
    {
        std::lock_guard<std::mutex> lock(gFaultsLock);
        // Counts down to a single failure: a knob of 3 lets two calls through, fails the third and
        // then rests at 0, which means off. Calls with a bad description do not count.
        if (gFaults.mFailSurfaceCreation > 0 && --gFaults.mFailSurfaceCreation == 0)
            return DDERR_OUTOFVIDEOMEMORY;
    }
    std::lock_guard<std::recursive_mutex> lock(mDisplay->mMutex);
    DisplayState& d = *mDisplay;
    uint32_t caps = (desc->mFlags & DDSD_CAPS) ? desc->mCaps.mCaps : 0;
    if ((caps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY)) == (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY))
        return DDERR_INVALIDCAPS;

    if (caps & DDSCAPS_PRIMARYSURFACE) {
        if (!d.mLevelSet)
            return DDERR_NOCOOPERATIVELEVELSET;
        // The display decides these for a primary, so a description that sets them is refused, not
        // ignored.
        if (desc->mFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT))
            return DDERR_INVALIDPARAMS;
        if (d.mPrimary)
            return DDERR_PRIMARYSURFACEALREADYEXISTS;
        bool flipping = (caps & DDSCAPS_FLIP) != 0;
        if (flipping) {
            if (!d.mExclusive)
                return DDERR_NOEXCLUSIVEMODE;
            // A flipping chain is one front and exactly one back buffer, which is what Flip
            // exchanges.
            if ((caps & DDSCAPS_COMPLEX) == 0 || (desc->mFlags & DDSD_BACKBUFFERCOUNT) == 0 ||
                desc->mBackBufferCount != 1)
                return DDERR_INVALIDCAPS;
        }
        DDPixelFormat format = d.PrimaryFormat();
        uint32_t memory = caps | DDSCAPS_VIDEOMEMORY;
        auto* primary = new DirectDrawSurface(mDisplay, memory | (flipping ? DDSCAPS_FRONTBUFFER : 0),
                                              d.PrimaryWidth(), d.PrimaryHeight(), format);
        if (flipping) {
            uint32_t backCaps = DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY |
                                (caps & DDSCAPS_3DDEVICE);
            // The primary keeps this reference and releases it in its destructor; the back buffer
            // points to its front without holding a reference.
            primary->mBackBuffer =
                new DirectDrawSurface(mDisplay, backCaps, d.PrimaryWidth(), d.PrimaryHeight(), format);
            primary->mBackBuffer->mFrontBuffer = primary;
        }
        // This pointer holds no reference, so the primary lives only as long as its users want;
        // its destructor clears the pointer.
        d.mPrimary = primary;
        *out = primary;
        return DD_OK;
    }

    if ((desc->mFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) || desc->mWidth == 0 ||
        desc->mHeight == 0 || desc->mWidth > MAX_SURFACE_SIDE || desc->mHeight > MAX_SURFACE_SIDE)
        return DDERR_INVALIDPARAMS;
    // Without a pixel format in the description the surface matches the display, which lets later
    // blits to the primary copy raw bytes.
    DDPixelFormat format = d.PrimaryFormat();
    if (desc->mFlags & DDSD_PIXELFORMAT) {
        const DDPixelFormat& wanted = desc->mPixelFormat;
        bool palette = (wanted.mFlags & DDPF_PALETTEINDEXED8) != 0 && wanted.mRGBBitCount == 8;
        bool rgb = (wanted.mFlags & DDPF_RGB) != 0 &&
                   (wanted.mRGBBitCount == 16 || wanted.mRGBBitCount == 24 || wanted.mRGBBitCount == 32);
        if (!palette && !rgb)
            return DDERR_INVALIDPIXELFORMAT;
        format = wanted;
    }
    // Where neither kind of memory is asked for, video memory is reported. It is only a label, as
    // the constructor allocates the same way for both.
    if ((caps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY)) == 0)
        caps |= DDSCAPS_VIDEOMEMORY;
    auto* surface = new DirectDrawSurface(mDisplay, caps, static_cast<int>(desc->mWidth),
                                          static_cast<int>(desc->mHeight), format);
    if (desc->mFlags & DDSD_CKSRCBLT) {
        surface->mHasSourceKey = true;
        surface->mSourceKey = desc->mSrcBlt;
    }
    *out = surface;
    return DD_OK;
}

int32_t DirectDraw::CreateClipper(uint32_t, DirectDrawClipper** out)
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = new DirectDrawClipper();
    return DD_OK;
}

// Reads 256 entries from the caller's array whatever the flags say, so a shorter array must not be
// passed.
int32_t DirectDraw::CreatePalette(uint32_t, const uint32_t* entries, DirectDrawPalette** out)
{
    if (!out || !entries)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (GetDirectDrawFaults().mFailPaletteCreation)
        return DDERR_OUTOFMEMORY;
    *out = new DirectDrawPalette();
    (*out)->SetEntries(0, 256, entries);
    return DD_OK;
}

// A knob of 0 or more is reported as it is, -2 makes the call fail, and other negative values ask
// the system. A negative rate from the system is reported as 0.
int32_t DirectDraw::GetMonitorFrequency(uint32_t* hertz)
{
    if (!hertz)
        return DDERR_INVALIDPARAMS;
    int knob = GetDirectDrawFaults().mMonitorFrequency;
    if (knob == -2)
        return DDERR_UNSUPPORTED;
    int rate = knob >= 0 ? knob : QueryRefreshRate();
    *hertz = static_cast<uint32_t>(std::max(rate, 0));
    return DD_OK;
}

// Returns at once, so it cannot be used to pace frames.
int32_t DirectDraw::WaitForVerticalBlank(uint32_t, void*)
{
    return DD_OK;
}

int32_t DirectDraw::GetVerticalBlankStatus(int32_t* inBlank)
{
    if (!inBlank)
        return DDERR_INVALIDPARAMS;
    *inBlank = 0;
    return DD_OK;
}

int32_t DirectDraw::GetScanLine(uint32_t* line)
{
    if (line)
        *line = 0;
    return DDERR_UNSUPPORTED;
}

int32_t DirectDraw::GetAvailableVidMem(const DDSCaps*, uint32_t* total, uint32_t* free)
{
    // Surfaces live in main memory: report a generous card.
    constexpr uint32_t MEMORY = 256u * 1024u * 1024u;
    if (total)
        *total = MEMORY;
    if (free)
        *free = MEMORY;
    return DD_OK;
}

int32_t DirectDraw::GetDeviceIdentifier(DDDeviceIdentifier* identifier, uint32_t)
{
    if (!identifier)
        return DDERR_INVALIDPARAMS;
    *identifier = DDDeviceIdentifier{};
    std::string renderer = QueryRendererName(mDisplay->mWindow);
    // The driver file is the library that draws, so its date tells the driver's age.
    identifier->mDriver = QueryRendererLibrary();
    if (identifier->mDriver.empty())
        identifier->mDriver = "sdl-" + renderer;
    identifier->mDescription = "SDL " + renderer + " renderer";
    // No card identifier exists here: the GUID stays zero and the caller derives one from the name.
    return DD_OK;
}

int32_t DirectDraw::FlipToGDISurface()
{
    return DD_OK;
}

// The other half of DisplayState::Show, to be called regularly on the window's thread. On another
// thread it leaves the flag set, so the frame is delayed and not lost; nothing is shown if the
// primary has been destroyed meanwhile.
void DirectDraw::ShowPendingFrame()
{
    std::lock_guard<std::recursive_mutex> lock(mDisplay->mMutex);
    if (mDisplay->mShowPending && mDisplay->mPrimary &&
        std::this_thread::get_id() == mDisplay->mWindowThread) {
        mDisplay->mShowPending = false;
        mDisplay->Present(*mDisplay->mPrimary);
    }
}

DesktopInfo GetDesktopInfo()
{
    return QueryDesktop();
}

} // namespace Platform
