/*
 * Checks the picture readers and writers for TGA, GIF, PNG, JPEG and JPEG-2000, and the lookup
 * that picks among them. The tests write files made from bytes, from the library's own writers or
 * from an outside encoder, read them back and compare 32-bit ARGB pixels. Damaged input is mostly
 * a good file with a few bytes patched or its end cut off, and each row states whether a picture
 * may still come back. Some tests change library-wide state (the loaded JPEG-2000 codec, its
 * force-opaque switch, the compose colour for alpha files), so these put the settings back. cstdio
 * stands before jpeglib.h because that header needs FILE and size_t.
 */
#include <cstdio>
#include <jpeglib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ImageFileFixture.h"
#include "graphics/ImageLib.h"

using namespace LumoTest;
using ImageLib::Image;

namespace {

using ImageLibTest = ImageFileFixture;

// The alphas run from opaque through 0x80 to zero, and the second pixel has three different colour
// bytes, so swapped channels or colours multiplied by alpha would show up.
const std::vector<uint32_t> FOUR = {0xFF102030, 0x80405060, 0x00000000, 0xFFFFFFFF};

// ---- TGA -------------------------------------------------------------------------------------------------

TEST_F(ImageLibTest, TgaReadsTopDownPixelsAndSkipsTheImageId)
{
    WriteBytes("plain.tga", TgaFile(2, 2, FOUR));
    // The 14 characters of the id lie between the 18-byte header and the pixels, so a reader that
    // ignored the id length would start three and a half pixels too early.
    WriteBytes("with_id.tga", TgaFile(2, 2, FOUR, 32, 0x28, "made by a tool"));
    for (const char* name : {"plain.tga", "with_id.tga"}) {
        auto image = ImageLib::ReadTGA(Path(name));
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->GetWidth(), 2);
        EXPECT_EQ(image->GetHeight(), 2);
        EXPECT_EQ(Pixels(*image), FOUR) << name;
    }
}

TEST_F(ImageLibTest, MalformedTgaFilesYieldNoPicture)
{
    Bytes truncated = TgaFile(2, 2, FOUR);
    // Leaves 15 of the 16 pixel bytes, the smallest possible shortage.
    truncated.pop_back();
    Bytes huge = TgaFile(2, 2, FOUR);
    // Bytes 12 to 15 hold width and height, low byte first. The claimed 4,294,836,225 pixels do
    // not fit in a signed 32-bit integer, so the size has to be checked before it is used for an
    // allocation.
    huge[12] = huge[13] = huge[14] = huge[15] = 0xFF; // 65535 x 65535 claimed by a 34-byte file
    Bytes tooLong = TgaFile(1, 1, {1});
    tooLong[12] = 0xFF;
    tooLong[13] = 0x0F; // 4095 x 1 claimed, one pixel present
    // Every row must give a null result. The bottom-left row differs from a good file only in the
    // descriptor byte, 0x08 for 0x28, which clears the top-down bit. The last row claims a
    // 200-byte id, but only two bytes follow its header.
    struct Case
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"depth 24", TgaFile(2, 2, FOUR, 24)},
        {"bottom-left origin", TgaFile(2, 2, FOUR, 32, 0x08)},
        {"short header", Bytes(10, 0)},
        {"empty", {}},
        {"truncated pixels", truncated},
        {"forged size", huge},
        {"short pixel data", tooLong},
        {"zero width", TgaFile(0, 2, {})},
        {"id past the end", Bytes{200, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0x28, 1, 2}},
    };
    for (const Case& c : cases) {
        WriteBytes("bad.tga", c.bytes);
        EXPECT_FALSE(ImageLib::ReadTGA(Path("bad.tga"))) << c.name;
    }
    // A file that does not exist gives the same null result as a damaged one.
    EXPECT_FALSE(ImageLib::ReadTGA(Path("missing.tga")));
}

// ---- GIF -------------------------------------------------------------------------------------------------

// Literal codes only, with a clear after every two so the code width never grows.
Bytes LiteralCodes(const std::vector<int>& indices, int minCodeSize)
{
    // Each index must be below the clear code. With a minimum code size of 2, codes are 3 bits
    // wide, clear is 4, end is 5 and the first free code is 6. Two literals after a clear add only
    // entry 6; a third would add 7 and fill the 3-bit range, and the decoder would then expect
    // 4-bit codes.
    GifCodeWriter w;
    int width = minCodeSize + 1, clear = 1 << minCodeSize;
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i % 2 == 0)
            w.Put(clear, width);
        w.Put(indices[i], width);
    }
    // The end code is the one right after clear. With no indices it is the only code written.
    w.Put(clear + 1, width);
    return w.Finish();
}

