/*
 * Measures and draws text with bitmap glyphs taken from the layers of a shared, reference-counted
 * description. Changing the size, scale or tags just marks the prepared layers stale; the next
 * measure or draw rebuilds them through EnsureLayers, selecting the layers that match and scaling
 * their glyph sheets. Drawing queues one record per glyph and layer in a locked scratch pool,
 * sorted by order, then paints the buckets from low to high. A record goes straight into the
 * target's pixels where possible and otherwise through Graphics.
 */
#include "graphics/ImageFont.h"

#include "app/LumoAppBase.h"
#include "display/DDImage.h"
#include "foundation/AutoCrit.h"
#include "foundation/CritSect.h"
#include "foundation/StringHelpers.h"
#include "graphics/FontData.h"
#include "graphics/Graphics.h"
#include "graphics/GlyphTarget.h"
#include "graphics/MemoryImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Lumo {

namespace {

// Positions and advances built from description values saturate instead of wrapping.
int Saturate(double v)
{
    // Written as a negation so that NaN also ends here; casting NaN or an out-of-range double to
    // int is undefined.
    if (!(v > INT32_MIN))
        return INT32_MIN;
    return v < INT32_MAX ? static_cast<int>(v) : INT32_MAX;
}

int Saturate(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Rounds half away from zero, a little past the half: layouts were made with this rule.
int RoundFont(double v)
{
    // The cast truncates toward zero, so the sign picks the side: 2.4995 becomes 3.0005 and gives
    // 3, and -2.5 becomes -3.001 and gives -3.
    return Saturate(v >= 0 ? v + 0.501 : v - 0.501);
}

// One glyph of one layer waiting to be drawn, linked through mNext to the next record of its
// bucket. It owns nothing: the image and the layer belong to the font and must outlive the draw
// call.
struct GlyphRecord
{
    MemoryImage* mImage;
    int mX;
    int mY;
    Rect mSrcRect;
    // -1 keeps the draw mode the Graphics context already has.
    int mDrawMode;
    Color mColor;
    bool mAlphaCorrection;
    GlyphRecord* mNext;
    // Drawn straight into the target from the layer's texels.
    ActiveFontLayer* mDirectLayer;
    // Kept as an offset from the layer's Texels(), not as a pointer: looking up a later glyph can
    // grow the palette copy and move its buffer.
    size_t mTexelOffset;
    size_t mTexelPitch;
};

// Every image font draws through one scratch pool, sorted by draw order into 256 buckets, so drawing
// allocates nothing; the lock makes the pool safe for any thread. Constructed before any font draws.
struct GlyphScratch
{
    CritSect mLock;
    std::array<GlyphRecord, ImageFont::MAX_GLYPH_RECORDS> mRecords;
    std::array<GlyphRecord*, 256> mHeads;
    std::array<GlyphRecord*, 256> mTails;
    // The buckets the last draw filled, [mFirstUsed, mLastUsed], so the next empties only those.
    int mFirstUsed = 0;
    // Starts as the full range because the bucket arrays are not initialized: the first draw must
    // clear all 256 of them.
    int mLastUsed = 255;
    std::vector<uint32_t> mStrip; // the texels of glyphs drawn side by side as one piece
};

GlyphScratch& Scratch()
{
    // Never deleted, so fonts that still exist during static destruction can use it.
    static GlyphScratch* scratch = new GlyphScratch;
    return *scratch;
}

// Makes sure the pool exists before main, so no two threads race to create it.
[[maybe_unused]] GlyphScratch& gScratchAtStart = Scratch();

// Glyphs of one layer side by side on one row, none over another and at most this far apart, are
// blended as one strip: the blend is per pixel, and clear texels between them leave the target as it is.
constexpr int64_t MAX_STRIP_GAP = 16;

// A glyph row is short: copied in pieces of fixed size, which take no library call.
void CopyTexels(uint32_t* out, const uint32_t* in, int count)
{
    constexpr int PIECE = 4;
    int x = 0;
    for (; x + PIECE <= count; x += PIECE)
        std::memcpy(out + x, in + x, PIECE * sizeof(uint32_t));
    for (; x < count; ++x)
        out[x] = in[x];
}

// Draws the direct record first, with the ones after it that join its strip; returns the record after
// the last one drawn, or first when it must take the general draw.
GlyphRecord* DrawDirect(const GlyphTarget& target, GlyphRecord* first, std::vector<uint32_t>& strip)
{
    // The run grows while the following records share the layer, row, height and colour, since one
    // tint call has a single colour and one rectangle. Sums are 64-bit because saturated positions
    // plus widths can pass the int range.
    const int height = first->mSrcRect.mHeight;
    const int left = target.DestX(first->mX);
    const int top = target.DestY(first->mY);
    int64_t right = int64_t{left} + first->mSrcRect.mWidth;
    GlyphRecord* end = first->mNext;
    for (; end && end->mDirectLayer == first->mDirectLayer && end->mY == first->mY &&
           end->mSrcRect.mHeight == height && end->mColor == first->mColor;
         end = end->mNext) {
        const int64_t x = target.DestX(end->mX);
        // Stops at an overlap, a step back or a wide gap. With right at 18, a glyph at 34 joins
        // (gap 16), while one at 17 or 35 ends the strip.
        if (x < right || x - right > MAX_STRIP_GAP)
            break;
        right = x + end->mSrcRect.mWidth;
    }
    uint32_t* dest = right - left <= INT32_MAX ? target.At(left, top, int(right - left), height) : nullptr;
    if (!dest || end == first->mNext) {
        // Alone, or a strip cut by the clip: the glyph by itself, from its own texels.
        dest = target.At(left, top, first->mSrcRect.mWidth, height);
        // Returning the same record tells the caller that nothing was drawn, so it can use
        // Graphics, which handles the clipped case.
        if (!dest)
            return first;
        target.Tint(dest, first->mDirectLayer->Texels() + first->mTexelOffset, first->mTexelPitch,
                    first->mSrcRect.mWidth, height, first->mColor);
        first->mImage->mDrawn = true;
        target.NoteChanged();
        return first->mNext;
    }
    const size_t width = size_t(right - left);
    // Zeroed on each use, since the buffer is reused between strips and the gaps between glyphs
    // must be clear texels.
    strip.assign(width * size_t(height), 0);
    for (GlyphRecord* r = first; r != end; r = r->mNext) {
        const uint32_t* texels = r->mDirectLayer->Texels() + r->mTexelOffset;
        uint32_t* out = strip.data() + (target.DestX(r->mX) - left);
        for (int y = 0; y < height; ++y)
            CopyTexels(out + size_t(y) * width, texels + size_t(y) * r->mTexelPitch, r->mSrcRect.mWidth);
    }
    target.Tint(dest, strip.data(), width, int(width), height, first->mColor);
    // Marks the image and notes the change once per glyph, as drawing them one by one would.
    for (GlyphRecord* r = first; r != end; r = r->mNext) {
        r->mImage->mDrawn = true;
        target.NoteChanged();
    }
    return end;
}

// Glyph images built while preparing stay within these bounds.
constexpr double MAX_SCRATCH_SIDE = 65536.0;
constexpr double MAX_SCRATCH_PIXELS = 64.0 * 1024 * 1024;

// Both the sides and the area are limited: 65536 x 1024 just fits, 65536 x 1025 does not. NaN
// fails the comparisons and is refused, so callers can cast accepted sizes to int.
bool FitsScratchImage(double width, double height)
{
    return width >= 0 && height >= 0 && width <= MAX_SCRATCH_SIDE && height <= MAX_SCRATCH_SIDE &&
           width * height <= MAX_SCRATCH_PIXELS;
}

// The caller owns the returned image.
MemoryImage* NewImage(LumoAppBase* app)
{
    return app ? new MemoryImage(app) : new MemoryImage();
}

} // namespace

// Copies an owned image, so that two layers never delete the same one, and shares a borrowed one.
// The glyph and palette lookups are left empty and fill again on the first draws, because they
// hold addresses inside the other layer's image.
ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : mBaseFontLayer(other.mBaseFontLayer), mScaledImage(other.mScaledImage), mOwnsImage(other.mOwnsImage),
      mScaledCharImageRects(other.mScaledCharImageRects)
{
    if (mOwnsImage && mScaledImage) {
        if (gLumoAppBase)
            mScaledImage = gLumoAppBase->CopyImage(mScaledImage);
        else
            mScaledImage = new MemoryImage(*other.mScaledImage);
    }
}

ActiveFontLayer::~ActiveFontLayer()
{
    if (mOwnsImage)
        delete mScaledImage;
}

// The cast keeps the index in 0 to 255 where char is signed: -1 becomes 255. A null mData marks an
// entry not looked up yet. FindTexels reads the rectangle stored here, so this must be called
// first for the same character.
const ActiveFontLayer::Glyph& ActiveFontLayer::GlyphFor(char c)
{
    Glyph& glyph = mGlyphs[static_cast<unsigned char>(c)];
    if (!glyph.mData) {
        glyph.mData = mBaseFontLayer->GetCharData(c);
        auto found = mScaledCharImageRects.find(c);
        glyph.mSrcRect = found != mScaledCharImageRects.end() ? found->second : Rect();
    }
    return glyph;
}

bool ActiveFontLayer::FindTexels(char c, size_t& offset, size_t& pitch)
{
    MemoryImage* source = mScaledImage;
    Glyph& glyph = mGlyphs[static_cast<unsigned char>(c)];
    const Rect& r = glyph.mSrcRect;
    if (!source || !SourceInside(r, source->mWidth, source->mHeight))
        return false;
    if (!(source->mColorTable && source->mColorIndices)) {
        if (!source->mBits)
            return false;
        mTexelsFromPalette = false;
        // Row times sheet width plus column: a glyph at (10, 2) in a sheet 256 wide starts at
        // texel 522.
        offset = size_t(r.mY) * size_t(source->mWidth) + size_t(r.mX);
        pitch = size_t(source->mWidth);
        return true;
    }
    const uint32_t* table = source->mColorTable.get();
    const uint8_t* indices = source->mColorIndices.get();
    // The copied texels hold while the palette, the indices and the change count are the same as
    // when they were made. Otherwise every glyph's start is reset along with the buffer, or old
    // starts would point at texels that are gone.
    if (!mTexelsFromPalette || mTexelTable != table || mTexelIndices != indices ||
        mTexelStamp != source->mBitsChangedCount) {
        mPaletteTexels.clear();
        for (Glyph& other : mGlyphs)
            other.mTexelStart = -1;
        mTexelTable = table;
        mTexelIndices = indices;
        mTexelStamp = source->mBitsChangedCount;
        mTexelsFromPalette = true;
    }
    const size_t width = size_t(r.mWidth);
    if (glyph.mTexelStart < 0) {
        // Glyph rectangles may overlap; the copies stay within about the sheet's own size.
        const size_t area = width * size_t(r.mHeight);
        // A refused glyph stays without a start and takes the general draw. A sheet of 256 x 256
        // pixels allows 65536 + 65536 = 131072 copied texels.
        if (mPaletteTexels.size() + area > source->PixelCount() + 65536)
            return false;
        // The start is the buffer's size before it grows, so this must come before the resize.
        glyph.mTexelStart = int64_t(mPaletteTexels.size());
        mPaletteTexels.resize(mPaletteTexels.size() + area);
        uint32_t* out = mPaletteTexels.data() + glyph.mTexelStart;
        for (int y = 0; y < r.mHeight; ++y) {
            const uint8_t* row = indices + size_t(r.mY + y) * size_t(source->mWidth) + size_t(r.mX);
            for (size_t x = 0; x < width; ++x)
                *out++ = table[row[x]];
        }
    }
    offset = size_t(glyph.mTexelStart);
    pitch = width;
    return true;
}

const uint32_t* ActiveFontLayer::Texels() const
{
    return mTexelsFromPalette ? mPaletteTexels.data() : mScaledImage->mBits.get();
}

// Retain pairs with the Release in the destructor. PrepareLayers does not set the valid flag
// itself, so it is set here; if the description did not initialize, the layer list is simply
// empty.
ImageFont::ImageFont(LumoAppBase* app, const std::string& descPath) : mFontData(new FontData)
{
    mFontData->Retain();
    mFontData->Load(descPath, app);
    mPointSize = mFontData->mDefaultPointSize;
    PrepareLayers();
    mActiveListValid = true;
}

ImageFont::ImageFont(MemoryImage* image, const std::string& legacyDescPath) : mFontData(new FontData)
{
    mFontData->Retain();
    mFontData->mApp = gLumoAppBase;
    mFontData->LoadLegacy(image, legacyDescPath);
    mPointSize = mFontData->mDefaultPointSize;
    PrepareLayers();
    mActiveListValid = true;
}

ImageFont::ImageFont() : mFontData(new FontData)
{
    mFontData->Retain();
    mFontData->mApp = gLumoAppBase;
}

// Shares the description by taking another reference, but copies the prepared layers, since each
// font owns its own. Stale layers are not copied; the copy rebuilds them on first use. The
// remembered widths start empty.
ImageFont::ImageFont(const ImageFont& other)
    : Font(other), mFontData(other.mFontData), mPointSize(other.mPointSize), mTagVector(other.mTagVector),
      mScale(other.mScale), mActiveListValid(other.mActiveListValid),
      mForceScaledImagesWhite(other.mForceScaledImagesWhite), mWantAlphaCorrection(other.mWantAlphaCorrection)
{
    mFontData->Retain();
    if (mActiveListValid) {
        for (const auto& layer : other.mActiveLayerList)
            mActiveLayerList.push_back(std::make_unique<ActiveFontLayer>(*layer));
    }
}

ImageFont::~ImageFont()
{
    // The layers point into the description, so they go before its reference, which may be the
    // last.
    mActiveLayerList.clear();
    mFontData->Release();
}

Font* ImageFont::Clone()
{
    return new ImageFont(*this);
}

void ImageFont::PrepareLayers()
{
    ForgetMeasures();
    if (!mFontData->mInitialized)
        return;
    // From here every earlier ActiveFontLayer of this font is gone, along with pointers to it. The
    // line metrics are rebuilt from zero with the layers that are selected below.
    mActiveLayerList.clear();
    mAscent = 0;
    mAscentPadding = 0;
    mHeight = 0;
    mLineSpacingOffset = 0;
    bool first = true;
    LumoAppBase* app = mFontData->mApp;

    for (const auto& layerPtr : mFontData->mFontLayerList) {
        FontLayer* layer = layerPtr.get();
        // A maximum of -1 means no upper limit. A layer for sizes 10 to 20 is skipped at size 24.
        if (mPointSize < layer->mMinPointSize ||
            (layer->mMaxPointSize != -1 && mPointSize > layer->mMaxPointSize))
            continue;
        bool tagsMatch = true;
        // The font must carry every required tag of the layer and none of its excluded ones. The
        // comparison is exact, and the font's own tags are stored in upper case.
        for (const std::string& tag : layer->mRequiredTags)
            tagsMatch = tagsMatch && std::find(mTagVector.begin(), mTagVector.end(), tag) != mTagVector.end();
        for (const std::string& tag : mTagVector)
            tagsMatch = tagsMatch && std::find(layer->mExcludedTags.begin(), layer->mExcludedTags.end(),
                                               tag) == layer->mExcludedTags.end();
        if (!tagsMatch)
            continue;

        mActiveLayerList.push_back(std::make_unique<ActiveFontLayer>());
        ActiveFontLayer* active = mActiveLayerList.back().get();
        active->mBaseFontLayer = layer;
        double k = 1.0;
        if (mScale != 1.0 || (layer->mPointSize != 0 && layer->mPointSize != mPointSize)) {
            double m = 1.0;
            double o = mScale;
            if (layer->mPointSize != 0) {
                m = layer->mPointSize;
                o = mPointSize * mScale;
            }
            // Scales from the size the layer was drawn at to the wanted one: size 24 at scale 0.5
            // with a layer of size 16 gives 12 / 16 = 0.75. A layer without a size uses the font's
            // scale alone.
            k = o / m;

            // Glyphs of differing tops or bottoms are first repacked into cells of one height, once for
            // the shared description.
            int64_t top = 0;
            int64_t bottom = 0;
            bool uniform = true;
            int64_t totalWidth = 0;
            for (auto& [c, data] : layer->mCharDataMap) {
                int64_t charTop = data.mOffsetY;
                int64_t charBottom = static_cast<int64_t>(data.mOffsetY) + data.mImageRect.mHeight;
                // Both extremes start at 0, so a cell includes row 0 even when no glyph reaches
                // it: a single glyph from row 3 to 10 gets a cell 10 high and counts as not
                // uniform.
                top = std::min(top, charTop);
                bottom = std::max(bottom, charBottom);
                if (charTop != top || charBottom != bottom)
                    uniform = false;
                totalWidth += data.mImageRect.mWidth;
            }
            MemoryImage* source = layer->mImage.GetImage();
            if (!uniform && source &&
                FitsScratchImage(static_cast<double>(totalWidth), static_cast<double>(bottom - top))) {
                MemoryImage* packed = NewImage(app);
                const int cellHeight = static_cast<int>(bottom - top);
                packed->Allocate(static_cast<int>(totalWidth), cellHeight);
                packed->ForceAlphaFlags(true, true);
                Graphics g(packed);
                int x = 0;
                for (auto& [c, data] : layer->mCharDataMap) {
                    // Must read the old rectangle and offset before the next lines replace them.
                    // With top -2, a glyph at offset 3 is drawn at row 5 of its cell; the cell's
                    // new offset of -2 puts it back at 3.
                    g.DrawImage(source, x, static_cast<int>(data.mOffsetY - top), data.mImageRect);
                    data.mImageRect = Rect(x, 0, data.mImageRect.mWidth, cellHeight);
                    data.mOffsetY = static_cast<int>(top);
                    x += data.mImageRect.mWidth;
                }
                // Fonts that prepared with the old sheet keep drawing from it.
                SharedImageRef& retired = layer->mRetiredImages.emplace_back();
                retired = layer->mImage.mSharedImage;
                retired.mUnsharedImage = layer->mImage.mUnsharedImage;
                retired.mOwnsUnshared = layer->mImage.mOwnsUnshared;
                // Ownership of the old sheet has passed to the retired entry; giving it up here,
                // before the assignment, leaves a single owner.
                layer->mImage.mOwnsUnshared = false;
                layer->mImage = packed;
                layer->mImage.mOwnsUnshared = true;
                source = packed;
            }

            double x = 0;
            double maxHeight = 0;
            bool fits = true;
            for (auto& [c, data] : layer->mCharDataMap) {
                // The near edges round down and the far edges up, so the cell covers the whole
                // scaled glyph. Offset 1 and width 8 at 0.75 run from 0.75 to 6.75, which gives 0
                // to 7, a cell 7 wide.
                double left = std::floor(data.mOffsetX * k);
                double right = std::ceil((static_cast<double>(data.mOffsetX) + data.mImageRect.mWidth) * k);
                double charTop = std::floor(data.mOffsetY * k);
                double h =
                    std::ceil((static_cast<double>(data.mOffsetY) + data.mImageRect.mHeight) * k) - charTop;
                // Checks the glyph and the strip with it added before the casts below, which would
                // be undefined for values beyond int.
                if (!FitsScratchImage(right - left, h) ||
                    !FitsScratchImage(x + right - left, std::max(maxHeight, h))) {
                    fits = false;
                    break;
                }
                active->mScaledCharImageRects[c] =
                    Rect(static_cast<int>(x), 0, static_cast<int>(right - left), static_cast<int>(h));
                x += right - left;
                maxHeight = std::max(maxHeight, h);
            }
            // Offsets, sizes and scales come from the description: a glyph image too large to build leaves
            // the layer without one (it measures, but draws nothing).
            if (!fits) {
                active->mScaledImage = nullptr;
                active->mScaledCharImageRects.clear();
                source = nullptr;
                x = 0;
                maxHeight = 0;
            }
            // When the glyphs did not fit, this is an owned image of 0 x 0, and the emptied
            // rectangle map makes GlyphFor hand out default rectangles.
            MemoryImage* scaled = NewImage(app);
            scaled->Allocate(static_cast<int>(x), static_cast<int>(maxHeight));
            active->mScaledImage = scaled;
            active->mOwnsImage = true;
            if (source) {
                Graphics g(scaled);
                for (auto& [c, data] : layer->mCharDataMap)
                    g.DrawImage(source, active->mScaledCharImageRects[c], data.mImageRect);
            }
            scaled->ConvertToPalette();
        } else {
            // Unscaled glyphs are read from the description's own sheet. It is borrowed, so the
            // layer's destructor must leave it alone.
            active->mScaledImage = layer->mImage.GetImage();
            active->mOwnsImage = false;
            for (auto& [c, data] : layer->mCharDataMap)
                active->mScaledCharImageRects[c] = data.mImageRect;
        }

        // A layer height of 0 means none was given, so the default height stands in.
        int layerHeight = layer->mHeight != 0 ? layer->mHeight : layer->mDefaultHeight;
        mAscent = std::max(mAscent, RoundFont(layer->mAscent * k));
        mHeight = std::max(mHeight, RoundFont(layerHeight * k));
        int padding = RoundFont(layer->mAscentPadding * k);
        int spacing = RoundFont(layer->mLineSpacingOffset * k);
        // The first selected layer sets both values. Starting from 0 instead would keep a positive
        // padding or a negative spacing from ever showing through min and max.
        mAscentPadding = first ? padding : std::min(mAscentPadding, padding);
        mLineSpacingOffset = first ? spacing : std::max(mLineSpacingOffset, spacing);
        first = false;
    }
}

// Callers must run this before they touch mActiveLayerList. Several setter calls in a row cost one
// rebuild, done here.
void ImageFont::EnsureLayers()
{
    if (!mActiveListValid) {
        PrepareLayers();
        mActiveListValid = true;
    }
}

// Gives the advance of c including the spacing and kerning between it and the character before;
// previous 0 means there is none. Layers lie on top of each other, so the widest one decides.
int ImageFont::CharAdvanceKerned(char c, char previous)
{
    EnsureLayers();
    c = mFontData->MapChar(c);
    if (previous != 0)
        previous = mFontData->MapChar(previous);
    int result = 0;
    bool any = false;
    for (const auto& active : mActiveLayerList) {
        FontLayer* layer = active->mBaseFontLayer;
        int d = layer->mPointSize;
        double k = d != 0 ? mPointSize * mScale / d : mScale;
        // Width 7 in a layer of size 16 drawn at size 24 is 10.5 and rounds to 11.
        int advance = RoundFont(layer->GetCharData(c)->mWidth * k);
        int extra = 0;
        if (previous != 0) {
            extra = layer->mSpacing;
            // Pairs are stored with the left character and keyed by the right one. Kerning is
            // scaled, while the layer's spacing is added as it stands.
            const auto& kerning = layer->GetCharData(previous)->mKerningOffsets;
            auto it = kerning.find(c);
            if (it != kerning.end())
                extra = Saturate(it->second * k + layer->mSpacing);
        }
        int total = Saturate(static_cast<int64_t>(advance) + extra);
        // The first layer's total is taken even when negative; a plain max against 0 would lose
        // it.
        result = any ? std::max(result, total) : total;
        any = true;
    }
    return result;
}

int ImageFont::CharAdvance(char c)
{
    return CharAdvanceKerned(c, 0);
}

int ImageFont::MeasureString(const std::string& text)
{
    // Must come before the search: a tag change is not part of the comparison below, and it is the
    // rebuild in PrepareLayers that forgets the old widths.
    EnsureLayers();
    if (mMeasuredData != mFontData || mMeasuredPointSize != mPointSize || mMeasuredScale != mScale) {
        ForgetMeasures();
        mMeasuredData = mFontData;
        mMeasuredPointSize = mPointSize;
        mMeasuredScale = mScale;
    }
    for (size_t i = 0; i < mMeasuredCount; ++i)
        if (mMeasured[i].mText == text)
            return mMeasured[i].mWidth;
    const int width = MeasureAnew(text);
    // A width taken before the description is initialized is not remembered.
    if (!mFontData->mInitialized)
        return width;
    MeasuredText& kept = mMeasured[mNextMeasured];
    kept.mText = text;
    kept.mWidth = width;
    mNextMeasured = (mNextMeasured + 1) % MEASURED_TEXTS;
    // The slots are reused in a ring. After the third text next and count are both 3; after the
    // sixteenth next wraps to 0 and count is 16; the seventeenth replaces slot 0 and count stays
    // 16.
    mMeasuredCount = std::max(mMeasuredCount, mNextMeasured == 0 ? MEASURED_TEXTS : mNextMeasured);
    return width;
}

int ImageFont::MeasureAnew(const std::string& text)
{
    int64_t width = 0;
    char previous = 0;
    for (char c : text) {
        // Passes the unmapped characters, as CharAdvanceKerned maps both itself. The sum is
        // 64-bit, so a long text saturates once at the end instead of overflowing.
        width += CharAdvanceKerned(c, previous);
        previous = c;
    }
    return Saturate(width);
}

void ImageFont::DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                           const Rect& clip)
{
    DrawStringLayered(g, x, y, text, color, clip, nullptr, nullptr);
}

