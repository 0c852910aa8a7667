/*
 * Checks the table that maps a pixel format and drawing flags to a span routine: how an index is
 * built, which entries share a routine, and what a draw does while the table is empty. The table
 * is static state of TriRaster, so the fixture fills it before each test, and the test that clears
 * it fills it again itself. Tests read entries with GetSpanEntry or draw a small triangle and look
 * at the pixels.
 */
#include "RasterTestUtil.h"
#include "raster/TriRaster.h"

#include <gtest/gtest.h>

#include <set>

using namespace Lumo;
using namespace RasterTest;

namespace {

class SpanTable : public ::testing::Test
{
protected:
    void SetUp() override { TriRaster::InitSpanTable(); }
};

TEST_F(SpanTable, IndexFromFlagsAndFormat)
{
    // An index is a format block times 0x20 plus flag bits: 0x10 textured, 0x08 blend, 0x04
    // vertex, 0x02 tint, 0x01 smooth. The first case is block 2, so 0x40 + 0x10 + 0x08 + 0x02 +
    // 0x01 = 0x5b.
    struct Case
    {
        const char* name;
        int format;
        bool textured, blend, vertex, tint, smooth;
        int index;
    } cases[] = {
        {"565 textured blend tint smooth", TRI_FORMAT_RGB565, true, true, false, true, true, 0x5b},
        {"555 vertex colours", TRI_FORMAT_RGB555, false, false, true, false, false, 0x64},
        {"888 textured", TRI_FORMAT_RGB888, true, false, false, false, false, 0x30},
        {"8888 everything", TRI_FORMAT_ARGB8888, true, true, true, true, true, 0x1f},
        {"format 0 is ARGB8888", 0, true, false, false, true, false, 0x12},
        {"format 1 is ARGB8888", 1, false, false, true, true, false, 0x06},
        {"unknown format is ARGB8888", 0x4444, true, true, false, false, false, 0x18},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TriRaster::SpanIndex(c.format, c.textured, c.blend, c.vertex, c.tint, c.smooth), c.index)
            << c.name;
}

TEST_F(SpanTable, EntriesFollowTheBlockRule)
{
    for (int block = 0; block < 5; ++block) {
        const int base = block * 0x20;
        SpanRoutine v = TriRaster::GetSpanEntry(base + 0x04);
        SpanRoutine vt = TriRaster::GetSpanEntry(base + 0x06);
        // Without this, one routine standing in both places would pass the loop below.
        EXPECT_NE(v, vt);
        // The lower half of a block is untextured; there blend and smooth must not change the
        // routine.
        for (int e = 0; e < 0x10; ++e) {
            SpanRoutine r = TriRaster::GetSpanEntry(base + e);
            if ((e & SPAN_VERTEX_COLORS) == 0)
                EXPECT_EQ(r, &TriRaster::NullVariant) << std::hex << base + e;
            else
                EXPECT_EQ(r, (e & SPAN_TINT) ? vt : v) << std::hex << base + e;
        }
    }
    // Opaque textured stores are shared between the two 32-bit formats, nothing else is.
    EXPECT_EQ(TriRaster::GetSpanEntry(0x10), TriRaster::GetSpanEntry(0x30));
    EXPECT_EQ(TriRaster::GetSpanEntry(0x11), TriRaster::GetSpanEntry(0x31));
    std::set<SpanRoutine> distinct;
    for (int i = 0; i < SPAN_TABLE_SIZE; ++i) {
        ASSERT_NE(TriRaster::GetSpanEntry(i), nullptr) << i;
        distinct.insert(TriRaster::GetSpanEntry(i));
    }
    // One null routine, 5 x 2 untextured and 5 x 16 textured ones make 91; the two shared stores
    // checked above leave 89.
    EXPECT_EQ(distinct.size(), 89u);
}

TEST_F(SpanTable, SetSpanEntryLeavesTheTableAsItWas)
{
    SpanRoutine before[SPAN_TABLE_SIZE];
    for (int i = 0; i < SPAN_TABLE_SIZE; ++i)
        before[i] = TriRaster::GetSpanEntry(i);
    TriRaster::SetSpanEntry();
    for (int i = 0; i < SPAN_TABLE_SIZE; ++i)
        EXPECT_EQ(TriRaster::GetSpanEntry(i), before[i]) << i;
}

TEST_F(SpanTable, NothingIsDrawnBeforeTheTableIsFilled)
{
    const SpanVertex tri[3] = {Vtx(0, 0, 0xFFFFFFFF), Vtx(8, 0, 0xFFFFFFFF), Vtx(0, 8, 0xFFFFFFFF)};
    TriRaster::ClearSpanTable();
    Surface s(TRI_FORMAT_ARGB8888, 8, 8, 0x11223344);
    DrawEntry(s, SPAN_VERTEX_COLORS, tri);
    // Refilled before the pixels are checked, because a failing ASSERT leaves the test at once.
    TriRaster::InitSpanTable();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(s.Get(x, y), 0x11223344u);
    DrawEntry(s, SPAN_VERTEX_COLORS, tri);
    EXPECT_EQ(s.Get(1, 1), 0xFFFFFFFFu);
}

TEST_F(SpanTable, UntexturedWithoutVertexColoursDrawsNothing)
{
    const SpanVertex tri[3] = {Vtx(0, 0, 0xFFFFFFFF), Vtx(8, 0, 0xFFFFFFFF), Vtx(0, 8, 0xFFFFFFFF)};
    for (int format : ALL_FORMATS) {
        for (int bits : {0, SPAN_TINT, SPAN_SMOOTH, SPAN_BLEND | SPAN_TINT | SPAN_SMOOTH}) {
            // 0x1234 fits in sixteen bits, so one expected value serves both pixel sizes.
            Surface s(format, 8, 8, 0x1234);
            DrawEntry(s, bits, tri, {}, SpanColor{100, 10, 20, 30});
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    ASSERT_EQ(s.Get(x, y), 0x1234u) << format << " " << bits;
        }
    }
}

} // namespace
