#pragma once
// The screenshot tests' game window: the application with a sound manager that loads nothing, its display
// in an 800 x 600 X window keeping each presented frame, and the data set's resource groups loaded and
// bound. Used in the child that runs on the test's X server.
#include <SDL.h>

#include <initializer_list>
#include <iostream>
#include <memory>
#include <string>

#include "app/LumoAppBase.h"
#include "app/ResourceManager.h"
#include "common/FakeSounds.h"
#include "display/DDImage.h"
#include "display/DDInterface.h"
#include "foundation/PakInterface.h"
#include "foundation/PakWriter.h"
#include "game/data/ResourceBindings.h"
#include "game/StandIns.h"
#include "platform/DirectDraw.h"
#include "raster/TriRaster.h"
#include "tools/datagen/DataSet.h"

namespace LumoTest {

// What the child reports by its exit code; a test numbers its own failures from SHOT_OWN on.
enum ShotFailure
{
    SHOT_OK = 0,
    SHOT_NO_WINDOW,
    SHOT_INIT,
    SHOT_RESOURCES,
    SHOT_PRESENT,
    SHOT_SAVE,
    SHOT_OWN,
};

// The heads-up display's answers for a quick-play game.
class QuickPlayHudServices : public StandInServices
{
public:
    int GetAceScore() override { return 60000; }
};

// The data set's small profile written as "main.pak" in the current folder and mounted; empty, or what
// went wrong.
inline std::string MountMiniDataSet(::PakInterface& mounted)
{
    Lumo::PakWriter pak;
    for (const auto& [name, bytes] : Lumo::DataGen::BuildPakFiles(Lumo::DataGen::Profile::Mini))
        if (!pak.AddEntry(name, bytes, 0))
            return pak.GetLastError();
    if (!pak.WriteFile("main.pak"))
        return pak.GetLastError();
    if (!mounted.AddPakFile("main.pak"))
        return mounted.GetLastError();
    return {};
}

class GameShotWindow
{
public:
    // SHOT_OK, or the step that failed.
    ShotFailure Open(const char* title, std::initializer_list<const char*> groups)
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return SHOT_NO_WINDOW;
        Lumo::TriRaster::InitSpanTable();
        mApp.mWidth = 800;
        mApp.mHeight = 600;
        auto* sounds = new FakeSounds;
        sounds->mLimit = 100000;
        // The application owns its sound manager.
        mApp.mSoundManager = sounds;
        Platform::GetDirectDrawFaults().mCapturePresented = true;
        mDisplay = std::make_unique<Lumo::DDInterface>(&mApp);
        SDL_Window* window = SDL_CreateWindow(title, 0, 0, 800, 600, SDL_WINDOW_SHOWN);
        if (!window) {
            std::cerr << SDL_GetError() << "\n";
            return SHOT_NO_WINDOW;
        }
        if (mDisplay->Init(SDL_GetWindowID(window), true) != Lumo::RESULT_OK)
            return SHOT_INIT;
        Lumo::ResourceManager& manager = *mApp.mResourceManager;
        if (!manager.ParseResourcesFile("properties\\resources.xml"))
            return SHOT_RESOURCES;
        for (const char* group : groups)
            if (!manager.LoadGroup(group) || !Lumo::ExtractResourcesByName(&manager, group))
                return SHOT_RESOURCES;
        return SHOT_OK;
    }

    Lumo::LumoAppBase& App() { return mApp; }
    Lumo::DDInterface& Display() { return *mDisplay; }
    Lumo::DDImage* Screen() { return mDisplay->GetScreenImage(); }

private:
    Lumo::LumoAppBase mApp;
    std::unique_ptr<Lumo::DDInterface> mDisplay;
};

} // namespace LumoTest
