// Images cut into texture pieces: piece sizes, formats, upload and read-back.
#include "display/TexturePieces.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "display/D3DInterface.h"
#include "display/DDInterface.h"
#include "foundation/AutoCrit.h"
#include "graphics/MemoryImage.h"

namespace Lumo {

using namespace Platform;

namespace {

// Turns an image into one or more textures small enough for the renderer, and can read the pixels
// back from them. CreateImageTexture is the way in: Refresh compares the image with what was last
// built, and CreateTextures then picks a format, has SplitImage lay out the grid if the old one
// does not fit, and uploads each piece. GetPiece later finds the texture and coordinates for a
// part of the image, so it needs a finished layout. RecoverPixels runs the upload backwards, and
// RemoveImageTexture ends the textures' life.
constexpr int TABLE_SIZE = 1024;

// One texture format: its code and the pixel format that describes it. The codes are also used as
// bits in gSupportedTextureFormats, so each has to keep a bit of its own.
struct FormatRow
{
    int32_t mCode;
    uint32_t mFlags;
    uint32_t mBits;
    uint32_t mAlpha, mRed, mGreen, mBlue;
};

constexpr FormatRow FORMATS[] = {
    {TEXTURE_FORMAT_A8R8G8B8, DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF000000, 0x00FF0000, 0x0000FF00,
     0x000000FF},
    {TEXTURE_FORMAT_A4R4G4B4, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0xF000, 0x0F00, 0x00F0, 0x000F},
    {TEXTURE_FORMAT_R5G6B5, DDPF_RGB, 16, 0, 0xF800, 0x07E0, 0x001F},
    {TEXTURE_FORMAT_PALETTE8, DDPF_RGB | DDPF_PALETTEINDEXED8, 8, 0, 0, 0, 0},
};

// Maps a side to a piece size, worked out once on first use. The next power of two is taken if it
// wastes at most 64 pixels, so 200 gives 256. Otherwise the size is halved until the remainder is
// under 64 or itself a power of two: 300 gives 256 (remainder 44), and 700 passes 512 and 256
// (remainder 188) to reach 128 (remainder 60). The search ends at 64 at the latest, where the
// remainder is always smaller.
const std::array<int, TABLE_SIZE>& PieceSizeTable()
{
    static const std::array<int, TABLE_SIZE> table = [] {
        std::array<int, TABLE_SIZE> t{};
        for (int i = 0; i < TABLE_SIZE; ++i) {
            int b = static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::max(i, 1))));
            if (b - i <= 64) {
                t[static_cast<size_t>(i)] = b;
                continue;
            }
            int c = b / 2;
            while (i % c >= 64 && !std::has_single_bit(static_cast<unsigned>(i % c)))
                c /= 2;
            t[static_cast<size_t>(i)] = c;
        }
        return t;
    }();
    return table;
}

int BytesPerTexel(int32_t format)
{
    return format == TEXTURE_FORMAT_PALETTE8 ? 1 : format == TEXTURE_FORMAT_A8R8G8B8 ? 4 : 2;
}

// Keeps the top bits of each channel: 0xFF8040C0 becomes 0xF84C in A4R4G4B4 and 0x8218 in R5G6B5,
// which drops the alpha. Other formats pass through unchanged.
uint32_t PackTexel(uint32_t v, int32_t format)
{
    switch (format) {
    case TEXTURE_FORMAT_A4R4G4B4:
        return (v >> 16 & 0xF000) | (v >> 12 & 0x0F00) | (v >> 8 & 0x00F0) | (v >> 4 & 0x000F);
    case TEXTURE_FORMAT_R5G6B5:
        return (v >> 8 & 0xF800) | (v >> 5 & 0x07E0) | (v >> 3 & 0x001F);
    default:
        return v;
    }
}

// The reverse of PackTexel, with the lost low bits left at 0: 0xF84C comes back as 0xF08040C0, and
// white in R5G6B5 as 0xFFF8FCF8. The palette is read only for the indexed format.
uint32_t UnpackTexel(uint32_t v, int32_t format, const uint32_t* palette)
{
    switch (format) {
    case TEXTURE_FORMAT_A4R4G4B4:
        return (v & 0xF000) << 16 | (v & 0x0F00) << 12 | (v & 0x00F0) << 8 | (v & 0x000F) << 4;
    case TEXTURE_FORMAT_R5G6B5:
        return 0xFF000000 | (v & 0xF800) << 8 | (v & 0x07E0) << 5 | (v & 0x001F) << 3;
    case TEXTURE_FORMAT_PALETTE8: {
        uint32_t e = palette[v & 0xFF];
        // Palette entries hold red in the low byte, so red and blue change places, as they did
        // when CreateTextures filled the palette.
        return (e & 0xFF00FF00) | (e & 0xFF) << 16 | (e >> 16 & 0xFF);
    }
    default:
        return v;
    }
}