TEST_F(ImageLibTest, GifDecodesLzwWithTransparencyAndColours)
{
    // Runs such as the nine 1s lead an LZW encoder to use a code in the very step that defines it,
    // so the decoder has to build the string from the previous one plus its own first index.
    std::vector<uint8_t> indices = {0, 1, 2, 3, 5, 5, 5, 5, 5, 5, 7, 6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 0, 0};
    GifOptions o;
    o.transparent = 5;
    WriteBytes("a.gif", GifFile(6, 4, LzwEncode(indices, 3), o));
    auto image = ImageLib::ReadGIF(Path("a.gif"));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->GetWidth(), 6);
    ASSERT_EQ(image->GetHeight(), 4);
    // A transparent pixel must be zero in all four bytes, not just in its alpha, so the palette
    // colour of index 5 must not show through.
    for (size_t i = 0; i < indices.size(); ++i)
        EXPECT_EQ(image->GetBits()[i], indices[i] == 5 ? 0u : GifColor(indices[i])) << i;
}

TEST_F(ImageLibTest, GifInterlacedRowsComeInTheFourPasses)
{
    // Row k of the data holds index k; the picture must show the rows in pass order 0, 8, 4, 2, 6, 1, 3, 5,
    // 7, 9.
    const int order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    std::vector<int> indices;
    for (int k = 0; k < 10; ++k)
        for (int x = 0; x < 3; ++x)
            indices.push_back(k);
    GifOptions o;
    // Ten row numbers need 4-bit indices, hence 16 colours. The code size stored in the file must
    // equal the 4 given to LiteralCodes, or the codes would be read at the wrong width.
    o.colors = 16;
    o.interlaced = true;
    o.minCodeSize = 4;
    WriteBytes("i.gif", GifFile(3, 10, LiteralCodes(indices, 4), o));
    auto image = ImageLib::ReadGIF(Path("i.gif"));
    ASSERT_TRUE(image);
    // Looks at the middle pixel of each row. Data row 3, for instance, belongs in picture row 2,
    // so its pixel is at 2 * 3 + 1 = 7.
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(image->GetBits()[size_t(order[k]) * 3 + 1], GifColor(k)) << "data row " << k;
}

TEST_F(ImageLibTest, GifKeepsDecodingWhenTheTableIsFull)
{
    // Noise fills the 4,096-entry table long before the end; the encoder then goes on without a clear.
    std::vector<uint8_t> indices(150 * 150);
    // A fixed seed gives the same noise on every run. The index comes from bits 16 to 23 because
    // the low bits of such a generator repeat after a short period.
    uint32_t seed = 12345;
    for (uint8_t& v : indices) {
        seed = seed * 1103515245 + 12345;
        v = uint8_t((seed >> 16) & 0xFF);
    }
    GifOptions o;
    o.colors = 256;
    // Codes 0 to 255 are roots, 256 is clear and 257 is end, so 3,838 entries can be added before
    // the table is full and the codes stay at 12 bits.
    o.minCodeSize = 8;
    WriteBytes("noise.gif", GifFile(150, 150, LzwEncode(indices, 8), o));
    auto image = ImageLib::ReadGIF(Path("noise.gif"));
    ASSERT_TRUE(image);
    size_t wrong = 0;
    // Mismatches are counted and checked once, since a decoder that loses its place could
    // otherwise report thousands of the 22,500 pixels.
    for (size_t i = 0; i < indices.size(); ++i)
        wrong += image->GetBits()[i] != GifColor(indices[i]) ? 1 : 0;
    EXPECT_EQ(wrong, 0u);
}

TEST_F(ImageLibTest, GifOutOfTableIndicesAndMissingPixelsAreBlack)
{
    // Two colours in the table, indices 0..3 in the data; the data stops after five of six pixels.
    GifOptions o;
    o.colors = 2;
    // Two bits is the smallest code size GIF allows, so even a two-colour file can carry the
    // indices 2 and 3, which have no table entry and must come out opaque black.
    o.minCodeSize = 2;
    WriteBytes("small.gif", GifFile(3, 2, LiteralCodes({0, 1, 2, 3, 1}, 2), o));
    auto image = ImageLib::ReadGIF(Path("small.gif"));
    ASSERT_TRUE(image);
    EXPECT_EQ(Pixels(*image), (std::vector<uint32_t>{GifColor(0), GifColor(1), 0xFF000000, 0xFF000000,
                                                     GifColor(1), 0xFF000000}));

    // Without any colour table even indices 0 and 1 have no colour, yet the picture is still
    // returned.
    o.colors = 0;
    WriteBytes("none.gif", GifFile(2, 1, LiteralCodes({0, 1}, 2), o));
    image = ImageLib::ReadGIF(Path("none.gif"));
    ASSERT_TRUE(image);
    EXPECT_EQ(Pixels(*image), (std::vector<uint32_t>{0xFF000000, 0xFF000000}));
}

