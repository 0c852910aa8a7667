/*
 * Checks the keys through which an editor's grid, brick, flag and count values are read and
 * written. The fixture's Set and Get send a request to GlobalEditVal, which works on the
 * FakeEditor it was given: settings are changed in place, flags go through the host's getters and
 * setters, and counts are asked of the host. Each test can therefore look at the editor directly
 * as well as through the keys.
 */
#include "game/physics/GlobalEditVal.h"

#include "foundation/RefPtr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using Lumo::EditVal;
using Lumo::EditValObj;
using Lumo::GlobalEditHost;
using Lumo::GlobalEditSettings;
using Lumo::GlobalEditVal;
using Lumo::RefPtr;

class FakeEditor : public GlobalEditHost
{
public:
    GlobalEditSettings& GetGlobalEditSettings() override { return mSettings; }
    int32_t GetDisplayFlags() const override { return mDisplay; }
    void SetDisplayFlags(int32_t flags) override { mDisplay = flags; }
    int32_t GetSelectFlags() const override { return mSelect; }
    void SetSelectFlags(int32_t flags) override { mSelect = flags; }
    // Returning ten times the mask lets a test tell from the count which mask was asked for: 30
    // means mask 3.
    int32_t CountObjectsWithEditFlags(int32_t mask) const override { return mask * 10; }

    GlobalEditSettings mSettings;
    int32_t mDisplay = 0;
    int32_t mSelect = 0;
};

class GlobalEditValTest : public testing::Test
{
protected:
    bool Set(const std::string& key, double number)
    {
        EditVal value(number);
        return EditValObj::SetEditVal(mValues.Get(), key, value, false);
    }
    bool Get(const std::string& key, double& number)
    {
        // Starts at -1 so that a refused key shows: number is copied out even then and must still
        // be -1.
        EditVal value(-1.0);
        const bool handled = EditValObj::GetEditVal(mValues.Get(), key, value);
        number = value.GetNumber();
        return handled;
    }

    FakeEditor mEditor;
    // Declared after mEditor because it is built with that object's address; members are destroyed
    // in reverse order, so the editor also outlives this handle.
    RefPtr<GlobalEditVal> mValues{new GlobalEditVal(&mEditor)};
};

TEST_F(GlobalEditValTest, GridLimits)
{
    struct Case
    {
        const char* key;
        double written;
        double stored;
    };
    // Cell sizes are whole numbers held to 5..100 and zoom is held to 0.25..20. Fractions are cut
    // toward zero, so grid_x turns -12.7 into -12. The radius is stored in single precision, hence
    // 0.1f on the right.
    const Case cases[] = {
        {"grid_width", 3, 5},          {"grid_width", 250, 100},    {"grid_width", 7.9, 7},
        {"grid_height", -4, 5},        {"grid_x", -12.7, -12},      {"grid_zoom", 0.1, 0.25},
        {"grid_zoom", 30, 20},         {"grid_zoom", 2.5, 2.5},     {"brickdef_radius", 0.1, 0.1f},
        {"brickdef_rotation", 45, 45}, {"brickdef_subdiv", 3.9, 3}, {"brickdef_type", 2, 2},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Set(c.key, c.written)) << c.key;
        double read = 0;
        EXPECT_TRUE(Get(c.key, read)) << c.key;
        EXPECT_EQ(read, c.stored) << c.key << " = " << c.written;
    }
}

TEST_F(GlobalEditValTest, GridSizeOnlyForSquareWholeSteps)
{
    // One step of grid_size is 5 units of cell width and height, so 4 gives 20 by 20. Further
    // down, 0.5 would give 2.5 and is raised to 5, and 50 would give 250 and is cut to 100.
    EXPECT_TRUE(Set("grid_size", 4));
    EXPECT_EQ(mEditor.mSettings.mGridWidth, 20);
    EXPECT_EQ(mEditor.mSettings.mGridHeight, 20);
    double size = 0;
    EXPECT_TRUE(Get("grid_size", size));
    EXPECT_EQ(size, 4);

    EXPECT_TRUE(Set("grid_size", 0.5));
    EXPECT_EQ(mEditor.mSettings.mGridWidth, 5) << "clamped to the smallest cell";
    EXPECT_TRUE(Set("grid_size", 50));
    EXPECT_EQ(mEditor.mSettings.mGridWidth, 100);

    mEditor.mSettings.mGridWidth = 20;
    mEditor.mSettings.mGridHeight = 25;
    EXPECT_FALSE(Get("grid_size", size));
    EXPECT_EQ(size, -1) << "the value is left untouched";
    // Square, but 22 is not a multiple of 5, so no whole step describes it and the get is refused
    // too.
    mEditor.mSettings.mGridHeight = mEditor.mSettings.mGridWidth = 22;
    EXPECT_FALSE(Get("grid_size", size));
}

TEST_F(GlobalEditValTest, FlagsAreMasked)
{
    EXPECT_TRUE(Set("display_flags", 0x7FFFFFFF));
    EXPECT_EQ(mEditor.mDisplay, 0xFFFFF);
    EXPECT_TRUE(Set("select_flags", 0x100003));
    EXPECT_EQ(mEditor.mSelect, 0x3);
    // Written straight into the editor, past the mask in the set path, to show that a get also
    // keeps just the low 20 bits.
    mEditor.mDisplay = 0x1234567;
    double flags = 0;
    EXPECT_TRUE(Get("display_flags", flags));
    EXPECT_EQ(flags, 0x34567);
}

TEST_F(GlobalEditValTest, CountsAreReadOnly)
{
    struct Case
    {
        const char* key;
        double count;
    };
    // With FakeEditor's factor of ten, these counts stand for the masks 1, 3 and 5.
    const Case cases[] = {{"count_pegs", 10}, {"count_ballpegs", 30}, {"count_brickpegs", 50}};
    for (const Case& c : cases) {
        double count = 0;
        EXPECT_TRUE(Get(c.key, count)) << c.key;
        EXPECT_EQ(count, c.count) << c.key;
        EXPECT_FALSE(Set(c.key, 3)) << c.key;
    }
    double unused = 0;
    for (const char* key : {"count_", "count_bricks", "grid", "Grid_x", "unknown"}) {
        EXPECT_FALSE(Get(key, unused)) << key;
        EXPECT_FALSE(Set(key, 1)) << key;
    }
}

} // namespace
