#include <cstring>

#include "graphics/ImageLib.h"
#include "graphics/ImageLibFile.h"

namespace ImageLib {

namespace {

constexpr size_t TGA_HEADER_SIZE = 18;
constexpr uint8_t TGA_DEPTH = 32;
// Eight attribute bits, top-left origin.
constexpr uint8_t TGA_DESCRIPTOR = 0x28;

uint16_t Le16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

} // namespace

// Only uncompressed 32-bit top-down files: the kind our tools write.
std::unique_ptr<Image> ReadTGA(const std::string& fileName)
{
    PakFilePtr file = OpenImageFile(fileName);
    if (!file)
        return nullptr;
    uint8_t header[TGA_HEADER_SIZE];
    if (Lumo::PakRead(header, 1, sizeof(header), file.get()) != sizeof(header))
        return nullptr;
    uint8_t idLength = header[0];
    int width = Le16(header + 12);
    int height = Le16(header + 14);
    if (header[16] != TGA_DEPTH || header[17] != TGA_DESCRIPTOR)
        return nullptr;
    // The image-ID field sits between the header and the pixels.
    if (idLength > 0 && Lumo::PakSeek(file.get(), idLength, SEEK_CUR) != 0)
        return nullptr;

    size_t bytes = PictureBytes(width, height);
    int64_t available = RemainingBytes(file.get());
    if (bytes == 0 || available < 0 || uint64_t(available) < bytes)
        return nullptr;
    std::unique_ptr<Image> image = NewPicture(width, height);
    if (!image)
        return nullptr;

    // Each pixel is stored blue, green, red, alpha: a little-endian ARGB word.
    uint8_t* raw = reinterpret_cast<uint8_t*>(image->GetBits());
    if (Lumo::PakRead(raw, 1, bytes, file.get()) != bytes)
        return nullptr;
    uint32_t* bits = image->GetBits();
    for (size_t i = 0, n = image->PixelCount(); i < n; ++i) {
        const uint8_t* p = raw + i * 4;
        uint32_t word =
            uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        std::memcpy(&bits[i], &word, 4);
    }
    return image;
}

} // namespace ImageLib
