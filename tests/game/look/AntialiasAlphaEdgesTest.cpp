/*
 * Checks the alpha ramps written along a single row or column, then the alpha that
 * AntialiasAlphaEdges gives whole small masks. Colour bits are compared separately, because they
 * must come through unchanged.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../../graphics/ImageFixture.h"
#include "game/look/AntialiasAlphaEdges.h"

using namespace Lumo;

namespace {

std::vector<int> Alphas(const std::vector<uint32_t>& pixels)
{
    std::vector<int> out;
    for (uint32_t p : pixels)
        out.push_back(static_cast<int>(p >> 24));
    return out;
}

TEST(RampAlphaTest, RowAndColumnRamps)
{
    // A rising ramp over n pixels gives k * 255 / (n + 1), cut to whole numbers: 63, 127, 191 for
    // three. Falling gives 255 minus those. A split of five rises over the first two (85, 170) and
    // falls over the other three (192, 128, 64).
    struct Case
    {
        const char* name;
        int count;
        bool split, falling;
        std::vector<int> expected;
    } cases[] = {
        {"rising", 3, false, false, {63, 127, 191}},
        {"falling", 3, false, true, {192, 128, 64}},
        {"split", 5, true, false, {85, 170, 192, 128, 64}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> row(c.count, 0xFF123456);
        // The end pointer comes before the start here, while RampAlphaColumn takes start, stride,
        // end.
        RampAlphaRow(c.split, row.data() + c.count, row.data(), c.falling);
        EXPECT_EQ(Alphas(row), c.expected) << c.name;
        for (uint32_t p : row)
            EXPECT_EQ(p & 0xFFFFFF, 0x123456u) << c.name;

        // A column of stride 2 leaves the pixels between untouched.
        std::vector<uint32_t> column(c.count * 2, 0xFF000000);
        RampAlphaColumn(c.split, column.data(), 2, column.data() + c.count * 2, c.falling);
        std::vector<int> every, between;
        for (int k = 0; k < c.count; ++k) {
            every.push_back(column[2 * k] >> 24);
            between.push_back(column[2 * k + 1] >> 24);
        }
        EXPECT_EQ(every, c.expected) << c.name;
        EXPECT_EQ(between, std::vector<int>(c.count, 255)) << c.name;
    }
}

class AntialiasAlphaEdgesTest : public LumoTest::ImageFixture
{
};

TEST_F(AntialiasAlphaEdgesTest, Masks)
{
    // Both share their colour bits, so one colour check serves clear and solid pixels.
    const uint32_t o = 0xFF3366CC, t = 0x003366CC;
    // In the step mask the two pixels of row 1 that are open above get 85 and 170 on the way to
    // the higher row. The ledge is three wide and split: one rising pixel, 255 / 2 = 127, then two
    // falling, 170 and 85.
    struct Case
    {
        const char* name;
        int w, h;
        std::vector<uint32_t> in;
        std::vector<int> expected;
    } cases[] = {
        {"lone pixel keeps its alpha", 3, 3, {t, t, t, t, o, t, t, t, t}, {0, 0, 0, 0, 255, 0, 0, 0, 0}},
        {"step ramps up to the higher row",
         5,
         3,
         {t, t, t, o, o, t, o, o, o, o, o, o, o, o, o},
         {0, 0, 0, 255, 255, 0, 85, 170, 255, 255, 255, 255, 255, 255, 255}},
        {"ledge over a floor splits its ramp",
         6,
         3,
         {t, t, t, t, t, t, t, o, o, o, t, t, o, o, o, o, o, o},
         {0, 0, 0, 0, 0, 0, 0, 127, 170, 85, 0, 0, 255, 255, 255, 255, 255, 255}},
        {"solid block unchanged", 2, 2, {o, o, o, o}, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        MemoryImage image(&mApp);
        Fill(image, c.w, c.h, c.in);
        AntialiasAlphaEdges(&image);
        std::vector<uint32_t> out = Pixels(image);
        EXPECT_EQ(Alphas(out), c.expected) << c.name;
        for (uint32_t p : out)
            EXPECT_EQ(p & 0xFFFFFF, 0x3366CCu) << c.name;
    }
}

} // namespace
