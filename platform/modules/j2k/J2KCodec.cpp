// The JPEG-2000 codec module: reads J2K codestreams and JP2 files through OpenJPEG and hands back 32-bit ARGB
// words. The whole stream is read into memory first, since OpenJPEG needs to know its length.
#include <openjpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "platform/modules/j2k/J2KCodecApi.h"

namespace {

// The readers require at least 0x120000, so this must not drop below that.
constexpr int MODULE_VERSION = 0x200000;
constexpr size_t MAX_STREAM_BYTES = size_t(256) * 1024 * 1024;
constexpr uint32_t MAX_DIMENSION = 16384;
// Applies along with MAX_DIMENSION: 16384 x 4096 at 4 bytes a pixel is exactly 256 MiB and passes,
// while 16384 x 16384 would take 1 GiB and is refused.
constexpr uint64_t MAX_PICTURE_BYTES = uint64_t(256) * 1024 * 1024;
constexpr uint32_t READ_CHUNK = 64 * 1024;

// Kept per thread, so a caller must ask for the error on the thread whose call failed. Only a
// successful open or decode resets it.
thread_local int tLastError = J2K_OK;

// Returns the code so that it can end an int function directly, or stand before a comma in those
// that return null.
int Fail(int code)
{
    tLastError = code;
    return code;
}

// One open picture: the stream's bytes, the read position and the OpenJPEG objects working on
// them. OpenJPEG gets a raw pointer to this object for its callbacks, so it must stay at the same
// address until it is closed.
struct Handle
{
    std::vector<uint8_t> mBytes;
    size_t mPos = 0;
    opj_codec_t* mCodec = nullptr;
    opj_stream_t* mStream = nullptr;
    opj_image_t* mImage = nullptr;
    bool mDecoded = false;

    ~Handle()
    {
        // Open can fail at any stage, so each object is released only if it was created.
        if (mImage)
            opj_image_destroy(mImage);
        if (mStream)
            opj_stream_destroy(mStream);
        if (mCodec)
            opj_destroy_codec(mCodec);
    }
    // Needs the header to be read. Open refuses pictures with x1 <= x0, so the unsigned
    // subtraction cannot wrap; x0 = 100 and x1 = 740 give 640.
    uint32_t Width() const { return mImage->x1 - mImage->x0; }
    uint32_t Height() const { return mImage->y1 - mImage->y0; }
};

OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T size, void* user)
{
    auto* h = static_cast<Handle*>(user);
    size_t n = std::min<size_t>(size, h->mBytes.size() - h->mPos);
    // OpenJPEG takes -1, not 0, as the end of the stream.
    if (n == 0)
        return OPJ_SIZE_T(-1);
    std::memcpy(buffer, h->mBytes.data() + h->mPos, n);
    h->mPos += n;
    return n;
}

OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* user)
{
    auto* h = static_cast<Handle*>(user);
    if (count < 0) {
        // A backward skip stops at the start and reports the distance really moved: from position
        // 50, a skip of -80 returns -50.
        OPJ_OFF_T back = std::min<OPJ_OFF_T>(-count, OPJ_OFF_T(h->mPos));
        h->mPos -= size_t(back);
        return -back;
    }
    OPJ_OFF_T ahead = std::min<OPJ_OFF_T>(count, OPJ_OFF_T(h->mBytes.size() - h->mPos));
    h->mPos += size_t(ahead);
    return ahead;
}

OPJ_BOOL StreamSeek(OPJ_OFF_T offset, void* user)
{
    auto* h = static_cast<Handle*>(user);
    // Seeking to exactly the end is allowed; the next read then reports the end of the stream.
    if (offset < 0 || uint64_t(offset) > h->mBytes.size())
        return OPJ_FALSE;
    h->mPos = size_t(offset);
    return OPJ_TRUE;
}

// Swallows OpenJPEG's messages; callers learn of failures through the result codes alone.
void Quiet(const char*, void*) {}

