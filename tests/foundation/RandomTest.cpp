/*
 * Checks the random generator against std::mt19937, whose output it must match draw for draw once
 * the top bit is cleared. The free functions share one process-wide generator, so each test that
 * uses them seeds it first; the last test works on its own MTRand objects.
 */
#include "foundation/Random.h"

#include <gtest/gtest.h>
#include <random>

using namespace Lumo;

namespace {
std::vector<int32_t> Draw(int count)
{
    std::vector<int32_t> values;
    for (int i = 0; i < count; ++i)
        values.push_back(NextRandom());
    return values;
}
} // namespace

TEST(Random, MatchesReferenceGeneratorMasked)
{
    const uint32_t seeds[] = {1, 4357, 5489, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 123456789};
    for (uint32_t seed : seeds) {
        SeedRandom(seed);
        std::mt19937 reference(seed);
        // 2000 draws cross three regenerations of the block, including the 624th/625th draw.
        for (int i = 0; i < 2000; ++i) {
            const int32_t value = NextRandom();
            ASSERT_GE(value, 0);
            ASSERT_EQ(uint32_t(value), reference() & 0x7FFFFFFFu) << "seed " << seed << " draw " << i;
        }
    }
}

TEST(Random, SeedZeroActsAs4357AndReseedRestarts)
{
    SeedRandom(4357);
    // 700 draws go past the 624 values of one block, so a reseed that left part of the old block
    // in use would show.
    const auto expected = Draw(700);
    SeedRandom(0);
    EXPECT_EQ(Draw(700), expected);
    SeedRandom(4357);
    EXPECT_EQ(Draw(700), expected);
}

// The process-wide generator is built by the same constructor before the program starts.
TEST(Random, FreshGeneratorIsSeededWith4357)
{
    MTRand a, b;
    b.SRand(99);
    std::mt19937 ra(4357), rb(99);
    for (int i = 0; i < 5; ++i) {
        // Drawing from a and b in turn shows that the two objects share no state.
        EXPECT_EQ(uint32_t(a.Next()), ra() & 0x7FFFFFFFu);
        EXPECT_EQ(uint32_t(b.Next()), rb() & 0x7FFFFFFFu);
    }
}
