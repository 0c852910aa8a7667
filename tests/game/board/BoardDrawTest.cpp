#include "game/board/Board.h"
#include "game/StandIns.h"

#include "common/TestEnv.h"
#include "foundation/Random.h"
#include "foundation/SystemHelpers.h"
#include "game/data/LevelInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/board/CharacterMgr.h"
#include "game/fx/InterfaceMgr.h"
#include "game/board/LogicMgr.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/EffectTypes.h"
#include "game/fx/FloatingTextMgr.h"
#include "game/look/DrawRandom.h"
#include "game/physics/Ball.h"
#include "game/physics/PegInfo.h"
#include "graphics/Graphics.h"
#include "graphics/ImageLib.h"
#include "game/fx/HudFixture.h"
#include "graphics/MemoryImage.h"
#include "harness/PlayHarness.h"
#include "platform/FileSystem.h"
#include "raster/TriRaster.h"
#include "widgets/WidgetManager.h"

#include "../physics/DrawTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Lumo;
using namespace LumoTest;

// A canvas that notes every picture drawn into it by the picture's name, with the x it was drawn at, and
// draws it as a memory image would.
class RecordingImage : public MemoryImage
{
public:
    struct Call
    {
        std::string name;
        float x;
    };

    void Blit(Image* src, int x, int y, const Rect& srcRect, const Color& color, int mode) override
    {
        Note(src, static_cast<float>(x));
        MemoryImage::Blit(src, x, y, srcRect, color, mode);
    }
    void BlitF(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
               int mode) override
    {
        Note(src, x);
        MemoryImage::BlitF(src, x, y, srcRect, clip, color, mode);
    }
    void BlitRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                     int mode, double angle, float cx, float cy) override
    {
        Note(src, x);
        MemoryImage::BlitRotated(src, x, y, srcRect, clip, color, mode, angle, cx, cy);
    }
    void BlitStretched(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                       const Color& color, int mode, bool quick) override
    {
        Note(src, static_cast<float>(destRect.mX));
        MemoryImage::BlitStretched(src, destRect, srcRect, clip, color, mode, quick);
    }
    void BlitMatrix(Image* src, float x, float y, const Matrix3& matrix, const Rect& clip, const Color& color,
                    int mode, const Rect& srcRect, bool smooth) override
    {
        Note(src, x);
        MemoryImage::BlitMatrix(src, x, y, matrix, clip, color, mode, srcRect, smooth);
    }

    // The names in drawing order, a run of one name noted once.
    std::vector<std::string> Sequence() const
    {
        std::vector<std::string> out;
        for (const Call& call : mCalls)
            if (out.empty() || out.back() != call.name)
                out.push_back(call.name);
        return out;
    }

    std::vector<Call> mCalls;

private:
    void Note(Image* src, float x)
    {
        if (src != nullptr && !src->mFilePath.empty())
            mCalls.push_back({src->mFilePath, x});
    }
};

std::unique_ptr<MemoryImage> Tag(const std::string& name, uint32_t argb = 0xFFFFFFFF, int size = 4)
{
    auto image = std::make_unique<MemoryImage>();
    std::vector<uint32_t> pixels(static_cast<size_t>(size * size), argb);
    image->SetPixels(pixels.data(), size, size, true);
    image->mFilePath = name;
    return image;
}

// Puts a test picture behind one of the game's handles for the test's time.
class BoundImage
{
public:
    BoundImage(Image*& handle, std::unique_ptr<MemoryImage> image)
        : mHandle(handle), mOld(handle), mImage(std::move(image))
    {
        mHandle = mImage.get();
    }
    ~BoundImage() { mHandle = mOld; }
    BoundImage(const BoundImage&) = delete;
    BoundImage& operator=(const BoundImage&) = delete;

private:
    Image*& mHandle;
    Image* mOld;
    std::unique_ptr<MemoryImage> mImage;
};

