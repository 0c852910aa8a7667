/*
 * Gives image tests a scratch folder and builds TGA, GIF and PNG files byte by byte, so that
 * decoders can be tested on layouts an ordinary writer would not produce. For a GIF, LzwEncode
 * packs colour indices through GifCodeWriter, GifFile wraps the result in headers, and GifColor
 * gives the pixel expected for an index. The builders return bytes to be stored with WriteBytes,
 * except WriteRawPng, which writes to a path itself.
 */
#pragma once
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/TestEnv.h"
#include "graphics/ImageLib.h"

namespace LumoTest {

using Bytes = std::vector<uint8_t>;

// A fresh folder per test for image files the test writes itself.
class ImageFileFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name together keep tests apart; the folder is emptied first in case an
        // earlier run ended before TearDown.
        mRoot = ScratchDir() + "/" + info->test_suite_name() + "-" + info->name();
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot + "/images");
    }
    void TearDown() override { std::filesystem::remove_all(mRoot); }

    std::string Path(const std::string& name) const { return mRoot + "/" + name; }

    void WriteBytes(const std::string& name, const Bytes& bytes) const
    {
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement and can be read at once.
        std::ofstream(Path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    static std::vector<uint32_t> Pixels(const ImageLib::Image& image)
    {
        return std::vector<uint32_t>(image.GetBits(), image.GetBits() + image.PixelCount());
    }

    static std::unique_ptr<ImageLib::Image> Picture(int w, int h, const std::vector<uint32_t>& pixels)
    {
        auto image = ImageLib::NewPicture(w, h);
        // Copies the whole vector, so pixels must not hold more than w * h entries.
        std::copy(pixels.begin(), pixels.end(), image->GetBits());
        return image;
    }

    std::string mRoot;
};

inline void PutLe16(Bytes& b, int v)
{
    // Low byte first: 300 is 0x012C and is written as 2C 01.
    b.push_back(uint8_t(v & 0xFF));
    b.push_back(uint8_t((v >> 8) & 0xFF));
}

// A 32-bit uncompressed TGA: header, optional image-ID field, pixels as B, G, R, A.
inline Bytes TgaFile(int w, int h, const std::vector<uint32_t>& pixels, uint8_t depth = 32,
                     uint8_t descriptor = 0x28, const std::string& id = "")
{
    // The first byte is the length of the ID field, so id can be at most 255 characters. The 2
    // marks uncompressed true colour; with size, depth and descriptor the header comes to 18
    // bytes.
    Bytes b = {uint8_t(id.size()), 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutLe16(b, w);
    PutLe16(b, h);
    b.push_back(depth);
    b.push_back(descriptor);
    b.insert(b.end(), id.begin(), id.end());
    // Four bytes are written per pixel whatever depth says, since depth only goes into the header.
    // The low byte goes first, so 0xAARRGGBB comes out as blue, green, red, alpha.
    for (uint32_t p : pixels)
        for (int k = 0; k < 4; ++k)
            b.push_back(uint8_t(p >> (8 * k)));
    return b;
}

// GIF LZW codes, packed least significant bit first into data sub-blocks.
class GifCodeWriter
{
public:
    // The code is not masked, so it must fit in width bits. Codes 8 and then 9 at width 4 make the
    // single byte 0x98.
    void Put(int code, int width)
    {
        mBits |= uint64_t(code) << mCount;
        mCount += width;
        while (mCount >= 8) {
            mData.push_back(uint8_t(mBits));
            mBits >>= 8;
            mCount -= 8;
        }
    }
    Bytes Finish()
    {
        // Bits left over form a last byte padded with zeros; the data is then cut into blocks of
        // at most 255 bytes, each led by its length, and closed by a block of length 0.
        if (mCount > 0)
            mData.push_back(uint8_t(mBits));
        Bytes out;
        for (size_t i = 0; i < mData.size(); i += 255) {
            size_t n = std::min<size_t>(255, mData.size() - i);
            out.push_back(uint8_t(n));
            out.insert(out.end(), mData.begin() + long(i), mData.begin() + long(i + n));
        }
        out.push_back(0);
        return out;
    }

private:
    Bytes mData;
    uint64_t mBits = 0;
    int mCount = 0;
};

// A real LZW encoder that never sends a clear once the table is full (a deferred clear, as many encoders do).
inline Bytes LzwEncode(const std::vector<uint8_t>& indices, int minCodeSize)
{
    GifCodeWriter w;
    // Codes below clear stand for single indices, clear + 1 ends the data, and new strings start
    // at clear + 2. With size 3, the indices 1, 1, 1 become 8, 1, 10, 9: the pair gets code 10 and
    // is used at once, before a decoder has entered it.
    const int clear = 1 << minCodeSize;
    int width = minCodeSize + 1;
    int next = clear + 2;
    std::map<std::pair<int, int>, int> table;
    w.Put(clear, width);
    int current = -1;
    for (uint8_t c : indices) {
        if (current < 0) {
            current = c;
            continue;
        }
        auto it = table.find({current, c});
        if (it != table.end()) {
            current = it->second;
            continue;
        }
        w.Put(current, width);
        // Once 4096 codes exist the table stays frozen and the width stays at 12.
        if (next < 4096) {
            table[{current, c}] = next++;
            // The test is for greater, not equal, because a decoder enters each string one code
            // later than this side. At width 4 the change comes when next reaches 17.
            if (next > (1 << width) && width < 12)
                ++width;
        }
        current = c;
    }
    if (current >= 0)
        w.Put(current, width);
    // The decoder adds its entry for the last code one step after the encoder would have.
    if (next == (1 << width) && width < 12)
        ++width;
    w.Put(clear + 1, width);
    return w.Finish();
}

struct GifOptions
{
    int colors = 8; // global table entries (0 = none)
    // -1 leaves out the graphic control extension altogether.
    int transparent = -1;
    // Only sets the header flag; the caller must supply the rows in interlaced order.
    bool interlaced = false;
    // Must match the size given to LzwEncode, or the codes will be read at the wrong width.
    int minCodeSize = 3;
};

// A one-image GIF89a; table entry i is (i * 30, 255 - i * 30, i) in red, green, blue.
inline Bytes GifFile(int w, int h, const Bytes& lzwData, const GifOptions& o)
{
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    PutLe16(b, w);
    PutLe16(b, h);
    int bits = 0;
    // The header stores the table size as a power of two, 2 << bits, so 8 colours give bits = 2
    // and 5 colours are rounded up to 8 entries, all of which are written below.
    while (o.colors > 0 && (2 << bits) < o.colors)
        ++bits;
    b.push_back(uint8_t(o.colors > 0 ? 0x80 | bits : 0));
    b.push_back(0);
    b.push_back(0);
    for (int i = 0; o.colors > 0 && i < (2 << bits); ++i) {
        b.push_back(uint8_t(i * 30));
        b.push_back(uint8_t(255 - i * 30));
        b.push_back(uint8_t(i));
    }
    // A comment to skip, then the graphic control extension.
    Bytes comment = {'!', 0xFE, 3, 'a', 'b', 'c', 0};
    b.insert(b.end(), comment.begin(), comment.end());
    if (o.transparent >= 0) {
        Bytes gce = {'!', 0xF9, 4, 1, 0, 0, uint8_t(o.transparent), 0};
        b.insert(b.end(), gce.begin(), gce.end());
    }
    b.push_back(',');
    PutLe16(b, 0);
    PutLe16(b, 0);
    PutLe16(b, w);
    PutLe16(b, h);
    b.push_back(o.interlaced ? 0x40 : 0);
    b.push_back(uint8_t(o.minCodeSize));
    b.insert(b.end(), lzwData.begin(), lzwData.end());
    b.push_back(';');
    return b;
}

inline uint32_t GifColor(int i)
{
    // Uses the same byte casts as the table in GifFile, so values that wrap agree: index 9 gives
    // 270, stored as 14.
    return 0xFF000000u | uint32_t(uint8_t(i * 30)) << 16 | uint32_t(uint8_t(255 - i * 30)) << 8 |
           uint32_t(uint8_t(i));
}

// Writes a PNG with libpng's low-level calls; rows are raw PNG bytes. No destructors in this frame (longjmp).
inline bool WriteRawPng(const char* path, int w, int h, int depth, int colorType, bool interlaced,
                        const std::vector<Bytes>* rows, const png_color* palette = nullptr,
                        int paletteSize = 0)
{
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so this must be set before the writing calls;
    // the branch then releases the structures and the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (palette)
        png_set_PLTE(png, info, palette, paletteSize);
    png_write_info(png, info);
    // Interlaced output takes several passes, and the full set of rows is sent in each one; libpng
    // picks out the pixels that belong to the pass.
    int passes = interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y)
            png_write_row(png, (*rows)[size_t(y)].data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

inline Bytes ReadAll(const std::string& path)
{
    // A file that cannot be opened yields an empty result, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace LumoTest
