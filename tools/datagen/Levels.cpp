#include "tools/datagen/Levels.h"
#include "tools/datagen/Definitions.h"
#include "game/physics/Ball.h"
#include "game/physics/LevelFile.h"
#include "game/physics/Line.h"
#include "game/physics/PegInfo.h"
#include <algorithm>
#include <cmath>

namespace Lumo::DataGen {

namespace {

constexpr float FIELD_WIDTH = 650.0f;
constexpr float FIELD_HEIGHT = 560.0f;
constexpr float PEG_RADIUS = 10.0f;

// How one level lays out its pegs: rows of pegs between top and bottom, the rows bent by a wave and
// every other row shifted by half a step, so no two levels play alike.
struct Layout
{
    int rows;
    int columns;
    float top;
    float bottom;
    float wave;   // height of the rows' bend
    float waves;  // bends across the field
    float margin; // free space beside the walls
};

constexpr Layout LAYOUTS[] = {
    {4, 11, 200, 470, 0, 0, 70},       {5, 10, 180, 500, 30, 1, 60},
    {5, 12, 170, 500, 45, 2, 50},      {6, 11, 160, 510, -40, 1, 55},
    {6, 12, 150, 520, 35, 3, 45},      {5, 12, 170, 500, 55, 1.5f, 40},
    {6, 12, 150, 510, -55, 2, 40},     {6, 13, 150, 520, 40, 2.5f, 35},
    {7, 12, 140, 520, -35, 3, 40},     {7, 13, 140, 525, 50, 3.5f, 30},
};

RefPtr<PhysObj> Peg(float x, float y)
{
    RefPtr<Ball> peg(new Ball(true));
    peg->SetRadius(PEG_RADIUS);
    peg->SetPosition(x, y);
    peg->SetPeg(true);
    // The rules give each level its orange, green and purple pegs from these.
    peg->GetPeg()->mVariable = true;
    return RefPtr<PhysObj>(peg.Get());
}

std::vector<uint8_t> LevelOf(const Layout& layout)
{
    std::vector<RefPtr<PhysObj>> objects;
    const float width = FIELD_WIDTH - 2 * layout.margin;
    const float step = width / static_cast<float>(layout.columns - 1);
    for (int row = 0; row < layout.rows; ++row) {
        const float y0 = layout.top + (layout.bottom - layout.top) * static_cast<float>(row) /
                                          static_cast<float>(std::max(layout.rows - 1, 1));
        const bool shifted = row % 2 == 1;
        const int count = shifted ? layout.columns - 1 : layout.columns;
        for (int column = 0; column < count; ++column) {
            const float x = layout.margin + step * (static_cast<float>(column) + (shifted ? 0.5f : 0.0f));
            const float phase = (x - layout.margin) / width * layout.waves * 6.2831853f;
            const float y = y0 + layout.wave * std::sin(phase);
            objects.push_back(Peg(x, std::min(y, FIELD_HEIGHT - 30)));
        }
    }
    return LevelFile::Write(objects);
}

std::vector<uint8_t> BaseLevel()
{
    std::vector<RefPtr<PhysObj>> objects;
    for (float x : {0.0f, FIELD_WIDTH}) {
        RefPtr<Line> wall(new Line());
        wall->Init(x, 0.0f, x, FIELD_HEIGHT + 40);
        wall->mId = "wall";
        objects.push_back(RefPtr<PhysObj>(wall.Get()));
    }
    return LevelFile::Write(objects);
}

} // namespace

std::map<std::string, std::vector<uint8_t>> BuildLevelFiles()
{
    std::map<std::string, std::vector<uint8_t>> files;
    files["levels/_base.dat"] = BaseLevel();
    // The adventure's levels in their order, each with a layout of its own (the last one again if the
    // adventure grows).
    const std::vector<std::string>& names = AdventureLevels();
    const size_t layouts = sizeof LAYOUTS / sizeof LAYOUTS[0];
    for (size_t i = 0; i < names.size(); ++i)
        files[std::string("levels/").append(names[i]).append(".dat")] = LevelOf(LAYOUTS[std::min(i, layouts - 1)]);
    return files;
}

} // namespace Lumo::DataGen