// Writes the low byte first, one byte at a time, so p needs no alignment. LoadTexel reads in the
// same order.
void StoreTexel(uint8_t* p, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t LoadTexel(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

} // namespace

const char* GetTextureFormatName(int32_t format)
{
    switch (format) {
    case TEXTURE_FORMAT_A8R8G8B8:
        return "A8R8G8B8";
    case TEXTURE_FORMAT_A4R4G4B4:
        return "A4R4G4B4";
    case TEXTURE_FORMAT_R5G6B5:
        return "R5G6B5";
    case TEXTURE_FORMAT_PALETTE8:
        return "Palette8";
    default:
        return "";
    }
}

// Flags and bit count must match exactly, so a format with an extra flag is not recognized.
// Channel masks mean nothing for an indexed format and are not compared there.
int32_t GetTextureFormat(const DDPixelFormat& format)
{
    for (const FormatRow& row : FORMATS) {
        if (format.mFlags != row.mFlags || format.mRGBBitCount != row.mBits)
            continue;
        if (row.mCode == TEXTURE_FORMAT_PALETTE8)
            return row.mCode;
        if (format.mRGBAlphaBitMask == row.mAlpha && format.mRBitMask == row.mRed &&
            format.mGBitMask == row.mGreen && format.mBBitMask == row.mBlue)
            return row.mCode;
    }
    return TEXTURE_FORMAT_NONE;
}

void MakeTexturePixelFormat(int32_t format, DDPixelFormat& out)
{
    // Cleared first, so a code that is not in the table leaves an empty format.
    out = DDPixelFormat{};
    for (const FormatRow& row : FORMATS)
        if (row.mCode == format) {
            out.mFlags = row.mFlags;
            out.mRGBBitCount = row.mBits;
            out.mRGBAlphaBitMask = row.mAlpha;
            out.mRBitMask = row.mRed;
            out.mGBitMask = row.mGreen;
            out.mBBitMask = row.mBlue;
        }
}

// An enumeration callback: formatBits points to an int that collects the code of each format
// reported, and the return value asks for the next one.
int32_t AddTextureFormat(DDPixelFormat* format, void* formatBits)
{
    *static_cast<int*>(formatBits) |= GetTextureFormat(*format);
    return D3DENUMRET_OK;
}

// Sides beyond the table are treated as 1023, which gives 1024. The result can be smaller than the
// side, and the image then takes several pieces.
int PieceSizeFor(int side)
{
    return PieceSizeTable()[static_cast<size_t>(std::clamp(side, 0, TABLE_SIZE - 1))];
}

// Replaces the wanted size with a texture size within the renderer's limits. With powerOfTwo the
// result holds the whole side unless the maximum cuts it, while the table may answer with less.
// The fixed 64 hint skips the limits altogether.
void D3DInterface::GetTextureSize(int& width, int& height, bool powerOfTwo, int hints)
{
    if (hints & TEXTURE_HINT_FIXED64) {
        width = height = 64;
        return;
    }
    auto fit = [&](int side, int maximum) {
        if (side >= maximum)
            return maximum;
        if (powerOfTwo || (hints & TEXTURE_HINT_POW2))
            return static_cast<int>(std::bit_ceil(static_cast<unsigned>(std::max(side, 1))));
        return PieceSizeFor(side);
    };
    width = std::max(fit(width, gMaxTextureWidth), gMinTextureWidth);
    height = std::max(fit(height, gMaxTextureHeight), gMinTextureHeight);
    // Doubles the shorter side until the ratio is allowed: with a limit of 8, 1024 by 64 becomes
    // 1024 by 128. The limit must be at least 1 and both sides above 0, or the loops would not
    // end. The 64-bit type keeps the product from overflowing.
    int64_t aspect = gMaxTextureAspectRatio;
    if (height < width)
        while (width > aspect * height)
            height *= 2;
    else if (width < height)
        while (height > aspect * width)
            width *= 2;
}

TexturePieces::~TexturePieces()
{
    ReleaseTextures();
}

void TexturePieces::SplitImage(MemoryImage* image)
{
    int w = image->mWidth;
    int h = image->mHeight;
    int hints = image->mTextureFlags;
    mPieceWidth = w;
    mPieceHeight = h;
    D3DInterface::GetTextureSize(mPieceWidth, mPieceHeight, false, hints);
    // Neighbouring pieces share one pixel column or row, so filtering at a seam finds the same
    // colours on both sides. An image 300 wide gets pieces of 256 with a step of 255, which makes
    // two columns.
    mStepX = w > mPieceWidth ? mPieceWidth - 1 : mPieceWidth;
    mStepY = h > mPieceHeight ? mPieceHeight - 1 : mPieceHeight;
    mColumns = (w + mStepX - 1) / mStepX;
    mRows = (h + mStepY - 1) / mStepY;
    // What is left for the last column and row. In the example 300 - 255 = 45 pixels remain, which
    // fit a texture 64 wide.
    const int lastW = w - (mColumns - 1) * mStepX, lastH = h - (mRows - 1) * mStepY;
    int rightW = mPieceWidth, rightH = mPieceHeight;
    if (lastW < mPieceWidth) {
        rightW = lastW;
        // Asks for a power of two because a size from the table could be smaller than the
        // remainder and cut off the image's edge.
        D3DInterface::GetTextureSize(rightW, rightH, true, hints);
    }
    int bottomW = mPieceWidth, bottomH = mPieceHeight;
    if (lastH < mPieceHeight) {
        bottomH = lastH;
        D3DInterface::GetTextureSize(bottomW, bottomH, true, hints);
    }
    // The corner piece takes both reduced sides, and that pair may break the minimum or the aspect
    // limit, so it is fitted again.
    int cornerW = rightW, cornerH = bottomH;
    D3DInterface::GetTextureSize(cornerW, cornerH, true, hints);
    mPieces.assign(static_cast<size_t>(mColumns) * static_cast<size_t>(mRows),
                   TexturePiece{nullptr, mPieceWidth, mPieceHeight});
    for (int row = 0; row < mRows; ++row)
        for (int column = 0; column < mColumns; ++column) {
            TexturePiece& piece = mPieces[static_cast<size_t>(row) * static_cast<size_t>(mColumns) +
                                          static_cast<size_t>(column)];
            bool lastColumn = column == mColumns - 1;
            bool lastRow = row == mRows - 1;
            if (lastColumn && lastRow) {
                piece.mWidth = cornerW;
                piece.mHeight = cornerH;
            } else if (lastColumn) {
                piece.mWidth = rightW;
                piece.mHeight = rightH;
            } else if (lastRow) {
                piece.mWidth = bottomW;
                piece.mHeight = bottomH;
            }
        }
    // The image size counted in steps, not in textures: 300 / 255 is about 1.18.
    mMaxU = static_cast<float>(w) / static_cast<float>(mStepX);
    mMaxV = static_cast<float>(h) / static_cast<float>(mStepY);
}

void TexturePieces::CreateTextures(MemoryImage* image, D3DInterface* renderer)
{
    // Both calls come before the choice of format, which depends on mHasAlpha and mHasTrans.
    image->FreeSoftwareCaches();
    image->RefreshAlphaFlags();
    int32_t format = TEXTURE_FORMAT_A8R8G8B8;
    // An opaque image needs no alpha bits, so 16 bits per pixel will do unless the hint asks to
    // keep 32.
    if (!image->mHasAlpha && !image->mHasTrans && (gSupportedTextureFormats & TEXTURE_FORMAT_R5G6B5) &&
        (image->mTextureFlags & TEXTURE_HINT_KEEP_8888) == 0)
        format = TEXTURE_FORMAT_R5G6B5;
    DirectDrawPalette* palette = nullptr;
    // An image with a colour table takes one byte per pixel if a palette can be made, whatever was
    // chosen above. If that fails, the format is struck from the global set, so later images do
    // not try it, and the earlier choice stands.
    if (image->mColorTable && image->mColorIndices && (gSupportedTextureFormats & TEXTURE_FORMAT_PALETTE8) &&
        renderer->mDD7) {
        uint32_t entries[256];
        for (int i = 0; i < 256; ++i) {
            uint32_t c = image->mColorTable[static_cast<size_t>(i)];
            entries[i] = (c & 0xFF00FF00) | (c & 0xFF) << 16 | (c >> 16 & 0xFF);
        }
        if (renderer->mDD7->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256 | DDPCAPS_ALPHA, entries,
                                          &palette) == DD_OK &&
            palette)
            format = TEXTURE_FORMAT_PALETTE8;
        else
            gSupportedTextureFormats &= ~TEXTURE_FORMAT_PALETTE8;
    }
    // Only a 32-bit choice is reduced here, either by the image's own hint or because the renderer
    // has no A8R8G8B8.
    if (format == TEXTURE_FORMAT_A8R8G8B8 && (((image->mTextureFlags & TEXTURE_HINT_PREFER_4444) &&
                                               (gSupportedTextureFormats & TEXTURE_FORMAT_A4R4G4B4)) ||
                                              (gSupportedTextureFormats & TEXTURE_FORMAT_A8R8G8B8) == 0))
        format = TEXTURE_FORMAT_A4R4G4B4;

    // With the same size, format and hints the old textures are kept and only their pixels are
    // written again.
    bool reuse = mBuiltWidth == image->mWidth && mBuiltHeight == image->mHeight && format == mFormat &&
                 mHintFlags == image->mTextureFlags && !mPieces.empty() && mPieces[0].mTexture;
    if (!reuse) {
        // Also releases the old palette and sets the byte count to 0, so the counting below starts
        // afresh.
        ReleaseTextures();
        mFormat = format;
        mHintFlags = image->mTextureFlags;
        SplitImage(image);
    }
    if (mPalette)
        mPalette->Release();
    // Takes over the reference from CreatePalette, and ReleaseTextures gives it up. Kept textures
    // still refer to the former palette, so they are given the new one next.
    mPalette = palette;
    if (reuse && mPalette)
        for (TexturePiece& piece : mPieces)
            piece.mTexture->SetPalette(mPalette);
    // A palette is 256 entries of 4 bytes. For kept textures it has been counted already.
    if (mPalette && !reuse)
        mTextureBytes += 1024;

    int bytes = BytesPerTexel(format);
    for (int row = 0; row < mRows; ++row)
        for (int column = 0; column < mColumns; ++column) {
            TexturePiece& piece = mPieces[static_cast<size_t>(row) * static_cast<size_t>(mColumns) +
                                          static_cast<size_t>(column)];
            if (!reuse) {
                piece.mTexture = renderer->CreateTextureSurface(piece.mWidth, piece.mHeight, format);
                if (!piece.mTexture) {
                    // The pieces made so far stay in mPieces. No chosen format equals
                    // TEXTURE_FORMAT_NONE, so the next attempt cannot reuse them and releases them
                    // first.
                    mFormat = TEXTURE_FORMAT_NONE;
                    return;
                }
                if (mPalette)
                    piece.mTexture->SetPalette(mPalette);
                mTextureBytes += piece.mWidth * piece.mHeight * bytes;
            }
            renderer->UploadTexturePiece(piece.mTexture, image, column * mStepX, row * mStepY,
                                         piece.mWidth, piece.mHeight, format);
        }
    mBuiltWidth = image->mWidth;
    mBuiltHeight = image->mHeight;
    // Refresh compares this count to learn whether the pixels have changed since the upload, and
    // RecoverPixels to learn whether the textures are still current.
    mBuiltChangeCount = image->mBitsChangedCount;
    mFormat = format;
}