TEST_F(ImageLibTest, GifFirstCodeAfterClearMustBeARootCode)
{
    GifCodeWriter w;
    // With a code size of 2, 4 is clear, 5 is end and 6 is the first code still to be defined.
    // Right after a clear there is no previous string from which 6 could be built.
    w.Put(4, 3); // clear
    w.Put(6, 3); // the next free code, which has no string yet
    w.Put(1, 3);
    w.Put(5, 3);
    GifOptions o;
    o.colors = 4;
    o.minCodeSize = 2;
    WriteBytes("c.gif", GifFile(2, 1, w.Finish(), o));
    auto image = ImageLib::ReadGIF(Path("c.gif"));
    ASSERT_TRUE(image);
    // The root code 1 after the bad code is not drawn either: decoding ends at the bad code and
    // both pixels stay opaque black.
    EXPECT_EQ(Pixels(*image), (std::vector<uint32_t>{0xFF000000, 0xFF000000}));
}

TEST_F(ImageLibTest, MalformedGifFilesFailWithoutCrashing)
{
    GifOptions o;
    Bytes good = GifFile(2, 2, LiteralCodes({1, 2, 3, 4}, 3), o);
    // Patches a fresh copy, so the rows stay independent of each other. For example, with(3, '7')
    // turns the signature GIF89a into GIF79a.
    auto with = [&](size_t offset, uint8_t value) {
        Bytes b = good;
        b[offset] = value;
        return b;
    };
    // Found by counting back from the end: the trailer byte, the code data, the code size byte and
    // the nine descriptor bytes that follow the separator. Width is therefore at descriptor + 4,
    // height at descriptor + 6, and the code size at descriptor + 9.
    size_t descriptor = good.size() - 1 - LiteralCodes({1, 2, 3, 4}, 3).size() - 1 - 9;
    size_t codeSize = descriptor + 9;
    Bytes huge = with(descriptor + 4, 0xFF);
    huge[descriptor + 5] = 0xFF;
    huge[descriptor + 6] = 0xFF;
    huge[descriptor + 7] = 0xFF;
    struct Case
    {
        const char* name;
        Bytes bytes;
        // The dividing line is the code size byte. Damage up to and including it gives no picture,
        // while missing or overlong data after it still gives one.
        bool picture;
    } cases[] = {
        {"bad signature", with(3, '7'), false},
        {"header only", Bytes(good.begin(), good.begin() + 10), false},
        {"colour table cut", Bytes(good.begin(), good.begin() + 20), false},
        {"only a trailer", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}, false},
        {"zero width", with(descriptor + 4, 0), false},
        {"code size 0", with(codeSize, 0), false},
        {"code size 12", with(codeSize, 12), false},
        {"forged size", huge, false},
        {"descriptor cut", Bytes(good.begin(), good.begin() + long(descriptor) + 4), false},
        {"data cut", Bytes(good.begin(), good.begin() + long(codeSize) + 2), true},
        {"sub-block longer than file", with(codeSize + 1, 250), true},
    };
    for (const Case& c : cases) {
        WriteBytes("bad.gif", c.bytes);
        EXPECT_EQ(ImageLib::ReadGIF(Path("bad.gif")) != nullptr, c.picture) << c.name;
    }
}

// ---- PNG -------------------------------------------------------------------------------------------------

