#pragma once
#include <cstdint>
#include <vector>

#include "platform/DirectDraw.h"

namespace Lumo {

class D3DInterface;
class MemoryImage;

// Texture formats; the codes are also the bits of gSupportedTextureFormats.
enum TextureFormat : int32_t
{
    TEXTURE_FORMAT_NONE = 0,
    TEXTURE_FORMAT_A8R8G8B8 = 1,
    TEXTURE_FORMAT_A4R4G4B4 = 2,
    TEXTURE_FORMAT_R5G6B5 = 4,
    TEXTURE_FORMAT_PALETTE8 = 8,
};

// The texture hint flags of a memory image.
enum TextureHint : int32_t
{
    TEXTURE_HINT_POW2 = 1,
    TEXTURE_HINT_FIXED64 = 2,
    TEXTURE_HINT_PREFER_4444 = 4,
    TEXTURE_HINT_KEEP_8888 = 8,
};

// The format code of a pixel format, 0 for one that is not a texture format of ours.
int32_t GetTextureFormat(const Platform::DDPixelFormat& format);
void MakeTexturePixelFormat(int32_t format, Platform::DDPixelFormat& out);
// A texture-format enumeration callback: adds the format's bit to the int the context points to.
int32_t AddTextureFormat(Platform::DDPixelFormat* format, void* formatBits);

// "A8R8G8B8", "A4R4G4B4", "R5G6B5" or "Palette8" for a format code; "" for any other.
const char* GetTextureFormatName(int32_t format);

// The piece size for an image side of 0 to 1023 texels.
int PieceSizeFor(int side);

struct TexturePiece
{
    Platform::DirectDrawSurface* mTexture = nullptr;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
};

// One image cut into a grid of texture pieces, with the format and the image state they were built from.
class TexturePieces
{
public:
    TexturePieces() = default;
    TexturePieces(const TexturePieces&) = delete;
    TexturePieces& operator=(const TexturePieces&) = delete;
    ~TexturePieces();

    void SplitImage(MemoryImage* image);
    void CreateTextures(MemoryImage* image, D3DInterface* renderer);
    void Refresh(MemoryImage* image, D3DInterface* renderer);
    void ReleaseTextures();
    // The piece holding source point (x, y); width and height shrink to the part inside that piece.
    Platform::DirectDrawSurface* GetPiece(int x, int y, int& width, int& height, float& left, float& top,
                                          float& right, float& bottom) const;
    const TexturePiece& PieceAt(int column, int row) const
    {
        return mPieces[static_cast<size_t>(row) * static_cast<size_t>(mColumns) +
                       static_cast<size_t>(column)];
    }

    std::vector<TexturePiece> mPieces;
    Platform::DirectDrawPalette* mPalette = nullptr;
    int32_t mBuiltWidth = 0;
    int32_t mBuiltHeight = 0;
    int32_t mColumns = 0;
    int32_t mRows = 0;
    int32_t mPieceWidth = 64;
    int32_t mPieceHeight = 64;
    // The image's columns and rows each piece moves on by: one less than a piece where the image takes
    // more than one, so a piece also holds the first column (row) of the next and a filtered sample at
    // its edge blends the image's own neighbours, as drawing the whole image does.
    int32_t mStepX = 64;
    int32_t mStepY = 64;
    int32_t mBuiltChangeCount = 0;
    int32_t mTextureBytes = 0;
    float mMaxU = 0;
    float mMaxV = 0;
    int32_t mFormat = TEXTURE_FORMAT_NONE;
    int32_t mHintFlags = 0;
};

} // namespace Lumo