void TexturePieces::Refresh(MemoryImage* image, D3DInterface* renderer)
{
    // After a failed build the format is TEXTURE_FORMAT_NONE, so each call tries again.
    if (mFormat != TEXTURE_FORMAT_NONE && mBuiltWidth == image->mWidth && mBuiltHeight == image->mHeight &&
        mBuiltChangeCount == image->mBitsChangedCount && mHintFlags == image->mTextureFlags)
        return;
    CreateTextures(image, renderer);
}

void TexturePieces::ReleaseTextures()
{
    // The layout in mPieces stays and only the textures go. The null pointer in the first piece
    // then prevents reuse in CreateTextures.
    for (TexturePiece& piece : mPieces)
        if (piece.mTexture) {
            piece.mTexture->Release();
            piece.mTexture = nullptr;
        }
    if (mPalette) {
        mPalette->Release();
        mPalette = nullptr;
    }
    mTextureBytes = 0;
}

// Width and height come in as the size wanted and go out as what this one piece can supply, so a
// caller covers a larger area by asking again from where the piece ended. Past the last column or
// row the size is 0 and the result null. The pieces keep ownership of the surface: no reference is
// added.
DirectDrawSurface* TexturePieces::GetPiece(int x, int y, int& width, int& height, float& left, float& top,
                                           float& right, float& bottom) const
{
    int column = x / mStepX;
    int row = y / mStepY;
    if (column < 0 || row < 0 || column >= mColumns || row >= mRows) {
        width = height = 0;
        return nullptr;
    }
    const TexturePiece& piece = PieceAt(column, row);
    int px = x - column * mStepX;
    int py = y - row * mStepY;
    // A piece's overlapping last column (row) is drawn by the next piece.
    int r = std::min(px + width, column == mColumns - 1 ? piece.mWidth : mStepX);
    int b = std::min(py + height, row == mRows - 1 ? piece.mHeight : mStepY);
    width = r - px;
    height = b - py;
    float tw = static_cast<float>(piece.mWidth);
    float th = static_cast<float>(piece.mHeight);
    // Coordinates are fractions of the texture, not of the image: 250 / 256 is about 0.977.
    left = static_cast<float>(px) / tw;
    top = static_cast<float>(py) / th;
    right = static_cast<float>(r) / tw;
    bottom = static_cast<float>(b) / th;
    return piece.mTexture;
}