void ImageFont::DrawStringLayered(Graphics* g, int x, int y, const std::string& text, const Color& color,
                                  const Rect&, std::vector<Rect>* rects, int* advance)
{
    GlyphScratch& scratch = Scratch();
    // Held until the function returns, because the records, buckets and strip buffer stay in use
    // through the painting below.
    AutoCrit lock(scratch.mLock);
    for (int bucket = scratch.mFirstUsed; bucket <= scratch.mLastUsed; ++bucket) {
        scratch.mHeads[static_cast<size_t>(bucket)] = nullptr;
        scratch.mTails[static_cast<size_t>(bucket)] = nullptr;
    }
    // An empty range: until a record is queued, the painting loop here and the clearing loop of
    // the next call have nothing to visit. The early return below relies on this too.
    scratch.mFirstUsed = 256;
    scratch.mLastUsed = -1;
    if (rects)
        rects->clear();
    if (!mFontData->mInitialized) {
        if (advance)
            *advance = 0;
        return;
    }
    EnsureLayers();
    // Saved here and restored at the end, so the caller's tint setting survives the draw.
    const bool tint = g->GetTintImages();
    g->SetTintImages(true);
    GlyphTarget target;
    const bool direct = target.Open(g);

    int used = 0;
    bool full = false;
    int cursor = x;
    for (size_t i = 0; i < text.size() && !full; ++i) {
        char c = mFontData->MapChar(text[i]);
        char next = i + 1 < text.size() ? mFontData->MapChar(text[i + 1]) : 0;
        // Starting at the cursor means the pen never moves left, even when kerning outweighs a
        // glyph's advance.
        int reach = cursor;
        for (const auto& active : mActiveLayerList) {
            // Checked before the record is taken. With two active layers, 4096 records hold 2048
            // characters.
            if (used == MAX_GLYPH_RECORDS) {
                full = true;
                break;
            }
            FontLayer* layer = active->mBaseFontLayer;
            const ActiveFontLayer::Glyph& cached = active->GlyphFor(c);
            const CharData* glyph = cached.mData;
            double k = mScale;
            if (layer->mPointSize != 0)
                k *= static_cast<double>(mPointSize) / layer->mPointSize;
            auto kerning = glyph->mKerningOffsets.find(next);
            bool kerned = next != 0 && kerning != glyph->mKerningOffsets.end();
            int64_t gx, gy, charAdvance, kern;
            // Drawing truncates scaled advances where measuring rounds them; laid-out widths come from the
            // measure, so both rules are kept.
            if (k != 1.0) {
                gx = Saturate(std::floor(k * (static_cast<double>(layer->mOffsetX) + glyph->mOffsetX))) +
                     static_cast<int64_t>(cursor);
                // Both branches put the layer's ascent line on y. With y 100, ascent 12 and glyph
                // offset 2, the unscaled top is 90; at 0.75 it is 100 - floor(7.5) = 93.
                gy = y - static_cast<int64_t>(Saturate(std::floor(
                             k * (static_cast<double>(layer->mAscent) - layer->mOffsetY - glyph->mOffsetY))));
                charAdvance = Saturate(glyph->mWidth * k);
                kern = next == 0 ? 0
                                 : layer->mSpacing +
                                       (kerned ? static_cast<int64_t>(Saturate(kerning->second * k)) : 0);
            } else {
                gx = static_cast<int64_t>(layer->mOffsetX) + glyph->mOffsetX + cursor;
                gy = static_cast<int64_t>(layer->mOffsetY) + glyph->mOffsetY + y - layer->mAscent;
                charAdvance = glyph->mWidth;
                kern = next == 0 ? 0 : static_cast<int64_t>(layer->mSpacing) + (kerned ? kerning->second : 0);
            }
            const Color& mult = layer->mColorMult;
            const Color& add = layer->mColorAdd;
            // Per channel the text colour is multiplied, then the layer's addition is put on top
            // and capped: 200 with multiplier 128 and addition 20 gives 100 + 20 = 120.
            Color drawColor(std::min(255, color.mRed * mult.mRed / 255 + add.mRed),
                            std::min(255, color.mGreen * mult.mGreen / 255 + add.mGreen),
                            std::min(255, color.mBlue * mult.mBlue / 255 + add.mBlue),
                            std::min(255, color.mAlpha * mult.mAlpha / 255 + add.mAlpha));
            // Order 0 lands in the middle bucket, 128. Orders below -128 or above 127 share the
            // end buckets.
            int bucket = std::clamp(layer->mBaseOrder + glyph->mOrder + 128, 0, 255);

            const Rect& src = cached.mSrcRect;
            GlyphRecord& record = scratch.mRecords[used++];
            const int glyphX = Saturate(gx);
            const int glyphY = Saturate(gy);
            // Writes every field, because the slot still holds an earlier draw's record; a
            // leftover mNext or mDirectLayer would link or draw stale glyphs.
            record = GlyphRecord{active->mScaledImage,
                                 glyphX,
                                 glyphY,
                                 src,
                                 layer->mDrawMode,
                                 drawColor,
                                 layer->mUseAlphaCorrection,
                                 nullptr,
                                 nullptr,
                                 0,
                                 0};
            // The tinted normal blend of an image other than the target's goes straight in; the
            // untinted one reads a palette source in its own way and stays with the general draw.
            const int mode = layer->mDrawMode != -1 ? layer->mDrawMode : g->GetDrawMode();
            // FindTexels comes last, as it may copy palette texels and is worth calling only for a
            // glyph that passes the other tests. If it fails, mDirectLayer stays null and the
            // general draw takes the record.
            if (direct && mode == DRAWMODE_NORMAL && !drawColor.IsWhite() && active->mScaledImage &&
                active->mScaledImage != target.mImage &&
                active->FindTexels(c, record.mTexelOffset, record.mTexelPitch))
                record.mDirectLayer = active.get();
            // Appending at the tail keeps text order within a bucket, which also puts neighbouring
            // glyphs next to each other for DrawDirect to join.
            if (scratch.mTails[bucket])
                scratch.mTails[bucket]->mNext = &record;
            else
                scratch.mHeads[bucket] = &record;
            scratch.mTails[bucket] = &record;
            scratch.mFirstUsed = std::min(scratch.mFirstUsed, bucket);
            scratch.mLastUsed = std::max(scratch.mLastUsed, bucket);
            // One entry per record in text order, not in painting order, and before any clipping.
            if (rects)
                rects->push_back(Rect(glyphX, glyphY, src.mWidth, src.mHeight));
            reach = std::max(reach, Saturate(cursor + charAdvance + kern));
        }
        cursor = reach;
    }
    // Built from truncated advances, so it can differ from MeasureString: width 7 at 1.5 adds 10
    // here and 11 there.
    if (advance)
        *advance = Saturate(static_cast<int64_t>(cursor) - x);

    const Color saved = g->GetColor();
    // Higher orders are painted later and so lie on top. The buckets span the whole string, so a
    // low-order layer of one character cannot cover a high-order layer of its neighbour.
    for (int bucket = scratch.mFirstUsed; bucket <= scratch.mLastUsed; ++bucket) {
        GlyphRecord* head = scratch.mHeads[static_cast<size_t>(bucket)];
        for (GlyphRecord* record = head; record;) {
            if (record->mDirectLayer) {
                GlyphRecord* after = DrawDirect(target, record, scratch.mStrip);
                // DrawDirect may have consumed several records, so the walk goes on from the one
                // it returns. Getting the same record back means it was not drawn and falls
                // through to Graphics.
                if (after != record) {
                    record = after;
                    continue;
                }
            }
            // Saved and put back around each record, so that a following record with mode -1 gets
            // the context's own mode and not its predecessor's.
            int mode = g->GetDrawMode();
            if (record->mDrawMode != -1)
                g->SetDrawMode(record->mDrawMode);
            g->SetColor(record->mColor);
            if (record->mImage)
                g->DrawImage(record->mImage, record->mX, record->mY, record->mSrcRect);
            g->SetDrawMode(mode);
            record = record->mNext;
        }
    }
    g->SetColor(saved);
    g->SetTintImages(tint);
}

