/*
 * Decodes the first image of a GIF file into an ARGB picture. ReadGIF walks the header, colour
 * tables and extension blocks through GifInput, then hands the same input to DecodeLzw, where
 * CodeReader cuts the data sub-blocks into codes and PixelSink places the resulting pixels. All of
 * them share one read position, so the parts must be read strictly in file order. Damage before
 * the pixel data gives null, while data that ends early or turns invalid still gives a picture,
 * black where nothing was written.
 */
#include <cstring>

#include "graphics/ImageLib.h"
#include "graphics/ImageLibFile.h"

namespace ImageLib {

namespace {

constexpr int GIF_MAX_CODES = 4096;
constexpr int GIF_MAX_CODE_WIDTH = 12;
constexpr uint32_t GIF_BLACK = 0xFF000000;

// Byte-wise input with a small buffer; reads past the end give -1.
class GifInput
{
public:
    explicit GifInput(Lumo::PakHandle* file) : mFile(file) {}

    int Byte()
    {
        // The buffer is refilled only once it is used up. At the end of the file both positions
        // are 0, so a later call tries the read again and does not return stale bytes.
        if (mPos == mEnd) {
            mEnd = Lumo::PakRead(mBuffer, 1, sizeof(mBuffer), mFile);
            mPos = 0;
            if (mEnd == 0)
                return -1;
        }
        return mBuffer[mPos++];
    }

    bool Bytes(uint8_t* out, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            int b = Byte();
            if (b < 0)
                return false;
            out[i] = uint8_t(b);
        }
        return true;
    }

    int Word()
    {
        int lo = Byte();
        int hi = Byte();
        return lo < 0 || hi < 0 ? -1 : lo | (hi << 8);
    }

    // Skips a sequence of data sub-blocks up to its zero length; false at the end of the file.
    bool SkipSubBlocks()
    {
        for (;;) {
            int length = Byte();
            if (length < 0)
                return false;
            if (length == 0)
                return true;
            for (int i = 0; i < length; ++i)
                if (Byte() < 0)
                    return false;
        }
    }

    // Bytes left after what is buffered, for the size check; -1 when unknown.
    int64_t Remaining()
    {
        // The file position already lies past the buffered bytes, so those not yet handed out are
        // added. After 13 bytes of a 10,000-byte file, with 4,096 buffered, this is 5,904 + 4,083
        // = 9,987.
        int64_t rest = RemainingBytes(mFile);
        return rest < 0 ? -1 : rest + int64_t(mEnd - mPos);
    }

private:
    Lumo::PakHandle* mFile;
    uint8_t mBuffer[4096];
    size_t mPos = 0;
    size_t mEnd = 0;
};

// Codes least significant bit first from the image's data sub-blocks.
class CodeReader
{
public:
    explicit CodeReader(GifInput& in) : mIn(in) {}

    // -1 once the data sub-blocks (or the file) run out.
    int Read(int width)
    {
        // Left-over bits stay in mBits between calls, so a code may straddle bytes and sub-blocks.
        // With widths up to 12, at most 11 bits are held before a byte is added, so 19 bits is the
        // most mBits has to carry.
        while (mBitCount < width) {
            if (mBlockLeft == 0) {
                if (mDone)
                    return -1;
                int length = mIn.Byte();
                if (length <= 0) {
                    // Remembered so that later calls do not take bytes behind the terminator for
                    // another block.
                    mDone = true;
                    return -1;
                }
                mBlockLeft = length;
            }
            int b = mIn.Byte();
            if (b < 0) {
                mDone = true;
                return -1;
            }
            --mBlockLeft;
            mBits |= uint32_t(b) << mBitCount;
            mBitCount += 8;
        }
        // With width 3, the byte 0x8C (binary 10001100) gives 4, then 1, and its top two bits wait
        // for the next byte.
        int code = int(mBits & ((1u << width) - 1));
        mBits >>= width;
        mBitCount -= width;
        return code;
    }

private:
    GifInput& mIn;
    uint32_t mBits = 0;
    int mBitCount = 0;
    int mBlockLeft = 0;
    bool mDone = false;
};

// Where decoded pixels go: rows in file order or in the four interlace passes, never past the picture.
class PixelSink
{
public:
    PixelSink(Image& image, bool interlaced) : mImage(image), mInterlaced(interlaced) {}

