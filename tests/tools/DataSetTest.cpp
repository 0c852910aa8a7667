#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "app/LumoAppBase.h"
#include "app/ResourceManager.h"
#include "foundation/PakFixture.h"
#include "foundation/PakWriter.h"
#include "game/data/DataSetRules.h"
#include "game/board/CharacterMgr.h"
#include "game/board/Powers.h"
#include "game/app/VexilorbApp.h"
#include "game/data/ResourceBindings.h"
#include "game/screens/FakeLoungeHost.h"
#include "game/screens/InstituteLounge.h"
#include "game/fx/VexilButton.h"
#include "game/screens/SkinFactories.h"
#include "graphics/Graphics.h"
#include "graphics/Font.h"
#include "graphics/FontData.h"
#include "graphics/ImageFont.h"
#include "graphics/ImageLib.h"
#include "graphics/MemoryImage.h"
#include "platform/SoundDevice.h"
#include "sound/BassInstance.h"
#include "sound/DSoundManager.h"
#include "sound/MusicTestSupport.h"
#include "tools/datagen/Characters.h"
#include "tools/datagen/DataSet.h"
#include "tools/datagen/Definitions.h"
#include "tools/datagen/Levels.h"
#include "game/physics/Hole.h"
#include "game/physics/LevelFile.h"
#include "game/physics/Mover.h"
#include "tools/datagen/Music.h"
#include "tools/datagen/Painters.h"
#include "tools/datagen/Synth.h"
#include "tools/datagen/XmWriter.h"

using namespace Lumo;
using namespace Lumo::DataGen;

namespace {

// One full build, shared by the tests of this file: painting every picture takes a few seconds.
const FileMap& FullBuild()
{
    static const FileMap files = BuildPakFiles(Profile::Full);
    return files;
}

const Row& RowNamed(const std::string& name)
{
    for (const Row& row : GetRows())
        if (name == row.mName)
            return row;
    throw std::runtime_error("no row " + name);
}

class DataSetLintTest : public PakTest::PakFixture
{
protected:
    void SetUp() override
    {
        PakFixture::SetUp();
        PakWriter pak;
        for (const auto& [name, bytes] : FullBuild())
            ASSERT_TRUE(pak.AddEntry(name, bytes, 0)) << pak.GetLastError();
        ASSERT_TRUE(pak.WriteFile("main.pak")) << pak.GetLastError();
        ASSERT_TRUE(mPak.AddPakFile("main.pak")) << mPak.GetLastError();
        Platform::SetSoundOutputMode(Platform::SoundOutputMode::RenderOnly);
        mSounds = std::make_unique<DSoundManager>(&mWindow, false);
        mApp.mSoundManager = mSounds.get();
    }
    void TearDown() override
    {
        mApp.mResourceManager.reset();
        mApp.mSoundManager = nullptr;
        mSounds.reset();
        PakFixture::TearDown();
    }

    int mWindow = 0;
    std::unique_ptr<DSoundManager> mSounds;
    LumoAppBase mApp;
};

TEST_F(DataSetLintTest, EveryResourceLoadsThroughTheGameReadersWithTheShapeOfItsRow)
{
    ResourceManager& manager = *mApp.mResourceManager;
    ASSERT_TRUE(manager.ParseResourcesFile("properties\\resources.xml")) << manager.GetErrorText();
    for (const std::string& group : GetGroups())
        ASSERT_TRUE(manager.LoadGroup(group)) << group << ": " << manager.GetErrorText();

    for (const Row& row : GetRows()) {
        SCOPED_TRACE(row.mName);
        switch (row.mKind) {
        case Kind::Image: {
            MemoryImage* image = manager.GetImageThrow(row.mName).GetImage();
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->mWidth, row.mWidth);
            EXPECT_EQ(image->mHeight, row.mHeight);
            EXPECT_EQ(image->mNumRows, row.mRows);
            EXPECT_EQ(image->mNumCols, row.mCols);
            EXPECT_EQ(row.mWidth % row.mCols, 0) << "cells split the width evenly";
            EXPECT_EQ(row.mHeight % row.mRows, 0) << "cells split the height evenly";
            // Every cell shows something.
            const uint32_t* pixels = image->GetPixels();
            ASSERT_NE(pixels, nullptr);
            int cw = row.mWidth / row.mCols, ch = row.mHeight / row.mRows;
            for (int cell = 0; cell < row.mRows * row.mCols; ++cell) {
                int x0 = (cell % row.mCols) * cw, y0 = (cell / row.mCols) * ch;
                bool seen = false;
                for (int y = y0; y < y0 + ch && !seen; ++y)
                    for (int x = x0; x < x0 + cw && !seen; ++x)
                        seen = (pixels[size_t(y) * row.mWidth + x] >> 24) != 0;
                EXPECT_TRUE(seen) << "cell " << cell << " is empty";
            }
            break;
        }
        case Kind::Sound:
            EXPECT_GE(manager.GetSoundThrow(row.mName), 0);
            break;
        case Kind::Font: {
            Font* font = manager.GetFontThrow(row.mName);
            ASSERT_NE(font, nullptr);
            EXPECT_GT(font->GetHeight(), 0);
            EXPECT_GT(font->MeasureString("Total Miss! 12,345"), 0);
            if (auto* image = dynamic_cast<ImageFont*>(font)) {
                EXPECT_TRUE(image->mFontData->mInitialized) << "the description reads without an error";
            }
            break;
        }
        }
    }
}

