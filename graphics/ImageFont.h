#pragma once
#include "graphics/Font.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lumo {

class FontData;
class FontLayer;
struct CharData;
class LumoAppBase;
class MemoryImage;

// A description layer prepared for one point size and scale: the image its glyphs are drawn from (the
// layer's own or a scaled copy it owns) and each glyph's rectangle in that image.
class ActiveFontLayer
{
public:
    ActiveFontLayer() = default;
    ActiveFontLayer(const ActiveFontLayer& other);
    ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
    virtual ~ActiveFontLayer();

    FontLayer* mBaseFontLayer = nullptr;
    MemoryImage* mScaledImage = nullptr;
    bool mOwnsImage = false;
    std::map<char, Rect> mScaledCharImageRects;

    // A character's record in the base layer and its glyph rectangle, looked up on its first draw
    // and kept, so that drawing text searches no map. Records are never removed from a layer, and
    // the rectangles change only when the layers are prepared again, which makes new layers.
    struct Glyph
    {
        CharData* mData = nullptr;
        Rect mSrcRect;
        int64_t mTexelStart = -1; // the glyph's looked-up texels in the palette copy, -1 before
    };
    const Glyph& GlyphFor(char c);

    // Where the direct draw reads a glyph's ARGB texels, as an offset from Texels() and a pitch, or
    // false when the layer's image has no pixels to read that way. A palette image's glyphs are looked
    // up once and kept until its pixels change.
    bool FindTexels(char c, size_t& offset, size_t& pitch);
    const uint32_t* Texels() const;

private:
    std::array<Glyph, 256> mGlyphs{};
    std::vector<uint32_t> mPaletteTexels;
    const uint32_t* mTexelTable = nullptr;
    const uint8_t* mTexelIndices = nullptr;
    int mTexelStamp = 0;
    bool mTexelsFromPalette = false;
};

// The bitmap font most text is drawn with: a shared description used at a point size, a scale and a set
// of tags, which select and scale its layers.
class ImageFont : public Font
{
public:
    ImageFont(LumoAppBase* app, const std::string& descPath);
    // The older form: a strip of glyphs and a file of widths.
    ImageFont(MemoryImage* image, const std::string& legacyDescPath);
    ImageFont(); // an empty description
    ImageFont(const ImageFont& other);
    ~ImageFont() override;

    int MeasureString(const std::string& text) override;
    int CharAdvance(char c) override;
    int CharAdvanceKerned(char c, char previous) override;
    void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                    const Rect& clip) override;
    Font* Clone() override;

    virtual void PrepareLayers();
    // y is the baseline; rects receives each glyph piece's destination, advance the distance drawn over.
    virtual void DrawStringLayered(Graphics* g, int x, int y, const std::string& text, const Color& color,
                                   const Rect& clip, std::vector<Rect>* rects, int* advance);
    virtual void SetPointSize(int pointSize);
    virtual int GetPointSize();
    virtual void SetScale(double scale);
    virtual int GetDefaultPointSize();
    virtual bool AddTag(const std::string& tag);
    virtual bool RemoveTag(const std::string& tag);
    virtual bool HasTag(const std::string& tag);
    virtual std::string GetDefine(const std::string& name);
    virtual void EnsureLayers();

    // The resource-cache record of the font under "ImageFontAscii:" + name, with the path as its dependency.
    void WriteToCache(const std::string& path, const std::string& name);
    // A new font from the cache's record, or null when the cache holds none (or a damaged one).
    static ImageFont* ReadFromCache(const std::string& path, const std::string& name);

    // Glyph pieces one draw call can hold; a longer string stops at the last one that fits.
    static constexpr int MAX_GLYPH_RECORDS = 4096;

    FontData* mFontData;
    int mPointSize = 0;
    std::vector<std::string> mTagVector;
    double mScale = 1.0;
    std::vector<std::unique_ptr<ActiveFontLayer>> mActiveLayerList;
    bool mActiveListValid = false;
    bool mForceScaledImagesWhite = false;
    bool mWantAlphaCorrection = false;

private:
    // The widths of the strings measured last: a board measures the same few labels every frame. They hold
    // while the layers stay as prepared and the size and scale they were measured at stay.
    struct MeasuredText
    {
        std::string mText;
        int mWidth = 0;
    };
    static constexpr size_t MEASURED_TEXTS = 16;
    std::array<MeasuredText, MEASURED_TEXTS> mMeasured;
    size_t mMeasuredCount = 0;
    size_t mNextMeasured = 0;
    const FontData* mMeasuredData = nullptr;
    int mMeasuredPointSize = 0;
    double mMeasuredScale = 0;
    void ForgetMeasures()
    {
        mMeasuredCount = 0;
        mNextMeasured = 0;
    }
    int MeasureAnew(const std::string& text);
};

} // namespace Lumo
