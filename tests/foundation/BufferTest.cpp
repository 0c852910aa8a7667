/*
 * Pins the bit-level layout of the buffer and its behaviour at the limits. Bits fill each byte
 * from the low end, and whole bytes and numbers go in at the current bit without alignment, so
 * reads must repeat the order and widths of the writes. Writing and reading keep separate
 * positions in the one buffer. Some tests compare raw bytes through Bytes; others read back what
 * they wrote, also past the end, after SetData and after Clear.
 */
#include "foundation/Buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Lumo::Buffer;

// An empty buffer can hand out a null pointer, as it does after Clear, so that case becomes an
// empty vector.
std::vector<uint8_t> Bytes(const Buffer& b)
{
    const uint8_t* p = b.GetDataPtr();
    return p ? std::vector<uint8_t>(p, p + b.GetDataLen()) : std::vector<uint8_t>();
}

// A write step: a bit field (width > 0) or a whole byte (width 0).
struct WriteStep
{
    uint32_t value;
    int width;
};

struct BitCase
{
    const char* name;
    std::vector<WriteStep> steps;
    std::vector<uint8_t> bytes;
    // Counted in bits, not bytes: three bits and a byte give 11, held in two bytes.
    size_t sizeMark;
};

TEST(Buffer, BitWritesGiveGoldenBytes)
{
    // The first case traced: 5 fills bits 0 to 2, and 0xFF shifted up by 3 adds 0x7F8, giving
    // 0x7FD, stored as FD 07.
    const BitCase cases[] = {
        {"three bits then a byte", {{5, 3}, {0xFF, 0}}, {0xFD, 0x07}, 11},
        {"byte aligned", {{0xAB, 0}, {0xCD, 0}}, {0xAB, 0xCD}, 16},
        {"single bits", {{1, 1}, {0, 1}, {1, 1}, {1, 1}}, {0x0D}, 4},
        {"field across bytes", {{0x3, 2}, {0x1FF, 9}}, {0xFF, 0x07}, 11},
        {"wide field", {{0xDEADBEEF, 32}}, {0xEF, 0xBE, 0xAD, 0xDE}, 32},
        {"high bits of value ignored", {{0xF2, 2}}, {0x02}, 2},
        {"seven bits then two bytes", {{0x7F, 7}, {0x01, 0}, {0x80, 0}}, {0xFF, 0x00, 0x40}, 23},
    };
    for (const BitCase& c : cases) {
        Buffer b;
        for (const WriteStep& s : c.steps) {
            if (s.width == 0)
                b.WriteByte(static_cast<uint8_t>(s.value));
            else
                b.WriteNumBits(s.value, s.width);
        }
        EXPECT_EQ(Bytes(b), c.bytes) << c.name;
        EXPECT_EQ(b.GetSizeMark(), c.sizeMark) << c.name;
        EXPECT_EQ(b.GetDataLen(), c.bytes.size()) << c.name;
    }
}

TEST(Buffer, MixedWidthsReadBack)
{
    struct Field
    {
        int value;
        int width;
        bool sign;
    };
    const Field fields[] = {{5, 3, false},     {-3, 3, true},      {-1, 1, true},
                            {1000, 11, false}, {-70000, 20, true}, {0x7FFFFFFF, 32, false},
                            {-2, 32, true},    {0, 5, true},       {255, 8, false}};
    Buffer b;
    for (const Field& f : fields)
        b.WriteNumBits(static_cast<uint32_t>(f.value), f.width);
    // The fields above take 115 bits, so these values start three bits into a byte.
    b.WriteByte(0x5A);
    b.WriteShort(0xBEEF);
    b.WriteLong(0xCAFEF00D);
    b.WriteBoolean(true);
    for (const Field& f : fields)
        EXPECT_EQ(b.ReadNumBits(f.width, f.sign), f.value) << "width " << f.width;
    EXPECT_EQ(b.ReadByte(), 0x5A);
    EXPECT_EQ(b.ReadShort(), 0xBEEF);
    EXPECT_EQ(b.ReadLong(), 0xCAFEF00Du);
    EXPECT_TRUE(b.ReadBoolean());
    EXPECT_TRUE(b.AtEnd());
}

