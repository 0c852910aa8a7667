#include "graphics/ImageFont.h"

#include "app/LumoAppBase.h"
#include "display/DDImage.h"
#include "foundation/AutoCrit.h"
#include "foundation/CritSect.h"
#include "foundation/StringHelpers.h"
#include "graphics/FontData.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Lumo {

namespace {

// Rounds half away from zero, a little past the half: layouts were made with this rule.
int RoundFont(double v)
{
    return static_cast<int>(v >= 0 ? v + 0.501 : v - 0.501);
}

struct GlyphRecord
{
    MemoryImage* mImage;
    int mX;
    int mY;
    Rect mSrcRect;
    int mDrawMode;
    Color mColor;
    bool mAlphaCorrection;
    GlyphRecord* mNext;
};

// Every image font draws through one scratch pool, sorted by draw order into 256 buckets, so drawing
// allocates nothing; the lock makes the pool safe for any thread. Constructed before any font draws.
struct GlyphScratch
{
    CritSect mLock;
    std::array<GlyphRecord, ImageFont::MAX_GLYPH_RECORDS> mRecords;
    std::array<GlyphRecord*, 256> mHeads;
    std::array<GlyphRecord*, 256> mTails;
};

GlyphScratch& Scratch()
{
    static GlyphScratch* scratch = new GlyphScratch;
    return *scratch;
}

// Makes sure the pool exists before main, so no two threads race to create it.
[[maybe_unused]] GlyphScratch& gScratchAtStart = Scratch();

MemoryImage* NewImage(LumoAppBase* app)
{
    return app ? new MemoryImage(app) : new MemoryImage();
}

} // namespace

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
    mActiveLayerList.clear();
    mFontData->Release();
}

Font* ImageFont::Clone()
{
    return new ImageFont(*this);
}

void ImageFont::PrepareLayers()
{
    if (!mFontData->mInitialized)
        return;
    mActiveLayerList.clear();
    mAscent = 0;
    mAscentPadding = 0;
    mHeight = 0;
    mLineSpacingOffset = 0;
    bool first = true;
    LumoAppBase* app = mFontData->mApp;

    for (const auto& layerPtr : mFontData->mFontLayerList) {
        FontLayer* layer = layerPtr.get();
        if (mPointSize < layer->mMinPointSize ||
            (layer->mMaxPointSize != -1 && mPointSize > layer->mMaxPointSize))
            continue;
        bool tagsMatch = true;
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
            k = o / m;

            // Glyphs of differing tops or bottoms are first repacked into cells of one height, once for
            // the shared description.
            int top = 0;
            int bottom = 0;
            bool uniform = true;
            int totalWidth = 0;
            for (auto& [c, data] : layer->mCharDataMap) {
                int charTop = data.mOffsetY;
                int charBottom = data.mOffsetY + data.mImageRect.mHeight;
                top = std::min(top, charTop);
                bottom = std::max(bottom, charBottom);
                if (charTop != top || charBottom != bottom)
                    uniform = false;
                totalWidth += data.mImageRect.mWidth;
            }
            MemoryImage* source = layer->mImage.GetImage();
            if (!uniform && source) {
                MemoryImage* packed = NewImage(app);
                packed->Allocate(totalWidth, bottom - top);
                packed->ForceAlphaFlags(true, true);
                Graphics g(packed);
                int x = 0;
                for (auto& [c, data] : layer->mCharDataMap) {
                    g.DrawImage(source, x, data.mOffsetY - top, data.mImageRect);
                    data.mImageRect = Rect(x, 0, data.mImageRect.mWidth, bottom - top);
                    data.mOffsetY = top;
                    x += data.mImageRect.mWidth;
                }
                layer->mImage = packed;
                layer->mImage.mOwnsUnshared = true;
                source = packed;
            }

            int x = 0;
            int maxHeight = 0;
            for (auto& [c, data] : layer->mCharDataMap) {
                int left = static_cast<int>(std::floor(data.mOffsetX * k));
                int right = static_cast<int>(std::ceil((data.mOffsetX + data.mImageRect.mWidth) * k));
                int charTop = static_cast<int>(std::floor(data.mOffsetY * k));
                int h = static_cast<int>(std::ceil((data.mOffsetY + data.mImageRect.mHeight) * k)) - charTop;
                active->mScaledCharImageRects[c] = Rect(x, 0, right - left, h);
                x += right - left;
                maxHeight = std::max(maxHeight, h);
            }
            MemoryImage* scaled = NewImage(app);
            scaled->Allocate(x, maxHeight);
            active->mScaledImage = scaled;
            active->mOwnsImage = true;
            if (source) {
                Graphics g(scaled);
                for (auto& [c, data] : layer->mCharDataMap)
                    g.DrawImage(source, active->mScaledCharImageRects[c], data.mImageRect);
            }
            scaled->ConvertToPalette();
        } else {
            active->mScaledImage = layer->mImage.GetImage();
            active->mOwnsImage = false;
            for (auto& [c, data] : layer->mCharDataMap)
                active->mScaledCharImageRects[c] = data.mImageRect;
        }

        int layerHeight = layer->mHeight != 0 ? layer->mHeight : layer->mDefaultHeight;
        mAscent = std::max(mAscent, RoundFont(layer->mAscent * k));
        mHeight = std::max(mHeight, RoundFont(layerHeight * k));
        int padding = RoundFont(layer->mAscentPadding * k);
        int spacing = RoundFont(layer->mLineSpacingOffset * k);
        mAscentPadding = first ? padding : std::min(mAscentPadding, padding);
        mLineSpacingOffset = first ? spacing : std::max(mLineSpacingOffset, spacing);
        first = false;
    }
}