TEST_F(ImageLibTest, PngWriterRoundTripsExactly)
{
    std::vector<uint32_t> pixels;
    // Alpha and colours both vary, so any loss through premultiplying would show. Pixel 2 is
    // 0x02060A0E + 0x20000000 = 0x22060A0E. From pixel 31 the sum passes 32 bits and wraps, which
    // is well defined for unsigned values.
    for (int i = 0; i < 7 * 5; ++i)
        pixels.push_back(uint32_t(i) * 0x01030507u + 0x10000000u * uint32_t(i % 16));
    auto picture = Picture(7, 5, pixels);
    ASSERT_TRUE(ImageLib::WritePNG(Path("out.png"), *picture));
    Bytes file = ReadAll(Path("out.png"));
    ASSERT_GT(file.size(), 8u);
    EXPECT_EQ(std::memcmp(file.data(), "\x89PNG", 4), 0);
    auto back = ImageLib::ReadPNG(Path("out.png"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetWidth(), 7);
    EXPECT_EQ(back->GetHeight(), 5);
    EXPECT_EQ(Pixels(*back), pixels);
    // The writer must report a file it cannot create through its return value.
    EXPECT_FALSE(ImageLib::WritePNG(Path("no/such/folder/out.png"), *picture));
}

TEST_F(ImageLibTest, PngLayoutsAllArriveAsArgb)
{
    // 2 x 2 pictures in several layouts; every one must decode to the same four pixels.
    const std::vector<uint32_t> expectGrey = {0xFF000000, 0xFF404040, 0xFF808080, 0xFFFFFFFF};
    std::vector<Bytes> grey8 = {{0x00, 0x40}, {0x80, 0xFF}};
    // Samples are stored high byte first, and the high byte is what must survive. The low bytes
    // are small, so cutting 0x4012 down to 8 bits and rounding it both give 0x40.
    std::vector<Bytes> grey16 = {{0x00, 0x00, 0x40, 0x12}, {0x80, 0x34, 0xFF, 0xFF}};
    std::vector<Bytes> rgba16 = {
        {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x40, 1, 0x40, 2, 0x40, 3, 0xFF, 0xFF},
        {0x80, 9, 0x80, 9, 0x80, 9, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    std::vector<Bytes> palette = {{0x10}, {0xB0}}; // 2-bit samples, high bits first: 0, 1 and 2, 3
    // The palette holds the same four grey levels, so one expected list serves every layout.
    png_color colors[4] = {{0, 0, 0}, {0x40, 0x40, 0x40}, {0x80, 0x80, 0x80}, {0xFF, 0xFF, 0xFF}};
    struct Case
    {
        const char* name;
        int depth, type;
        // Interlacing a 2 x 2 picture fills only Adam7 passes 1, 6 and 7, so the reader also has
        // to cope with empty passes.
        bool interlaced;
        // Points at the row vectors above, which outlive the table.
        const std::vector<Bytes>* rows;
        bool usePalette;
    } cases[] = {
        {"grey 8", 8, PNG_COLOR_TYPE_GRAY, false, &grey8, false},
        {"grey 16", 16, PNG_COLOR_TYPE_GRAY, false, &grey16, false},
        {"grey 8 interlaced", 8, PNG_COLOR_TYPE_GRAY, true, &grey8, false},
        {"rgba 16 interlaced", 16, PNG_COLOR_TYPE_RGB_ALPHA, true, &rgba16, false},
        {"palette 2-bit", 2, PNG_COLOR_TYPE_PALETTE, false, &palette, true},
    };
    for (const Case& c : cases) {
        std::string path = Path("layout.png");
        ASSERT_TRUE(WriteRawPng(path.c_str(), 2, 2, c.depth, c.type, c.interlaced, c.rows,
                                c.usePalette ? colors : nullptr, 4))
            << c.name;
        auto image = ImageLib::ReadPNG(path);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(Pixels(*image), expectGrey) << c.name;
    }
}

TEST_F(ImageLibTest, MalformedPngFilesFailCleanly)
{
    auto picture = Picture(4, 4, std::vector<uint32_t>(16, 0xFF336699));
    ASSERT_TRUE(ImageLib::WritePNG(Path("good.png"), *picture));
    Bytes good = ReadAll(Path("good.png"));
    Bytes badCrc = good;
    // The signature takes 8 bytes, then come the IHDR length and type (8) and its data (13), so
    // the CRC starts at byte 29.
    badCrc[29] ^= 0xFF; // inside the IHDR CRC
    Bytes hugeWidth = good;
    // The width is at bytes 16 to 19, high byte first: 00 10 00 04 after the patch, where the last
    // byte is still the true width of 4.
    hugeWidth[16] = 0x00;
    hugeWidth[17] = 0x10; // 1,048,580 wide (CRC now wrong as well)
    Bytes corruptData = good;
    // Byte 41 follows the 33 bytes of signature and IHDR and the next chunk's length and type. The
    // last 16 bytes, a CRC and the 12-byte IEND chunk, stay as they were, so the chunk framing at
    // the end is intact.
    for (size_t i = 41; i < corruptData.size() - 16; ++i)
        corruptData[i] ^= 0x5A;
    struct Case
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"signature only", Bytes(good.begin(), good.begin() + 8)},
        {"cut in IHDR", Bytes(good.begin(), good.begin() + 20)},
        {"cut in data", Bytes(good.begin(), good.end() - 20)},
        {"bad IHDR CRC", badCrc},
        {"huge width", hugeWidth},
        {"corrupt data", corruptData},
        {"not a PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        WriteBytes("bad.png", c.bytes);
        EXPECT_FALSE(ImageLib::ReadPNG(Path("bad.png"))) << c.name;
    }
}

// ---- JPEG ------------------------------------------------------------------------------------------------

// A greyscale JPEG written straight through libjpeg; no destructors in this frame.
bool WriteGreyJpeg(const char* path, int w, int h, uint8_t value)
{
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    // The standard error manager ends the process on a fatal libjpeg error, so false is returned
    // only when the file cannot be opened.
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    // The defaults depend on the input colour space, so that must be set first; the quality call
    // then replaces the default tables.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // One row is written again for every line. libjpeg reads image_width samples from it, so w
    // must not exceed 64.
    JSAMPLE row[64];
    std::memset(row, value, sizeof(row));
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = row;
        jpeg_write_scanlines(&info, &line, 1);
    }
    // Finishing writes out the buffered data and the end marker, so it has to come before the
    // object is destroyed and the file closed.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
    return true;
}

TEST_F(ImageLibTest, JpegRoundTripStaysWithinTolerance)
{
    std::vector<uint32_t> pixels;
    // Smooth ramps suit JPEG, whose losses are largest at sharp edges. They peak at 230 for red
    // and 225 for green, so neither spills into the next channel. The source alpha of 0x7F has no
    // place in a JPEG and must come back as 0xFF.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            pixels.push_back(0x7F000000u | uint32_t(x * 10) << 16 | uint32_t(y * 15) << 8 | uint32_t(128));
    auto picture = Picture(24, 16, pixels);
    ASSERT_TRUE(ImageLib::WriteJPEG(Path("out.jpg"), *picture));
    auto back = ImageLib::ReadJPEG(Path("out.jpg"));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetWidth(), 24);
    ASSERT_EQ(back->GetHeight(), 16);
    int worst = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        uint32_t p = back->GetBits()[i];
        EXPECT_EQ(p >> 24, 0xFFu);
        // Keeps the largest difference in any one colour channel; up to 8 levels are allowed.
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(int((p >> shift) & 0xFF) - int((pixels[i] >> shift) & 0xFF)));
    }
    EXPECT_LE(worst, 8);
}

