#pragma once
// Screens and dialogs drawn with the data set's own art, presented in a window of an X server of the
// test's own and saved as PNGs in the build's screenshots folder, for a person to look at. The drawing
// runs in a child process (the window belongs to it); the test checks the child's exit code and the files.
#include <SDL.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ResourceManager.h"
#include "common/FakeSounds.h"
#include "common/TestEnv.h"
#include "common/XvfbServer.h"
#include "display/DDImage.h"
#include "display/DDInterface.h"
#include "foundation/PakInterface.h"
#include "foundation/PakWriter.h"
#include "game/data/ResourceBindings.h"
#include "game/look/ImageUtils.h"
#include "game/screens/SkinFactories.h"
#include "game/screens/SkinFixture.h"
#include "game/screens/VexilDialog.h"
#include "graphics/Graphics.h"
#include "graphics/ImageLib.h"
#include "platform/DirectDraw.h"
#include "tools/datagen/DataSet.h"

namespace LumoTest {

enum ShotFailure
{
    SHOT_OK = 0,
    SHOT_NO_WINDOW = 1,
    SHOT_INIT,
    SHOT_RESOURCES,
    SHOT_PRESENT,
    SHOT_SAVE,
    SHOT_BLANK,
};

// The screen behind the dialogs: the night backdrop colour and the screen frame.
class ShotBackdrop : public Lumo::Widget
{
public:
    void Draw(Lumo::Graphics* g) override
    {
        g->SetColor(Lumo::Color(26, 33, 80));
        g->FillRect(0, 0, mWidth, mHeight);
        Lumo::DrawFramePieces(g);
    }
};

// The application, its art and a window; Open reports the first failure.
class ShotStudio
{
public:
    explicit ShotStudio(std::string folder) : mFolder(std::move(folder)) {}
    ~ShotStudio()
    {
        if (mBackdropAdded)
            mApp.mWidgetManager->RemoveWidget(&mBackdrop);
    }

    int Open(const std::vector<std::string>& groups, const std::string& scratchName)
    {
        using namespace Lumo;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return SHOT_NO_WINDOW;
        mSounds.mLimit = 400;
        mApp.mSoundManager = &mSounds;
        mApp.mWidth = 800;
        mApp.mHeight = 600;
        mApp.mWidgetManager->Resize(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
        // The art of the groups, painted by the data-set builder and read back through the game's resource
        // manager and bindings.
        const std::string scratch = ScratchDir() + "/" + scratchName;
        std::filesystem::create_directories(scratch);
        std::filesystem::current_path(scratch);
        PakWriter pak;
        for (const auto& [name, bytes] : DataGen::BuildPakFiles(DataGen::Profile::Full, nullptr, &groups))
            pak.AddEntry(name, bytes, 0);
        if (!pak.WriteFile("shots.pak") || !gPakInterface.AddPakFile("shots.pak"))
            return SHOT_RESOURCES;
        ResourceManager& manager = *mApp.mResourceManager;
        if (!manager.ParseResourcesFile("properties\\resources.xml"))
            return SHOT_RESOURCES;
        for (const std::string& group : groups)
            if (!manager.LoadGroup(group) || !ExtractResourcesByName(&manager, group))
                return SHOT_RESOURCES;
        Platform::GetDirectDrawFaults().mCapturePresented = true;
        mDisplay = std::make_unique<DDInterface>(&mApp);
        SDL_Window* window = SDL_CreateWindow("shots", 0, 0, 800, 600, SDL_WINDOW_SHOWN);
        if (window == nullptr)
            return SHOT_NO_WINDOW;
        if (mDisplay->Init(SDL_GetWindowID(window), true) != RESULT_OK)
            return SHOT_INIT;
        mApp.mWidgetManager->mImage = mDisplay->GetScreenImage();
        mBackdrop.Resize(0, 0, 800, 600);
        mApp.mWidgetManager->AddWidget(&mBackdrop);
        mBackdropAdded = true;
        return SHOT_OK;
    }

    // Draws the whole screen, presents it and saves what the window shows.
    int Shot(const std::string& name)
    {
        using namespace Lumo;
        mApp.mWidgetManager->MarkAllDirty();
        mApp.mWidgetManager->DrawScreen();
        if (!mDisplay->Present())
            return SHOT_PRESENT;
        Platform::PresentedFrame frame = Platform::GetPresentedFrame();
        if (frame.mWidth <= 0)
            return SHOT_PRESENT;
        ImageLib::Image png;
        png.mWidth = frame.mWidth;
        png.mHeight = frame.mHeight;
        png.mBits = std::make_unique<uint32_t[]>(frame.mPixels.size());
        const uint32_t first = frame.mPixels.empty() ? 0 : frame.mPixels[0] & 0xFFFFFF;
        bool varied = false;
        for (size_t i = 0; i < frame.mPixels.size(); ++i) {
            png.mBits[i] = 0xFF000000u | (frame.mPixels[i] & 0xFFFFFF);
            varied = varied || (frame.mPixels[i] & 0xFFFFFF) != first;
        }
        if (!varied)
            return SHOT_BLANK;
        return ImageLib::WritePNG(mFolder + "/" + name + ".png", png) ? SHOT_OK : SHOT_SAVE;
    }

    // Registers the dialog as its owner would, shows it standing, and takes it away after the shot.
    int DialogShot(const std::string& name, Lumo::VexilDialog* dialog, const std::function<void()>& prepare)
    {
        if (dialog->mWidth == 0 || dialog->mHeight == 0)
            Lumo::LayoutDialog(dialog, dialog->mWidth > 0 ? dialog->mWidth : 350, false, -1);
        mApp.AddDialog(dialog->mId, dialog);
        if (prepare)
            prepare();
        const int result = Shot(name);
        mApp.KillDialog(dialog->mId);
        mApp.ProcessSafeDeleteList();
        return result;
    }

    // A full-screen widget shown alone over the backdrop.
    int ScreenShot(const std::string& name, Lumo::Widget* screen)
    {
        screen->Resize(0, 0, 800, 600);
        mApp.mWidgetManager->AddWidget(screen);
        const int result = Shot(name);
        mApp.mWidgetManager->RemoveWidget(screen);
        return result;
    }

    ScreenTestApp mApp;
    FakeSounds mSounds;
    std::unique_ptr<Lumo::DDInterface> mDisplay;
    ShotBackdrop mBackdrop;
    bool mBackdropAdded = false;
    std::string mFolder;
};

// Runs the shots in a child process on an X server of its own, then checks that every PNG named exists.
inline void RunShotsInXServer(const std::string& subfolder, const std::function<int(const std::string&)>& run,
                              const std::vector<std::string>& names)
{
    XvfbServer server;
    if (!server.Start("1024x768x24"))
        GTEST_SKIP() << "Xvfb is not available";
    const std::string folder = std::string(LUMO_TEST_SCREENSHOT_DIR) + "/" + subfolder;
    std::filesystem::create_directories(folder);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("DISPLAY", server.mDisplay.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        _exit(run(std::filesystem::canonical(folder).string()));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), SHOT_OK) << "the failure's number in ShotFailure";
    for (const std::string& name : names)
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + name + ".png")) << name;
}

} // namespace LumoTest
