#pragma once
#include "foundation/Rect.h"
#include "game/data/ResourceBindings.h"
#include "game/board/LogicMgr.h"
#include "game/StandIns.h"
#include "game/physics/PhysObj.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/ImageLib.h"
#include "graphics/MemoryImage.h"
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Lumo::HudTest {

// A font whose every character is the given number of pixels wide; it draws each one as a small box.
class BoxFont : public Font
{
public:
    explicit BoxFont(int advance) : mAdvance(advance)
    {
        mAscent = 8;
        mHeight = 10;
    }
    int MeasureString(const std::string& text) override { return mAdvance * static_cast<int>(text.size()); }
    void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                    const Rect&) override
    {
        Color old = g->GetColor();
        g->SetColor(color);
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] != ' ')
                g->FillRect(x + static_cast<int>(i) * mAdvance + 1, y - 7, mAdvance - 2, 7);
        g->SetColor(old);
    }
    Font* Clone() override { return new BoxFont(mAdvance); }
    int mAdvance;
};

// The colour that tells a picture and its cell apart: red = 6 x tag, green = 16 x cell + 8.
inline uint32_t CellColour(int tag, int cell)
{
    return 0xFF000000u | static_cast<uint32_t>(tag * 6) << 16 | static_cast<uint32_t>(cell * 16 + 8) << 8 |
           0xA5u;
}

// Which picture (tag) and cell a drawn pixel came from; tag 0 for a pixel no picture reached.
struct Probe
{
    int tag;
    int cell;
    bool operator==(const Probe& o) const { return tag == o.tag && cell == o.cell; }
};

// Writes the picture as a PNG a person can open.
inline bool SavePng(MemoryImage& image, const std::string& path)
{
    ImageLib::Image file;
    file.mWidth = image.GetWidth();
    file.mHeight = image.GetHeight();
    file.mBits.reset(new uint32_t[image.PixelCount()]);
    std::copy(image.GetPixels(), image.GetPixels() + image.PixelCount(), file.mBits.get());
    return ImageLib::WritePNG(path, file);
}

inline Probe ProbeAt(MemoryImage& image, int x, int y)
{
    uint32_t c = image.GetPixels()[static_cast<size_t>(y) * static_cast<size_t>(image.GetWidth()) + x];
    if ((c >> 24) < 200 || (c & 0xFF) < 0xA0)
        return {0, 0};
    return {static_cast<int>((((c >> 16) & 0xFF) + 3) / 6), static_cast<int>(((c >> 8) & 0xFF) / 16)};
}

// Binds every handle the heads-up display draws to a picture of solid cells whose colour tells which
// picture and cell a pixel came from, and the panel fonts to box fonts; the handles are put back after.
class HudImages
{
public:
    enum Tag
    {
        BALL = 1,
        BALLBACK,
        PLUNGER,
        BALLGLASS,
        COVER,
        FEVER,
        FEVER_BOTTOM,
        FEVER_TOP,
        BARS,
        LITES,
        HILIGHT,
        METER,
        METER_TOP,
        LIGHTUP,
        FREEBALL,
        POINTS,
        FBGLOW,
        GLOW,
        GLOW1,
        GLOW2,
        GLOW3,
        FIRST_PIECE = 24, // frame pieces, in the order of Pieces()
    };

    HudImages()
    {
        Bind(IMAGE_INT_BALL, BALL, 16, 16);
        Bind(IMAGE_INT_BALLBACK, BALLBACK, 40, 320);
        Bind(IMAGE_INT_PLUNGER, PLUNGER, 32, 40);
        // The glass is clear but for its corner, so the balls show through.
        Bind(IMAGE_INT_BALLGLASS, BALLGLASS, 80, 420);
        MemoryImage& glass = *mImages.back();
        for (size_t i = 1; i < glass.PixelCount(); ++i)
            glass.GetPixels()[i] = 0;
        glass.OnPixelsChanged();
        Bind(IMAGE_INT_BUTTONCOVER, COVER, 60, 56);
        Bind(IMAGE_INT_FEVERMETER, FEVER, 26, 14);
        Bind(IMAGE_INT_FEVERMETERBOTTOM, FEVER_BOTTOM, 26, 14);
        Bind(IMAGE_INT_FEVERMETERTOP, FEVER_TOP, 26, 14);
        Bind(IMAGE_INT_FEVERBARS, BARS, 48, 40, 4, 1);
        Bind(IMAGE_INT_FEVERBARLITES, LITES, 40, 36, 4, 1);
        Bind(IMAGE_INT_SCOREHILIGHT, HILIGHT, 200, 32);
        Bind(IMAGE_INT_FREEBALLMETER, METER, 72, 330, 1, 3);
        Bind(IMAGE_INT_FREEBALLMETERTOP, METER_TOP, 72, 20, 1, 3);
        Bind(IMAGE_INT_FBLIGHTUP, LIGHTUP, 72, 24, 1, 3);
        Bind(IMAGE_INT_FBFREEBALL, FREEBALL, 40, 30, 3, 2);
        Bind(IMAGE_INT_FBPOINTS, POINTS, 40, 30, 3, 2);
        Bind(IMAGE_INT_FBGLOW, FBGLOW, 4, 4);
        Bind(IMAGE_INT_FEVERGLOW, GLOW, 8, 8);
        Bind(IMAGE_INT_FEVERGLOW1, GLOW1, 6, 6);
        Bind(IMAGE_INT_FEVERGLOW2, GLOW2, 6, 6);
        Bind(IMAGE_INT_FEVERGLOW3, GLOW3, 6, 6);
        // Masks: 4 x 4, alpha 200 but for a clear first pixel.
        for (Image** mask : {&IMAGE_INT_BALLOMASKBL, &IMAGE_INT_BALLOMASKBR, &IMAGE_INT_BALLOMASKTL,
                             &IMAGE_INT_BALLOMASKTR}) {
            Bind(*mask, 0, 4, 4);
            MemoryImage& m = *mImages.back();
            for (size_t i = 0; i < m.PixelCount(); ++i)
                m.GetPixels()[i] = i == 0 ? 0u : 0xC8FFFFFFu;
            m.OnPixelsChanged();
        }
        int tag = FIRST_PIECE;
        for (const auto& [handle, size] : Pieces())
            Bind(*handle, tag++, size.first, size.second);
        mFonts.push_back({&FONT_SMALL_DISP, FONT_SMALL_DISP});
        mFonts.push_back({&FONT_SCORE_DISP, FONT_SCORE_DISP});
        mFonts.push_back({&FONT_BALLSLEFT, FONT_BALLSLEFT});
        FONT_SMALL_DISP = &mSmall;
        FONT_SCORE_DISP = &mScore;
        FONT_BALLSLEFT = &mSmall;
    }
    ~HudImages()
    {
        for (auto it = mBound.rbegin(); it != mBound.rend(); ++it)
            *it->first = it->second;
        for (auto& [handle, old] : mFonts)
            *handle = old;
    }
    HudImages(const HudImages&) = delete;