// Sets up the decoder over the bytes and reads the header; null (with the last error set) on failure.
Handle* Open(std::unique_ptr<Handle> h)
{
    static const uint8_t CODESTREAM[4] = {0xFF, 0x4F, 0xFF, 0x51};
    static const uint8_t JP2_BOX[8] = {0, 0, 0, 12, 'j', 'P', ' ', ' '};
    const std::vector<uint8_t>& b = h->mBytes;
    OPJ_CODEC_FORMAT format;
    // The format is decided by the first bytes, never by a file name. The size checks keep memcmp
    // inside short or empty input, which ends as J2K_ERR_FORMAT.
    if (b.size() >= 4 && std::memcmp(b.data(), CODESTREAM, 4) == 0)
        format = OPJ_CODEC_J2K;
    else if (b.size() >= 8 && std::memcmp(b.data(), JP2_BOX, 8) == 0)
        format = OPJ_CODEC_JP2;
    else
        return Fail(J2K_ERR_FORMAT), nullptr;

    h->mCodec = opj_create_decompress(format);
    if (!h->mCodec)
        return Fail(J2K_ERR_MEMORY), nullptr;
    opj_set_info_handler(h->mCodec, Quiet, nullptr);
    opj_set_warning_handler(h->mCodec, Quiet, nullptr);
    opj_set_error_handler(h->mCodec, Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(h->mCodec, &parameters))
        return Fail(J2K_ERR_DECODE), nullptr;

    h->mStream = opj_stream_create(READ_CHUNK, OPJ_TRUE);
    if (!h->mStream)
        return Fail(J2K_ERR_MEMORY), nullptr;
    // No release function is passed, because the Handle owns the stream and not the other way
    // round.
    opj_stream_set_user_data(h->mStream, h.get(), nullptr);
    opj_stream_set_user_data_length(h->mStream, b.size());
    opj_stream_set_read_function(h->mStream, StreamRead);
    opj_stream_set_skip_function(h->mStream, StreamSkip);
    opj_stream_set_seek_function(h->mStream, StreamSeek);
    // The later code counts on what is checked here: an image, at least one component, and a width
    // and height of at least 1.
    if (!opj_read_header(h->mStream, h->mCodec, &h->mImage) || !h->mImage || h->mImage->numcomps == 0 ||
        h->mImage->x1 <= h->mImage->x0 || h->mImage->y1 <= h->mImage->y0)
        return Fail(J2K_ERR_FORMAT), nullptr;
    // Held in 64 bits so the product below cannot overflow. The size comes from the header, so an
    // oversized picture is turned away before its pixels are decoded.
    uint64_t w = h->Width(), ht = h->Height();
    if (w > MAX_DIMENSION || ht > MAX_DIMENSION || w * ht * 4 > MAX_PICTURE_BYTES)
        return Fail(J2K_ERR_TOO_LARGE), nullptr;
    tLastError = J2K_OK;
    // Ownership passes to the caller, who must give the handle back to J2K_Close.
    return h.release();
}

// 8-bit value of one sample, whatever its precision and sign.
uint32_t Sample(const opj_image_comp_t& c, uint32_t x, uint32_t y)
{
    // A component may be stored at reduced size: with dx = 2, picture column 5 reads its column 2.
    // The cap repeats the last column where the component ends early. It needs w and h above 0,
    // which J2K_Decode checks first.
    uint32_t cx = std::min(x / std::max<uint32_t>(c.dx, 1), c.w - 1);
    uint32_t cy = std::min(y / std::max<uint32_t>(c.dy, 1), c.h - 1);
    int64_t v = c.data[size_t(cy) * c.w + cx];
    // Keeps the shift counts below in a valid range.
    uint32_t precision = std::clamp<uint32_t>(c.prec, 1, 31);
    // Moves signed values up by half their range, so 8-bit -128 becomes 0 and 127 becomes 255.
    if (c.sgnd)
        v += int64_t(1) << (precision - 1);
    // Deep samples lose their low bits (12-bit 4095 >> 4 = 255); shallow ones are stretched to the
    // full range, so 4-bit 15 gives 255 and 8 gives 136.
    if (precision > 8)
        v >>= (precision - 8);
    else if (precision < 8)
        v = v * 255 / ((int64_t(1) << precision) - 1);
    return uint32_t(std::clamp<int64_t>(v, 0, 255));
}

