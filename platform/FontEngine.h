#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// System fonts as GDI renders them: a face chosen by family, weight and slant, sized at 96 dpi, with GDI's
// cell metrics and rounded advances (no kerning), greyscale coverage, missing bold or italic synthesised and
// text bytes taken as Windows-1252. Families come from the program's own font configuration, never the
// user's.
namespace Platform {

struct FontRequest
{
    std::string mFamily; // Windows-1252
    // GDI's height: negative for the em height in pixels, positive for the cell height, 0 for the default.
    int mHeight = 0;
    bool mBold = false;
    bool mItalic = false;
    bool mUnderline = false;
};

class FontFace
{
public:
    // Null when no face can be opened at all (no font installed).
    static std::unique_ptr<FontFace> Open(const FontRequest& request);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const FontRequest& GetRequest() const;
    const std::string& GetFilePath() const;
    bool IsBoldSynthesised() const;
    bool IsItalicSynthesised() const;

    int GetAscent() const;
    int GetDescent() const;
    int GetHeight() const; // ascent + descent
    int GetCharAdvance(unsigned char c);
    // The widest line; lines end at "\r\n", "\r" or "\n", as a measuring DrawText sees them.
    int MeasureText(std::string_view text);

    // Draws one line with its cell's top-left corner at (x, y) into 0x00RRGGBB pixels (pitch in pixels),
    // moving each covered pixel toward rgb by the glyph's coverage; what falls outside is cut.
    void DrawText(uint32_t* pixels, int width, int height, int pitch, int x, int y, std::string_view text,
                  uint32_t rgb);

    // A character's cached coverage as DrawText lays it: the bitmap's corner relative to the pen on the
    // baseline, rows of mWidth bytes. Valid until the face is destroyed.
    struct GlyphCoverage
    {
        int mAdvance = 0;
        int mLeft = 0;
        int mTop = 0;
        int mWidth = 0;
        int mRows = 0;
        const uint8_t* mCoverage = nullptr;
    };
    GlyphCoverage GetGlyphCoverage(unsigned char c);

    // One pixel moved toward rgb by coverage (1..255), channel by channel, as DrawText moves it.
    static uint32_t BlendCoverage(uint32_t pixel, uint32_t rgb, int coverage)
    {
        uint32_t out = 0;
        for (int shift = 16; shift >= 0; shift -= 8) {
            const int c = static_cast<int>((rgb >> shift) & 0xFF);
            int v = static_cast<int>((pixel >> shift) & 0xFF);
            v += ((c - v) * coverage + (c >= v ? 127 : -127)) / 255;
            out |= static_cast<uint32_t>(v) << shift;
        }
        return out;
    }

private:
    struct Impl;
    explicit FontFace(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> mImpl;
};

// Tests pin a family to a font file so that metrics do not depend on what is installed; an empty path
// removes the pin.
void PinFontFamily(const std::string& family, const std::string& filePath);

} // namespace Platform