TEST_F(ImageLibTest, JpegWriterUsesTableNineWithoutSubsampling)
{
    auto picture = Picture(8, 8, std::vector<uint32_t>(64, 0xFF808080));
    ASSERT_TRUE(ImageLib::WriteJPEG(Path("t.jpg"), *picture));
    FILE* file = std::fopen(Path("t.jpg").c_str(), "rb");
    ASSERT_TRUE(file);
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    // Reading the header is enough to load the sampling factors and quantization tables, so no
    // pixels are decoded.
    jpeg_read_header(&info, TRUE);
    ASSERT_EQ(info.num_components, 3);
    EXPECT_EQ(info.jpeg_color_space, JCS_YCbCr);
    // A luminance factor of 1 x 1 means the colour channels are not stored at a lower resolution
    // than the brightness.
    EXPECT_EQ(info.comp_info[0].h_samp_factor, 1);
    EXPECT_EQ(info.comp_info[0].v_samp_factor, 1);
    for (int slot = 0; slot < 2; ++slot) {
        ASSERT_TRUE(info.quant_tbl_ptrs[slot]);
        const auto& expected =
            slot == 0 ? ImageLib::gJPEGLuminanceTables[9] : ImageLib::gJPEGChrominanceTables[9];
        // libjpeg keeps quantval in natural row order although the file stores it in zigzag order,
        // so both tables can be compared index by index.
        for (int k = 0; k < 64; ++k)
            EXPECT_EQ(info.quant_tbl_ptrs[slot]->quantval[k], expected[size_t(k)]) << slot << "," << k;
    }
    jpeg_destroy_decompress(&info);
    std::fclose(file);

    // The tables as given: the odd 1 at the end of the fifth luminance row, a chrominance corner.
    EXPECT_EQ(ImageLib::gJPEGLuminanceTables[9][39], 1);
    EXPECT_EQ(ImageLib::gJPEGLuminanceTables[9][63], 12);
    EXPECT_EQ(ImageLib::gJPEGChrominanceTables[9][5], 15);
    EXPECT_EQ(ImageLib::gJPEGChrominanceTables[9][8], 3);
}

TEST_F(ImageLibTest, JpegQualityInterpolatesBetweenTables)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    info.in_color_space = JCS_RGB;
    info.input_components = 3;
    jpeg_set_defaults(&info);
    const auto& set = ImageLib::gJPEGLuminanceTables;
    struct Case
    {
        // The two tables to blend and the percentage of the upper one. Quality 35 lies half-way
        // between tables 3 and 4. The index is not simply quality / 10, as 80 starts at table 9.
        // At 100 both ends are table 11, and a negative quality counts as 0.
        int quality, lower, upper, e;
    } cases[] = {{80, 9, 10, 0}, {85, 9, 10, 50},  {30, 3, 4, 0},
                 {35, 3, 4, 50}, {100, 11, 11, 0}, {-5, 0, 1, 0}};
    for (const Case& c : cases) {
        // The defaults fill slots 0 and 1 only, so slot 2 has no table until this call makes one.
        ImageLib::SetJPEGQuality(c.quality, set, &info, 2);
        for (int k = 0; k < 64; ++k) {
            // The division drops the fraction: entries 3 and 4 at 50 percent give 350 / 100 = 3.
            // The range 1 to 255 keeps out a zero divisor and values too large for 8-bit tables.
            int want = std::clamp(
                (set[size_t(c.upper)][size_t(k)] * c.e + set[size_t(c.lower)][size_t(k)] * (100 - c.e)) / 100,
                1, 255);
            ASSERT_EQ(info.quant_tbl_ptrs[2]->quantval[k], want) << c.quality << "," << k;
        }
        // libjpeg leaves out tables marked as already sent, so a changed table must have this flag
        // cleared to reach the file.
        EXPECT_EQ(info.quant_tbl_ptrs[2]->sent_table, FALSE);
    }
    jpeg_destroy_compress(&info);
}