// Accepts a comma-separated list of the two settings the decoder always applies, and refuses
// anything else. An empty list passes.
bool OptionsSupported(std::string_view options)
{
    while (!options.empty()) {
        size_t comma = options.find(',');
        std::string_view item = options.substr(0, comma);
        if (item != "bpp=4" && item != "rl=0")
            return false;
        if (comma == std::string_view::npos)
            break;
        options.remove_prefix(comma + 1);
    }
    return true;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int J2K_getVersion()
{
    return MODULE_VERSION;
}

__attribute__((visibility("default"))) void* J2K_OpenCustom(const J2KStreamCallbacks* callbacks,
                                                            void* userData)
{
    // mClose is neither required nor called, so closing the stream remains the caller's task.
    if (!callbacks || !callbacks->mRead || !callbacks->mSeek)
        return Fail(J2K_ERR_ARGUMENT), nullptr;
    std::unique_ptr<Handle> h(new (std::nothrow) Handle);
    if (!h || !callbacks->mSeek(userData, 0))
        return Fail(h ? J2K_ERR_READ : J2K_ERR_MEMORY), nullptr;
    try {
        for (;;) {
            size_t have = h->mBytes.size();
            if (have >= MAX_STREAM_BYTES)
                return Fail(J2K_ERR_TOO_LARGE), nullptr;
            // Grows by a whole chunk, reads into the new part, then trims to what arrived. Short
            // reads are fine; only a count of 0 ends the loop.
            h->mBytes.resize(have + READ_CHUNK);
            uint32_t got = callbacks->mRead(h->mBytes.data() + have, READ_CHUNK, userData);
            // The cap guards against a callback that reports more bytes than it was asked for.
            h->mBytes.resize(have + std::min(got, READ_CHUNK));
            if (got == 0)
                break;
        }
    } catch (const std::bad_alloc&) {
        // The exception is turned into a code here, so it does not leave through the C interface.
        return Fail(J2K_ERR_MEMORY), nullptr;
    }
    return Open(std::move(h));
}

__attribute__((visibility("default"))) void* J2K_OpenFile(const char* path)
{
    std::unique_ptr<Handle> h(new (std::nothrow) Handle);
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!h || !file) {
        // The file may have opened although the handle could not be allocated, so it still has to
        // be closed.
        if (file)
            std::fclose(file);
        return Fail(h ? J2K_ERR_READ : J2K_ERR_MEMORY), nullptr;
    }
    uint8_t chunk[READ_CHUNK];
    size_t got;
    bool tooLarge = false;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0 && !tooLarge) {
        // Tested before the bytes are added, so the buffer never grows past the limit.
        tooLarge = h->mBytes.size() + got > MAX_STREAM_BYTES;
        if (!tooLarge)
            h->mBytes.insert(h->mBytes.end(), chunk, chunk + got);
    }
    std::fclose(file);
    if (tooLarge)
        return Fail(J2K_ERR_TOO_LARGE), nullptr;
    return Open(std::move(h));
}

__attribute__((visibility("default"))) void J2K_Close(void* handle)
{
    // Frees the OpenJPEG objects through the destructor; null is accepted, since deleting it does
    // nothing.
    delete static_cast<Handle*>(handle);
}

__attribute__((visibility("default"))) int J2K_GetInfo(void* handle, int* width, int* height, int* components)
{
    auto* h = static_cast<Handle*>(handle);
    if (!h || !width || !height || !components)
        return Fail(J2K_ERR_ARGUMENT);
    *width = int(h->Width());
    *height = int(h->Height());
    *components = int(h->mImage->numcomps);
    return J2K_OK;
}

__attribute__((visibility("default"))) int J2K_GetResolutionDimensions(void* handle, int resolution,
                                                                       int* width, int* height)
{
    auto* h = static_cast<Handle*>(handle);
    if (!h || !width || !height || resolution < 0 || resolution > 31)
        return Fail(J2K_ERR_ARGUMENT);
    // Rounds up, so a size never falls to 0: width 1001 at level 1 gives (1001 + 1) / 2 = 501. 64
    // bits leave room for the sum at level 31.
    uint64_t step = uint64_t(1) << resolution;
    *width = int((h->Width() + step - 1) / step);
    *height = int((h->Height() + step - 1) / step);
    return J2K_OK;
}

