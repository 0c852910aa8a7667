#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct jpeg_compress_struct;

// The image-file front end: turns a file name into decoded ARGB pixels and writes PNG and JPEG files.
namespace ImageLib {

// A decoded picture: width x height pixels 0xAARRGGBB, row-major, top row first.
class Image
{
public:
    Image() = default;
    virtual ~Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    uint32_t* GetBits() { return mBits.get(); }
    const uint32_t* GetBits() const { return mBits.get(); }
    size_t PixelCount() const { return size_t(mWidth > 0 ? mWidth : 0) * size_t(mHeight > 0 ? mHeight : 0); }

    int mWidth = 0;
    int mHeight = 0;
    std::unique_ptr<uint32_t[]> mBits;
};

// RGB given to a picture that exists only as an alpha file. Changed around single loads, on the thread that
// loads.
extern uint32_t gAlphaComposeColor;
// JPEG-2000 pictures get alpha 255 in every pixel.
extern bool gJ2KForceOpaque;

// Largest width or height any reader accepts, and the largest decoded picture in bytes: outside files cannot
// make us allocate more.
inline constexpr int MAX_IMAGE_DIMENSION = 16384;
inline constexpr size_t MAX_IMAGE_BYTES = size_t(256) * 1024 * 1024;

// Bytes of a width x height ARGB picture, or 0 when a size is not positive or past the limits.
size_t PictureBytes(int64_t width, int64_t height);
// A picture of that size with its pixels allocated, or null when the size is refused or memory runs out.
std::unique_ptr<Image> NewPicture(int width, int height);

// Tries the known kinds for the name (see the .cpp for the order) and merges an alpha file when asked.
std::unique_ptr<Image> GetImage(const std::string& name, bool lookForAlpha);

std::unique_ptr<Image> ReadTGA(const std::string& fileName);
std::unique_ptr<Image> ReadJPEG(const std::string& fileName);
std::unique_ptr<Image> ReadPNG(const std::string& fileName);
std::unique_ptr<Image> ReadGIF(const std::string& fileName);
std::unique_ptr<Image> ReadJPEG2000(const std::string& fileName);

bool WritePNG(const std::string& path, const Image& image);
// Always at quality 80, without chroma subsampling.
bool WriteJPEG(const std::string& path, const Image& image);

// One table set: 12 quantisation tables of 64 entries in natural order, coarsest first.
using JPEGTableSet = std::array<std::array<uint8_t, 64>, 12>;
extern const JPEGTableSet gJPEGLuminanceTables;
extern const JPEGTableSet gJPEGChrominanceTables;
// Builds the compressor's quantisation table in slot from the set, interpolated for quality 0..100.
void SetJPEGQuality(int quality, const JPEGTableSet& tables, jpeg_compress_struct* compressor, int slot);

// The optional JPEG-2000 codec module; without it JPEG-2000 files are not found.
void LoadJ2KCodec();
void FreeJ2KCodec();

} // namespace ImageLib