// A level object that draws its name in each of its passes.
class TagObj : public PhysObj
{
public:
    TagObj(const std::string& name, float y) : mY(y), mImage(Tag(name)), mBack(Tag("back:" + name)),
                                               mPegInfo(Tag("peginfo:" + name)) {}
    float GetY() const override { return mY; }
    void DrawBack(Graphics& g) override { g.DrawImage(mBack.get(), 100, static_cast<int>(mY)); }
    void Draw(Graphics& g) override { g.DrawImage(mImage.get(), 100, static_cast<int>(mY)); }
    void DrawPegInfo(Graphics& g) override { g.DrawImage(mPegInfo.get(), 100, static_cast<int>(mY)); }

    float mY;
    std::unique_ptr<MemoryImage> mImage, mBack, mPegInfo;
};

class TagBall : public Ball
{
public:
    TagBall() : mImage(Tag("ball")), mBack(Tag("back:ball")) { mPos = Vector2{100, 300}; }
    void DrawBack(Graphics& g) override { g.DrawImage(mBack.get(), 100, 300); }
    void Draw(Graphics& g) override { g.DrawImage(mImage.get(), 100, 300); }
    std::unique_ptr<MemoryImage> mImage, mBack;
};

// A cast of one whose portrait is a test picture; the shooter and the counter are bound below.
class TagImageHost : public CharacterImageHost
{
public:
    MemoryImage* LoadImage(const std::string& path) override
    {
        if (path == "characters/tag")
            return Tag("portrait", 0xFF0000FF, 10).release();
        if (path == "characters/tagmask")
            return Tag("", 0x80FFFFFF, 10).release();
        return nullptr;
    }
    void Popup(const std::string&) override {}
};

struct CharacterServices : FakeGameServices
{
    CharacterServices()
    {
        const std::string path = ScratchDir() + "/tagcast.cfg";
        std::ofstream(path, std::ios::binary) << "Character \"Tag\" {\n image: tag;\n}\n";
        characters.ReadFile(path);
    }
    CharacterMgr* GetCharacters() override { return &characters; }
    TagImageHost host;
    CharacterMgr characters{&host};
};

class BoardDrawTest : public ::testing::Test
{
protected:
    BoardDrawTest()
        : mStar(IMAGE_SPACESTAR, Tag("star", 0xFFFFFFFF, 8)), mFrame(IMAGE_INT_BACKSHADOW, Tag("frame", 0xFF808080, 640)),
          mRibbon(IMAGE_TINYBLUERIBBON, Tag("ribbon")), mShooter(IMAGE_IP_SHOOTERBACK, Tag("launcher")),
          mCounter(IMAGE_INT_COUNTER, Tag("counter"))
    {
        SeedDrawRandom(5);
        mBoard = std::make_unique<Board>(mServices, LumoTest::NoDialogs());
        mBoard->Resize(0, 0, 800, 600);
        mBoard->mUpdateCounter = 100; // past the fade-in
        mBoard->mBackdropShown = true;
        mBoard->Hud().mFrameCell = 0;
        mServices.characters.mShownTurns = {3, 3}; // the Board's reset cleared them
        mCanvas.Allocate(800, 600);
    }

    TagObj* Add(const std::string& name, float y, void (*flags)(PhysObj&) = nullptr)
    {
        auto* object = new TagObj(name, y);
        if (flags != nullptr)
            flags(*object);
        mBoard->AddPhysObj(object);
        return object;
    }

    // An effect of the layer drawn at x = 100 (layer + 2) in field coordinates, so its x tells its layer.
    void AddStar(int layer)
    {
        Effect& star = mBoard->Effects().AddEffect(EFFECT_SPACE_STAR, 100.0f * (layer + 2), 200, layer, false);
        star.mEndTick = 100;
    }
    void AddText(int layer)
    {
        FloatingText& text = mBoard->Texts().AddText();
        text.mLayer = layer;
        text.mEndTick = 100;
        text.mAge = 1;
        text.mImage = Tag("text" + std::to_string(layer));
        text.mX = 300;
        text.mY = 300;
    }