TEST_F(ImageLibTest, GreyJpegPixelsBecomeOpaqueGrey)
{
    ASSERT_TRUE(WriteGreyJpeg(Path("g.jpg").c_str(), 16, 8, 0x40));
    auto image = ImageLib::ReadJPEG(Path("g.jpg"));
    ASSERT_TRUE(image);
    for (uint32_t p : Pixels(*image))
        ASSERT_EQ(p, 0xFF404040u);
}

TEST_F(ImageLibTest, MalformedJpegFilesFailCleanly)
{
    ASSERT_TRUE(WriteGreyJpeg(Path("g.jpg").c_str(), 16, 8, 0x40));
    Bytes good = ReadAll(Path("g.jpg"));
    struct Case
    {
        const char* name;
        Bytes bytes;
        // Damage in the headers gives no picture; missing scan data does not prevent one.
        bool picture;
    } cases[] = {
        {"empty", {}, false},
        {"not a JPEG", Bytes(100, 0x42), false},
        {"header cut", Bytes(good.begin(), good.begin() + 30), false},
        // A cut in the scan data is finished with a made-up end marker: a picture, with a warning.
        {"scan cut", Bytes(good.begin(), good.end() - 10), true},
    };
    for (const Case& c : cases) {
        WriteBytes("bad.jpg", c.bytes);
        EXPECT_EQ(ImageLib::ReadJPEG(Path("bad.jpg")) != nullptr, c.picture) << c.name;
    }
}

// ---- Search order and alpha files
// --------------------------------------------------------------------------

TEST_F(ImageLibTest, SearchOrderOfExtensions)
{
    auto one = [](uint32_t p) { return std::vector<uint32_t>{p}; };
    // Opaque pictures, each kind a different colour.
    WriteBytes("images/ball.tga", TgaFile(1, 1, one(0xFF0000AA)));
    auto png = Picture(1, 1, one(0xFF0000BB));
    ASSERT_TRUE(ImageLib::WritePNG(Path("images/ball.png"), *png));
    ASSERT_TRUE(ImageLib::WritePNG(Path("images/other.png"), *png));
    GifOptions o;
    WriteBytes("images/other.gif", GifFile(1, 1, LiteralCodes({3}, 3), o));

    struct Case
    {
        const char* name;
        // Zero can stand for no picture because all pictures here are opaque. There are no alpha
        // files in the folder either, which could produce a picture on their own.
        uint32_t expect; // 0: no picture
    } cases[] = {
        {"images/ball", 0xFF0000AA},     // .tga comes first
        {"images/ball.png", 0xFF0000BB}, // the extension chooses
        {"images/ball.PNG", 0xFF0000BB}, // in any letter case, the file tried in lower case
        {"images/ball.gif", 0},          // no such file; nothing else tried
        {"images/ball.bmp", 0},          // unknown extension
        {"images/other", 0xFF0000BB},    // .png before .gif
        {"images/other.gif", GifColor(3)},
        {"images.v2/other", 0}, // a dot in a folder name is no extension
    };
    for (const Case& c : cases) {
        auto image = ImageLib::GetImage(Path(c.name), true);
        if (c.expect == 0) {
            EXPECT_FALSE(image) << c.name;
            continue;
        }
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->GetBits()[0], c.expect) << c.name;
    }
}

TEST_F(ImageLibTest, AlphaFilesMergeIntoThePicture)
{
    const std::vector<uint32_t> colour = {0xFF112233, 0xFF445566};
    WriteBytes("images/a.tga", TgaFile(2, 1, colour));
    WriteBytes("images/_a.tga", TgaFile(2, 1, {0xFF000080, 0xFFFFFF10})); // alpha from the blue byte
    WriteBytes("images/b.tga", TgaFile(2, 1, colour));
    WriteBytes("images/b_.png", {}); // unreadable first candidate
    WriteBytes("images/b_.gif", GifFile(2, 1, LiteralCodes({0, 1}, 3), GifOptions{}));
    WriteBytes("images/c.tga", TgaFile(2, 1, colour));
    WriteBytes("images/_c.tga", TgaFile(1, 1, {0xFF000000}));             // other size: ignored
    WriteBytes("images/d_.tga", TgaFile(2, 1, {0xFF000080, 0x000000FF})); // alpha only
    WriteBytes("images/_e.TGA", TgaFile(1, 1, {0xFF000040}));             // named with the extension's case

    // The merged value replaces the picture's own alpha: 0xFF112233 with a blue byte of 0x80
    // becomes 0x80112233.
    auto a = ImageLib::GetImage(Path("images/a"), true);
    ASSERT_TRUE(a);
    EXPECT_EQ(Pixels(*a), (std::vector<uint32_t>{0x80112233, 0x10445566}));
    auto noAlpha = ImageLib::GetImage(Path("images/a"), false);
    ASSERT_TRUE(noAlpha);
    EXPECT_EQ(Pixels(*noAlpha), colour);

    // The empty b_.png does not end the search; the next candidate, b_.gif, supplies the alpha.
    auto b = ImageLib::GetImage(Path("images/b"), true);
    ASSERT_TRUE(b);
    EXPECT_EQ(Pixels(*b), (std::vector<uint32_t>{(GifColor(0) & 0xFF) << 24 | 0x112233,
                                                 (GifColor(1) & 0xFF) << 24 | 0x445566}));

    auto c = ImageLib::GetImage(Path("images/c"), true);
    ASSERT_TRUE(c);
    EXPECT_EQ(Pixels(*c), colour);

    // With no colour picture, the alpha file alone makes one, filled with the compose colour,
    // which is white here.
    auto d = ImageLib::GetImage(Path("images/d"), true);
    ASSERT_TRUE(d);
    EXPECT_EQ(Pixels(*d), (std::vector<uint32_t>{0x80FFFFFF, 0xFFFFFFFF}));
    ImageLib::gAlphaComposeColor = 0x123456;
    d = ImageLib::GetImage(Path("images/d"), true);
    // Put back before the assertion, which would leave the test on failure and hand the changed
    // colour to later tests.
    ImageLib::gAlphaComposeColor = 0xFFFFFF;
    ASSERT_TRUE(d);
    EXPECT_EQ(Pixels(*d), (std::vector<uint32_t>{0x80123456, 0xFF123456}));

    // "e.TGA" has no picture; its alpha file is "_e.TGA", tried as "_e.tga" (real files resolve letter case).
    auto e = ImageLib::GetImage(Path("images/e.TGA"), true);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetBits()[0], 0x40FFFFFFu);
}

