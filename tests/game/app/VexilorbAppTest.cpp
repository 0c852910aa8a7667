/*
 * Checks the application object against registry hives redirected to files, and checks the
 * process-wide links it holds while it lives. The fixture gives the running test its own folder,
 * so values seeded with StoreInt pass through ReadFromRegistry and WriteToRegistry and come back
 * through ReadInt without touching real settings. Other tests look from outside, through the game
 * host and the screen mover. There the application lives in an inner block, because the last check
 * needs its destructor to have run.
 */
#include "common/TestEnv.h"
#include "game/StandIns.h"
#include "game/app/VexilorbApp.h"
#include "game/app/VexilorbBoardServices.h"
#include "game/board/Board.h"
#include "game/board/GameServices.h"
#include "game/fx/WidgetMover.h"
#include "game/look/ImageMgr.h"
#include "game/physics/GameHost.h"
#include "foundation/Transform2D.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/Registry.h"
#include "raster/TriRaster.h"
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

using namespace Lumo;
using namespace Platform;

namespace {

// Seeded values reach the application only while this is the same key that it reads and writes.
const char* const KEY = "SOFTWARE\\Halvane\\PinzoSkarn";

class VexilorbAppTest : public ::testing::Test
{
protected:
    // The test's name goes into the folder, so two tests cannot see each other's values. Clearing
    // it first drops what an aborted run may have left, and both hives are redirected before the
    // test body makes an application.
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mFolder = LumoTest::ScratchDir() + "/vexreg-" + info->name();
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        SetRegistryFile(HKEY_CURRENT_USER, mFolder + "/user.dat");
        SetRegistryFile(HKEY_LOCAL_MACHINE, mFolder + "/machine.dat");
    }
    void TearDown() override
    {
        // The hives are pointed away from the two files before the folder holding them is deleted.
        SetRegistryFile(HKEY_CURRENT_USER, "");
        SetRegistryFile(HKEY_LOCAL_MACHINE, "");
        std::filesystem::remove_all(mFolder);
    }
    // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test runs
    // on.
    static void StoreInt(const std::string& name, int32_t v)
    {
        ASSERT_EQ(RegWriteValue(HKEY_CURRENT_USER, KEY, name, REG_DWORD, &v, 4), RegResult::Ok);
    }
    static bool ReadInt(const std::string& name, int32_t& v)
    {
        uint32_t size = 4, type = 0;
        return RegReadValue(HKEY_CURRENT_USER, KEY, name, &type, &v, &size) == RegResult::Ok;
    }
    std::string mFolder;
};

} // namespace

TEST_F(VexilorbAppTest, FirstRunTakesTheDefaults)
{
    VexilorbApp app;
    EXPECT_EQ(app.mWidth, 800);
    EXPECT_EQ(app.mHeight, 600);
    EXPECT_EQ(app.mProductName, "PinzoSkarn");
    app.ReadFromRegistry();
    // The folder is new, so the read finds nothing stored and the defaults 1-5 and 0.85 must
    // survive it.
    EXPECT_EQ(app.mKeptProgress.stage, 1);
    EXPECT_EQ(app.mKeptProgress.level, 5);
    EXPECT_DOUBLE_EQ(app.GetFeverVolume(), 0.85);
    EXPECT_EQ(app.mProfile, nullptr);
}

// Turned and scaled draws go through the software rasterizer, which draws nothing until its table is filled:
// making the application fills it, before anything draws.
TEST_F(VexilorbAppTest, MakingTheAppReadiesTransformedDraws)
{
    // An earlier test in the same process may have filled the table already; without clearing it,
    // this test could pass whatever the constructor does.
    TriRaster::ClearSpanTable();
    VexilorbApp app;
    MemoryImage art;
    art.Allocate(4, 4);
    for (int i = 0; i < 16; i++)
        art.GetPixels()[i] = 0xFFFFFFFFu;
    art.OnPixelsChanged();
    MemoryImage canvas;
    canvas.Allocate(20, 20);
    {
        Graphics g(&canvas);
        Transform2D t;
        t.Scale(2.0f, 2.0f);
        t.RotateRad(0.3f);
        g.DrawImageWithTransform(&art, t, 10.0f, 10.0f);
    }
    // Row 10, column 10 is the point the image was drawn at. The mask leaves the top byte out, so
    // only the colour is compared.
    EXPECT_EQ(canvas.GetPixels()[10 * 20 + 10] & 0xFFFFFFu, 0xFFFFFFu);
}