    // The recorded names, the stars named by their layer.
    std::vector<std::string> Sequence()
    {
        for (auto& call : mCanvas.mCalls)
            if (call.name == "star")
                call.name = "star" + std::to_string(static_cast<int>(std::lround((call.x - 75) / 100.0)) - 2);
        return mCanvas.Sequence();
    }

    BoundImage mStar, mFrame, mRibbon, mShooter, mCounter;
    CharacterServices mServices;
    std::unique_ptr<Board> mBoard;
    RecordingImage mCanvas;
};

TEST_F(BoardDrawTest, LayersAreDrawnInTheirOrder)
{
    Add("bg", 10, [](PhysObj& o) { o.mBackground = true; });
    Add("main", 50);
    Add("sortA", 300, [](PhysObj& o) { o.mDrawSort = true; });
    Add("sortB", 100, [](PhysObj& o) { o.mDrawSort = true; });
    Add("fg", 60, [](PhysObj& o) { o.mForeground = true; });
    Add("fg2", 70, [](PhysObj& o) { o.mForeground = o.mForeground2 = true; });
    Add("peg", 80, [](PhysObj& o) {
        o.SetPeg(true);
        o.SetPegType(3);
    });
    Add("hidden", 90, [](PhysObj& o) { o.mVisible = false; });
    mBoard->AddPhysObj(new TagBall());
    for (int layer = -1; layer <= 3; ++layer) {
        AddStar(layer);
        AddText(layer);
    }
    mBoard->mRibbonMarker = true;

    Graphics g(&mCanvas);
    mBoard->Draw(&g);
    const std::vector<std::string> drawn = {
        "bg",      "star-1",    "back:main", "back:sortA", "back:sortB", "back:fg",  "back:fg2",
        "back:peg", "back:ball", "main",      "peg",        "sortB",      "sortA",    "star0",
        "text-1",  "ball",      "fg",        "peginfo:peg", "star1",     "frame",    "launcher",
        "portrait", "counter",  "fg2",       "text0",      "text1",      "ribbon"};
    EXPECT_EQ(Sequence(), drawn);

    // The overlay pass: the top two layers, the zoom's layer first; the flying portrait among them.
    mCanvas.mCalls.clear();
    mServices.characters.StartFlyIn(100, 100, 20);
    mBoard->DrawOverlay(&g, 0);
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"star2", "text2", "portrait", "star3", "text3"}));

    // The lists are rebuilt from the objects each frame: a hidden object leaves them, a shown one joins.
    mBoard->BuildDrawLayers();
    EXPECT_EQ(mBoard->GetDrawList(Board::LIST_BACK).size(), 7u);
    EXPECT_EQ(mBoard->GetDrawList(Board::LIST_MAIN).size(), 4u);
}