// Returns null without a device or when a call fails. The caller owns the reference and has to
// release it.
DirectDrawSurface* D3DInterface::CreateTextureSurface(int width, int height, int32_t format)
{
    if (!mDevice || !mDD7 || CheckDXError("SetTexture NULL", mDevice->SetTexture(0, nullptr)))
        return nullptr;
    DDSurfaceDesc desc;
    desc.mSize = DDSURFACEDESC2_SIZE;
    desc.mFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.mWidth = static_cast<uint32_t>(width);
    desc.mHeight = static_cast<uint32_t>(height);
    desc.mCaps.mCaps = DDSCAPS_TEXTURE;
    // Leaves it to Direct3D to move the texture in and out of video memory.
    desc.mCaps2 = DDSCAPS2_D3DTEXTUREMANAGE;
    MakeTexturePixelFormat(format, desc.mPixelFormat);
    DirectDrawSurface* surface = nullptr;
    if (mDD7->CreateSurface(&desc, &surface) != DD_OK)
        return nullptr;
    return surface;
}

void D3DInterface::UploadTexturePiece(DirectDrawSurface* surface, MemoryImage* image, int x, int y, int width,
                                      int height, int32_t format)
{
    DDSurfaceDesc desc;
    desc.mSize = DDSURFACEDESC2_SIZE;
    if (CheckDXError("Lock Texture", surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr)))
        return;
    // Pieces at the right and bottom edge can be larger than what is left of the image, so only
    // the part inside it is copied.
    int n = std::min(width, image->mWidth - x);
    int m = std::min(height, image->mHeight - y);
    int bytes = BytesPerTexel(format);
    auto* base = static_cast<uint8_t*>(desc.mSurface);
    const bool indexed = format == TEXTURE_FORMAT_PALETTE8;
    // The indexed format copies indices and needs no full pixels, so GetPixels is not called for
    // it.
    const uint32_t* bits = indexed ? nullptr : image->GetPixels();
    const uint32_t* table = image->mColorIndices ? image->mColorTable.get() : nullptr;
    const uint8_t* indices = image->mColorIndices.get();
    for (int row = 0; row < m; ++row) {
        uint8_t* out = base + static_cast<ptrdiff_t>(row) * desc.mPitch;
        size_t source =
            static_cast<size_t>(y + row) * static_cast<size_t>(image->mWidth) + static_cast<size_t>(x);
        for (int col = 0; col < n; ++col) {
            uint32_t v;
            if (indexed)
                v = indices[source + static_cast<size_t>(col)];
            else if (table && indices)
                v = PackTexel(table[indices[source + static_cast<size_t>(col)]], format);
            else
                v = PackTexel(bits[source + static_cast<size_t>(col)], format);
            StoreTexel(out + static_cast<size_t>(col) * static_cast<size_t>(bytes), bytes, v);
        }
        // Repeats the last pixel once beyond the image, so filtering at the edge blends with the
        // same colour instead of texels never written. With 45 pixels in a texture 64 wide, column
        // 45 copies column 44.
        if (n > 0 && n < width)
            std::memcpy(out + static_cast<size_t>(n) * static_cast<size_t>(bytes),
                        out + static_cast<size_t>(n - 1) * static_cast<size_t>(bytes),
                        static_cast<size_t>(bytes));
    }
    // The same for the row below. It comes after the columns, so the repeated corner pixel is
    // copied along.
    if (m > 0 && m < height)
        std::memcpy(base + static_cast<ptrdiff_t>(m) * desc.mPitch,
                    base + static_cast<ptrdiff_t>(m - 1) * desc.mPitch, static_cast<size_t>(desc.mPitch));
    CheckDXError("Texture Unlock", surface->Unlock(nullptr));
}