TEST_F(ImageLibTest, Jpeg2000WithoutTheCodecIsNotFound)
{
    // Unloading first makes the result independent of what earlier tests did with the codec.
    ImageLib::FreeJ2KCodec();
    ImageLib::FreeJ2KCodec(); // twice is harmless
    WriteBytes("images/x.j2k", Bytes{0xFF, 0x4F, 0xFF, 0x51});
    EXPECT_FALSE(ImageLib::ReadJPEG2000(Path("images/x.j2k")));
    EXPECT_FALSE(ImageLib::GetImage(Path("images/x"), true));
}

// ---- JPEG-2000 through the codec module
// ---------------------------------------------------------------------

class Jpeg2000Test : public ImageFileFixture
{
protected:
    void SetUp() override
    {
        ImageFileFixture::SetUp();
        // The variable moves only the encoder; the codec module is always checked for in the
        // build's own folder.
        const char* tools = std::getenv("LUMO_TEST_TOOLS");
        mEncoder = std::string(tools ? tools : LUMO_TEST_BIN_DIR) + "/j2kencode";
        // Skipping returns before the codec is loaded, but TearDown still runs, so freeing a codec
        // that was never loaded has to be harmless.
        if (!std::filesystem::exists(mEncoder) ||
            !std::filesystem::exists(std::string(LUMO_TEST_BIN_DIR) + "/j2k-codec.so"))
            GTEST_SKIP() << "JPEG-2000 module or encoder not built";
        ImageLib::LoadJ2KCodec();
    }
    void TearDown() override
    {
        // Tests here unload the codec or change the opaque switch, so both are returned to a known
        // state whatever the test did.
        ImageLib::FreeJ2KCodec();
        ImageLib::gJ2KForceOpaque = true;
        ImageFileFixture::TearDown();
    }