TEST(Buffer, SignedFieldOfThreeBits)
{
    Buffer b;
    b.WriteNumBits(5, 3); // bits 1, 0, 1
    // The top bit of the field is its sign: 101 is 5 unsigned and 5 - 8 = -3 signed.
    EXPECT_EQ(b.ReadNumBits(3, true), -3);
    b.SeekFront();
    EXPECT_EQ(b.ReadNumBits(3, false), 5);
}

TEST(Buffer, ReadingPastTheDataYieldsZeros)
{
    Buffer b;
    b.WriteByte(0xFF);
    b.SetReadPos(3);
    // Five bits are left after position 3. ReadByte needs eight, so it gives 0 and leaves the
    // position alone; ReadNumBits below takes the five ones, 0x1F.
    EXPECT_EQ(b.ReadByte(), 0);
    EXPECT_EQ(b.GetReadPos(), 3u);
    // The bits that remain still come back.
    EXPECT_EQ(b.ReadNumBits(8, false), 0x1F);
    EXPECT_EQ(b.ReadLong(), 0u);
    EXPECT_EQ(b.ReadString(), "");
    EXPECT_EQ(b.ReadLine(), "");
}

TEST(Buffer, StringsAndLines)
{
    // The lengths sit on both sides of 2^15 and end at 65535, the most a 16-bit length can state.
    const std::string lengths[] = {std::string(), std::string("abc"), std::string(32767, 'x'),
                                   std::string(40000, 'y'), std::string(65535, 'z')};
    Buffer b;
    for (const std::string& s : lengths)
        b.WriteString(s);
    b.WriteLong(0x12345678);
    for (const std::string& s : lengths)
        EXPECT_EQ(b.ReadString(), s) << "length " << s.size();
    // Everything after the long strings stays in step.
    EXPECT_EQ(b.ReadLong(), 0x12345678u);

    Buffer lines;
    lines.WriteLine("first");
    lines.WriteLine("");
    // ReadLine drops the carriage return between a and b. A line ends at a line feed, at a zero
    // byte or at the end of the data.
    lines.WriteBytes("a\rb\nc", 5);
    lines.WriteByte(0);
    lines.WriteBytes("rest", 4);
    // WriteLine adds two bytes of line ending, so an empty line still takes 2.
    EXPECT_EQ(Bytes(lines).size(), 7u + 2u + 5u + 1u + 4u);
    EXPECT_EQ(lines.ReadLine(), "first");
    EXPECT_EQ(lines.ReadLine(), "");
    EXPECT_EQ(lines.ReadLine(), "ab");
    EXPECT_EQ(lines.ReadLine(), "c");
    EXPECT_EQ(lines.ReadLine(), "rest");
    EXPECT_TRUE(lines.AtEnd());
}

TEST(Buffer, OverlongStringKeepsTheClaimedBytes)
{
    Buffer b;
    // The length wraps at 16 bits: 65539 - 65536 = 3. The stored text is cut to match, so the byte
    // written after it still reads back as 7.
    b.WriteString(std::string(65536 + 3, 'q'));
    b.WriteByte(7);
    EXPECT_EQ(b.ReadString(), "qqq");
    EXPECT_EQ(b.ReadByte(), 7);
}

TEST(Buffer, SetDataThenReadAndAppend)
{
    const uint8_t data[] = {0x78, 0x56, 0x34, 0x12};
    Buffer b;
    b.SetData(data, 4);
    EXPECT_EQ(b.GetSizeMark(), 32u);
    EXPECT_EQ(b.ReadLong(), 0x12345678u);
    EXPECT_TRUE(b.AtEnd());

    // New bytes go after the data and the size mark covers them.
    b.WriteByte(0xAA);
    b.WriteNumBits(1, 1);
    EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12, 0xAA, 0x01}));
    EXPECT_EQ(b.GetSizeMark(), 41u);
    // Reading goes on from bit 32, where ReadLong stopped; the writes in between did not move it.
    EXPECT_EQ(b.ReadByte(), 0xAA);
    EXPECT_EQ(b.ReadNumBits(1, false), 1);

    // Data shorter than the old write position: still appended right after it.
    Buffer c;
    c.WriteLong(0);
    c.WriteLong(0);
    c.SetData(data, 1);
    c.WriteByte(0x11);
    EXPECT_EQ(Bytes(c), (std::vector<uint8_t>{0x78, 0x11}));

    // A write position inside the new data's last byte does not write into that byte.
    Buffer d;
    d.WriteNumBits(5, 3);
    d.SetData(data, 1);
    d.WriteByte(0xFF);
    d.WriteNumBits(1, 1);
    EXPECT_EQ(Bytes(d), (std::vector<uint8_t>{0x78, 0xFF, 0x01}));
    EXPECT_EQ(d.GetSizeMark(), 17u);
}

