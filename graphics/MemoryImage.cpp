/*
 * Keeps one picture in several interchangeable forms: plain 32-bit pixels, a palette with indices,
 * premultiplied pixels in the display's layout, and a texture. GetPixels rebuilds the plain pixels
 * from whichever form is left, while the native and run-length getters build their data on first
 * use and cache it. ConvertToPalette and DropPixels can give up the plain pixels and record that
 * wish, so that ReapplyStorageHints can repeat it. Edits are reported through OnPixelsChanged, and
 * RefreshAlphaFlags recomputes the transparency flags only when they are stale.
 */
#include "graphics/MemoryImage.h"

#include <algorithm>
#include <cstring>

#include "app/LumoAppBase.h"
#include "graphics/ImageConstants.h"
#include "graphics/NativeDisplay.h"
#include "graphics/PixelMath.h"

namespace Lumo {

namespace {

constexpr size_t PALETTE_SIZE = 256;

template <typename T> std::unique_ptr<T[]> CopyArray(const std::unique_ptr<T[]>& from, size_t count)
{
    if (!from)
        return nullptr;
    auto to = std::make_unique<T[]>(count);
    std::memcpy(to.get(), from.get(), count * sizeof(T));
    return to;
}

inline int AlphaClassOf(uint32_t alpha)
{
    if (alpha == 0)
        return ALPHA_TRANSPARENT;
    if (alpha == 255)
        return ALPHA_OPAQUE;
    return ALPHA_PARTIAL;
}

// One byte per pixel, row by row: the pixels left from this one to the end of
// its run of equal class, capped at 255. Runs never cross rows.
template <typename ClassOf> void BuildRunLengths(uint8_t* out, int width, int height, ClassOf classOf)
{
    // Classes A A B B B in a row give 2 1 3 2 1. In a run of 300 the first 46 entries are all
    // capped at 255, so a reader has to look again after each step.
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out + static_cast<size_t>(y) * static_cast<size_t>(width);
        size_t rowStart = static_cast<size_t>(y) * static_cast<size_t>(width);
        int runStart = 0;
        int runClass = width > 0 ? classOf(rowStart) : 0;
        for (int x = 1; x <= width; ++x) {
            // The -1 past the last column forces a class change that writes out the row's final
            // run; no real class may use that value.
            int c = x < width ? classOf(rowStart + static_cast<size_t>(x)) : -1;
            if (c == runClass)
                continue;
            for (int i = runStart; i < x; ++i)
                row[i] = static_cast<uint8_t>(std::min(x - i, 255));
            runStart = x;
            runClass = c;
        }
    }
}

inline uint32_t NativeChannel(uint32_t c, uint32_t alpha, int bits, int shift, uint32_t mask)
{
    if (bits <= 0)
        return 0;
    // Premultiplies by alpha + 1 over 256, which leaves the channel exact at alpha 255 and gives 0
    // at alpha 0, then keeps the top bits. The width must not exceed 8, or the shift count would
    // go negative.
    return ((((c * (alpha + 1)) >> 8) >> (8 - bits)) << shift) & mask;
}

inline uint32_t ToNative(uint32_t p, const NativeDisplay& d)
{
    uint32_t a = PixelAlpha(p);
    return (a << 24) |
           NativeChannel(PixelRed(p), a, d.mRedBits, d.mRedShift, static_cast<uint32_t>(d.mRedMask)) |
           NativeChannel(PixelGreen(p), a, d.mGreenBits, d.mGreenShift, static_cast<uint32_t>(d.mGreenMask)) |
           NativeChannel(PixelBlue(p), a, d.mBlueBits, d.mBlueShift, static_cast<uint32_t>(d.mBlueMask));
}

// Undoes NativeChannel approximately. With 8 bits, a channel of 101 at alpha 127 was stored as 50
// and comes back as 100; at alpha 0 the colour is lost entirely.
inline uint32_t FromNativeChannel(uint32_t word, uint32_t alpha, uint32_t mask, int shift, int bits)
{
    if (bits <= 0)
        return 0;
    uint32_t v = (mask & ((word & mask) * 256 / (alpha + 1))) * 256;
    int down = shift + bits;
    // Shifting by position plus width leaves the value in the top bits of a byte: a full 5-bit
    // channel of 31 returns as 248.
    return down >= 32 ? 0 : (v >> down) & 0xFF;
}

inline uint32_t FromNative(uint32_t word, const NativeDisplay& d)
{
    uint32_t a = word >> 24;
    return MakePixel(
        a, FromNativeChannel(word, a, static_cast<uint32_t>(d.mRedMask), d.mRedShift, d.mRedBits),
        FromNativeChannel(word, a, static_cast<uint32_t>(d.mGreenMask), d.mGreenShift, d.mGreenBits),
        FromNativeChannel(word, a, static_cast<uint32_t>(d.mBlueMask), d.mBlueShift, d.mBlueBits));
}

// Colours numbered in order of first occurrence; a table sorted by colour maps
// colours to numbers. Fails at the 257th distinct colour.
bool Palettize(const uint32_t* bits, size_t count, uint32_t* table, uint8_t* indices)
{
    uint32_t sortedColor[PALETTE_SIZE];
    uint8_t sortedIndex[PALETTE_SIZE];
    size_t found = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = bits[i];
        // Binary search for the first sorted colour not below c, which is also where a new colour
        // has to be inserted.
        size_t lo = 0, hi = found;
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (sortedColor[mid] < c)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < found && sortedColor[lo] == c) {
            indices[i] = sortedIndex[lo];
            continue;
        }
        // Checked only after the lookup failed, so a picture with exactly 256 colours still fits.
        if (found == PALETTE_SIZE)
            return false;
        std::memmove(sortedColor + lo + 1, sortedColor + lo, (found - lo) * sizeof(uint32_t));
        std::memmove(sortedIndex + lo + 1, sortedIndex + lo, (found - lo) * sizeof(uint8_t));
        sortedColor[lo] = c;
        sortedIndex[lo] = static_cast<uint8_t>(found);
        // The table keeps order of appearance while the sorted arrays serve the search: colours
        // 30, 10, 30 give table 30, 10 and indices 0, 1, 0.
        table[found] = c;
        indices[i] = static_cast<uint8_t>(found);
        ++found;
    }
    return true;
}

} // namespace

