/*
 * Finds the font file for a requested family, opens it at a size reckoned as GDI does, and
 * measures and draws Windows-1252 text with it. FontFace::Open tries the pinned families, then
 * Fontconfig, and settles scale, line metrics and synthetic styles once. Glyphs are rendered by
 * FreeType on first use and kept in the face, so measuring and drawing share the same whole-pixel
 * advances. One lock guards the shared state while faces open and close; the glyph cache has none,
 * so a face must not be used by two threads at once.
 */
#include "platform/FontEngine.h"

#include "platform/DebugOutput.h"
#include "platform/Folders.h"
#include "platform/TextEncoding.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <vector>

namespace Platform {

namespace {

// GDI's size for a zero height, and a bound that keeps a hostile size from asking for giant bitmaps.
constexpr int DEFAULT_EM_PIXELS = 16;
constexpr int MAX_EM_PIXELS = 1024;
// The slant GDI gives a face that has no italic of its own (about 12 degrees).
constexpr FT_Fixed SYNTHETIC_SLANT = 0x0366A;

// Used only when the program's own configuration is missing: the system fonts and the catch-all face.
constexpr const char* FALLBACK_CONFIG = R"(<?xml version="1.0"?>
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <match target="pattern"><edit name="family" mode="append_last"><string>DejaVu Sans</string></edit></match>
</fontconfig>
)";

// Library, configuration and pins are shared by every face; opening and closing faces is serialised.
// The state is never destroyed: fonts held by globals may close after static destructors have run.
struct EngineState
{
    // FreeType needs calls that create or destroy faces of one library to be serialised, so this
    // is held for those as well as for the members below.
    std::mutex mLock;
    FT_Library mLibrary = nullptr;
    FcConfig* mConfig = nullptr;
    // Family name in ASCII lower case to font file path.
    std::map<std::string, std::string> mPins;
};

EngineState& State()
{
    static EngineState* state = new EngineState;
    return *state;
}

// Under the state's lock.
FT_Library Library(EngineState& state)
{
    // A failure leaves null behind, so the next Open tries again.
    if (!state.mLibrary && FT_Init_FreeType(&state.mLibrary) != 0)
        state.mLibrary = nullptr;
    return state.mLibrary;
}

// Call under the state's lock. The configuration is built once and then kept, so fonts installed
// later are not seen until the program restarts.
FcConfig* Config(EngineState& state)
{
    if (state.mConfig)
        return state.mConfig;
    FcConfig* config = FcConfigCreate();
    if (!config)
        return nullptr;
    std::string path = GetProgramFolder() + "/fonts/lumo-fonts.conf";
    if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.c_str()), FcFalse)) {
        DebugOutput("Font configuration " + path + " not found; using the system fonts without aliases\n");
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(FALLBACK_CONFIG), FcFalse);
    }
    // Must follow the loading, which supplies the folders to scan.
    FcConfigBuildFonts(config);
    state.mConfig = config;
    return config;
}

// Call under the state's lock. A pin wins whatever the style asked for. Fontconfig gives the
// nearest match, not an exact one, so the file may belong to another family or lack the weight or
// slant; Open makes up the missing style.
bool FindFile(EngineState& state, const FontRequest& request, std::string* file, int* index)
{
    auto pin = state.mPins.find(AsciiLower(request.mFamily));
    if (pin != state.mPins.end()) {
        *file = pin->second;
        *index = 0;
        return true;
    }
    FcConfig* config = Config(state);
    if (!config)
        return false;
    std::string family = Cp1252ToUtf8(request.mFamily);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, request.mBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, request.mItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configuration's rules, aliases among them, come first; the defaults then fill what is
    // still unset. FcFontMatch expects both steps to be done.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    bool found = false;
    FcChar8* matched = nullptr;
    // The matched string belongs to match, so it is copied before match is destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &matched) == FcResultMatch) {
        *file = reinterpret_cast<const char*>(matched);
        if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch)
            *index = 0;
        found = true;
    }
    if (match)
        FcPatternDestroy(match);
    return found;
}

