#include "tools/datagen/Levels.h"
#include "tools/datagen/Definitions.h"
#include "game/physics/Ball.h"
#include "game/physics/Hole.h"
#include "game/physics/LevelFile.h"
#include "game/physics/Line.h"
#include "game/physics/Mover.h"
#include "game/physics/PegInfo.h"
#include "tools/datagen/PaintShapes.h"
#include "tools/datagen/Painters.h"
#include "tools/datagen/PngBytes.h"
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

struct Spot
{
    float x, y;
};

std::vector<Spot> PegSpots(const Layout& layout)
{
    std::vector<Spot> spots;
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
            spots.push_back({x, std::min(y, FIELD_HEIGHT - 30)});
        }
    }
    return spots;
}

std::vector<uint8_t> LevelOf(const Layout& layout)
{
    std::vector<RefPtr<PhysObj>> objects;
    for (const Spot& spot : PegSpots(layout))
        objects.push_back(Peg(spot.x, spot.y));
    return LevelFile::Write(objects);
}

// The board shows a level's picture of 646 x 543 centred on (325, 284) of the field; the level screen
// a thumbnail of the field from (20, 15), 610 x 540, at 200 pixels wide.
constexpr int BACKDROP_WIDTH = 646, BACKDROP_HEIGHT = 543;
constexpr float BACKDROP_LEFT = 325.0f - BACKDROP_WIDTH / 2, BACKDROP_TOP = 284.0f - BACKDROP_HEIGHT / 2;
constexpr int THUMB_WIDTH = 200, THUMB_HEIGHT = 540 * 200 / 610;

Canvas LevelBackdrop(const std::string& name)
{
    // Dusky blues and teals per stage, dark and quiet enough that every peg colour stands out on it.
    const bool grotto = name.rfind("grotto", 0) == 0;
    Row row;
    row.mName = name.c_str();
    row.mPainter = Painter::Backdrop;
    row.mColour = grotto ? 0x2C2A5C : 0x1F4A58;
    row.mText = "field";
    return PaintImage(row, BACKDROP_WIDTH, BACKDROP_HEIGHT);
}

Canvas LevelThumbnail(const Canvas& backdrop, const std::vector<Spot>& pegs)
{
    Canvas thumb(THUMB_WIDTH, THUMB_HEIGHT);
    const float k = 610.0f / THUMB_WIDTH;
    for (int y = 0; y < THUMB_HEIGHT; ++y)
        for (int x = 0; x < THUMB_WIDTH; ++x) {
            // A box average of the picture's pixels under this one.
            Rgba sum{0, 0, 0, 0};
            int n = 0;
            for (int sy = int(y * k); sy < int((y + 1) * k); ++sy)
                for (int sx = int(x * k); sx < int((x + 1) * k); ++sx) {
                    const int px = int(20 + sx - BACKDROP_LEFT), py = int(15 + sy - BACKDROP_TOP);
                    if (px < 0 || py < 0 || px >= backdrop.Width() || py >= backdrop.Height())
                        continue;
                    const Rgba& p = backdrop.At(px, py);
                    sum = {sum.r + p.r, sum.g + p.g, sum.b + p.b, 1};
                    ++n;
                }
            thumb.At(x, y) = n > 0 ? Rgba{sum.r / n, sum.g / n, sum.b / n, 1} : Rgba{0, 0, 0, 1};
        }
    // Every peg blue, as the board's own thumbnails show them.
    for (const Spot& peg : pegs)
        DrawSphere(thumb, (peg.x - 20) / k, (peg.y - 15) / k, PEG_RADIUS / k, PegColour(0));
    return thumb;
}

// The free-ball bucket swings along the bottom of the field, above the window's bottom frame (field y 546):
// its opening at about y 512, the ball caught once its centre is inside the hole below it.
constexpr float BUCKET_Y = 528.0f;
constexpr int BUCKET_WIDTH = 80, BUCKET_HEIGHT = 16;
constexpr int BUCKET_IMAGE_WIDTH = 100, BUCKET_IMAGE_HEIGHT = 40;
// Side to side, as far as the rules' widest swing (260) from the middle, once every nine seconds.
constexpr int BUCKET_SWING = 260, BUCKET_PERIOD = 900;
const char* const BUCKET_IMAGE = "freeball";

RefPtr<PhysObj> FreeBallBucket()
{
    RefPtr<Hole> bucket(new Hole());
    bucket->SetPosition(FIELD_WIDTH / 2, BUCKET_Y);
    bucket->SetSize(BUCKET_WIDTH, BUCKET_HEIGHT);
    bucket->mId = "freeball";
    bucket->mImage = BUCKET_IMAGE;
    RefPtr<Mover> swing(new Mover());
    swing->mType = 2;
    swing->mRadius = BUCKET_SWING;
    swing->mTime = BUCKET_PERIOD;
    swing->MoveOriginTo(bucket->GetX(), bucket->GetY());
    swing->mCurrent = swing->mOrigin;
    bucket->SetMover(swing.Get());
    return RefPtr<PhysObj>(bucket.Get());
}