TEST(Buffer, ClearMakesItReusable)
{
    Buffer b;
    b.WriteNumBits(3, 2);
    // Moves the read position off zero, so the test notices if Clear leaves it there: just seven
    // bits of the new byte would remain.
    b.ReadNumBits(1, false);
    b.Clear();
    EXPECT_EQ(b.GetDataPtr(), nullptr);
    EXPECT_EQ(b.GetDataLen(), 0u);
    EXPECT_TRUE(b.AtEnd());
    b.WriteByte(9);
    EXPECT_EQ(b.ReadByte(), 9);
}

struct Utf8Case
{
    const char* name;
    std::vector<uint8_t> bytes;
    std::wstring text;
};

TEST(Buffer, DecodeUTF8)
{
    // Decoding stops at the first malformed or refused sequence and keeps the text before it, so
    // 41 C1 BF gives A. Long sequences keep their low 16 bits: F0 9F 98 80 is 0x1F600 and becomes
    // 0xF600.
    const Utf8Case cases[] = {
        {"byte-order mark dropped", {0xEF, 0xBB, 0xBF, 0x41}, L"A"},
        {"mark only at the start", {0x41, 0xEF, 0xBB, 0xBF}, std::wstring(L"A") + wchar_t(0xFEFF)},
        {"overlong two-byte stops", {0xC0, 0x80, 0x41}, L""},
        {"C1 lead refused", {0x41, 0xC1, 0xBF}, L"A"},
        {"zero kept", {0x41, 0x00, 0x42}, std::wstring(L"A") + wchar_t(0) + L"B"},
        {"two bytes", {0xC3, 0xA9}, std::wstring(1, wchar_t(0xE9))},
        {"three bytes", {0xE2, 0x82, 0xAC}, std::wstring(1, wchar_t(0x20AC))},
        {"overlong three-byte", {0xE0, 0x80, 0xAF}, L""},
        {"smallest three-byte", {0xE0, 0xA0, 0x80}, std::wstring(1, wchar_t(0x800))},
        {"surrogate refused", {0x41, 0xED, 0xA0, 0x80}, L"A"},
        {"FFFE refused", {0xEF, 0xBF, 0xBE}, L""},
        {"FFFF refused", {0xEF, 0xBF, 0xBF}, L""},
        {"four bytes keep low 16 bits", {0xF0, 0x9F, 0x98, 0x80}, std::wstring(1, wchar_t(0xF600))},
        {"overlong four-byte", {0xF0, 0x80, 0x80, 0x80}, L""},
        {"five bytes accepted", {0xF8, 0x88, 0x80, 0x80, 0x80}, std::wstring(1, wchar_t(0))},
        {"overlong five-byte", {0xF8, 0x80, 0x80, 0x80, 0x80}, L""},
        {"six-byte lead refused", {0x41, 0xFC, 0x80}, L"A"},
        {"stray continuation", {0x80, 0x41}, L""},
        {"truncated sequence", {0x41, 0xE2, 0x82}, L"A"},
        {"bad continuation", {0xC3, 0x41}, L""},
        {"empty", {}, L""},
    };
    for (const Utf8Case& c : cases) {
        Buffer b;
        // data() of an empty vector may be null, so the empty case decodes a buffer that never
        // received data.
        if (!c.bytes.empty())
            b.SetData(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(b.DecodeUTF8(), c.text) << c.name;
    }
}

} // namespace
