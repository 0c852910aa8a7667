/*
 * Reads PNG files from a pak handle into 32-bit ARGB pictures and writes such pictures as 8-bit
 * RGBA files. The outer functions own the file, picture and row table, while the inner ones drive
 * libpng and turn any error, including those raised here with png_error, into a false result. Rows
 * are decoded straight into the picture and encoded straight from it, without an intermediate
 * buffer.
 */
#include <png.h>

#include <csetjmp>
#include <new>

#include "graphics/ImageLib.h"
#include "graphics/ImageLibFile.h"
#include "platform/AtomicSave.h"

namespace ImageLib {

namespace {

// libpng reports errors by longjmp: the frames below that call setjmp hold only plain data, and everything
// with a destructor lives in the callers.
struct PngReadJob
{
    Lumo::PakHandle* mFile;
    Image* mImage; // allocated inside, owned by the caller afterwards
    png_bytep* mRows;
};

void PakReadCallback(png_structp png, png_bytep data, png_size_t length)
{
    auto* file = static_cast<Lumo::PakHandle*>(png_get_io_ptr(png));
    // libpng asks for exact amounts, so a short read is an error: a truncated PNG fails as a
    // whole.
    if (Lumo::PakRead(data, 1, length, file) != length)
        png_error(png, "Read Error");
}

bool DecodePng(PngReadJob* job)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        // No jump target is set yet, so this failure is cleaned up by hand.
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, job->mFile, PakReadCallback);
    // Set before png_read_info, so that an oversized header is refused while it is being parsed.
    png_set_user_limits(png, MAX_IMAGE_DIMENSION, MAX_IMAGE_DIMENSION);
    png_read_info(png, info);

    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (PictureBytes(width, height) == 0)
        png_error(png, "Image too large");

    // Every layout arrives as 8-bit B, G, R, A bytes: a little-endian ARGB word per pixel.
    png_set_expand(png);
    png_set_strip_16(png);
    // Adds an opaque alpha byte only where the file has no alpha; existing alpha is kept.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // Gives 7 passes for an interlaced file and 1 otherwise. It must come before
    // png_read_update_info, which fixes the row layout.
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The rows below are exactly width * 4 bytes apart, so a longer decoded row would run into the
    // next one or past the buffer.
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "Unexpected row size");

    job->mImage = NewPicture(int(width), int(height)).release();
    job->mRows = new (std::nothrow) png_bytep[height];
    if (!job->mImage || !job->mRows)
        png_error(png, "Out of memory");
    for (png_uint_32 y = 0; y < height; ++y)
        job->mRows[y] = reinterpret_cast<png_bytep>(job->mImage->GetBits() + size_t(y) * width);
    // Each pass visits the same rows and fills in further pixels, so the row table must stay
    // unchanged between passes.
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, job->mRows, nullptr, height);
    // Reads on to the end of the file; an error there still fails the read, although the pixels
    // are complete.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

struct PngWriteJob
{
    std::FILE* mFile;
    const Image* mImage;
};

bool EncodePng(PngWriteJob* job)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    const Image* image = job->mImage;
    png_init_io(png, job->mFile);
    png_set_IHDR(png, info, png_uint_32(image->mWidth), png_uint_32(image->mHeight), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Declares all 8 bits of each channel significant.
    png_color_8 significant{8, 8, 8, 8, 8};
    png_set_sBIT(png, info, &significant);
    png_write_info(png, info);
    // The ARGB words are B, G, R, A in memory; the swap makes the file hold R, G, B, A.
    png_set_bgr(png);
    const uint32_t* bits = image->GetBits();
    for (int y = 0; y < image->mHeight; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(bits + size_t(y) * size_t(image->mWidth)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::unique_ptr<Image> ReadPNG(const std::string& fileName)
{
    PakFilePtr file = OpenImageFile(fileName);
    if (!file)
        return nullptr;
    PngReadJob job{file.get(), nullptr, nullptr};
    bool ok = DecodePng(&job);
    // Owns the picture from here on, so the failure return below frees a partly decoded one.
    std::unique_ptr<Image> image(job.mImage);
    delete[] job.mRows;
    if (!ok)
        return nullptr;
    return image;
}

bool WritePNG(const std::string& path, const Image& image)
{
    if (PictureBytes(image.mWidth, image.mHeight) == 0 || !image.GetBits())
        return false;
    Platform::AtomicSaveStream stream;
    if (!stream.Open(path))
        return false;
    PngWriteJob job{stream.GetFile(), &image};
    if (!EncodePng(&job))
        return false;
    // Only a completely encoded file is committed.
    return stream.Commit();
}

} // namespace ImageLib
