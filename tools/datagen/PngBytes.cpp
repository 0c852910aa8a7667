/*
 * Converts 0xAARRGGBB pixels to PNG bytes in memory and back through libpng. Encoding feeds rows
 * to the classic write interface, whose output callback appends to a vector; decoding uses the
 * simplified png_image interface. An alpha-only image survives the round trip as white pixels
 * carrying the original alpha.
 */
#include "tools/datagen/PngBytes.h"

#include <png.h>

namespace Lumo::DataGen {

namespace {

void WriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The vector needs no flushing, but a null callback would make libpng use its default flush, which
// expects a FILE pointer.
void Flush(png_structp) {}

} // namespace

// An empty result means failure. The pixel vector must hold at least width * height entries, row
// by row from the top.
std::vector<uint8_t> EncodePng(const std::vector<uint32_t>& argb, int width, int height, bool alphaOnly)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return out;
    png_infop info = png_create_info_struct(png);
    // Later libpng errors jump back here, so half-written bytes are dropped before returning.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        out.clear();
        return out;
    }
    png_set_write_fn(png, &out, WriteToVector, Flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 alphaOnly ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(width) * (alphaOnly ? 1 : 4));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t p = argb[size_t(y) * width + x];
            // For 0x80FF4000, grey stores 80, while RGBA stores FF 40 00 80.
            if (alphaOnly) {
                row[size_t(x)] = uint8_t(p >> 24);
            } else {
                row[size_t(x) * 4 + 0] = uint8_t(p >> 16);
                row[size_t(x) * 4 + 1] = uint8_t(p >> 8);
                row[size_t(x) * 4 + 2] = uint8_t(p);
                row[size_t(x) * 4 + 3] = uint8_t(p >> 24);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool DecodePng(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& argb, int& width, int& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return false;
    // Taken before the format is overwritten below; grey files with their own alpha don't count.
    bool grey = (image.format & PNG_FORMAT_FLAG_COLOR) == 0 && (image.format & PNG_FORMAT_FLAG_ALPHA) == 0;
    image.format = PNG_FORMAT_RGBA;
    // The size depends on the format just set, four bytes per pixel.
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = int(image.width);
    height = int(image.height);
    argb.resize(size_t(width) * height);
    for (size_t i = 0; i < argb.size(); ++i) {
        const uint8_t* p = &rgba[i * 4];
        argb[i] = grey ? (uint32_t(p[0]) << 24) | 0xFFFFFF
                       : (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    return true;
}

} // namespace Lumo::DataGen
