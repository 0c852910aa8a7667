/*
 * Checks the tick-based ramps at their turning points and the comma-separated list readers on
 * good, bad and blank text. The ramps are pure calculations held in one table; the list tests
 * reuse one parser and the same output vectors, so each step also shows that old contents are
 * replaced.
 */
#include "foundation/TickRamps.h"
#include "foundation/ConfigValueParser.h"
#include "foundation/ValueLists.h"

#include <gtest/gtest.h>

namespace {

TEST(TickRamps, Table)
{
    // The wave with span 10 rises for 10 ticks and falls for 10, so tick 15 gives 0.5. The ramp
    // rows fit a hold of 20 ticks and a rise and fall of 10 each: tick 65 is tick 25 of the second
    // period of 40, halfway up. Two stages at tick 15 give 1 + 0.5 * (3 - 1) = 2. Lerp weights its
    // second argument by the fraction: 0.25 * 4 + 0.75 * 0 = 1.
    const struct
    {
        const char* name;
        float got;
        float expected;
    } cases[] = {
        {"wave middle of fall", Lumo::TriangleWave(15, 10), 0.5f},
        {"wave period end", Lumo::TriangleWave(20, 10), 0.0f},
        {"wave top", Lumo::TriangleWave(10, 10), 1.0f},
        {"wave before zero", Lumo::TriangleWave(-5, 10), 0.5f},
        {"wave zero span", Lumo::TriangleWave(5, 0), 0.0f},
        {"ramp holding", Lumo::TriangleRamp(5, 10, 20), 0.0f},
        {"ramp top", Lumo::TriangleRamp(30, 10, 20), 1.0f},
        {"ramp next period", Lumo::TriangleRamp(40 + 25, 10, 20), 0.5f},
        {"lerp half", Lumo::LerpByTicks(5, 10, 0, 1), 0.5f},
        {"lerp end", Lumo::LerpByTicks(10, 10, 0.3f, 0.7f), 0.7f},
        {"lerp past end", Lumo::LerpByTicks(1000, 10, 0.3f, 0.7f), 0.7f},
        {"two stages second", Lumo::TwoStageLerp(15, 10, 10, 0, 1, 3), 2.0f},
        {"two stages first", Lumo::TwoStageLerp(5, 10, 10, 0, 1, 3), 0.5f},
        {"two stages middle", Lumo::TwoStageLerp(10, 10, 10, 0, 1, 3), 1.0f},
        {"two stages done", Lumo::TwoStageLerp(20, 10, 10, 0, 1, 3), 3.0f},
        {"lerp order", Lumo::Lerp(0.25f, 4, 0), 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.got, c.expected) << c.name;
    // The end value is exact, not the result of arithmetic that may round.
    EXPECT_EQ(Lumo::LerpByTicks(10, 10, 0.1f, 0.3f), 0.3f);
}

TEST(ValueLists, IntAndStringLists)
{
    Lumo::ConfigValueParser parser("1, 2, 3");
    std::vector<int> ints{9};
    EXPECT_TRUE(Lumo::ReadIntList(ints, parser));
    EXPECT_EQ(ints, (std::vector<int>{1, 2, 3}));

    parser.SetText("1, x");
    EXPECT_FALSE(Lumo::ReadIntList(ints, parser));
    // A failed read keeps the values before the bad item, so callers must check the result, not
    // whether the list is empty.
    EXPECT_EQ(ints, (std::vector<int>{1}));

    parser.SetText("   ");
    EXPECT_TRUE(Lumo::ReadIntList(ints, parser));
    EXPECT_TRUE(ints.empty());

    parser.SetText("a, \"b c\" ,d e");
    std::vector<std::string> strings;
    EXPECT_TRUE(Lumo::ReadStringList(strings, parser));
    // An unquoted item ends at the blank: "d e" gives only "d", and the read still succeeds.
    EXPECT_EQ(strings, (std::vector<std::string>{"a", "b c", "d"}));

    parser.SetText("a,,b");
    EXPECT_TRUE(Lumo::ReadStringList(strings, parser));
    EXPECT_EQ(strings, (std::vector<std::string>{"a", "", "b"}));
}

} // namespace