// Rounds 26.6 fixed point to whole pixels, halves upwards: 96 (1.5) gives 128 >> 6 = 2, and 90
// gives 1.
int Round26(FT_Pos value)
{
    return static_cast<int>((value + 32) >> 6);
}

// The code point of each Windows-1252 byte, from the layer's own conversion.
const std::array<uint32_t, 256>& CodePoints()
{
    // Built on first use by decoding the UTF-8 of each byte. For the euro sign, E2 82 AC gives
    // 0x2000 | 0x80 | 0x2C = 0x20AC. A result of any other length leaves the byte's own value.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (int i = 0; i < 256; ++i) {
            char c = static_cast<char>(i);
            std::string u = Cp1252ToUtf8(std::string_view(&c, 1));
            const auto* b = reinterpret_cast<const unsigned char*>(u.data());
            if (u.size() == 1)
                t[i] = b[0];
            else if (u.size() == 2)
                t[i] = ((b[0] & 0x1Fu) << 6) | (b[1] & 0x3Fu);
            else if (u.size() == 3)
                t[i] = ((b[0] & 0x0Fu) << 12) | ((b[1] & 0x3Fu) << 6) | (b[2] & 0x3Fu);
            else
                t[i] = static_cast<uint32_t>(i);
        }
        return t;
    }();
    return table;
}

} // namespace

struct FontFace::Impl
{
    struct Glyph
    {
        bool mLoaded = false;
        int mAdvance = 0;
        int mLeft = 0; // bitmap origin relative to the pen on the baseline
        // Counted upwards from the baseline to the top row of the bitmap.
        int mTop = 0;
        int mWidth = 0;
        int mRows = 0;
        // One byte per pixel, mWidth times mRows without padding, top row first; empty for a glyph
        // without ink, such as a space.
        std::vector<uint8_t> mCoverage;
    };

    FontRequest mRequest;
    std::string mFile;
    FT_Face mFace = nullptr;
    bool mFakeBold = false;
    bool mFakeItalic = false;
    int mAscent = 0;
    int mDescent = 0;
    int mUnderlineTop = 0; // rows below the baseline
    int mUnderlineThickness = 1;
    std::array<Glyph, 256> mGlyphs;

    // Takes the state's lock itself, so a face must not be destroyed by code that already holds
    // it.
    ~Impl()
    {
        if (mFace) {
            EngineState& state = State();
            std::lock_guard<std::mutex> lock(state.mLock);
            FT_Done_Face(mFace);
        }
    }