// A picture of the levels' own, painted as a resource row of that name would be.
Canvas LevelPicture(const char* name, Painter painter, uint32_t colour, int width, int height)
{
    Row row;
    row.mName = name;
    row.mPainter = painter;
    row.mColour = colour;
    row.mText = "";
    return PaintImage(row, width, height);
}

Canvas BucketImage()
{
    return LevelPicture(BUCKET_IMAGE, Painter::Bucket, 0xC08A30, BUCKET_IMAGE_WIDTH, BUCKET_IMAGE_HEIGHT);
}

// The fever finale's five score bins across the bottom of the field, hidden until the fever starts
// them: the middle one the richest, the outer ones the least (a duel with a random first player halves
// them). They share the field between the window's side frames (field x 13 to 637), so every value shows
// whole; their buckets and values stand above the window's bottom frame.
constexpr int FEVER_BINS = 5;
constexpr int FEVER_BIN_WIDTH = 125, FEVER_BIN_HEIGHT = 30;
constexpr float FEVER_BINS_LEFT = (FIELD_WIDTH - FEVER_BINS * FEVER_BIN_WIDTH) / 2;
constexpr float FEVER_BIN_Y = 540.0f;
constexpr int FEVER_BIN_SCORES[FEVER_BINS] = {10000, 50000, 100000, 50000, 10000};
constexpr int FEVER_RAIL_WIDTH = FEVER_BIN_WIDTH, FEVER_RAIL_HEIGHT = 12;
const char* const FEVER_RAIL_IMAGE = "feverbin";

std::vector<RefPtr<PhysObj>> FeverBins()
{
    std::vector<RefPtr<PhysObj>> bins;
    for (int i = 0; i < FEVER_BINS; ++i) {
        RefPtr<Hole> bin(new Hole());
        bin->SetPosition(FEVER_BINS_LEFT + FEVER_BIN_WIDTH * (i + 0.5f), FEVER_BIN_Y);
        bin->SetSize(FEVER_BIN_WIDTH, FEVER_BIN_HEIGHT);
        bin->mId = "fever";
        bin->mSubId = i + 1;
        bin->mScore = FEVER_BIN_SCORES[i];
        bin->mImage = FEVER_RAIL_IMAGE;
        bin->SetCollidableAndVisible(false);
        bins.push_back(RefPtr<PhysObj>(bin.Get()));
    }
    return bins;
}

// The rim a bin's bucket stands on, with a post at each end that parts it from its neighbour.
Canvas FeverRailImage()
{
    Canvas rail = LevelPicture(FEVER_RAIL_IMAGE, Painter::Bar, 0xE0B030, FEVER_RAIL_WIDTH, FEVER_RAIL_HEIGHT);
    for (float x : {3.0f, FEVER_RAIL_WIDTH - 3.0f})
        DrawSphere(rail, x, FEVER_RAIL_HEIGHT / 2.0f, 3.0f, Rgba{0.95f, 0.85f, 0.45f, 1});
    return rail;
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
    objects.push_back(FreeBallBucket());
    for (RefPtr<PhysObj>& bin : FeverBins())
        objects.push_back(bin);
    return LevelFile::Write(objects);
}

} // namespace

std::map<std::string, std::vector<uint8_t>> BuildLevelFiles()
{
    std::map<std::string, std::vector<uint8_t>> files;
    files["levels/_base.dat"] = BaseLevel();
    const Canvas bucket = BucketImage();
    files[std::string("images/levels/") + BUCKET_IMAGE + ".png"] =
        EncodePng(bucket.ToArgb(), bucket.Width(), bucket.Height());
    const Canvas rail = FeverRailImage();
    files[std::string("images/levels/") + FEVER_RAIL_IMAGE + ".png"] =
        EncodePng(rail.ToArgb(), rail.Width(), rail.Height());
    // The adventure's levels in their order, each with a layout of its own (the last one again if the
    // adventure grows).
    const std::vector<std::string>& names = AdventureLevels();
    const size_t layouts = sizeof LAYOUTS / sizeof LAYOUTS[0];
    for (size_t i = 0; i < names.size(); ++i) {
        const Layout& layout = LAYOUTS[std::min(i, layouts - 1)];
        files[std::string("levels/").append(names[i]).append(".dat")] = LevelOf(layout);
        // Its picture behind the field, and the thumbnail the level screen shows before the player's own
        // game has left one in the data folder.
        const Canvas backdrop = LevelBackdrop(names[i]);
        files["levels/" + names[i] + ".png"] = EncodePng(backdrop.ToArgb(), backdrop.Width(), backdrop.Height());
        const Canvas thumb = LevelThumbnail(backdrop, PegSpots(layout));
        files["levels/cached_thumbnails/" + names[i] + ".png"] = EncodePng(thumb.ToArgb(), thumb.Width(), thumb.Height());
    }
    return files;
}

} // namespace Lumo::DataGen