MemoryImage::MemoryImage(LumoAppBase* app)
    : mBitsChangedCount(0), mTexture(nullptr), mTextureFlags(0), mForcedMode(false), mHasTrans(false),
      mHasAlpha(false), mAlphaFlagsStale(false), mIsVolatile(false), mDropBits(false), mWantPalette(false),
      mApp(app)
{
    mAsMemoryImage = this;
    Register();
}

MemoryImage::MemoryImage() : MemoryImage(gLumoAppBase) {}

// Copies the pixel data and caches but not the texture, which stays with the source alone.
MemoryImage::MemoryImage(const MemoryImage& other)
    : Image(other), mBitsChangedCount(other.mBitsChangedCount), mTexture(nullptr),
      mTextureFlags(other.mTextureFlags), mForcedMode(other.mForcedMode), mHasTrans(other.mHasTrans),
      mHasAlpha(other.mHasAlpha), mAlphaFlagsStale(other.mAlphaFlagsStale), mIsVolatile(other.mIsVolatile),
      mDropBits(other.mDropBits), mWantPalette(other.mWantPalette), mApp(other.mApp)
{
    mAsMemoryImage = this;
    // Rebuilding the source's pixels for the copy is not a change of the source.
    MemoryImage& source = const_cast<MemoryImage&>(other);
    bool rebuilt = false;
    if (!source.mBits && !source.mColorTable) {
        source.GetPixels();
        rebuilt = true;
    }
    size_t count = PixelCount();
    if (source.mBits) {
        // One word more than the pixels, so the guard word is copied too.
        mBits = CopyArray(source.mBits, count + 1);
    }
    mColorTable = CopyArray(source.mColorTable, PALETTE_SIZE);
    mColorIndices = CopyArray(source.mColorIndices, count);
    // The native copy has one entry per palette colour if there is a palette, and otherwise one
    // per pixel.
    mNativeAlphaData = CopyArray(source.mNativeAlphaData, source.mColorTable ? PALETTE_SIZE : count);
    mRLAlphaData = CopyArray(source.mRLAlphaData, count);
    mRLAdditiveData = CopyArray(source.mRLAdditiveData, count);
    // Returns the source to its dropped state once the copy has its own pixels.
    if (rebuilt)
        source.mBits.reset();
    Register();
}