void ImageFont::EnsureLayers()
{
    if (!mActiveListValid) {
        PrepareLayers();
        mActiveListValid = true;
    }
}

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
        int advance = RoundFont(layer->GetCharData(c)->mWidth * k);
        int extra = 0;
        if (previous != 0) {
            extra = layer->mSpacing;
            const auto& kerning = layer->GetCharData(previous)->mKerningOffsets;
            auto it = kerning.find(c);
            if (it != kerning.end())
                extra = static_cast<int>(it->second * k + layer->mSpacing);
        }
        result = any ? std::max(result, advance + extra) : advance + extra;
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
    int width = 0;
    char previous = 0;
    for (char c : text) {
        width += CharAdvanceKerned(c, previous);
        previous = c;
    }
    return width;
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
    AutoCrit lock(scratch.mLock);
    scratch.mHeads.fill(nullptr);
    scratch.mTails.fill(nullptr);
    if (rects)
        rects->clear();
    if (!mFontData->mInitialized) {
        if (advance)
            *advance = 0;
        return;
    }
    EnsureLayers();
    const bool tint = g->GetTintImages();
    g->SetTintImages(true);

    int used = 0;
    bool full = false;
    int cursor = x;
    for (size_t i = 0; i < text.size() && !full; ++i) {
        char c = mFontData->MapChar(text[i]);
        char next = i + 1 < text.size() ? mFontData->MapChar(text[i + 1]) : 0;
        int reach = cursor;
        for (const auto& active : mActiveLayerList) {
            if (used == MAX_GLYPH_RECORDS) {
                full = true;
                break;
            }
            FontLayer* layer = active->mBaseFontLayer;
            CharData* glyph = layer->GetCharData(c);
            double k = mScale;
            if (layer->mPointSize != 0)
                k *= static_cast<double>(mPointSize) / layer->mPointSize;
            auto kerning = glyph->mKerningOffsets.find(next);
            bool kerned = next != 0 && kerning != glyph->mKerningOffsets.end();
            int gx, gy, charAdvance, kern;
            // Drawing truncates scaled advances where measuring rounds them; laid-out widths come from the
            // measure, so both rules are kept.
            if (k != 1.0) {
                gx = static_cast<int>(std::floor(k * (layer->mOffsetX + glyph->mOffsetX))) + cursor;
                gy = y -
                     static_cast<int>(std::floor(k * (layer->mAscent - layer->mOffsetY - glyph->mOffsetY)));
                charAdvance = static_cast<int>(glyph->mWidth * k);
                kern = next == 0 ? 0 : layer->mSpacing + (kerned ? static_cast<int>(kerning->second * k) : 0);
            } else {
                gx = layer->mOffsetX + glyph->mOffsetX + cursor;
                gy = layer->mOffsetY + glyph->mOffsetY + y - layer->mAscent;
                charAdvance = glyph->mWidth;
                kern = next == 0 ? 0 : layer->mSpacing + (kerned ? kerning->second : 0);
            }
            const Color& mult = layer->mColorMult;
            const Color& add = layer->mColorAdd;
            Color drawColor(std::min(255, color.mRed * mult.mRed / 255 + add.mRed),
                            std::min(255, color.mGreen * mult.mGreen / 255 + add.mGreen),
                            std::min(255, color.mBlue * mult.mBlue / 255 + add.mBlue),
                            std::min(255, color.mAlpha * mult.mAlpha / 255 + add.mAlpha));
            int bucket = std::clamp(layer->mBaseOrder + glyph->mOrder + 128, 0, 255);

            auto found = active->mScaledCharImageRects.find(c);
            Rect src = found != active->mScaledCharImageRects.end() ? found->second : Rect();
            GlyphRecord& record = scratch.mRecords[used++];
            record = GlyphRecord{active->mScaledImage,       gx,     gy, src, layer->mDrawMode, drawColor,
                                 layer->mUseAlphaCorrection, nullptr};
            if (scratch.mTails[bucket])
                scratch.mTails[bucket]->mNext = &record;
            else
                scratch.mHeads[bucket] = &record;
            scratch.mTails[bucket] = &record;
            if (rects)
                rects->push_back(Rect(gx, gy, src.mWidth, src.mHeight));
            reach = std::max(reach, cursor + charAdvance + kern);
        }
        cursor = reach;
    }
    if (advance)
        *advance = cursor - x;

    const Color saved = g->GetColor();
    for (GlyphRecord* head : scratch.mHeads) {
        for (GlyphRecord* record = head; record; record = record->mNext) {
            int mode = g->GetDrawMode();
            if (record->mDrawMode != -1)
                g->SetDrawMode(record->mDrawMode);
            g->SetColor(record->mColor);
            if (record->mImage)
                g->DrawImage(record->mImage, record->mX, record->mY, record->mSrcRect);
            g->SetDrawMode(mode);
        }
    }
    g->SetColor(saved);
    g->SetTintImages(tint);
}

void ImageFont::SetPointSize(int pointSize)
{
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
    mTagVector.push_back(StringToUpper(tag));
    mActiveListValid = false;
    return true;
}

bool ImageFont::RemoveTag(const std::string& tag)
{
    auto it = std::find(mTagVector.begin(), mTagVector.end(), StringToUpper(tag));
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
    return define ? mFontData->DataElementToString(define) : std::string();
}

} // namespace Lumo
