// The screens drawn as the widget manager draws them, over the last frame and only where something changed,
// with the data set's own art: what a screen covers must come out the same as a fresh draw of it. Each screen
// is drawn once, something on it moves, and it is drawn again over that; a fresh draw of the second state
// over another ground colour must give the same picture.
#include "FakeLoungeHost.h"
#include "FakeScreenHosts.h"
#include "common/FakeSounds.h"
#include "common/TestEnv.h"
#include "foundation/PakInterface.h"
#include "foundation/PakWriter.h"
#include "app/ResourceManager.h"
#include "game/data/PlayerInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/data/StageMgr.h"
#include "game/look/DrawRandom.h"
#include "game/screens/AdventureScreen.h"
#include "game/screens/HelpScreen.h"
#include "game/screens/IntroScreen.h"
#include "game/screens/LevelScreen.h"
#include "game/screens/MainMenu.h"
#include "game/screens/SkinFixture.h"
#include "game/screens/StoryScreen.h"
#include "game/screens/TrophyScreen.h"
#include "game/screens/VexilDialog.h"
#include "graphics/ImageLib.h"
#include "graphics/MemoryImage.h"
#include "tools/datagen/DataSet.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <functional>

using namespace Lumo;

namespace {

constexpr uint32_t kMagenta = 0xFFFF00FFu, kGreen = 0xFF00FF00u;

// The data set's art read through the game's resource manager, and an 800 x 600 memory screen.
class ScreenRedrawTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const std::string folder = LumoTest::ScratchDir() + "/screen-redraw";
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        PakWriter pak;
        for (const auto& [name, bytes] : DataGen::BuildPakFiles(DataGen::Profile::Full, nullptr, &Groups()))
            pak.AddEntry(name, bytes, 0);
        ASSERT_TRUE(pak.WriteFile("redraw.pak"));
        ASSERT_TRUE(gPakInterface.AddPakFile("redraw.pak"));
    }
    static const std::vector<std::string>& Groups()
    {
        static const std::vector<std::string> groups = {"Init",        "LoadingThread", "Dialog", "Character",
                                                        "MainMenu",    "LevelSelect",   "Game",   "Help",
                                                        "Adventure",   "Trophy",        "Load"};
        return groups;
    }
    void SetUp() override
    {
        mSounds.mLimit = 400;
        mApp.mSoundManager = &mSounds;
        mApp.mWidth = 800;
        mApp.mHeight = 600;
        ResourceManager& manager = *mApp.mResourceManager;
        ASSERT_TRUE(manager.ParseResourcesFile("properties\\resources.xml"));
        for (const std::string& group : Groups())
            ASSERT_TRUE(manager.LoadGroup(group) && ExtractResourcesByName(&manager, group)) << group;
        mScreen.Allocate(800, 600);
        mApp.mWidgetManager->Resize(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
        mApp.mWidgetManager->mImage = &mScreen;
    }

    void Fill(uint32_t colour)
    {
        std::fill(mScreen.GetPixels(), mScreen.GetPixels() + 800 * 600, colour);
        mScreen.OnPixelsChanged();
    }
    std::vector<uint32_t> Pixels() { return std::vector<uint32_t>(mScreen.GetPixels(), mScreen.GetPixels() + 800 * 600); }
    void FullDraw(uint32_t ground)
    {
        Fill(ground);
        mApp.mWidgetManager->MarkAllDirty();
        mApp.mWidgetManager->DrawScreen();
    }

    // The screen in its first state over magenta; the change; the manager's own redraw over that, against a
    // fresh draw of the second state over green. Answers how many pixels differ.
    // Both pictures in the build's screenshots folder when they differ, for a person to compare.
    static void Keep(const std::string& name, const std::vector<uint32_t>& pixels)
    {
        ImageLib::Image png;
        png.mWidth = 800;
        png.mHeight = 600;
        png.mBits = std::make_unique<uint32_t[]>(pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i)
            png.mBits[i] = 0xFF000000u | pixels[i];
        const std::string folder = std::string(LUMO_TEST_SCREENSHOT_DIR) + "/redraw";
        std::filesystem::create_directories(folder);
        ImageLib::WritePNG(folder + "/" + name + ".png", png);
    }

    int Ghosts(const std::string& name, Widget* screen, const std::function<void()>& change)
    {
        screen->Resize(0, 0, 800, 600);
        mApp.mWidgetManager->AddWidget(screen);
        FullDraw(kMagenta);
        change();
        // A screen that shakes takes its offset from the drawing-only random numbers: both draws get the
        // same ones.
        SeedDrawRandom(11);
        mApp.mWidgetManager->DrawScreen();
        const std::vector<uint32_t> redrawn = Pixels();
        SeedDrawRandom(11);
        FullDraw(kGreen);
        const std::vector<uint32_t> fresh = Pixels();
        mApp.mWidgetManager->RemoveWidget(screen);
        int differ = 0;
        for (size_t i = 0; i < fresh.size(); ++i)
            differ += (redrawn[i] & 0xFFFFFF) != (fresh[i] & 0xFFFFFF) ? 1 : 0;
        if (differ > 0) {
            Keep(name + "-redrawn", redrawn);
            Keep(name + "-fresh", fresh);
        }
        return differ;
    }

    LumoTest::FakeSounds mSounds;
    LumoTest::ScreenTestApp mApp;
    MemoryImage mScreen;
};

