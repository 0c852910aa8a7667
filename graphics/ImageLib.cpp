/*
 * Finds and decodes a picture by name and holds the size rules used when pixels are allocated.
 * GetImage splits the name into base and extension, ReadAnyKind runs the matching entries of
 * FILE_KINDS, and a separate alpha file may then be merged in. PictureBytes is the one place where
 * limits are checked, and NewPicture relies on it before it allocates.
 */
#include "graphics/ImageLib.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "foundation/PakFile.h"
#include "graphics/ImageLibFile.h"

namespace ImageLib {

uint32_t gAlphaComposeColor = 0xFFFFFF;
bool gJ2KForceOpaque = true;

size_t PictureBytes(int64_t width, int64_t height)
{
    // The sides are checked before multiplying: 16384 x 16384 x 4 is 2^30, which still fits a
    // 32-bit size_t. A picture of 8192 x 8192 lands exactly on the byte limit and is accepted.
    if (width <= 0 || height <= 0 || width > MAX_IMAGE_DIMENSION || height > MAX_IMAGE_DIMENSION)
        return 0;
    size_t bytes = size_t(width) * size_t(height) * 4;
    return bytes <= MAX_IMAGE_BYTES ? bytes : 0;
}

std::unique_ptr<Image> NewPicture(int width, int height)
{
    size_t bytes = PictureBytes(width, height);
    if (bytes == 0)
        return nullptr;
    std::unique_ptr<Image> image(new (std::nothrow) Image);
    if (!image)
        return nullptr;
    // The pixels are left uninitialised, so the caller must fill them all.
    image->mBits.reset(new (std::nothrow) uint32_t[bytes / 4]);
    if (!image->mBits)
        return nullptr;
    image->mWidth = width;
    image->mHeight = height;
    return image;
}

int64_t RemainingBytes(Lumo::PakHandle* file)
{
    int64_t here = Lumo::PakTell(file);
    // The size is found by seeking to the end and back, so the file must be seekable.
    if (here < 0 || Lumo::PakSeek(file, 0, SEEK_END) != 0)
        return -1;
    int64_t end = Lumo::PakTell(file);
    if (Lumo::PakSeek(file, here, SEEK_SET) != 0 || end < here)
        return -1;
    return end - here;
}

namespace {

using Reader = std::unique_ptr<Image> (*)(const std::string&);

struct FileKind
{
    const char* mExtension;
    Reader mRead;
};

// The order in which a name without extension is tried.
constexpr FileKind FILE_KINDS[] = {
    {".tga", ReadTGA}, {".jpg", ReadJPEG},     {".png", ReadPNG},
    {".gif", ReadGIF}, {".j2k", ReadJPEG2000}, {".jp2", ReadJPEG2000},
};

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

std::unique_ptr<Image> ReadAnyKind(const std::string& base, const std::string& extension)
{
    std::string lowered = Lower(extension);
    for (const FileKind& kind : FILE_KINDS) {
        // An empty extension tries every kind until one decodes. Otherwise the table's lower-case
        // spelling is opened, so "a.TGA" looks for "a.tga", and an extension outside the table
        // gives null.
        if (!extension.empty() && lowered != kind.mExtension)
            continue;
        if (std::unique_ptr<Image> image = kind.mRead(base + kind.mExtension))
            return image;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<Image> GetImage(const std::string& name, bool lookForAlpha)
{
    size_t dot = name.rfind('.');
    size_t backslash = name.rfind('\\');
    size_t slash = name.rfind('/');
    size_t separator = std::string::npos;
    if (backslash != std::string::npos && slash != std::string::npos)
        separator = std::max(backslash, slash);
    else
        separator = backslash != std::string::npos ? backslash : slash;

    std::string base = name;
    std::string extension;
    // A dot before the last separator belongs to a folder: "a.b/pic" has no extension.
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) {
        base = name.substr(0, dot);
        extension = name.substr(dot);
    }

    std::unique_ptr<Image> picture = ReadAnyKind(base, extension);
    if (!lookForAlpha)
        return picture;

    size_t fileStart = separator == std::string::npos ? 0 : separator + 1;
    // For "img/pic.png" this tries "img/_pic.png", then "img/pic_" with each known extension.
    // Passing false keeps the recursion one level deep.
    std::unique_ptr<Image> alpha = GetImage(name.substr(0, fileStart) + "_" + name.substr(fileStart), false);
    if (!alpha)
        alpha = GetImage(base + "_", false);
    if (!alpha)
        return picture;

    if (picture) {
        if (picture->mWidth == alpha->mWidth && picture->mHeight == alpha->mHeight) {
            uint32_t* bits = picture->GetBits();
            const uint32_t* mask = alpha->GetBits();
            // The mask's lowest byte, its blue, becomes the alpha: 0xFF808080 gives alpha 0x80. A
            // mask of another size is ignored.
            for (size_t i = 0, n = picture->PixelCount(); i < n; ++i)
                bits[i] = (bits[i] & 0x00FFFFFF) | (mask[i] << 24);
        }
        return picture;
    }
    uint32_t* bits = alpha->GetBits();
    // With the default colour, 0xFF808080 becomes 0x80FFFFFF. The compose colour must keep its top
    // byte zero, or it would alter the alpha.
    for (size_t i = 0, n = alpha->PixelCount(); i < n; ++i)
        bits[i] = (bits[i] << 24) | gAlphaComposeColor;
    return alpha;
}

} // namespace ImageLib