TEST_F(BoardDrawTest, PixelsOfTheFieldTheFadeAndThePause)
{
    auto pixel = [this](int x, int y) { return mCanvas.GetPixels()[y * 800 + x]; };
    auto clear = [this] { std::fill(mCanvas.GetPixels(), mCanvas.GetPixels() + 800 * 600, 0xFF204060u); };
    // Objects draw clipped to the field, effects do not: both are placed left of the field's edge.
    TagObj* wide = Add("wide", 100);
    wide->mImage = Tag("wide", 0xFFFFFFFF, 200);
    wide->mY = 100;
    Effect& star = mBoard->Effects().AddEffect(EFFECT_SPACE_STAR, -30, 100, 0, false);
    star.mEndTick = 100;
    clear();
    Graphics g(&mCanvas);
    mBoard->Draw(&g);
    // The object's picture spans field x 100..299 at field y 100: window (175..374, 140..339).
    EXPECT_TRUE(PhysTest::Near(pixel(200, 200), 0xFFFFFF));
    EXPECT_EQ(pixel(20, 20), 0xFF204060u); // outside the field nothing was drawn
    EXPECT_NE(pixel(75 - 30, 140), 0xFF204060u); // the effect left of the field still shows

    // At the level's start the field fades in from black; the frame around it does not.
    mBoard->mUpdateCounter = 10;
    clear();
    mBoard->Draw(&g);
    EXPECT_TRUE(PhysTest::Near(pixel(200, 200), 0x000000));
    mBoard->mUpdateCounter = 40; // halfway: black at alpha 128
    clear();
    mBoard->Draw(&g);
    EXPECT_NEAR(static_cast<int>(pixel(200, 200) & 0xFF), 0x7F, 2);

    // The pause shade: black at alpha 100 over the whole Board, from corner to corner of its rectangle, and
    // nothing outside it. The Board stands where the game places it.
    mBoard->Resize(Board::FIELD_X, Board::FIELD_Y, Board::FIELD_WIDTH, Board::FIELD_HEIGHT);
    mBoard->mPauseFade = 10;
    clear();
    mBoard->DrawOverlay(&g, 0);
    for (auto [x, y] : {std::pair{76, 41}, std::pair{724, 599}, std::pair{400, 320}}) {
        const uint32_t shaded = pixel(x, y);
        EXPECT_NEAR(static_cast<int>(shaded & 0xFF), 0x60 * 155 / 255, 2) << x << ", " << y;
        EXPECT_NEAR(static_cast<int>((shaded >> 16) & 0xFF), 0x20 * 155 / 255, 2) << x << ", " << y;
    }
    for (auto [x, y] : {std::pair{10, 10}, std::pair{74, 300}, std::pair{760, 300}, std::pair{400, 39}})
        EXPECT_EQ(pixel(x, y), 0xFF204060u) << x << ", " << y;
}

// A two-peg quick-play level of that name, run to its first aim.
void StartAiming(PlayHarness& h, const std::string& name)
{
    h.WriteBase({Wall(0), Wall(640)});
    h.WriteLevel(name, {FixedPeg(330, 200, 2), FixedPeg(300, 320, 1)});
    SeedRandom(11);
    h.StartQuickPlay(name);
    ASSERT_TRUE(h.RunUntil(PlayHarness::AimingReady, 3000));
}

TEST(BoardDrawPlayTest, DrawingNeverDrawsFromTheGameGenerator)
{
    PlayHarness h;
    StartAiming(h, "d1");
    h.Aim(3.14159265f * 1.5f);
    h.Click();
    ASSERT_TRUE(h.RunUntil(PlayHarness::StateIs(LogicMgr::STATE_BALL_IN_PLAY), 100));
    h.RunUntil([](Board&) { return false; }, 30);
    // A shaking frame as well: the shake draws from the drawing-only source.
    h.GetBoard().mShakeTicks = 5;
    SeedRandom(77);
    const int32_t expected = NextRandom();
    SeedRandom(77);
    MemoryImage screen;
    screen.Allocate(800, 600);
    Graphics g(&screen);
    for (int frame = 0; frame < 3; ++frame) {
        h.GetBoard().Draw(&g);
        h.GetBoard().DrawOverlay(&g, 0);
    }
    EXPECT_EQ(NextRandom(), expected);
}