TEST_F(DataSetLintTest, ShapesThePartsComputeWith)
{
    ResourceManager& manager = *mApp.mResourceManager;
    ASSERT_TRUE(manager.ParseResourcesFile("properties\\resources.xml")) << manager.GetErrorText();
    for (const char* group :
         {"Init", "LoadingThread", "Game", "Character", "Help", "Dialog", "MainMenu", "LevelSelect"})
        ASSERT_TRUE(manager.LoadGroup(group)) << manager.GetErrorText();
    auto image = [&](const char* id) { return manager.GetImageThrow(id).GetImage(); };

    // The help screen's OK is an image button, which draws nothing at rest: the screen shows its resting
    // face at (741, 541), in the button's green, and the button itself has a hover and a pressed frame.
    MemoryImage* ok = image("IMAGE_DLG_GREENOK");
    EXPECT_EQ(ok->mNumCols, 1);
    EXPECT_EQ(ok->mNumRows, 2);
    const uint32_t face = image("IMAGE_HELP_SCREEN")->GetPixels()[size_t(541 + ok->mHeight / 4) * 800 + 741 + 10];
    EXPECT_EQ(face >> 24, 0xFFu);
    EXPECT_GT(int((face >> 8) & 0xFF), int((face >> 16) & 0xFF) + 20) << std::hex << face;
    // So are the menu's four mode buttons: their faces rest in the room (drawn at (8, 5)), each in its
    // button's colour, told apart from the room's violet by its strongest channels; and the buttons stand
    // clear of the menu's right border.
    const struct
    {
        const char* id;
        int x, y;
        bool (*looks)(int r, int g, int b);
    } modes[] = {{"IMAGE_MM_ADVENTURE", 588, 27, [](int r, int, int b) { return r > b + 40; }},
                 {"IMAGE_MM_SOLO", 577, 172, [](int r, int g, int b) { return b > r + 40 && g > r; }},
                 {"IMAGE_MM_DUEL", 577, 314, [](int r, int g, int b) { return r > g + 40 && b > g + 40; }},
                 {"IMAGE_MM_CHALLENGE", 588, 456, [](int r, int g, int b) { return g > r + 20 && g > b; }}};
    MemoryImage* room = image("IMAGE_MM_BACKGROUND");
    for (const auto& mode : modes) {
        EXPECT_LE(mode.x + image(mode.id)->mWidth, 800 - image("IMAGE_MM_RIGHT")->mWidth) << mode.id;
        const uint32_t rest = room->GetPixels()[size_t(mode.y - 5 + 32) * room->mWidth + (mode.x - 8 + 12)];
        EXPECT_TRUE(mode.looks(int((rest >> 16) & 0xFF), int((rest >> 8) & 0xFF), int(rest & 0xFF)))
            << mode.id << std::hex << " " << rest;
    }

    // The level screen's page buttons too: their faces rest in the frame over the page, in the buttons' blue.
    MemoryImage* levels = image("IMAGE_LS_LEVELSCREEN");
    for (const char* id : {"IMAGE_LS_BACKBUTTON", "IMAGE_LS_NEXTBUTTON"}) {
        MemoryImage* button = image(id);
        EXPECT_EQ(button->mNumRows, 2) << id;
        const int x = std::string(id) == "IMAGE_LS_BACKBUTTON" ? 284 : 399;
        const uint32_t rest = levels->GetPixels()[size_t(546 + button->mHeight / 4) * 800 + x + 12];
        EXPECT_EQ(rest >> 24, 0xFFu) << id;
        EXPECT_GT(int(rest & 0xFF), int((rest >> 16) & 0xFF) + 40) << id << std::hex << " " << rest;
    }

    // The screen frame closes around 800 x 600.
    EXPECT_EQ(image("IMAGE_SCREENFRAMELEFT")->mWidth + image("IMAGE_SCREENFRAMETOP")->mWidth +
                  image("IMAGE_SCREENFRAMERIGHT")->mWidth,
              800);
    EXPECT_EQ(image("IMAGE_SCREENFRAMELEFT")->mHeight, 600);
    // Pegs: a 20-wide sheet of eight cells, so the loader re-lays it with borders; lit cells are brighter.
    MemoryImage* pegs = image("IMAGE_BALLPEG");
    EXPECT_EQ(pegs->mWidth, 20);
    EXPECT_EQ(pegs->mHeight, 160);
    auto brightness = [&](int cell) {
        uint32_t p = pegs->GetPixels()[size_t(cell * 20 + 10) * 20 + 10];
        return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
    };
    for (int type = 0; type < 4; ++type)
        EXPECT_GT(brightness(type + 4), brightness(type)) << "type " << type;
    EXPECT_EQ(image("IMAGE_BALL")->mWidth, 12);
    EXPECT_EQ(image("IMAGE_PEGSHADOW")->mWidth, 22);
    EXPECT_GE(image("IMAGE_SMOKE")->mNumCols, 20);
    EXPECT_EQ(40 % image("IMAGE_LIGHTNING_BALLSPARK")->mNumCols != 0, true);
    EXPECT_EQ(image("IMAGE_CHR_CHARACTERS")->mNumRows * image("IMAGE_CHR_CHARACTERS")->mNumCols, 12);
    // The button font has the three layers its text styles colour.
    auto* button = dynamic_cast<ImageFont*>(manager.GetFontThrow("FONT_BUTTON"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->mFontData->mFontLayerList.size(), 3u);
    // The bubble fonts are system fonts.
    EXPECT_EQ(dynamic_cast<ImageFont*>(manager.GetFontThrow("FONT_PLAIN")), nullptr);
}

// Every image holds each rectangle the game draws from it, not only the size of its own row: the window
// frame's parts cut from fixed places of one picture, the stage bar cut to the widths of its first four
// levels, the plate the bar lies in 8 pixels from its corner, and the peg sheet's eight cells.
TEST_F(DataSetLintTest, EveryImageHoldsTheRectanglesTheGameDrawsFromIt)
{
    ResourceManager& manager = *mApp.mResourceManager;
    ASSERT_TRUE(manager.ParseResourcesFile("properties\\resources.xml")) << manager.GetErrorText();
    for (const char* group : {"Interface", "Game", "Dialog"})
        ASSERT_TRUE(manager.LoadGroup(group)) << manager.GetErrorText();
    auto image = [&](const char* id) { return manager.GetImageThrow(id).GetImage(); };
    MemoryImage* bar = image("IMAGE_DLG_MASTERSTAGEPROGBAR");
    const int barWidth = bar->mWidth / bar->mNumCols, barHeight = bar->mHeight / bar->mNumRows;
    const struct
    {
        const char* id;
        int x, y, w, h;
        bool cell; // within the image's first cell rather than the whole image
    } rects[] = {
        {"IMAGE_INT_BACKSHADOW", 0, 0, 30, 26, false},   {"IMAGE_INT_BACKSHADOW", 30, 0, 205, 25, false},
        {"IMAGE_INT_BACKSHADOW", 235, 0, 173, 108, false}, {"IMAGE_INT_BACKSHADOW", 408, 0, 207, 25, false},
        {"IMAGE_INT_BACKSHADOW", 615, 0, 1, 26, false},  {"IMAGE_DLG_MASTERSTAGEPROGBAR", 0, 0, 148, 1, true},
        {"IMAGE_DLG_STAGEPROGRESS", 8, 8, barWidth, barHeight, false}, {"IMAGE_BALLPEG", 0, 140, 20, 20, false},
    };
    for (const auto& r : rects) {
        SCOPED_TRACE(r.id);
        MemoryImage* holder = image(r.id);
        const int w = r.cell ? holder->mWidth / holder->mNumCols : holder->mWidth;
        const int h = r.cell ? holder->mHeight / holder->mNumRows : holder->mHeight;
        EXPECT_GE(w, r.x + r.w) << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
        EXPECT_GE(h, r.y + r.h) << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
    }
    // The fifth level's bar is the whole cell, a segment more than the fourth's.
    EXPECT_GT(barWidth, 148 + 30);
}

// The certificate shown from the profile list paints a plain patch in the dialog's colour behind its Cancel
// button; the certificate has that colour there, so the patch does not stand out as a grey box.
TEST_F(DataSetLintTest, TheCertificateIsThePatchsColourWhereCancelIsPatched)
{
    ResourceManager& manager = *mApp.mResourceManager;
    ASSERT_TRUE(manager.ParseResourcesFile("properties\\resources.xml")) << manager.GetErrorText();
    ASSERT_TRUE(manager.LoadGroup("MainMenu")) << manager.GetErrorText();
    MemoryImage* certificate = manager.GetImageThrow("IMAGE_MM_CERTIFICATE").GetImage();
    ASSERT_NE(certificate, nullptr);
    const int x0 = 307, y0 = 356, w = 136, h = 50;
    ASSERT_GE(certificate->mWidth, x0 + w);
    ASSERT_GE(certificate->mHeight, y0 + h);
    const uint32_t* pixels = certificate->GetPixels();
    int off = 0;
    std::string first;
    auto check = [&](int x, int y) {
        const uint32_t p = pixels[y * certificate->mWidth + x];
        const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
        if (std::abs(r - 214) > 3 || std::abs(g - 207) > 3 || std::abs(b - 192) > 3) {
            if (off++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(r) + ", " +
                        std::to_string(g) + ", " + std::to_string(b);
        }
    };
    // The patch's edge: where a seam would show.
    for (int x = x0; x < x0 + w; ++x) {
        check(x, y0);
        check(x, y0 + h - 1);
    }
    for (int y = y0; y < y0 + h; ++y) {
        check(x0, y);
        check(x0 + w - 1, y);
    }
    EXPECT_EQ(off, 0) << off << " edge pixels differ from the patch; the first, " << first;
}

TEST_F(DataSetLintTest, TheMenusWelcomeSetsItsTwoLinesApartInsideTheBubble)
{
    ResourceManager& manager = *mApp.mResourceManager;
    ASSERT_TRUE(manager.ParseResourcesFile("properties\\resources.xml")) << manager.GetErrorText();
    ASSERT_TRUE(manager.LoadGroup("LoadingThread")) << manager.GetErrorText();
    FONT_PLAIN2BIG = manager.GetFontThrow("FONT_PLAIN2BIG");
    for (int stage : {-1, 0}) {
        SCOPED_TRACE(stage < 0 ? "Welcome Adventurer" : "Welcome Back");
        LoungeTest::FakeLoungeHost host;
        auto profile = LoungeTest::MakeProfile("Wally Jiggsy", 0);
        profile->mAdventureStage = stage;
        host.mProfile = profile.get();
        InstituteLounge lounge(host);
        InfoBubble* bubble = lounge.UpdateHintText(0, "", 0, false);
        ASSERT_TRUE(bubble != nullptr && bubble->mImage != nullptr);
        MemoryImage& picture = *bubble->mImage;
        // Rows and columns with ink: two bands of rows, the title's and the name's, and no column cut off.
        std::vector<bool> inked(size_t(picture.mHeight), false);
        bool edge = false;
        for (int y = 0; y < picture.mHeight; ++y)
            for (int x = 0; x < picture.mWidth; ++x)
                if ((picture.GetPixels()[size_t(y) * picture.mWidth + x] >> 24) > 0x20) {
                    inked[size_t(y)] = true;
                    edge = edge || x == 0 || x == picture.mWidth - 1;
                }
        int bands = 0;
        for (size_t y = 0; y < inked.size(); ++y)
            bands += inked[y] && (y == 0 || !inked[y - 1]);
        EXPECT_EQ(bands, 2);
        EXPECT_FALSE(edge) << "the title fits the bubble";
    }
    FONT_PLAIN2BIG = nullptr;
}

// The Board lays the frame's inner shadow from (76, 49) over its 650-wide field at x 75, whose frame covers 13
// pixels on each side: the shadow's left and right strips fall alike on the field's two edges, so nothing
// dark stands inside the field short of the right frame.
TEST(DataSetArtTest, TheFieldsInnerShadowFallsAlikeOnBothSides)
{
    const Row& row = RowNamed("IMAGE_INT_BACKSHADOW");
    const Canvas shadow = PaintImage(row, row.mWidth, row.mHeight);
    const int originX = 76, fieldLeft = 75, fieldWidth = 650, frame = 13;
    // Only the strips the Board draws: the left one 30 wide, the right one from x 615 on.
    auto alphaAt = [&](int windowX, int y) {
        const int x = windowX - originX;
        const bool drawn = (x >= 0 && x < 30) || (x >= 615 && x < shadow.Width());
        return drawn ? shadow.At(x, y).a : 0.0f;
    };
    int worst = -1;
    float worstGap = 0;
    for (int y = 40; y < row.mHeight - 40; y += 20)
        for (int k = 0; k < 30; ++k) {
            const int left = fieldLeft + frame + k, right = fieldLeft + fieldWidth - 1 - frame - k;
            const float gap = std::fabs(alphaAt(left, y) - alphaAt(right, y));
            if (gap > worstGap) {
                worstGap = gap;
                worst = k;
            }
        }
    EXPECT_LE(worstGap, 0.02f) << "the shadow differs most " << worst << " pixels in from the frames";
}

// Captions are set in the button font a fixed 5 pixels below their button's middle; with the data set's font
// the caption's ink is centred on the button's face all the same, on a standard and on a small text button.
TEST_F(DataSetLintTest, CaptionsStandInTheMiddleOfTheirButtons)
{
    ResourceManager& manager = *mApp.mResourceManager;
    ASSERT_TRUE(manager.ParseResourcesFile("properties\\resources.xml")) << manager.GetErrorText();
    for (const char* group : {"LoadingThread", "Dialog"})
        ASSERT_TRUE(manager.LoadGroup(group)) << manager.GetErrorText();
    FONT_BUTTON = manager.GetFontThrow("FONT_BUTTON");
    IMAGE_DLG_BUTTON3 = manager.GetImageThrow("IMAGE_DLG_BUTTON3").GetImage();
    IMAGE_DLG_PURPLEBUTTON = manager.GetImageThrow("IMAGE_DLG_PURPLEBUTTON").GetImage();
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text button" : "standard button");
        auto draw = [&](const std::string& label) {
            std::unique_ptr<VexilButton> button(text ? CreateTextButton(label, 1, nullptr)
                                                     : CreateButton(1, nullptr, label));
            auto image = std::make_unique<MemoryImage>();
            image->Allocate(button->mWidth, button->mHeight);
            Graphics g(image.get());
            button->Draw(&g);
            return image;
        };
        const auto plain = draw("");
        const auto captioned = draw("Quit");
        int top = -1, bottom = -1;
        for (int y = 0; y < plain->mHeight; ++y)
            for (int x = 0; x < plain->mWidth; ++x)
                if (plain->GetPixels()[y * plain->mWidth + x] != captioned->GetPixels()[y * plain->mWidth + x]) {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
        ASSERT_GE(top, 0) << "no caption drawn";
        EXPECT_NEAR((top + bottom + 1) / 2.0, plain->mHeight / 2.0, 2.0)
            << "caption rows " << top << ".." << bottom << " on a button " << plain->mHeight << " high";
    }
    FONT_BUTTON = nullptr;
    IMAGE_DLG_BUTTON3 = nullptr;
    IMAGE_DLG_PURPLEBUTTON = nullptr;
}

// The pieces of the frame's top edge, at the places the display copies them to, close the frame from the left
// plate to the right one: no part of the field shows between them, but for the launcher's round window.
TEST(DataSetArtTest, TheTopFramePiecesCloseAroundTheLauncher)
{
    const struct
    {
        const char* id;
        int x, y;
    } pieces[] = {{"IMAGE_IP_TL1", 130, 42}, {"IMAGE_IP_TL2", 292, 0},         {"IMAGE_IP_TR2", 477, 0},
                  {"IMAGE_IP_TR1", 511, 42}, {"IMAGE_IP_SHOOTERORB", 312, 0}};
    Canvas top(800, 80);
    for (const auto& piece : pieces) {
        const Row& row = RowNamed(piece.id);
        top.Composite(PaintImage(row, row.mWidth, row.mHeight), piece.x, piece.y);
    }
    int open = 0;
    std::string first;
    for (int y = 42; y < 74; ++y)
        for (int x = 130; x < 673; ++x)
            if (std::abs(x - 400) > 45 && top.At(x, y).a < 0.9f && open++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    EXPECT_EQ(open, 0) << "pixels of the field show through the frame, the first at " << first;
    // The character's portrait looks out through the launcher's window.
    for (int y = 50; y < 74; y += 4)
        EXPECT_LT(top.At(400, y).a, 0.1f) << "the launcher's window is covered at y " << y;
}

TEST(DataSetMusicTest, LevelSongsLoopEachVariantOnItsOrderPosition)
{
    MusicTest::OfflineModule offline("bass.dll");
    if (!offline.IsReady())
        GTEST_SKIP() << "music module not built";
    BassInstance bass("bass.dll");
    ASSERT_TRUE(bass.BASS_Init(1, 44100, 0, nullptr, nullptr));
    for (const SongStyle& style : LevelSongs()) {
        XmModule song = BuildLevelSong(style);
        for (const XmPattern& pattern : song.mPatterns)
            EXPECT_EQ(pattern.mRows % 16, 0);
        std::vector<uint8_t> bytes = WriteXm(song);
        // Loaded looping, as the game's music player loads its songs.
        uint32_t handle = bass.BASS_MusicLoad(1, bytes.data(), 0, uint32_t(bytes.size()), 4, 0);
        ASSERT_NE(handle, 0u) << "error " << bass.BASS_ErrorGetCode();
        EXPECT_EQ(bass.BASS_MusicGetOrders(handle), uint32_t(VARIANTS));
        ASSERT_TRUE(bass.BASS_ChannelSetPosition(handle, uint64_t(int64_t(int32_t(0x80000000u | 3u)))));
        ASSERT_TRUE(bass.BASS_ChannelPlay(handle, 0));
        // Longer than one pass of the variant's 64 rows: still on order 3.
        const float rowSeconds = 2.5f / style.mBpm * 6;
        offline.Render(uint32_t(44100 * rowSeconds * (PATTERN_ROWS + 8)));
        EXPECT_EQ(bass.BASS_MusicGetOrderPosition(handle) & 0xFFFF, 3u);
        EXPECT_EQ(bass.BASS_ChannelIsActive(handle), 1u);
        EXPECT_GT(offline.Peak(4410), 200) << "the variant is audible";
        bass.BASS_MusicFree(handle);
    }
    bass.BASS_Free();
}

TEST(DataSetBuildTest, TwoBuildsGiveTheSameBytes)
{
    const FileMap again = BuildPakFiles(Profile::Full);
    ASSERT_EQ(again.size(), FullBuild().size());
    for (const auto& [name, bytes] : FullBuild())
        EXPECT_TRUE(again.at(name) == bytes) << name;
    EXPECT_EQ(WriteXm(BuildLevelSong(LevelSongs()[1])), WriteXm(BuildLevelSong(LevelSongs()[1])));
    const Track& track = StartupTracks().front();
    EXPECT_EQ(RenderSong(track.mStyle, {0}), RenderSong(track.mStyle, {0}));
}

TEST(DataSetBuildTest, MiniProfileShrinksOnlyFreePictures)
{
    const FileMap mini = BuildPakFiles(Profile::Mini);
    EXPECT_EQ(mini.size(), FullBuild().size()) << "the same files";
    int w = 0, h = 0;
    ImageSize(RowNamed("IMAGE_LOAD_BACK"), Profile::Mini, w, h);
    EXPECT_LT(w, 822);
    ImageSize(RowNamed("IMAGE_BALLPEG"), Profile::Mini, w, h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 160);
}

TEST(DataSetBuildTest, SoundsAreShortCleanAndDistinct)
{
    std::vector<std::vector<float>> seen;
    for (const Row& row : GetRows()) {
        if (row.mKind != Kind::Sound)
            continue;
        SCOPED_TRACE(row.mName);
        std::vector<float> s = SynthesiseSound(row);
        ASSERT_FALSE(s.empty());
        float peak = 0;
        for (float v : s)
            peak = std::max(peak, std::fabs(v));
        EXPECT_NEAR(peak, 0.707f, 0.01f) << "about -3 dBFS";
        if (row.mRecipe == Recipe::Crackle || row.mRecipe == Recipe::Gallop)
            EXPECT_LT(std::fabs(s.front() - s.back()), 0.2f) << "the loop joins without a jump";
        else
            EXPECT_LT(std::fabs(s.front()) + std::fabs(s.back()), 0.01f) << "no click at either end";
        EXPECT_LE(s.size(), size_t(SOUND_RATE) * 3 + 1);
        for (const auto& other : seen)
            EXPECT_FALSE(other == s) << "two sounds alike";
        seen.push_back(std::move(s));
    }
}

TEST(DataSetBuildTest, DefinitionsReadBackAndMeetTheEditionsRules)
{
    std::string folder = LumoTest::ScratchDir() + "/definitions";
    std::filesystem::create_directories(folder + "/levels");
    Definitions d = BuildDefinitions();
    std::ofstream(folder + "/levels/stages.cfg", std::ios::binary) << d.mStages;
    std::ofstream(folder + "/levels/trophy.cfg", std::ios::binary) << d.mTrophies;
    EXPECT_EQ(CheckDefinitions(folder), "");

    TrophyMgr trophies;
    StageMgr stages(nullptr, &trophies);
    ASSERT_TRUE(trophies.ReadFile(folder + "/levels/trophy.cfg")) << trophies.GetLastError();
    ASSERT_TRUE(stages.ReadGroups(folder + "/levels/stages.cfg", false)) << stages.GetLastError();
    // With the level files the builder writes every rule holds, and each reads back through the game's
    // reader as a level of pegs.
    const std::set<std::string> levels(AdventureLevels().begin(), AdventureLevels().end());
    const std::map<std::string, std::vector<uint8_t>> files = BuildLevelFiles();
    EXPECT_EQ(DataSetRules::Check(stages, trophies,
                                  [&files](std::string path) {
                                      std::replace(path.begin(), path.end(), '\\', '/');
                                      return files.count(path) != 0;
                                  }),
              std::vector<std::string>{});
    size_t levelFiles = 0;
    for (const auto& [path, bytes] : files) {
        // Beside the levels lie their pictures and the base level's bucket.
        if (path.size() < 4 || path.compare(path.size() - 4, 4, ".dat") != 0)
            continue;
        ++levelFiles;
        std::vector<RefPtr<PhysObj>> objects;
        std::string error;
        ASSERT_TRUE(LevelFile::Read(bytes.data(), bytes.size(), objects, &error)) << path << ": " << error;
        EXPECT_GE(objects.size(), path == "levels/_base.dat" ? 2u : 40u) << path;
        if (path != "levels/_base.dat")
            continue;
        // The free-ball bucket: a hole that swings along the bottom of the field, with its picture.
        const auto bucket = std::find_if(objects.begin(), objects.end(), [](const RefPtr<PhysObj>& o) {
            return o->mId == "freeball" && o->GetShapeKind() == SHAPE_HOLE;
        });
        ASSERT_NE(bucket, objects.end());
        ASSERT_NE((*bucket)->GetMover(), nullptr);
        EXPECT_GT((*bucket)->GetMover()->mRadius, 0);
        EXPECT_GT((*bucket)->GetY(), 480.0f);
        EXPECT_LT((*bucket)->GetY(), 546.0f) << "above the window's bottom frame";
        EXPECT_EQ(files.count(PhysObj::ResolveImagePath((*bucket)->mImage) + ".png"), 1u) << (*bucket)->mImage;
    }
    EXPECT_EQ(levelFiles, levels.size() + 1) << "the adventure's levels and the base level";
    EXPECT_EQ(DataSetRules::Check(stages, trophies, [](const std::string&) { return false; }).size(),
              levels.size());
}

TEST(DataSetBuildTest, TheBaseLevelHoldsTheFeverBinsHiddenUntilTheFever)
{
    const std::map<std::string, std::vector<uint8_t>> files = BuildLevelFiles();
    const auto base = files.find("levels/_base.dat");
    ASSERT_NE(base, files.end());
    std::vector<RefPtr<PhysObj>> objects;
    std::string error;
    ASSERT_TRUE(LevelFile::Read(base->second.data(), base->second.size(), objects, &error)) << error;
    std::vector<const Hole*> bins;
    for (const RefPtr<PhysObj>& object : objects)
        if (object->mId == "fever" && object->GetShapeKind() == SHAPE_HOLE)
            bins.push_back(static_cast<const Hole*>(object.Get()));
    ASSERT_EQ(bins.size(), 5u);
    std::sort(bins.begin(), bins.end(), [](const Hole* a, const Hole* b) { return a->GetX() < b->GetX(); });
    const int scores[] = {10000, 50000, 100000, 50000, 10000};
    for (size_t i = 0; i < bins.size(); ++i) {
        const Hole& bin = *bins[i];
        SCOPED_TRACE(i);
        // Its look (bucket, value and glow) goes by its number and its score.
        EXPECT_EQ(bin.mSubId, static_cast<int>(i) + 1);
        EXPECT_EQ(bin.mScore, scores[i]);
        EXPECT_FALSE(bin.mVisible);
        EXPECT_FALSE(bin.mCollidable);
        EXPECT_EQ(files.count(PhysObj::ResolveImagePath(bin.mImage) + ".png"), 1u) << bin.mImage;
        // Between the window's side frames (field x 13 to 637), side by side, above its bottom frame.
        EXPECT_GE(bin.GetX() - bin.mWidth / 2.0f, 12.0f);
        EXPECT_LE(bin.GetX() + bin.mWidth / 2.0f, 638.0f);
        if (i > 0)
            EXPECT_GE(bin.GetX() - bin.mWidth / 2.0f, bins[i - 1]->GetX() + bins[i - 1]->mWidth / 2.0f - 0.5f);
        EXPECT_LT(bin.GetY() - 45, 546.0f);
    }
}

TEST(DataSetBuildTest, ContactSheetShowsEveryImage)
{
    std::vector<uint8_t> png = BuildContactSheet(FullBuild());
    std::string path = LumoTest::ScratchDir() + "/contact.png";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
    std::unique_ptr<ImageLib::Image> sheet = ImageLib::ReadPNG(path);
    ASSERT_NE(sheet, nullptr);
    int images = int(std::count_if(GetRows().begin(), GetRows().end(),
                                   [](const Row& r) { return r.mKind == Kind::Image; }));
    EXPECT_EQ(sheet->mWidth, 12 * 136);
    EXPECT_EQ(sheet->mHeight, (images + 11) / 12 * 150);
}

TEST(DataSetBuildTest, TheCastReadsBackWithTurningHeads)
{
    std::string folder = LumoTest::ScratchDir() + "/cast";
    std::filesystem::create_directories(folder + "/characters");
    for (auto& [path, bytes] : BuildCharacterFiles())
        std::ofstream(folder + "/" + path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_EQ(CheckCharacters(folder), "");

    FolderPictures pictures(folder);
    CharacterMgr cast(&pictures);
    ASSERT_TRUE(cast.ReadFile(folder + "/characters/characters.cfg")) << cast.GetLastError();
    // One sound, sheet cell and banner row per character: at most 11.
    ASSERT_EQ(cast.GetCount(), 11);
    std::set<int> powers;
    for (int i = 0; i < cast.GetCount(); ++i) {
        const Character& c = *cast.GetCharacter(i);
        powers.insert(c.mPowerup);
        ASSERT_EQ(c.FrameCount(), 3) << c.mName;
        for (const CharacterFrame& frame : c.mFrames) {
            // Eye lines in whole-picture coordinates come back per frame.
            EXPECT_FLOAT_EQ(frame.mEye1Y, 40) << c.mName;
            EXPECT_NE(frame.mOverlayImage, frame.mPackedImage);
            // The eye whites are holes in the packed face, so the pupils drawn under it show.
            int ex = int(frame.mEye1X) - frame.mTrimOffsetX + frame.mDrawRect.mX;
            int ey = int(frame.mEye1Y) - frame.mTrimOffsetY + frame.mDrawRect.mY;
            EXPECT_EQ(frame.mPackedImage->GetPixels()[ey * frame.mPackedImage->mWidth + ex] >> 24, 0u);
        }
    }
    EXPECT_EQ(cast.GetCharacter(0)->mPowerup, POWER_GUIDE);
    EXPECT_EQ(powers.size(), 11u);
    EXPECT_EQ(powers.count(POWER_NONE), 0u);
}

} // namespace

TEST(DataSetBuildTest, ThePartnerDocumentAndTheNoticeNameTheGameAsTheGameDoes)
{
    // The document's product name is the game's own, so that the data folder and the window texts stay
    // those of a build without it.
    const std::string path = LumoTest::ScratchDir() + "/partner.xml";
    std::ofstream(path, std::ios::binary) << PartnerDocument();
    VexilorbApp app;
    const std::string own = app.mProductName;
    ASSERT_TRUE(app.LoadProperties(path, false));
    EXPECT_EQ(app.GetString("ProdName", ""), own);
    EXPECT_EQ(NoticeText().rfind("Pinzo Skarnholt Edition", 0), 0u) << NoticeText().substr(0, 40);
    for (const std::string& text : {PartnerDocument(), NoticeText()})
        EXPECT_EQ(text.find("Vexil"), std::string::npos);
}

// An installed copy is read by players who did not build it: a folder the build keeps private hides files
// that are themselves readable by all.
TEST(DataSetBuildTest, EveryFolderOfTheBuiltDataSetOpensToWhoeverMayReadItsFiles)
{
    namespace fs = std::filesystem;
    const char* bin = std::getenv("LUMO_TEST_TOOLS");
    if (!bin || !fs::exists(fs::path(bin) / "main.pak"))
        GTEST_SKIP() << "no built data set";
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(bin)) {
        if (!entry.is_regular_file() || entry.path().parent_path() == fs::path(bin))
            continue;
        const unsigned file = unsigned(entry.status().permissions());
        const unsigned folder = unsigned(fs::status(entry.path().parent_path()).permissions());
        for (unsigned reader : {0400u, 0040u, 0004u}) // owner, group, others
            if (file & reader) {
                EXPECT_TRUE((folder & reader) && (folder & (reader >> 2)))
                    << entry.path().parent_path() << " hides " << entry.path().filename();
            }
        ++files;
    }
    EXPECT_GT(files, 0);
}