void ImageFont::SetPointSize(int pointSize)
{
    // Remembered widths need no clearing here, since MeasureString compares the size and scale
    // they were taken at.
    mPointSize = pointSize;
    mActiveListValid = false;
}

int ImageFont::GetPointSize()
{
    return mPointSize;
}

void ImageFont::SetScale(double scale)
{
    mScale = scale;
    mActiveListValid = false;
}

int ImageFont::GetDefaultPointSize()
{
    return mFontData->mDefaultPointSize;
}

bool ImageFont::AddTag(const std::string& tag)
{
    if (HasTag(tag))
        return false;
    // Stored in upper case, as HasTag and RemoveTag look it up, so "bold" and "Bold" are one tag
    // and the second is refused as a duplicate.
    mTagVector.push_back(StringToUpper(tag));
    mActiveListValid = false;
    return true;
}

bool ImageFont::RemoveTag(const std::string& tag)
{
    auto it = std::find(mTagVector.begin(), mTagVector.end(), StringToUpper(tag));
    // An absent tag changes nothing, so the prepared layers stay valid.
    if (it == mTagVector.end())
        return false;
    mTagVector.erase(it);
    mActiveListValid = false;
    return true;
}

bool ImageFont::HasTag(const std::string& tag)
{
    return std::find(mTagVector.begin(), mTagVector.end(), StringToUpper(tag)) != mTagVector.end();
}

std::string ImageFont::GetDefine(const std::string& name)
{
    DataElement* define = mFontData->GetDefine(name);
    // An unknown name gives an empty string, which a caller cannot tell from a define that is
    // itself empty.
    return define ? mFontData->DataElementToString(define) : std::string();
}

} // namespace Lumo
