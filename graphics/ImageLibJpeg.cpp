/*
 * Reads JPEG files from a pak handle into 32-bit ARGB pictures and writes pictures out as JPEG
 * through an atomic save stream. The outer read and write functions own the files, buffers and
 * picture, and pass them in a plain job struct to an inner function that drives libjpeg. An error
 * inside libjpeg jumps back to that inner function, which destroys the codec and returns false;
 * the outer function then frees what the job holds. The writer's quantisation tables come from
 * twelve-slot sets, blended between neighbouring slots according to the quality.
 */
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <new>

#include "graphics/ImageLib.h"
#include "graphics/ImageLibFile.h"
#include "platform/AtomicSave.h"

namespace ImageLib {

namespace {

constexpr int JPEG_WRITE_QUALITY = 80;
constexpr size_t JPEG_INPUT_BUFFER = 4096;
// The compressor's state before jpeg_start_compress (the library's own value, not in its public headers).
constexpr int JPEG_COMPRESS_START_STATE = 100;

using Table = std::array<uint8_t, 64>;

// clang-format off

constexpr Table LUMINANCE_BASE = {
     16,  11,  10,  16,  24,  40,  51,  61,
     12,  12,  14,  19,  26,  58,  60,  55,
     14,  13,  16,  24,  40,  57,  69,  56,
     14,  17,  22,  29,  51,  87,  80,  62,
     18,  22,  37,  56,  68, 109, 103,  77,
     24,  35,  55,  64,  81, 104, 113,  92,
     49,  64,  78,  87, 103, 121, 120, 101,
     72,  92,  95,  98, 112, 100, 103,  99,
};
constexpr Table CHROMINANCE_BASE = {
     17,  18,  24,  47,  99,  99,  99,  99,
     18,  21,  26,  66,  99,  99,  99,  99,
     24,  26,  56,  99,  99,  99,  99,  99,
     47,  66,  99,  99,  99,  99,  99,  99,
     99,  99,  99,  99,  99,  99,  99,  99,
     99,  99,  99,  99,  99,  99,  99,  99,
     99,  99,  99,  99,  99,  99,  99,  99,
     99,  99,  99,  99,  99,  99,  99,  99,
};

// The table the program writes with: its thumbnails are always made at quality 80.
constexpr Table LUMINANCE_9 = {
      2,   2,   2,   2,   3,   4,   5,   6,
      2,   2,   2,   2,   3,   4,   5,   6,
      2,   2,   2,   2,   4,   5,   7,   9,
      2,   2,   2,   4,   5,   7,   9,  12,
      3,   3,   4,   5,   8,  10,  12,   1,
      4,   4,   5,   7,  10,  12,  12,  12,
      5,   5,   7,   9,  12,  12,  12,  12,
      6,   6,   9,  12,  12,  12,  12,  12,
};
constexpr Table CHROMINANCE_9 = {
      3,   3,   5,   9,  13,  15,  15,  15,
      3,   4,   6,  11,  14,  12,  12,  12,
      5,   6,   9,  14,  12,  12,  12,  12,
      9,  11,  14,  12,  12,  12,  12,  12,
     13,  14,  12,  12,  12,  12,  12,  12,
     15,  12,  12,  12,  12,  12,  12,  12,
     15,  12,  12,  12,  12,  12,  12,  12,
     15,  12,  12,  12,  12,  12,  12,  12,
};

// clang-format on

// The other slots of each set are the standard tables at rising quality (only slot 9 is ever reached).
constexpr int SLOT_QUALITY[12] = {10, 10, 25, 40, 50, 60, 60, 70, 80, 0, 95, 99};

// Slots other than 9 scale the base table by libjpeg's quality formula: quality 25 gives scale
// 200, so a base value of 16 becomes (3200 + 50) / 100 = 32.
constexpr JPEGTableSet BuildSet(const Table& base, const Table& nine)
{
    JPEGTableSet set{};
    for (int slot = 0; slot < 12; ++slot) {
        // Tested before the quality is looked up: SLOT_QUALITY holds 0 for this slot, which would
        // divide by zero below.
        if (slot == 9) {
            set[slot] = nine;
            continue;
        }
        int q = SLOT_QUALITY[slot];
        int scale = q < 50 ? 5000 / q : 200 - q * 2;
        for (int k = 0; k < 64; ++k)
            set[slot][k] = uint8_t(std::clamp((base[k] * scale + 50) / 100, 1, 255));
    }
    return set;
}

// libjpeg's error exit: its message goes to stderr, then control jumps back to the reader or writer.
struct JpegError
{
    // Must stay the first member, because JpegErrorExit casts the jpeg_error_mgr pointer back to
    // the whole struct.
    jpeg_error_mgr mManager;
    jmp_buf mJump;
};

void JpegErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    // libjpeg relies on error_exit not returning; the jump makes setjmp yield 1 in the frame that
    // armed it.
    longjmp(reinterpret_cast<JpegError*>(info->err)->mJump, 1);
}

struct PakSource
{
    // Must stay first as well: the source callbacks cast info->src back to PakSource.
    jpeg_source_mgr mManager;
    Lumo::PakHandle* mFile;
    bool mStartOfFile;
    JOCTET mBuffer[JPEG_INPUT_BUFFER];
};

void SourceInit(j_decompress_ptr info)
{
    reinterpret_cast<PakSource*>(info->src)->mStartOfFile = true;
}

// Called when libjpeg has used up the buffer. It returns TRUE even at the end of the file, so the
// decoder never suspends for lack of input.
boolean SourceFill(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<PakSource*>(info->src);
    size_t count = Lumo::PakRead(source->mBuffer, 1, JPEG_INPUT_BUFFER, source->mFile);
    if (count == 0) {
        if (source->mStartOfFile)
            ERREXIT(info, JERR_INPUT_EMPTY);
        // A file cut short gets an invented end-of-image marker, so the part already decoded is
        // kept with a warning; only a file that yields no bytes at all is an error.
        WARNMS(info, JWRN_JPEG_EOF);
        source->mBuffer[0] = 0xFF;
        source->mBuffer[1] = JPEG_EOI;
        count = 2;
    }
    source->mManager.next_input_byte = source->mBuffer;
    source->mManager.bytes_in_buffer = count;
    source->mStartOfFile = false;
    return TRUE;
}

void SourceSkip(j_decompress_ptr info, long count)
{
    jpeg_source_mgr* manager = info->src;
    if (count <= 0)
        return;
    // The skip may span several refills: with 100 bytes buffered and 5000 to skip, 4900 remain
    // after the first pass, 804 after a full 4096-byte buffer, and those are stepped over in the
    // next one.
    while (count > long(manager->bytes_in_buffer)) {
        count -= long(manager->bytes_in_buffer);
        (*manager->fill_input_buffer)(info);
    }
    manager->next_input_byte += count;
    manager->bytes_in_buffer -= size_t(count);
}

void SourceTerm(j_decompress_ptr) {}

// The frames that call setjmp hold plain data only; what needs destroying lives in the callers.
struct JpegReadJob
{
    PakSource* mSource;
    Image* mImage; // allocated inside, owned by the caller afterwards
    JSAMPLE* mScanline;
};

bool DecodeJpeg(JpegReadJob* job)
{
    // Zeroed so that jpeg_destroy_decompress finds no memory manager, and does nothing, if
    // creation itself fails.
    jpeg_decompress_struct info{};
    JpegError error;
    info.err = jpeg_std_error(&error.mManager);
    error.mManager.error_exit = JpegErrorExit;
    // Has to be armed before the first libjpeg call that can fail, or JpegErrorExit would jump
    // through an unset buffer.
    if (setjmp(error.mJump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    PakSource* source = job->mSource;
    source->mManager.init_source = SourceInit;
    source->mManager.fill_input_buffer = SourceFill;
    source->mManager.skip_input_data = SourceSkip;
    source->mManager.resync_to_restart = jpeg_resync_to_restart;
    source->mManager.term_source = SourceTerm;
    // Starting with an empty buffer makes the first read go through SourceFill.
    source->mManager.bytes_in_buffer = 0;
    source->mManager.next_input_byte = nullptr;
    info.src = &source->mManager;

    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    int components = info.output_components;
    if (PictureBytes(info.output_width, info.output_height) == 0 || (components != 1 && components < 3)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Released into the job at once, because a later longjmp runs no destructors; ReadJPEG takes
    // the pointer back whatever the result.
    job->mImage = NewPicture(int(info.output_width), int(info.output_height)).release();
    job->mScanline = new (std::nothrow) JSAMPLE[size_t(info.output_width) * size_t(components)];
    if (!job->mImage || !job->mScanline) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    uint32_t* bits = job->mImage->GetBits();
    size_t width = info.output_width;
    while (info.output_scanline < info.output_height) {
        // Computed before the read, since jpeg_read_scanlines advances output_scanline.
        uint32_t* row = bits + size_t(info.output_scanline) * width;
        JSAMPROW line = job->mScanline;
        if (jpeg_read_scanlines(&info, &line, 1) != 1)
            break;
        const JSAMPLE* p = job->mScanline;
        // Multiplying by 0x010101 repeats the grey level in all three channels: 0x80 becomes
        // 0xFF808080.
        if (components == 1) {
            for (size_t x = 0; x < width; ++x)
                row[x] = 0xFF000000 + uint32_t(p[x]) * 0x010101;
        } else {
            // Four-component files are taken as their first three channels.
            for (size_t x = 0; x < width; ++x, p += components)
                row[x] = 0xFF000000 | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

struct JpegWriteJob
{
    std::FILE* mFile;
    const Image* mImage;
    JSAMPLE* mRow;
};

bool EncodeJpeg(JpegWriteJob* job)
{
    jpeg_compress_struct info{};
    JpegError error;
    info.err = jpeg_std_error(&error.mManager);
    error.mManager.error_exit = JpegErrorExit;
    if (setjmp(error.mJump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    const Image* image = job->mImage;
    info.image_width = JDIMENSION(image->mWidth);
    info.image_height = JDIMENSION(image->mHeight);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs in_color_space to be set already. This call and the next overwrite tables and sampling
    // factors, so the settings below must follow them.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, JCS_YCbCr);
    info.optimize_coding = TRUE;
    SetJPEGQuality(JPEG_WRITE_QUALITY, gJPEGLuminanceTables, &info, 0);
    SetJPEGQuality(JPEG_WRITE_QUALITY, gJPEGChrominanceTables, &info, 1);
    // Keeps chroma at full resolution: the default luma factors of 2 would halve both chroma
    // planes in each direction.
    if (JPEG_WRITE_QUALITY > 50) {
        info.comp_info[0].h_samp_factor = 1;
        info.comp_info[0].v_samp_factor = 1;
    }
    jpeg_stdio_dest(&info, job->mFile);
    jpeg_start_compress(&info, TRUE);
    size_t width = size_t(image->mWidth);
    const uint32_t* bits = image->GetBits();
    while (info.next_scanline < info.image_height) {
        const uint32_t* row = bits + size_t(info.next_scanline) * width;
        JSAMPLE* out = job->mRow;
        for (size_t x = 0; x < width; ++x) {
            // Alpha is dropped here, as the file holds only three channels.
            out[x * 3] = JSAMPLE((row[x] >> 16) & 0xFF);
            out[x * 3 + 1] = JSAMPLE((row[x] >> 8) & 0xFF);
            out[x * 3 + 2] = JSAMPLE(row[x] & 0xFF);
        }
        JSAMPROW line = out;
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

// Built at compile time, so code running during static initialisation already finds the tables
// filled.
constinit const JPEGTableSet gJPEGLuminanceTables = BuildSet(LUMINANCE_BASE, LUMINANCE_9);
constinit const JPEGTableSet gJPEGChrominanceTables = BuildSet(CHROMINANCE_BASE, CHROMINANCE_9);

// Blends two neighbouring slots by the last digit of the quality. Quality 47 takes 30% of slot 4
// and 70% of slot 5: the first luminance entries 16 and 13 give (13 * 70 + 16 * 30) / 100 = 13.
// Quality 80 has no remainder and uses slot 9 unchanged.
void SetJPEGQuality(int quality, const JPEGTableSet& tables, jpeg_compress_struct* compressor, int slot)
{
    int q = std::clamp(quality, 0, 100);
    // Tables may only change before jpeg_start_compress; any other state goes to the error exit
    // and does not return here.
    if (compressor->global_state != JPEG_COMPRESS_START_STATE)
        ERREXIT1(compressor, JERR_BAD_STATE, compressor->global_state);
    if (slot < 0 || slot >= NUM_QUANT_TBLS)
        return;
    JQUANT_TBL*& table = compressor->quant_tbl_ptrs[slot];
    if (!table)
        table = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(compressor));
    int e = (q % 10) * 10;
    int lower = q <= 50 ? q / 10 : q / 10 + 1;
    // The cap matters at quality 100, where q / 10 + 2 would be 12, one past the last slot.
    int upper = q <= 50 ? lower + 1 : std::min(q / 10 + 2, 11);
    for (int k = 0; k < 64; ++k) {
        int value = (tables[upper][k] * e + tables[lower][k] * (100 - e)) / 100;
        table->quantval[k] = UINT16(std::clamp(value, 1, 255));
    }
    // A table still marked as sent could be left out of the file's header, so the mark is cleared
    // after every change.
    table->sent_table = FALSE;
}

std::unique_ptr<Image> ReadJPEG(const std::string& fileName)
{
    PakFilePtr file = OpenImageFile(fileName);
    if (!file)
        return nullptr;
    auto source = std::make_unique<PakSource>();
    source->mFile = file.get();
    JpegReadJob job{source.get(), nullptr, nullptr};
    bool ok = DecodeJpeg(&job);
    // Takes ownership before the result is checked, so a half-decoded picture is freed on failure
    // too.
    std::unique_ptr<Image> image(job.mImage);
    delete[] job.mScanline;
    if (!ok)
        return nullptr;
    return image;
}

bool WriteJPEG(const std::string& path, const Image& image)
{
    if (PictureBytes(image.mWidth, image.mHeight) == 0 || !image.GetBits())
        return false;
    // Three bytes per pixel for one row, reused for every scanline and owned here so that a jump
    // out of libjpeg cannot leak it.
    std::unique_ptr<JSAMPLE[]> row(new (std::nothrow) JSAMPLE[size_t(image.mWidth) * 3]);
    if (!row)
        return false;
    Platform::AtomicSaveStream stream;
    if (!stream.Open(path))
        return false;
    JpegWriteJob job{stream.GetFile(), &image, row.get()};
    if (!EncodeJpeg(&job))
        return false;
    // Reached only after the encoder finished; every earlier failure leaves without committing.
    return stream.Commit();
}

} // namespace ImageLib