TEST_F(VexilorbAppTest, StoredValuesMergeAndComeBackUnchanged)
{
    // The volume is stored in percent, so 55 is read as 0.55. The progress is not a maximum taken
    // field by field: stored 3-2 against the default 1-5 would then give 3-5.
    StoreInt("FeverVolume", 55);
    StoreInt("MaxStage", 3);
    StoreInt("MaxLevel", 2);
    {
        VexilorbApp app;
        app.ReadFromRegistry();
        EXPECT_DOUBLE_EQ(app.GetFeverVolume(), 0.55);
        EXPECT_EQ(app.mKeptProgress.stage, 3);
        EXPECT_EQ(app.mKeptProgress.level, 2);
        app.WriteToRegistry();
    }
    int32_t fever = 0, stage = 0, level = 0;
    ASSERT_TRUE(ReadInt("FeverVolume", fever));
    ASSERT_TRUE(ReadInt("MaxStage", stage));
    ASSERT_TRUE(ReadInt("MaxLevel", level));
    EXPECT_EQ(fever, 55);
    EXPECT_EQ(stage, 3);
    EXPECT_EQ(level, 2);
}

TEST_F(VexilorbAppTest, ScreenSaverWritesNothing)
{
    VexilorbApp app;
    app.mIsScreenSaver = true;
    app.ReadFromRegistry();
    // A changed volume gives the write something to store, so its absence below shows that the
    // flag held it back.
    app.SetFeverVolume(0.3);
    app.WriteToRegistry();
    int32_t value = 0;
    EXPECT_FALSE(ReadInt("FeverVolume", value));
    EXPECT_FALSE(ReadInt("MaxStage", value));
}

// The level objects ask the application for images, the 3D renderer and the colour-blind sheets through
// whichever Board is shown; once a Board goes, the application answers them directly again.
TEST_F(VexilorbAppTest, LevelObjectsReachTheApplicationThroughEveryBoard)
{
    {
        VexilorbApp app;
        app.mColorblindImages = true;
        // The colour-blind flag was switched on above, so a host answering a plain false would be
        // noticed.
        auto answersForTheApp = [&] {
            return GetGameHost().GetImageMgr() == app.mImageMgr.get() && GetGameHost().IsColorBlind();
        };
        EXPECT_TRUE(answersForTheApp());
        // The Board gets services that are not the application's, yet the answers must still be
        // the application's.
        struct : LumoTest::StandInServices
        {
        } services;
        // The second round shows that the first Board's end left the host fit to take another.
        for (int round = 0; round < 2; ++round) {
            {
                Board board(services, LumoTest::NoDialogs());
                EXPECT_TRUE(GetGameHost().HasBoard());
                EXPECT_TRUE(answersForTheApp()) << round;
            }
            EXPECT_FALSE(GetGameHost().HasBoard());
            EXPECT_TRUE(answersForTheApp()) << round;
        }
    }
    EXPECT_EQ(GetGameHost().GetImageMgr(), nullptr);
}

// The skinned buttons keep their hover sound quiet while the application's mover slides a screen: they find
// that mover while the application runs, and none after it.
TEST_F(VexilorbAppTest, TheSkinnedButtonsFindTheApplicationsScreenMover)
{
    {
        VexilorbApp app;
        // Comparing addresses proves it is this application's own mover and not merely some mover.
        EXPECT_EQ(GetScreenMover(), app.mWidgetMover.get());
    }
    EXPECT_EQ(GetScreenMover(), nullptr);
}

// A loaded level's name goes into the caption, through a Board's host as well as the application's own.
TEST_F(VexilorbAppTest, TheLevelNameGoesIntoTheWindowCaption)
{
    VexilorbApp app;
    GameServices& services = *app.mBoardServices;
    services.SetWindowTitleSuffix("level07");
    EXPECT_EQ(app.mWindowTitle, "Pinzo Skarnholt Edition - level07");
    {
        struct : LumoTest::StandInServices
        {
        } other;
        // This Board is built on other services, but the caption call still goes through the
        // application's own while the Board is alive.
        Board board(other, LumoTest::NoDialogs());
        services.SetWindowTitleSuffix("");
        EXPECT_EQ(app.mWindowTitle, "Pinzo Skarnholt Edition");
    }
}
