// The editor over its fixture level, shown through a real X server and saved as a PNG beside the test
// programs. Skipped when Xvfb is not installed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "EditorHarness.h"
#include "common/XvfbShot.h"
#include "display/DDImage.h"
#include "display/DDInterface.h"
#include "game/physics/GameHost.h"
#include "platform/DirectDraw.h"
#include "raster/TriRaster.h"

using namespace Lumo;

namespace {

// The child hands one of these back as its exit code, so a failed run prints only a number: 1 for
// the window, 2 for the display, 3 for presenting, 4 for saving. Success has to stay 0.
enum ShotFailure
{
    SHOT_OK = 0,
    SHOT_NO_WINDOW,
    SHOT_INIT,
    SHOT_PRESENT,
    SHOT_SAVE,
};

std::string ScreenshotPath()
{
    return std::string(LUMO_TEST_SCREENSHOT_DIR) + "/level_editor.png";
}

// Runs in the child on the X server, reporting by its exit code.
int ShootUnderX()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return SHOT_NO_WINDOW;
    TriRaster::InitSpanTable();
    LumoTest::EditorHarness h;
    // Switched on before Present, because the frame saved at the end is the one captured there.
    Platform::GetDirectDrawFaults().mCapturePresented = true;
    DDInterface display(&h.App());
    SDL_Window* window = SDL_CreateWindow("level editor", 0, 0, 800, 600, SDL_WINDOW_SHOWN);
    if (!window) {
        std::cerr << SDL_GetError() << "\n";
        return SHOT_NO_WINDOW;
    }
    if (display.Init(SDL_GetWindowID(window), true) != RESULT_OK)
        return SHOT_INIT;
    gEditorViewMode = EDITOR_VIEW_PLAIN;
    h.BuildFixtureLevel();
    h.Manager().mImage = display.GetScreenImage();
    h.Manager().MarkAllDirty();
    h.Manager().DrawScreen();
    // The manager only borrows the display's image for this one draw. display is declared after h
    // and so is destroyed first; a pointer left here would outlive its image.
    h.Manager().mImage = nullptr;
    if (!display.Present())
        return SHOT_PRESENT;
    return LumoTest::SavePresentedFrame(ScreenshotPath(), 800, 600) ? SHOT_OK : SHOT_SAVE;
}

TEST(LevelEditorScreenshotTest, TheEditorOverItsFixtureLevelUnderXvfb)
{
    LumoTest::XvfbServer server("800x600x24");
    if (!server.Start())
        GTEST_SKIP() << "Xvfb is not available";
    // A picture left by an earlier run would let the checks below pass although nothing new had
    // been saved.
    std::filesystem::remove(ScreenshotPath());
    ASSERT_EQ(LumoTest::RunUnderXvfb(server, ShootUnderX), SHOT_OK) << "the failure's number in ShotFailure";

    std::unique_ptr<ImageLib::Image> shot = ImageLib::ReadPNG(ScreenshotPath());
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->mWidth, 800);
    ASSERT_EQ(shot->mHeight, 600);
    // The display's pixel format may round a channel by a step.
    auto near = [&](int x, int y, uint32_t rgb) {
        // Indexing by 800 relies on the width asserted above. Only the three low bytes are
        // compared, each within 2, so 0x00FFFF also accepts 0x02FDFD; the top byte is ignored.
        const uint32_t p = shot->GetBits()[y * 800 + x];
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) > 2)
                return false;
        return true;
    };
    EXPECT_TRUE(near(0, 250, 0x00FFFF)) << "the field's cyan outline";
    EXPECT_TRUE(near(700, 250, 0)) << "black beyond the field";
    EXPECT_TRUE(near(500, 420, 0xFFFFFF)) << "the rubber band's corner";
    std::cout << "level editor screenshot: " << std::filesystem::weakly_canonical(ScreenshotPath()) << "\n";
}

} // namespace