    // The frame pieces with the data set's sizes, in the order the frame copies them.
    static const std::vector<std::pair<Image**, std::pair<int, int>>>& Pieces()
    {
        static const std::vector<std::pair<Image**, std::pair<int, int>>> pieces = {
            {&IMAGE_IP_TLC, {130, 62}},       {&IMAGE_IP_TL1, {182, 32}},
            {&IMAGE_IP_TL2, {185, 42}},       {&IMAGE_IP_TR2, {196, 42}},
            {&IMAGE_IP_TR1, {162, 32}},       {&IMAGE_IP_TRC, {127, 62}},
            {&IMAGE_IP_L1, {66, 352}},        {&IMAGE_IP_L2, {22, 352}},
            {&IMAGE_IP_R1, {73, 352}},        {&IMAGE_IP_R2, {5, 352}},
            {&IMAGE_IP_BLC, {99, 101}},       {&IMAGE_IP_B, {608, 9}},
            {&IMAGE_IP_BRC, {93, 101}},       {&IMAGE_IP_BALLTUBE, {88, 85}},
            {&IMAGE_IP_FEVERMETER, {86, 85}}, {&IMAGE_IP_LWINDOW, {182, 42}},
            {&IMAGE_IP_RWINDOW, {185, 42}},   {&IMAGE_IP_SHOOTERORB, {176, 74}},
        };
        return pieces;
    }

    BoxFont mSmall{7};
    BoxFont mScore{12};

private:
    void Bind(Image*& handle, int tag, int w, int h, int rows = 1, int cols = 1)
    {
        auto image = std::make_unique<MemoryImage>();
        image->Allocate(w, h);
        image->mNumRows = rows;
        image->mNumCols = cols;
        int cw = w / cols, ch = h / rows;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image->GetPixels()[y * w + x] = CellColour(tag, (y / ch) * cols + x / cw);
        image->OnPixelsChanged();
        mBound.push_back({&handle, handle});
        handle = image.get();
        mImages.push_back(std::move(image));
    }

    std::vector<std::unique_ptr<MemoryImage>> mImages;
    std::vector<std::pair<Image**, Image*>> mBound;
    std::vector<std::pair<Font**, Font*>> mFonts;
};

// The rules' required pegs still standing: n plain objects with their own order keys.
inline void SetOrangeLeft(LogicMgr& rules, int n)
{
    rules.mOrangeLeft.clear();
    for (int i = 0; i < n; ++i) {
        RefPtr<PhysObj> peg(new PhysObj());
        peg->mOrderKey = i;
        rules.mOrangeLeft.insert(peg);
    }
}

// Answers of the game application the panels show; the rest as without one.
class FakeHudServices : public LumoTest::StandInServices
{
public:
    bool GetTopScore(const std::string& level, int& score, std::string& name) override
    {
        mAskedLevel = level;
        if (mTopScore <= 0)
            return false;
        score = mTopScore;
        name = mTopName;
        return true;
    }
    int GetAdventureTotal() override { return mAdventureTotal; }
    void GetCurrentStageLevel(int& stage, int& level) override
    {
        stage = mStage;
        level = mLevel;
    }
    int GetAceScore() override { return mAce; }
    std::string GetCharacterName(int character) override { return character == 3 ? "Rufo" : "?"; }
    void RebuildPortrait(int cell) override { mPortraits.push_back(cell); }

    int mTopScore = 0;
    std::string mTopName;
    std::string mAskedLevel;
    int mAdventureTotal = 0;
    int mStage = 0, mLevel = 0;
    int mAce = -1;
    std::vector<int> mPortraits;
};

} // namespace Lumo::HudTest