// Makes the textures on first use and brings them up to date on later calls. The result tells
// whether the image has textures to draw with.
bool D3DInterface::CreateImageTexture(MemoryImage* image)
{
    bool made = false;
    if (!image->mTexture) {
        image->mTexture = new TexturePieces();
        made = true;
        if (mDisplay) {
            AutoCrit lock(mDisplay->mCritSect);
            mImageSet.insert(image);
        } else {
            mImageSet.insert(image);
        }
    }
    // Decided before the upload but carried out after it, because the upload reads the pixels.
    bool dropPixels = made && image->mDropBits;
    image->mTexture->Refresh(image, this);
    if (dropPixels)
        image->DropPixels();
    return image->mTexture->mFormat != TEXTURE_FORMAT_NONE;
}

// Fills the image's pixels from its textures. The caller must have allocated mBits, and textures
// older than the last pixel change are refused. Formats of 16 bits return only the bits they kept.
bool D3DInterface::RecoverPixels(MemoryImage* image)
{
    TexturePieces* pieces = image->mTexture;
    if (!pieces || pieces->mFormat == TEXTURE_FORMAT_NONE ||
        pieces->mBuiltChangeCount != image->mBitsChangedCount || !image->mBits)
        return false;
    uint32_t palette[256] = {};
    if (pieces->mPalette)
        pieces->mPalette->GetEntries(0, 256, palette);
    int bytes = BytesPerTexel(pieces->mFormat);
    uint32_t* bits = image->mBits.get();
    for (int row = 0; row < pieces->mRows; ++row)
        for (int column = 0; column < pieces->mColumns; ++column) {
            const TexturePiece& piece = pieces->PieceAt(column, row);
            int px = column * pieces->mStepX;
            int py = row * pieces->mStepY;
            DDSurfaceDesc desc;
            desc.mSize = DDSURFACEDESC2_SIZE;
            // A failure here leaves the pixels of earlier pieces already written, so after false
            // the contents of mBits are not complete.
            if (CheckDXError("Lock Texture",
                             piece.mTexture->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr)))
                return false;
            // Leaves out the padding beyond the image's edge. Pixels shared by two pieces are
            // written twice, with the same value.
            int n = std::min(piece.mWidth, image->mWidth - px);
            int m = std::min(piece.mHeight, image->mHeight - py);
            const auto* base = static_cast<const uint8_t*>(desc.mSurface);
            for (int y = 0; y < m; ++y)
                for (int x = 0; x < n; ++x) {
                    uint32_t v = LoadTexel(base + static_cast<ptrdiff_t>(y) * desc.mPitch +
                                               static_cast<ptrdiff_t>(x) * bytes,
                                           bytes);
                    bits[static_cast<size_t>(py + y) * static_cast<size_t>(image->mWidth) +
                         static_cast<size_t>(px + x)] = UnpackTexel(v, pieces->mFormat, palette);
                }
            CheckDXError("Texture Unlock", piece.mTexture->Unlock(nullptr));
        }
    return true;
}

// Deleting the pieces releases their textures and palette. An image without textures is only taken
// out of the set, under the display's lock if there is a display.
void D3DInterface::RemoveImageTexture(MemoryImage* image)
{
    if (image->mTexture) {
        delete image->mTexture;
        image->mTexture = nullptr;
    }
    if (mDisplay) {
        AutoCrit lock(mDisplay->mCritSect);
        mImageSet.erase(image);
    } else {
        mImageSet.erase(image);
    }
}

} // namespace Lumo