    void Encode(const std::string& name, int w, int h, int components)
    {
        std::string command = mEncoder + " '" + Path(name) + "' " + std::to_string(w) + " " +
                              std::to_string(h) + " " + std::to_string(components);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // The encoder's pattern: component c at (x, y) is (x * 7 + y * 13 + c * 50) mod 256.
    static uint32_t Expected(int x, int y, int components, bool opaque)
    {
        // At (1, 1) the first three components are 20, 70 and 120, so an opaque RGB pixel there is
        // 0xFF144678.
        auto comp = [&](int c) { return uint32_t((x * 7 + y * 13 + c * 50) % 256); };
        if (components < 3) {
            // With two components the second is alpha. Multiplying by 0x010101 copies the grey
            // value into red, green and blue.
            uint32_t a = components == 2 && !opaque ? comp(1) : 255;
            return a << 24 | comp(0) * 0x010101u;
        }
        uint32_t a = components == 4 && !opaque ? comp(3) : 255;
        return a << 24 | comp(0) << 16 | comp(1) << 8 | comp(2);
    }

    std::string mEncoder;
};

TEST_F(Jpeg2000Test, CodestreamsAndJp2FilesDecode)
{
    struct Case
    {
        const char* name;
        int w, h, components;
        // When set, a stored alpha is ignored and 255 expected instead; the two RGBA rows cover
        // both settings. The sizes are not square, so swapped width and height would be noticed.
        bool opaque;
    } cases[] = {
        {"images/rgb.j2k", 19, 11, 3, true},  {"images/rgba.jp2", 8, 9, 4, true},
        {"images/rgba2.jp2", 8, 9, 4, false}, {"images/grey.j2k", 5, 3, 1, true},
        {"images/greya.jp2", 6, 2, 2, false},
    };
    for (const Case& c : cases) {
        Encode(c.name, c.w, c.h, c.components);
        ImageLib::gJ2KForceOpaque = c.opaque;
        auto image = ImageLib::ReadJPEG2000(Path(c.name));
        ASSERT_TRUE(image) << c.name;
        ASSERT_EQ(image->GetWidth(), c.w) << c.name;
        ASSERT_EQ(image->GetHeight(), c.h) << c.name;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ(image->GetBits()[size_t(y * c.w + x)], Expected(x, y, c.components, c.opaque))
                    << c.name << " " << x << "," << y;
    }
}

TEST_F(Jpeg2000Test, LastInTheSearchOrderAndGoneWithTheModule)
{
    Encode("images/pic.jp2", 4, 4, 3);
    auto image = ImageLib::GetImage(Path("images/pic"), true);
    ASSERT_TRUE(image);
    // Index 5 in a picture 4 wide is the pixel at (1, 1).
    EXPECT_EQ(image->GetBits()[5], Expected(1, 1, 3, true));
    ImageLib::FreeJ2KCodec();
    // The file is still on disk, so the lookup now fails for want of the codec; loading it again
    // brings the picture back.
    EXPECT_FALSE(ImageLib::GetImage(Path("images/pic"), true));
    ImageLib::LoadJ2KCodec();
    EXPECT_TRUE(ImageLib::GetImage(Path("images/pic.jp2"), false));
}

TEST_F(Jpeg2000Test, TwoThreadsReadingFirstResolveOnce)
{
    Encode("images/t.j2k", 8, 8, 3);
    // Drops what SetUp loaded, so that the threads' reads are the first to use the module.
    ImageLib::FreeJ2KCodec();
    ImageLib::LoadJ2KCodec(); // entry points not resolved yet
    std::atomic<int> decoded{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Failed reads add nothing and assertions stay out of the threads, so any trouble
            // shows as a total below 4 x 3 = 12. The references captured stay valid because all
            // threads are joined before the checks.
            for (int i = 0; i < 3; ++i)
                if (auto image = ImageLib::ReadJPEG2000(Path("images/t.j2k")))
                    decoded += image->GetBits()[9] == Expected(1, 1, 3, true) ? 1 : 0;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(decoded.load(), 12);
}

TEST_F(Jpeg2000Test, MalformedFilesFailCleanly)
{
    Encode("good.j2k", 16, 16, 3);
    Bytes good = ReadAll(Path("good.j2k"));
    // Guarantees that the patches at bytes 8 to 15 and the scrambling from byte 50 on have
    // something to work on.
    ASSERT_GT(good.size(), 60u);
    Bytes forged = good;
    forged[8] = 0x00; // Xsiz and Ysiz of the SIZ marker: 16,777,215 x 16,777,215
    forged[9] = forged[10] = forged[11] = 0xFF;
    forged[12] = 0x00;
    forged[13] = forged[14] = forged[15] = 0xFF;
    Bytes midSize = good;
    // Width and height are stored high byte first and their upper bytes are already zero in a 16 x
    // 16 picture, so two bytes each are enough: 0x4000 and 0x03E8.
    midSize[10] = 0x40; // 16,384 x 1,000 (64 MB of pixels) from a file of a few hundred bytes
    midSize[11] = 0x00;
    midSize[14] = 0x03;
    midSize[15] = 0xE8;
    Bytes scrambled = good;
    // The first 50 bytes, with the picture size, stay. After them every byte changes, since b * 37
    // + 11 differs from b by 36 * b + 11, which is odd and so never a multiple of 256; 0x33
    // becomes 0x6A.
    for (size_t i = 50; i < scrambled.size(); ++i)
        scrambled[i] = uint8_t(scrambled[i] * 37 + 11);
    struct Case
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"magic only", Bytes{0xFF, 0x4F, 0xFF, 0x51}},
        {"not JPEG-2000", Bytes(64, 0x33)},
        {"header cut", Bytes(good.begin(), good.begin() + 30)},
        {"forged size", forged},
        {"picture far larger than the file", midSize},
        {"scrambled data", scrambled},
        {"data cut", Bytes(good.begin(), good.begin() + long(good.size() / 2))},
    };
    for (const Case& c : cases) {
        WriteBytes("bad.j2k", c.bytes);
        auto image = ImageLib::ReadJPEG2000(Path("bad.j2k"));
        // A cut or scrambled stream may still decode to something; it must never crash or read out of bounds.
        if (std::string(c.name) != "scrambled data" && std::string(c.name) != "data cut") {
            EXPECT_FALSE(image) << c.name;
        }
    }
}

} // namespace