    // Renders the glyph on the first request. The array never moves, so the reference holds as
    // long as the Impl does.
    Glyph& GetGlyph(unsigned char c)
    {
        Glyph& glyph = mGlyphs[c];
        if (glyph.mLoaded)
            return glyph;
        // Set before the attempt, so a glyph that fails is not tried again: it stays without
        // pixels, and without an advance if loading itself failed.
        glyph.mLoaded = true;
        FT_UInt index = FT_Get_Char_Index(mFace, CodePoints()[c]);
        // Embedded bitmaps are refused because the synthetic styles below need an outline to work
        // on.
        if (FT_Load_Glyph(mFace, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
            return glyph;
        FT_GlyphSlot slot = mFace->glyph;
        // The extra pixel matches the 64 units (one pixel) by which the emboldening below widens
        // the outline.
        glyph.mAdvance = Round26(slot->advance.x) + (mFakeBold ? 1 : 0);
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (mFakeBold)
                FT_Outline_EmboldenXY(&slot->outline, 64, 0);
            // Moves each point right by about 0.21 of its height: 10 pixels above the baseline
            // gives 2 pixels, and parts below it go left. This has to come before rendering, which
            // turns the outline into a bitmap.
            if (mFakeItalic) {
                FT_Matrix shear = {0x10000, SYNTHETIC_SLANT, 0, 0x10000};
                FT_Outline_Transform(&slot->outline, &shear);
            }
        }
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
            return glyph;
        glyph.mLeft = slot->bitmap_left;
        glyph.mTop = slot->bitmap_top;
        glyph.mWidth = static_cast<int>(bitmap.width);
        glyph.mRows = static_cast<int>(bitmap.rows);
        glyph.mCoverage.resize(static_cast<size_t>(glyph.mWidth) * glyph.mRows);
        for (int row = 0; row < glyph.mRows; ++row) {
            // FreeType's rows may be padded, so each is found by pitch and stored tightly.
            const uint8_t* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
            std::copy(src, src + glyph.mWidth,
                      glyph.mCoverage.begin() + static_cast<ptrdiff_t>(row) * glyph.mWidth);
        }
        return glyph;
    }

    // Adds rounded advances without kerning, exactly as DrawText moves its pen; ink that overhangs
    // the last advance is not counted.
    int MeasureLine(std::string_view line)
    {
        int width = 0;
        for (char c : line)
            width += GetGlyph(static_cast<unsigned char>(c)).mAdvance;
        return width;
    }
};

// Null when no file is found or the face cannot be opened, scaled or sized. The lock covers lookup
// and opening; the rest touches the new face alone, and a later failure leaves closing it to
// Impl's destructor.
std::unique_ptr<FontFace> FontFace::Open(const FontRequest& request)
{
    auto impl = std::make_unique<Impl>();
    impl->mRequest = request;
    {
        EngineState& state = State();
        std::lock_guard<std::mutex> lock(state.mLock);
        FT_Library library = Library(state);
        int index = 0;
        if (!library || !FindFile(state, request, &impl->mFile, &index))
            return nullptr;
        if (FT_New_Face(library, impl->mFile.c_str(), index, &impl->mFace) != 0) {
            // Keeps the destructor from closing a face that was never opened.
            impl->mFace = nullptr;
            return nullptr;
        }
    }
    FT_Face face = impl->mFace;
    if (!FT_IS_SCALABLE(face))
        return nullptr;
    // GetGlyph looks characters up by Unicode code point, so this map must be the current one.
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);

    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // A weight class from 600 counts as bold even without the flag, so such a face is not
    // thickened further.
    bool faceBold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0 || (os2 && os2->usWeightClass >= 600);
    bool faceItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    impl->mFakeBold = request.mBold && !faceBold;
    impl->mFakeItalic = request.mItalic && !faceItalic;

    // GDI's cell: the Windows ascent and descent of the face, else the horizontal header's.
    long ascentUnits = face->ascender;
    long descentUnits = -face->descender;
    // FreeType marks a missing table with version 0xFFFF; two zero values would give a cell
    // without height.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent != 0) {
        ascentUnits = os2->usWinAscent;
        descentUnits = os2->usWinDescent;
    }
    long cellUnits = std::max(1L, ascentUnits + descentUnits);
    long em = DEFAULT_EM_PIXELS;
    // A negative height is the em size itself, a positive one the whole cell. With 2048 units per
    // em and a cell of 1900 + 500 units, height 16 gives (32768 + 1200) / 2400 = 14.
    if (request.mHeight < 0)
        em = -static_cast<long>(request.mHeight);
    else if (request.mHeight > 0)
        em = (static_cast<long>(request.mHeight) * face->units_per_EM + cellUnits / 2) / cellUnits;
    em = std::clamp(em, 1L, static_cast<long>(MAX_EM_PIXELS));
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0)
        return nullptr;
    // Valid once the size is set; it turns font units into 26.6 pixels. At em 14 with 2048 units,
    // 1900 gives 831, so 13 rows, and 500 gives 219, so 3 rows.
    FT_Fixed yScale = face->size->metrics.y_scale;
    impl->mAscent = Round26(FT_MulFix(ascentUnits, yScale));
    impl->mDescent = Round26(FT_MulFix(descentUnits, yScale));
    int thickness = Round26(FT_MulFix(face->underline_thickness, yScale));
    impl->mUnderlineThickness = std::max(1, thickness);
    // The font gives the middle of the stroke, negative below the baseline. Half the thickness
    // leads up to its top row, which is kept at least one row below the baseline.
    int centre = Round26(FT_MulFix(-face->underline_position, yScale));
    impl->mUnderlineTop = std::max(1, centre - impl->mUnderlineThickness / 2);
    return std::unique_ptr<FontFace>(new FontFace(std::move(impl)));
}