MemoryImage::~MemoryImage()
{
    // Pairs with Register, which every constructor calls; a non-null app must therefore outlive
    // the image.
    if (mApp)
        mApp->RemoveMemoryImage(this);
}

void MemoryImage::Register()
{
    if (mApp)
        mApp->AddMemoryImage(this);
}

size_t MemoryImage::PixelCount() const
{
    if (mWidth <= 0 || mHeight <= 0)
        return 0;
    return static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight);
}

NativeDisplay* MemoryImage::AppDisplay() const
{
    return mApp ? mApp->mNativeDisplay : nullptr;
}

void MemoryImage::AllocateBits()
{
    size_t count = PixelCount();
    // Even an empty picture gets one word, so mBits is non-null after this call whatever the size.
    mBits = std::make_unique<uint32_t[]>(count + 1);
    mBits[count] = PIXEL_GUARD_WORD;
}

uint32_t* MemoryImage::GetNativeAlphaData(NativeDisplay* display)
{
    // The cache is returned whichever display is passed, so FreeNativeData has to run before the
    // channel layout changes.
    if (mNativeAlphaData)
        return mNativeAlphaData.get();
    if (!display)
        return nullptr;
    RefreshAlphaFlags();
    if (mColorTable) {
        mNativeAlphaData = std::make_unique<uint32_t[]>(PALETTE_SIZE);
        for (size_t i = 0; i < PALETTE_SIZE; ++i)
            mNativeAlphaData[i] = ToNative(mColorTable[i], *display);
    } else {
        const uint32_t* bits = GetPixels();
        size_t count = PixelCount();
        mNativeAlphaData = std::make_unique<uint32_t[]>(count);
        for (size_t i = 0; i < count; ++i)
            mNativeAlphaData[i] = ToNative(bits[i], *display);
    }
    return mNativeAlphaData.get();
}

uint8_t* MemoryImage::GetRLAlphaData()
{
    RefreshAlphaFlags();
    if (mRLAlphaData)
        return mRLAlphaData.get();
    mRLAlphaData = std::make_unique<uint8_t[]>(PixelCount());
    uint8_t* out = mRLAlphaData.get();
    // The three sources give the same classes, because the native form keeps alpha unchanged in
    // its top byte. Using the native copy avoids rebuilding dropped pixels.
    if (mColorTable && mColorIndices) {
        const uint32_t* table = mColorTable.get();
        const uint8_t* indices = mColorIndices.get();
        BuildRunLengths(out, mWidth, mHeight,
                        [&](size_t i) { return AlphaClassOf(PixelAlpha(table[indices[i]])); });
    } else if (mNativeAlphaData) {
        const uint32_t* native = mNativeAlphaData.get();
        BuildRunLengths(out, mWidth, mHeight, [&](size_t i) { return AlphaClassOf(native[i] >> 24); });
    } else {
        const uint32_t* bits = GetPixels();
        BuildRunLengths(out, mWidth, mHeight, [&](size_t i) { return AlphaClassOf(PixelAlpha(bits[i])); });
    }
    return out;
}