// The space blast tears the level's backdrop open around itself: in 3D the Board's own background picture,
// swirled, covers the black field near the blast.
TEST_F(BoardDrawTest, SpaceBlastSwirlsTheLevelsBackdrop)
{
    BoundImage burstImage(IMAGE_SPACEBURST, nullptr);
    // Filled as the application does at start-up, so that triangle blits reach the canvas.
    TriRaster::InitSpanTable();
    // Stripes, so that the swirl shows as bent bands of the picture's own colours.
    auto backdrop = std::make_unique<MemoryImage>();
    std::vector<uint32_t> stripes(646 * 543);
    for (int y = 0; y < 543; ++y)
        for (int x = 0; x < 646; ++x)
            stripes[static_cast<size_t>(y * 646 + x)] = (x / 20) % 2 != 0 ? 0xFF30C040u : 0xFFC03040u;
    backdrop->SetPixels(stripes.data(), 646, 543, true);
    mBoard->mBackdropImage = backdrop.get();
    auto draw = [this] {
        std::fill(mCanvas.GetPixels(), mCanvas.GetPixels() + 800 * 600, 0xFF000000u);
        mCanvas.OnPixelsChanged();
        Graphics g(&mCanvas);
        g.mIs3D = true;
        mBoard->Draw(&g);
    };
    // Pixels near the blast (window 400, 320) of either stripe, drawn at the blast's alpha over black.
    struct Bands
    {
        int green = 0, red = 0;
    };
    auto bands = [this] {
        auto near = [](uint32_t p, uint32_t rgb) {
            for (int shift = 0; shift < 24; shift += 8) {
                int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF);
                if (d > 50 || d < -50)
                    return false;
            }
            return true;
        };
        Bands b;
        for (int y = 200; y < 440; ++y)
            for (int x = 280; x < 520; ++x) {
                uint32_t p = mCanvas.GetPixels()[y * 800 + x];
                b.green += near(p, 0x30C040);
                b.red += near(p, 0xC03040);
            }
        return b;
    };
    draw();
    ASSERT_EQ(bands().green + bands().red, 0) << "nothing draws the backdrop itself here";

    Effect& burst = mBoard->Effects().AddEffect(EFFECT_SPACE_BURST, 325, 280, 0, false);
    burst.mEndTick = 100;
    burst.mAge = 10;
    draw();
    std::filesystem::create_directories(LUMO_TEST_SCREENSHOT_DIR);
    HudTest::SavePng(mCanvas, std::string(LUMO_TEST_SCREENSHOT_DIR) + "/space_blast_swirl.png");
    // Both bands show, so it is the picture and not a flat tint.
    Bands shown = bands();
    EXPECT_GT(shown.green, 1000) << "the swirl shows the backdrop around the blast";
    EXPECT_GT(shown.red, 1000);

    // Without the backdrop shown, or without a backdrop, there is no swirl.
    mBoard->mBackdropShown = false;
    draw();
    EXPECT_EQ(bands().green + bands().red, 0);
    mBoard->mBackdropShown = true;
    mBoard->mBackdropImage = nullptr;
    draw();
    EXPECT_EQ(bands().green + bands().red, 0);
}

TEST_F(BoardDrawTest, BubblesFadeOutAndAreDeleted)
{
    mBoard->ShowBubble("one", 3, 2);
    ASSERT_NE(mBoard->mBubble.get(), nullptr);
    InfoBubble* first = mBoard->mBubble.get();
    mBoard->ShowBubble("one", 3, 2); // the same text keeps the bubble
    EXPECT_EQ(mBoard->mBubble.get(), first);
    mBoard->ShowBubble("two", 1, 0);
    EXPECT_NE(mBoard->mBubble.get(), first);
    EXPECT_EQ(mBoard->mFadingBubbles.size(), 1u);
    mBoard->HideBubbles(false);
    EXPECT_EQ(mBoard->mBubble.get(), nullptr);
    EXPECT_EQ(mBoard->mFadingBubbles.size(), 2u);
    Graphics g(&mCanvas);
    mBoard->Draw(&g); // fading bubbles are drawn too
    for (int i = 0; i < 500 && mBoard->mFadingBubbles.size() > 0; ++i)
        mBoard->UpdateGoalPanels();
    EXPECT_EQ(mBoard->mFadingBubbles.size(), 0u);
    mBoard->ShowBubble("three", 3, 2);
    mBoard->Reset(true);
    EXPECT_EQ(mBoard->mBubble.get(), nullptr);
}