__attribute__((visibility("default"))) int J2K_Decode(void* handle, unsigned char** buffer, int* size,
                                                      const char* options, int* pitch)
{
    auto* h = static_cast<Handle*>(handle);
    // The caller supplies the pixel buffer. A handle decodes only once; a second picture needs a
    // new open.
    if (!h || !buffer || !*buffer || !size || !pitch || h->mDecoded)
        return Fail(J2K_ERR_ARGUMENT);
    if (!OptionsSupported(options ? options : ""))
        return Fail(J2K_ERR_OPTIONS);
    uint32_t w = h->Width(), ht = h->Height();
    // The last row needs only its pixels, not a full pitch: 100 x 50 with pitch 512 needs 49 * 512
    // + 400 = 25488 bytes.
    if (*pitch < 0 || uint64_t(*pitch) < uint64_t(w) * 4 || *size < 0 ||
        uint64_t(*size) < uint64_t(*pitch) * (ht - 1) + uint64_t(w) * 4)
        return Fail(J2K_ERR_ARGUMENT);
    // Set before decoding, so a failed attempt uses up the handle too, while bad arguments or
    // options above leave it usable.
    h->mDecoded = true;
    if (!opj_decode(h->mCodec, h->mStream, h->mImage) || !opj_end_decompress(h->mCodec, h->mStream))
        return Fail(J2K_ERR_DECODE);
    const opj_image_t& image = *h->mImage;
    // Sample reads the data unchecked and subtracts 1 from w and h, so components without data or
    // with a zero size must be stopped here.
    for (uint32_t c = 0; c < image.numcomps; ++c)
        if (!image.comps[c].data || image.comps[c].w == 0 || image.comps[c].h == 0)
            return Fail(J2K_ERR_DECODE);

    // One component is grey, two grey and alpha, three RGB, four or more RGBA.
    const opj_image_comp_t* comps = image.comps;
    uint32_t n = image.numcomps;
    for (uint32_t y = 0; y < ht; ++y) {
        unsigned char* row = *buffer + size_t(y) * size_t(*pitch);
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t r, g, b, a = 255;
            if (n < 3) {
                r = g = b = Sample(comps[0], x, y);
                if (n == 2)
                    a = Sample(comps[1], x, y);
            } else {
                r = Sample(comps[0], x, y);
                g = Sample(comps[1], x, y);
                b = Sample(comps[2], x, y);
                if (n >= 4)
                    a = Sample(comps[3], x, y);
            }
            // Opaque mid-grey becomes 0xFF808080. The word is stored in the machine's byte order,
            // so a little-endian one has blue first in memory.
            uint32_t word = a << 24 | r << 16 | g << 8 | b;
            // Copied bytewise because the caller's buffer and pitch need not be multiples of 4.
            std::memcpy(row + size_t(x) * 4, &word, 4);
        }
    }
    tLastError = J2K_OK;
    return J2K_OK;
}

__attribute__((visibility("default"))) int J2K_getLastError()
{
    return tLastError;
}

// Returns fixed strings that the caller must not free; codes outside the list get a general text,
// not null.
__attribute__((visibility("default"))) const char* J2K_getErrorStr(int code)
{
    switch (code) {
    case J2K_OK:
        return "no error";
    case J2K_ERR_ARGUMENT:
        return "invalid argument";
    case J2K_ERR_READ:
        return "the stream could not be read";
    case J2K_ERR_FORMAT:
        return "not a JPEG-2000 codestream or JP2 file";
    case J2K_ERR_TOO_LARGE:
        return "the picture is too large";
    case J2K_ERR_DECODE:
        return "the picture could not be decoded";
    case J2K_ERR_OPTIONS:
        return "unsupported decoding options";
    case J2K_ERR_MEMORY:
        return "out of memory";
    default:
        return "unknown error";
    }
}

} // extern "C"