uint8_t* MemoryImage::GetRLAdditiveData(NativeDisplay* display)
{
    if (mRLAdditiveData)
        return mRLAdditiveData.get();
    // Classes are taken from the premultiplied colour: a red of 200 at alpha 0 becomes 0 and so
    // counts as adding nothing.
    const uint32_t* native = GetNativeAlphaData(display);
    if (!native)
        return nullptr;
    mRLAdditiveData = std::make_unique<uint8_t[]>(PixelCount());
    uint8_t* out = mRLAdditiveData.get();
    if (mColorTable && mColorIndices) {
        const uint8_t* indices = mColorIndices.get();
        BuildRunLengths(out, mWidth, mHeight, [&](size_t i) { return (native[indices[i]] & 0xFFFFFF) != 0; });
    } else {
        BuildRunLengths(out, mWidth, mHeight, [&](size_t i) { return (native[i] & 0xFFFFFF) != 0; });
    }
    return out;
}

void MemoryImage::DropPixels()
{
    // Recorded even if nothing can be dropped now, so that ReapplyStorageHints tries again.
    mDropBits = true;
    if (mApp && mApp->Is3DAccelerated()) {
        // Pixels are let go only when a texture exists for GetPixels to recover them from.
        if (mTexture) {
            mBits.reset();
            mColorIndices.reset();
            mColorTable.reset();
        }
        return;
    }
    if (mBits || mColorIndices) {
        // Without a display to build the native copy, the pixels are the only copy: keep them.
        if (!GetNativeAlphaData(AppDisplay()))
            return;
        mBits.reset();
        if (mTexture) {
            mColorIndices.reset();
            mColorTable.reset();
        }
    }
}

void MemoryImage::FreeSoftwareCaches()
{
    // The native copy may be the last one left, so the pixels are rebuilt from it before it is
    // freed.
    if (!mBits && !mColorIndices)
        GetPixels();
    mNativeAlphaData.reset();
    mRLAlphaData.reset();
    mRLAdditiveData.reset();
}

void MemoryImage::FreeTextureData()
{
    if (mApp)
        mApp->Remove3DData(this);
}

void MemoryImage::FreeAllCaches()
{
    FreeSoftwareCaches();
    FreeTextureData();
}

void MemoryImage::ReapplyStorageHints()
{
    // Palette first: after DropPixels the conversion would have to start from pixels rebuilt out
    // of the lossy native copy.
    if (mWantPalette)
        ConvertToPalette();
    if (mDropBits)
        DropPixels();
}

void MemoryImage::OnPixelsChanged()
{
    MarkPixelsChanged();
}

// Unlike FreeSoftwareCaches, this rebuilds nothing first, so it suits only caches that are out of
// date or whose pixels exist in another form.
void MemoryImage::DropDerivedData()
{
    mNativeAlphaData.reset();
    mRLAlphaData.reset();
    mRLAdditiveData.reset();
}

void MemoryImage::RefreshAlphaFlags()
{
    // Forced flags are never overwritten by a scan.
    if (!mAlphaFlagsStale || mForcedMode)
        return;
    mHasAlpha = false;
    auto scan = [this](const uint32_t* p, size_t count) {
        mHasTrans = false;
        for (size_t i = 0; i < count; ++i) {
            uint32_t a = PixelAlpha(p[i]);
            // mHasTrans means some pixel has alpha 0, mHasAlpha that some pixel lies between 1 and
            // 254; a picture can have both.
            if (a == 0)
                mHasTrans = true;
            else if (a != 255)
                mHasAlpha = true;
        }
    };
    if (mBits)
        scan(mBits.get(), PixelCount());
    else if (mColorTable)
        scan(mColorTable.get(), PALETTE_SIZE);
    else
        mHasTrans = true;
    mAlphaFlagsStale = false;
}

void MemoryImage::FreeNativeData()
{
    // Runs while the app's display still has the layout the native copy was built with, since
    // GetPixels decodes by that display. The alpha run lengths stay, as they do not depend on the
    // layout.
    if (!mBits && !mColorIndices)
        GetPixels();
    mNativeAlphaData.reset();
    mRLAdditiveData.reset();
}

void MemoryImage::ClearPixels()
{
    uint32_t* bits = GetPixels();
    if (!bits)
        return;
    std::fill(bits, bits + PixelCount(), 0u);
    OnPixelsChanged();
}

