/*
 * Maps string keys to the level editor's settings and answers one get or set request at a time.
 * HandleEditVal looks first at the settings held in GlobalEditSettings, then at the two flag words
 * that go through the host's getters and setters, and leaves what remains to HandleCount. The
 * result tells whether the request was handled; without an editor it is false for every key.
 */
#include "game/physics/GlobalEditVal.h"

namespace Lumo {

namespace {

// Limits flag words to their low 20 bits in both directions, so 0x100003 is stored and reported as
// 0x3.
constexpr int32_t kFlagMask = 0xFFFFF;

struct CountKey
{
    const char* mKey;
    int32_t mMask;
};

// An object must carry all the bits of a mask to count, so whatever matches 0x3 or 0x5 is also
// counted under 0x1.
const CountKey kCountKeys[] = {
    {"count_pegs", 0x1},
    {"count_ballpegs", 0x3},
    {"count_brickpegs", 0x5},
};

} // namespace

bool GlobalEditVal::HandleEditVal(const std::string& key, bool set)
{
    if (!mEditor)
        return false;
    GlobalEditSettings& s = mEditor->GetGlobalEditSettings();
    if (key == "grid_x")
        return ValInt(s.mGridX);
    if (key == "grid_y")
        return ValInt(s.mGridY);
    if (key == "grid_width")
        return ValIntRange(s.mGridWidth, 5, 100);
    if (key == "grid_height")
        return ValIntRange(s.mGridHeight, 5, 100);
    if (key == "grid_zoom")
        return ValFloatRange(s.mZoom, 0.25f, 20.0f);
    if (key == "grid_size")
        return HandleGridSize(set);

    struct FloatKey
    {
        const char* mKey;
        float GlobalEditSettings::*mMember;
    };
    // Member pointers let one loop serve these floats, which, unlike the grid's width, height and
    // zoom, are given no range.
    static const FloatKey kFloatKeys[] = {
        {"brickdef_radius", &GlobalEditSettings::mBrickRadius},
        {"brickdef_angle", &GlobalEditSettings::mBrickAngle},
        {"brickdef_leftangle", &GlobalEditSettings::mBrickLeftAngle},
        {"brickdef_rightangle", &GlobalEditSettings::mBrickRightAngle},
        {"brickdef_thickness", &GlobalEditSettings::mBrickThickness},
        {"brickdef_rotation", &GlobalEditSettings::mBrickRotation},
    };
    for (const FloatKey& entry : kFloatKeys) {
        if (key == entry.mKey)
            return ValFloat(s.*entry.mMember);
    }
    if (key == "brickdef_subdiv")
        return ValInt(s.mBrickSubdiv);
    if (key == "brickdef_type")
        return ValInt(s.mBrickType);

    if (key == "display_flags" || key == "select_flags") {
        const bool display = key == "display_flags";
        if (set) {
            const int32_t flags = TruncateToInt32(GetRequestNumber()) & kFlagMask;
            if (display)
                mEditor->SetDisplayFlags(flags);
            else
                mEditor->SetSelectFlags(flags);
        } else {
            SetRequestNumber((display ? mEditor->GetDisplayFlags() : mEditor->GetSelectFlags()) & kFlagMask);
        }
        return true;
    }
    return HandleCount(key, set);
}

bool GlobalEditVal::HandleGridSize(bool set)
{
    GlobalEditSettings& s = mEditor->GetGlobalEditSettings();
    if (set) {
        // The size counts steps of five units: 4 gives a 20 by 20 grid, 0 is raised to 5, and 30,
        // which makes 150, is lowered to 100.
        int32_t size = TruncateToInt32(GetRequestNumber() * 5);
        size = size < 5 ? 5 : (size > 100 ? 100 : size);
        s.mGridWidth = s.mGridHeight = size;
        return true;
    }
    // Only a square grid of whole steps has a size.
    if (s.mGridWidth != s.mGridHeight || s.mGridWidth % 5 != 0)
        return false;
    SetRequestNumber(s.mGridWidth / 5);
    return true;
}

bool GlobalEditVal::HandleCount(const std::string& key, bool set)
{
    // Counts are worked out from the board on request, so they can be read but not set.
    if (set || !KeyStartsWith("count_", key))
        return false;
    for (const CountKey& entry : kCountKeys) {
        if (key == entry.mKey) {
            SetRequestNumber(mEditor->CountObjectsWithEditFlags(entry.mMask));
            return true;
        }
    }
    return false;
}

} // namespace Lumo