// The thumbnail lands in the data folder, whole or not at all, once per level.
TEST(BoardThumbnailTest, MadeOnceOpaqueAndLeavesTheGameAsItWas)
{
    PlayHarness h;
    StartAiming(h, "thumb1");
    const std::string folder = GetAppDataFolder() + "levels/cached_thumbnails/";
    const std::string path = folder + "thumb1.png";
    ASSERT_TRUE(Platform::FileExists(path)) << path;
    std::unique_ptr<ImageLib::Image> picture = ImageLib::ReadPNG(path);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetWidth(), 200);
    EXPECT_EQ(picture->GetHeight(), 177);
    size_t clear = 0;
    for (size_t i = 0; i < picture->PixelCount(); ++i)
        clear += (picture->GetBits()[i] >> 24) != 0xFF;
    EXPECT_EQ(clear, 0u);
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.path().filename().string().rfind("thumb1", 0) == 0;
    EXPECT_EQ(files, 1);

    // Made again after removal, with the launcher turned and put back: the game's record is unchanged.
    h.GetBoard().GetGun().SetAngle(2.0f, true);
    const std::vector<uint8_t> before = h.SaveState();
    std::filesystem::remove(path);
    h.GetBoard().MakeLevelThumbnail();
    EXPECT_TRUE(Platform::FileExists(path));
    EXPECT_EQ(h.SaveState(), before);

    // One that exists is kept.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "kept";
    h.GetBoard().MakeLevelThumbnail();
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "kept");

    // Without the level's entry nothing is made.
    std::filesystem::remove(path);
    h.Services().level = nullptr;
    h.GetBoard().MakeLevelThumbnail();
    EXPECT_FALSE(Platform::FileExists(path));
}

} // namespace

namespace {

struct OptionsServices : CharacterServices
{
    int optionsOpened = 0;
    void OpenOptionsDialog() override { ++optionsOpened; }
};

} // namespace

// In the game the Board sits on the field inside the widget manager: it still draws from the window's
// corner, and its menu button at the window's bottom left takes clicks.
TEST(BoardInManagerTest, DrawsFromTheWindowCornerAndItsMenuButtonOpensTheOptions)
{
    BoundImage menu(IMAGE_DLG_MENU, Tag("menu", 0xFF00FF00, 40));
    OptionsServices services;
    auto board = std::make_unique<Board>(services, LumoTest::NoDialogs());
    EXPECT_EQ(board->mX, Board::FIELD_X);
    board->mUpdateCounter = 100;
    board->mBackdropShown = true;
    auto* object = new TagObj("wide", 100);
    object->mImage = Tag("wide", 0xFFFFFFFF, 200);
    board->AddPhysObj(object);

    MemoryImage screen;
    screen.Allocate(800, 600);
    std::fill(screen.GetPixels(), screen.GetPixels() + 800 * 600, 0xFF204060u);
    WidgetManager manager(nullptr);
    manager.Resize(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
    manager.mImage = &screen;
    manager.AddWidget(board.get());
    manager.MarkAllDirty();
    manager.DrawScreen();
    auto pixel = [&](int x, int y) { return screen.GetPixels()[y * 800 + x]; };
    // The same window pixels as drawing the Board straight onto the screen.
    EXPECT_TRUE(PhysTest::Near(pixel(200, 200), 0xFFFFFF));
    EXPECT_TRUE(PhysTest::Near(pixel(20, 550), 0x00FF00)); // the menu button, drawn with the frame
    EXPECT_EQ(pixel(5, 20), 0xFF204060u);

    manager.MouseMove(20, 560);
    manager.MouseDown(20, 560, 1);
    manager.MouseUp(20, 560, 1);
    EXPECT_EQ(services.optionsOpened, 1);
    manager.RemoveWidget(board.get());
}
