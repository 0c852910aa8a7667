#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The game's resource table as rows the builder works from (see game/data/ResourceTable.inc).
namespace Lumo::DataGen {

enum class Kind
{
    Image,
    Sound,
    Font
};

enum class Painter
{
#define RES_PAINTERS                                                                                         \
    X(Frame)                                                                                                 \
    X(Glow)                                                                                                  \
    X(Cursor)                                                                                                \
    X(Icon) X(Hill) X(Backdrop) X(Panel) X(Lights) X(Sun) X(Button) X(Ball) X(Text) X(Logo) X(Star)          \
        X(Figure) X(Eyes) X(Flame) X(Spark) X(Tube) X(Cannon) X(Glass) X(Bar) X(FrameShadow) X(Mask)         \
            X(Label) X(Seams) X(Bolt) X(Banner) X(Smoke) X(Window) X(Tree) X(Pot) X(Parchment) X(Stamp)      \
                X(Trophy) X(Ring) X(Shadow) X(Portal) X(Screen) X(Selector) X(Lock) X(Badge) X(Thumbnail)    \
                    X(Ribbon) X(Hat) X(Streak) X(Flower) X(Bucket) X(Rod) X(YinYang) X(Disc) X(Arrow)        \
                        X(Brick) X(Peg) X(Swirl) X(Coin) X(Bubble) X(Ray) X(Rainbow) X(Sunburst) X(Speech)   \
                            X(Glyphs) X(Ghost) X(Nine) X(Check) X(StageBar)
#define X(name) name,
    RES_PAINTERS
#undef X
};

enum class Recipe
{
    Chime,
    Crackle,
    Thud,
    Pop,
    Bell,
    Spark,
    Arp,
    Gallop,
    Neigh,
    Fall,
    Coin,
    Buzz,
    Fanfare,
    Rise,
    Choir,
    Explode,
    Click,
    Tone,
    Applause,
    Bubbles,
    Cymbal,
    Woosh,
    Gong
};

enum class Face
{
    Sans,
    Serif,
    Mono,
    Sys
};
enum class FontStyle
{
    Plain,
    Outline,
    Outline2,
    Shadow,
    Grad1,
    Grad2,
    Button,
    // Plain glyphs on a line half as tall again, the extra shared above and below: for layouts that set
    // lines closer than the line height.
    Spaced,
    // Outlined glyphs whose text written into a box from its top hangs a few pixels lower: for body texts
    // whose box begins at the baseline of a large title above them.
    OutlineLow
};

struct Row
{
    int mId = 0;
    const char* mName = "";
    const char* mGroup = "";
    Kind mKind = Kind::Image;
    // images
    int mWidth = 0;
    int mHeight = 0;
    int mRows = 1;
    int mCols = 1;
    Painter mPainter = Painter::Glow;
    uint32_t mColour = 0;
    const char* mText = "";
    // sounds
    Recipe mRecipe = Recipe::Tone;
    int mHertz = 0;
    int mMillis = 0;
    // fonts
    Face mFace = Face::Sans;
    int mPixels = 0;
    FontStyle mStyle = FontStyle::Plain;
};

// Every row, in id order.
const std::vector<Row>& GetRows();
// The group names in manifest order.
const std::vector<std::string>& GetGroups();
const char* PainterName(Painter painter);

// "IMAGE_LOAD_BALL" -> "load_ball": the file stem of a resource.
std::string FileStem(const Row& row);

} // namespace Lumo::DataGen
