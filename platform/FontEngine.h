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

private:
    struct Impl;
    explicit FontFace(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> mImpl;
};

// Tests pin a family to a font file so that metrics do not depend on what is installed; an empty path
// removes the pin.
void PinFontFamily(const std::string& family, const std::string& filePath);

} // namespace Platform