    bool Full() const { return mRow >= mImage.mHeight; }

    void Put(uint32_t pixel)
    {
        if (Full())
            return;
        mImage.mBits[size_t(mRow) * size_t(mImage.mWidth) + size_t(mColumn)] = pixel;
        // The row changes only when a line is complete; until then just the column moves.
        if (++mColumn < mImage.mWidth)
            return;
        mColumn = 0;
        if (!mInterlaced) {
            ++mRow;
            return;
        }
        static constexpr int START[4] = {0, 4, 2, 1};
        static constexpr int STEP[4] = {8, 8, 4, 2};
        mRow += STEP[mPass];
        // A loop, since a low picture can have passes without rows. At height 10 the rows come as
        // 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. After the last pass mRow stays at or past
        // the height, which is what Full tests.
        while (mRow >= mImage.mHeight && mPass < 3) {
            ++mPass;
            mRow = START[mPass];
        }
    }

private:
    Image& mImage;
    bool mInterlaced;
    int mRow = 0;
    int mColumn = 0;
    int mPass = 0;
};

// Only the first mCount entries are set, so an index must be checked against mCount before use.
struct ColorTable
{
    uint32_t mColors[256];
    int mCount = 0;
};

bool ReadColorTable(GifInput& in, int flags, ColorTable& table)
{
    // The low three flag bits give the size: 0 means 2 colours and 7 means 256, which is the most
    // rgb and mColors can hold.
    int count = 1 << ((flags & 7) + 1);
    uint8_t rgb[256 * 3];
    if (!in.Bytes(rgb, size_t(count) * 3))
        return false;
    for (int i = 0; i < count; ++i)
        table.mColors[i] =
            0xFF000000 | (uint32_t(rgb[i * 3]) << 16) | (uint32_t(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2];
    table.mCount = count;
    return true;
}

// The dictionary as linked strings: a code stands for the string of its mPrefix code followed by
// its mSuffix. Following the links yields a string last character first, so mStack turns it round.
struct LzwTables
{
    uint16_t mPrefix[GIF_MAX_CODES];
    uint8_t mSuffix[GIF_MAX_CODES];
    uint8_t mStack[GIF_MAX_CODES + 1];
};

// Turns codes into colour indexes until the sink is full, the end code comes, the data runs out or
// a code is invalid. With minCodeSize 2 the roots are 0 to 3, clear is 4, end is 5, the first free
// code is 6 and codes start 3 bits wide.
void DecodeLzw(GifInput& in, int minCodeSize, const ColorTable& colors, int transparent, PixelSink& sink)
{
    auto tables = std::make_unique<LzwTables>();
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    for (int j = 0; j < clear && j < 256; ++j) {
        tables->mPrefix[j] = 0;
        tables->mSuffix[j] = uint8_t(j);
    }
    auto emit = [&](int index) {
        // Transparency is tested before the colour table. When there is no transparent index the
        // value is -1, which no index equals.
        if (index == transparent)
            sink.Put(0);
        else
            sink.Put(index < colors.mCount ? colors.mColors[index] : GIF_BLACK);
    };

    CodeReader codes(in);
    int width = minCodeSize + 1;
    int nextFree = clear + 2;
    int previous = -1;
    int firstChar = 0;
    while (!sink.Full()) {
        int code = codes.Read(width);
        if (code < 0 || code == end)
            return;
        if (code == clear) {
            width = minCodeSize + 1;
            nextFree = clear + 2;
            previous = -1;
            continue;
        }
        if (previous < 0) {
            // Right after a clear only a root code can follow.
            if (code >= clear)
                return;
            emit(code);
            previous = code;
            firstChar = code;
            continue;
        }
        // A code may be at most the one about to be defined, and a full table defines no more.
        if (code > nextFree || (code == nextFree && nextFree >= GIF_MAX_CODES))
            return;

        int depth = 0;
        int walk = code;
        // This code is defined only by the current step: it is the previous string plus that
        // string's own first character. With minCodeSize 2, the codes 4, 1, 6 emit 1 and then 1,
        // 1, and entry 6 becomes prefix 1, suffix 1.
        if (code == nextFree) {
            tables->mStack[depth++] = uint8_t(firstChar);
            walk = previous;
        }
        // A prefix is always a lower code than its entry, so the walk ends at a root and the stack
        // cannot overflow.
        while (walk >= clear) {
            tables->mStack[depth++] = tables->mSuffix[walk];
            walk = tables->mPrefix[walk];
        }
        tables->mStack[depth++] = uint8_t(walk);
        firstChar = walk;
        while (depth > 0)
            emit(tables->mStack[--depth]);

        // A full table is kept as it is until the encoder sends a clear (a deferred clear).
        if (nextFree < GIF_MAX_CODES) {
            tables->mPrefix[nextFree] = uint16_t(previous);
            tables->mSuffix[nextFree] = uint8_t(firstChar);
            ++nextFree;
            // The width grows as soon as the next free code no longer fits: when nextFree reaches
            // 8, codes become 4 bits wide. At 12 bits it stays.
            if (nextFree == (1 << width) && width < GIF_MAX_CODE_WIDTH)
                ++width;
        }
        previous = code;
    }
}

} // namespace

// The picture takes the size of the image block; the screen size and the block's offset are not
// used.
std::unique_ptr<Image> ReadGIF(const std::string& fileName)
{
    PakFilePtr file = OpenImageFile(fileName);
    if (!file)
        return nullptr;
    GifInput in(file.get());
    uint8_t signature[6];
    // Only five of the six bytes are compared, so the final letter may be anything.
    if (!in.Bytes(signature, sizeof(signature)) ||
        (std::memcmp(signature, "GIF87", 5) != 0 && std::memcmp(signature, "GIF89", 5) != 0))
        return nullptr;
    uint8_t screen[7];
    if (!in.Bytes(screen, sizeof(screen)))
        return nullptr;
    ColorTable colors;
    if ((screen[4] & 0x80) && !ReadColorTable(in, screen[4], colors))
        return nullptr;

    int transparent = -1;
    for (;;) {
        int introducer = in.Byte();
        if (introducer < 0 || introducer == ';')
            return nullptr;
        if (introducer == '!') {
            int label = in.Byte();
            if (label < 0)
                return nullptr;
            if (label == 0xF9) {
                int length = in.Byte();
                if (length < 0)
                    return nullptr;
                uint8_t data[255];
                if (!in.Bytes(data, size_t(length)))
                    return nullptr;
                if (length >= 4 && (data[0] & 1))
                    transparent = data[3];
                // A length of 0 was already the terminator, and skipping further would swallow the
                // blocks that follow.
                if (length > 0 && !in.SkipSubBlocks())
                    return nullptr;
            } else if (!in.SkipSubBlocks()) {
                return nullptr;
            }
            continue;
        }
        if (introducer == ',')
            break;
    }

    uint8_t descriptor[9];
    if (!in.Bytes(descriptor, sizeof(descriptor)))
        return nullptr;
    int width = descriptor[4] | (descriptor[5] << 8);
    int height = descriptor[6] | (descriptor[7] << 8);
    int flags = descriptor[8];
    if (width == 0 || height == 0)
        return nullptr;
    // A local table replaces the global one in the same object, its new mCount hiding older
    // entries beyond it.
    if ((flags & 0x80) && !ReadColorTable(in, flags, colors))
        return nullptr;
    int minCodeSize = in.Byte();
    // The upper bound of 11 keeps the first code width, minCodeSize + 1, within 12 bits.
    if (minCodeSize < 1 || minCodeSize > 11)
        return nullptr;

    // One code of at least two bits yields at most 4,096 pixels: a picture larger than the rest of the file
    // could describe is refused before its pixels are allocated.
    int64_t remaining = in.Remaining();
    // With 10 bytes left the limit is 41 x 4,096 = 167,936 pixels, so 400 x 400 passes and 500 x
    // 500 is refused.
    if (remaining < 0 || double(width) * double(height) > (double(remaining) * 4 + 1) * GIF_MAX_CODES)
        return nullptr;
    std::unique_ptr<Image> image = NewPicture(width, height);
    if (!image)
        return nullptr;
    // Pixels the data never reaches stay black.
    std::fill(image->mBits.get(), image->mBits.get() + image->PixelCount(), GIF_BLACK);
    PixelSink sink(*image, (flags & 0x40) != 0);
    DecodeLzw(in, minCodeSize, colors, transparent, sink);
    return image;
}

} // namespace ImageLib