void MemoryImage::SetPixels(const uint32_t* bits, int width, int height, bool refreshAlpha)
{
    // Passing the image's own buffer changes nothing and reports no change.
    if (bits && bits == mBits.get())
        return;
    width = std::max(width, 0);
    height = std::max(height, 0);
    mColorIndices.reset();
    mColorTable.reset();
    // A buffer of the right size is reused, so pointers from GetPixels stay valid across calls of
    // equal size.
    if (!mBits || width != mWidth || height != mHeight) {
        mWidth = width;
        mHeight = height;
        AllocateBits();
    }
    size_t count = PixelCount();
    if (bits)
        std::memcpy(mBits.get(), bits, count * sizeof(uint32_t));
    else
        std::fill(mBits.get(), mBits.get() + count, 0u);
    OnPixelsChanged();
    if (refreshAlpha)
        RefreshAlphaFlags();
}

void MemoryImage::Allocate(int width, int height)
{
    // No new buffer is made here; the next GetPixels allocates it at the new size.
    mBits.reset();
    // The palette form of the old size must not be taken for the new pixels.
    mColorIndices.reset();
    mColorTable.reset();
    mHasTrans = true;
    mHasAlpha = true;
    mWidth = std::max(width, 0);
    mHeight = std::max(height, 0);
    OnPixelsChanged();
}

uint32_t* MemoryImage::GetPixels()
{
    if (mBits)
        return mBits.get();
    // Done before the sources are tried, so mBits already exists when the app is asked to recover
    // the texture's pixels.
    AllocateBits();
    size_t count = PixelCount();
    uint32_t* bits = mBits.get();
    NativeDisplay* display = AppDisplay();
    // Sources are tried from best to worst: the palette is exact, the native copy has lost colour
    // precision, then comes the texture, and last of all transparent black.
    if (mColorTable && mColorIndices) {
        for (size_t i = 0; i < count; ++i)
            bits[i] = mColorTable[mColorIndices[i]];
        mColorIndices.reset();
        mColorTable.reset();
        // Held one entry per palette colour; without the palette it would be read as one entry per
        // pixel.
        mNativeAlphaData.reset();
    } else if (mNativeAlphaData && display) {
        const uint32_t* native = mNativeAlphaData.get();
        for (size_t i = 0; i < count; ++i)
            bits[i] = FromNative(native[i], *display);
    } else if (!mTexture || !mApp || !mApp->RecoverTexturePixels(this)) {
        std::fill(bits, bits + count, 0u);
    }
    return bits;
}

void MemoryImage::ForceAlphaFlags(bool hasTrans, bool hasAlpha)
{
    // Makes RefreshAlphaFlags return at once, so the given values are not replaced by a scan.
    mForcedMode = true;
    mHasTrans = hasTrans;
    mHasAlpha = hasAlpha;
}

void MemoryImage::SetVolatile(bool isVolatile)
{
    mIsVolatile = isVolatile;
}

bool MemoryImage::ConvertToPalette()
{
    // Must precede the conversion: with only the table left, the scan would cover all 256 entries,
    // and unused ones are zero and count as transparent.
    RefreshAlphaFlags();
    if (mColorTable)
        return true;
    const uint32_t* bits = GetPixels();
    if (!bits)
        return false;
    size_t count = PixelCount();
    auto indices = std::make_unique<uint8_t[]>(count);
    auto table = std::make_unique<uint32_t[]>(PALETTE_SIZE);
    // Works on fresh arrays, so too many colours leave the picture as it was; clearing the wish
    // keeps ReapplyStorageHints from trying again.
    if (!Palettize(bits, count, table.get(), indices.get())) {
        mWantPalette = false;
        return false;
    }
    mColorIndices = std::move(indices);
    mColorTable = std::move(table);
    mBits.reset();
    // Its entries were per pixel and must become per palette colour. The run lengths remain right,
    // because each pixel keeps its colour.
    mNativeAlphaData.reset();
    mWantPalette = true;
    return true;
}

} // namespace Lumo