TEST_F(ScreenRedrawTest, EveryScreenRedrawnOverItsLastFrameMatchesAFreshDraw)
{
    PlayerInfo profile;
    profile.mName = "Ada";
    profile.mHighestStage = 0;
    StageMgr stages;
    ScreenTest::FakeScreenHost host;
    host.mProfile = &profile;
    host.mStages = &stages;
    LoungeTest::FakeLoungeHost lounge;
    lounge.mProfile = &profile;
    lounge.mStages = &stages;

    struct Case
    {
        const char* file;
        const char* name;
        std::function<Widget*()> make;
        std::function<void(Widget*)> change;
    };
    const std::vector<Case> cases = {
        {"main-menu", "main menu, a dialog closed over its portal",
         [&] { return new MainMenu(lounge); },
         [&](Widget* menu) {
             auto* dialog = new VexilDialog(5, true, "Quit?", "Are you sure?", "", Dialog::BUTTONS_YES_NO);
             dialog->Resize(250, 200, 300, 200);
             mApp.mWidgetManager->AddWidget(dialog);
             mApp.mWidgetManager->DrawScreen();
             mApp.mWidgetManager->RemoveWidget(dialog);
             delete dialog;
             static_cast<MainMenu*>(menu)->Update();
         }},
        {"level-screen", "level screen, its info panel showing a locked level",
         [&] {
             host.mMode = 2;
             return new LevelScreen(host);
         },
         [](Widget* screen) {
             auto* levels = static_cast<LevelScreen*>(screen);
             levels->ButtonMouseEnter(4);
             levels->MarkDirty();
         }},
        {"trophy-screen", "trophy screen, shaking",
         [&] { return new TrophyScreen(host); },
         [](Widget* screen) {
             auto* trophies = static_cast<TrophyScreen*>(screen);
             trophies->mShakeCountdown = 10;
             trophies->MarkDirty();
         }},
        {"stats-screen", "statistics screen", [&] { return new AdventureScreen(host); },
         [](Widget* screen) { screen->MarkDirty(); }},
        {"help-screen", "help screen, next page",
         [&] { return new HelpScreen(host, true); },
         [](Widget* screen) {
             static_cast<HelpScreen*>(screen)->SetPage(2);
             screen->MarkDirty();
         }},
        {"story-screen", "story screen", [&] { return new StoryScreen(host); },
         [](Widget* screen) {
             for (int i = 0; i < 20; ++i)
                 screen->Update();
             screen->MarkDirty();
         }},
        {"intro-screen", "intro screen", [&] { return new IntroScreen(lounge); },
         [](Widget* screen) {
             for (int i = 0; i < 100; ++i)
                 screen->Update();
             screen->MarkDirty();
         }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Widget> screen(c.make());
        EXPECT_EQ(Ghosts(c.file, screen.get(), [&] { c.change(screen.get()); }), 0) << c.name;
    }
}

} // namespace