FontFace::FontFace(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}

// Defined here because deleting the Impl needs its complete type.
FontFace::~FontFace() = default;

const FontRequest& FontFace::GetRequest() const
{
    return mImpl->mRequest;
}

const std::string& FontFace::GetFilePath() const
{
    return mImpl->mFile;
}

bool FontFace::IsBoldSynthesised() const
{
    return mImpl->mFakeBold;
}

bool FontFace::IsItalicSynthesised() const
{
    return mImpl->mFakeItalic;
}

int FontFace::GetAscent() const
{
    return mImpl->mAscent;
}

int FontFace::GetDescent() const
{
    return mImpl->mDescent;
}

int FontFace::GetHeight() const
{
    return mImpl->mAscent + mImpl->mDescent;
}

int FontFace::GetCharAdvance(unsigned char c)
{
    return mImpl->GetGlyph(c).mAdvance;
}

// Width of the widest line. "\r\n" is one break, a lone '\r' or '\n' also one: "ab\r\ncde"
// measures "ab", goes on at 4 and measures "cde". Empty text gives 0.
int FontFace::MeasureText(std::string_view text)
{
    int widest = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        widest = std::max(widest, mImpl->MeasureLine(text.substr(start, end - start)));
        if (end == text.size())
            break;
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return widest;
}

// The coverage pointer leads into the face's cache and must not outlive the face; it is null for a
// glyph without pixels.
FontFace::GlyphCoverage FontFace::GetGlyphCoverage(unsigned char c)
{
    const Impl::Glyph& glyph = mImpl->GetGlyph(c);
    return GlyphCoverage{glyph.mAdvance, glyph.mLeft,  glyph.mTop,
                         glyph.mWidth,   glyph.mRows, glyph.mCoverage.empty() ? nullptr : glyph.mCoverage.data()};
}

// The point x, y is the top left of the cell, not the baseline, and pitch counts pixels, not
// bytes. Unlike MeasureText this does not break lines: '\r' and '\n' are treated as glyphs, so the
// caller splits the text.
void FontFace::DrawText(uint32_t* pixels, int width, int height, int pitch, int x, int y,
                        std::string_view text, uint32_t rgb)
{
    auto blend = [&](int px, int py, int coverage) {
        // Clips each pixel, so text may start or end outside the target on any side.
        if (px < 0 || py < 0 || px >= width || py >= height || coverage <= 0)
            return;
        uint32_t& d = pixels[static_cast<ptrdiff_t>(py) * pitch + px];
        d = BlendCoverage(d, rgb, coverage);
    };
    const int baseline = y + mImpl->mAscent;
    int pen = x;
    for (char c : text) {
        const Impl::Glyph& glyph = mImpl->GetGlyph(static_cast<unsigned char>(c));
        for (int row = 0; row < glyph.mRows; ++row) {
            int py = baseline - glyph.mTop + row;
            if (py < 0 || py >= height)
                continue;
            for (int col = 0; col < glyph.mWidth; ++col)
                blend(pen + glyph.mLeft + col, py,
                      glyph.mCoverage[static_cast<size_t>(row) * glyph.mWidth + col]);
        }
        pen += glyph.mAdvance;
    }
    // Comes after the glyphs because pen now marks the end of the text; the line runs through
    // spaces too.
    if (mImpl->mRequest.mUnderline) {
        for (int row = 0; row < mImpl->mUnderlineThickness; ++row)
            for (int px = x; px < pen; ++px)
                blend(px, baseline + mImpl->mUnderlineTop + row, 255);
    }
}

// Affects later calls of Open; open faces keep their file. The path is not checked here, and one
// that cannot be opened makes Open fail rather than turn to Fontconfig. An empty path removes the
// pin.
void PinFontFamily(const std::string& family, const std::string& filePath)
{
    EngineState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    if (filePath.empty())
        state.mPins.erase(AsciiLower(family));
    else
        state.mPins[AsciiLower(family)] = filePath;
}

} // namespace Platform
