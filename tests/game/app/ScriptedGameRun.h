#pragma once
// The game as it ships, played by a script that reads what is on screen, in a child process of its own so
// that the exit code is the program's and every run starts from empty data and registry folders.
#include "app/AppTestSupport.h"
#include "common/Xvfb.h"
#include <gtest/gtest.h>
#include "foundation/SystemHelpers.h"
#include "game/app/GameMain.h"
#include "game/app/VexilorbApp.h"
#include "game/fx/VexilButton.h"
#include "game/fx/WidgetMover.h"
#include "game/screens/LoadingScreen.h"
#include "game/screens/MainMenu.h"
#include "game/screens/ScreenFactory.h"
#include "game/screens/VexilDialog.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "widgets/Widget.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace GameRun {

// The game's key in the registry.
constexpr const char* REGISTRY_KEY = "SOFTWARE\\Halvane\\PinzoSkarn";

class ScriptedGame : public Lumo::VexilorbApp
{
public:
    // The screens the program installs.
    ScriptedGame() { SetScreenFactory(std::make_unique<Lumo::ScreenFactory>(GetScreenHost())); }
    // A left click in the middle of the widget, with the pointer moved there first.
    void Click(const Lumo::Widget* widget)
    {
        const Lumo::IntPoint at = const_cast<Lumo::Widget*>(widget)->GetAbsPos();
        ClickAt(at.mX + widget->mWidth / 2, at.mY + widget->mHeight / 2);
    }
    void ClickAt(int x, int y)
    {
        // Full screen shows the frame scaled to fit the window, centred: the pointer goes where the frame's
        // point is shown.
        SDL_Window* window = SDL_GetWindowFromID(mMainWindow);
        int w = 0, h = 0;
        if(window && !mIsWindowedNow)
            SDL_GetWindowSize(window, &w, &h);
        if(w > 0 && h > 0 && mWidth > 0 && mHeight > 0 && (w != mWidth || h != mHeight))
        {
            int shownW = w, shownH = h, left = 0, top = 0;
            if(int64_t(w) * mHeight > int64_t(h) * mWidth)
            {
                shownW = int(int64_t(h) * mWidth / mHeight);
                left = (w - shownW) / 2;
            }
            else
            {
                shownH = int(int64_t(w) * mHeight / mWidth);
                top = (h - shownH) / 2;
            }
            x = left + int((int64_t(x) * shownW + mWidth - 1) / mWidth);
            y = top + int((int64_t(y) * shownH + mHeight - 1) / mHeight);
        }
        AppTest::PushMouse(mMainWindow, SDL_MOUSEMOTION, x, y);
        AppTest::PushMouse(mMainWindow, SDL_MOUSEBUTTONDOWN, x, y, SDL_BUTTON_LEFT);
        AppTest::PushMouse(mMainWindow, SDL_MOUSEBUTTONUP, x, y, SDL_BUTTON_LEFT);
    }
    // Typed text, then Enter.
    void TypeLine(const char* text)
    {
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        typed.text.windowID = mMainWindow;
        std::snprintf(typed.text.text, sizeof(typed.text.text), "%s", text);
        SDL_PushEvent(&typed);
        AppTest::PushKey(mMainWindow, true, SDLK_RETURN, 0);
        AppTest::PushKey(mMainWindow, false, SDLK_RETURN, 0);
    }

    // The first run's road, a step per update: play now on the loading screen, the name into the
    // certificate; true once the main menu has stood still for settleUpdates updates.
    bool FirstRunToMainMenu(const char* name, int settleUpdates)
    {
        if(mLoadingScreen && mLoadingScreen->mPlayNowButton && mLoadingScreen->mPlayNowButton->mVisible &&
           !mPlayPressed)
        {
            Click(mLoadingScreen->mPlayNowButton);
            mPlayPressed = true;
        }
        auto* certificate = dynamic_cast<Lumo::VexilDialog*>(GetDialog(10));
        if(certificate && !certificate->IsAnimating() && !mNameTyped)
        {
            TypeLine(name);
            mNameTyped = true;
        }
        if(!mMainMenu || mLoadingScreen || certificate || mWidgetMover->IsMoving())
        {
            mMenuStill = 0;
            return false;
        }
        return ++mMenuStill == settleUpdates;
    }

    // The yes or OK of an application dialog, once it has come to rest.
    bool PressOk(int id)
    {
        auto* dialog = dynamic_cast<Lumo::VexilDialog*>(GetDialog(id));
        if(!dialog || dialog->IsAnimating() || mWidgetMover->IsMoving() || !dialog->mYesButton)
            return false;
        Click(dialog->mYesButton.get());
        return true;
    }

    // Hints and notices that the game puts up on the way are read and closed, one every 20 updates;
    // true while one is up.
    bool CloseNotices(int updates)
    {
        for(int id = 0; id < 64; ++id)
            if(id != OPTIONS_DIALOG && GetDialog(id))
            {
                if(updates % 20 == 0 && PressOk(id))
                    mReport["notice" + std::to_string(id)] = "1";
                return true;
            }
        return false;
    }

    // Called once the game has quit: what the run tells the test, as name and value.
    virtual void FillReport() {}
    std::map<std::string, std::string> mReport;

    static constexpr int OPTIONS_DIALOG = 19;

private:
    bool mPlayPressed = false;
    bool mNameTyped = false;
    int mMenuStill = 0;
};

struct RunResult
{
    int exitCode = -1;
    std::map<std::string, std::string> report;
    std::string dataFolder; // the game's data folder, with its trailing separator
    std::string folder;     // the run's own folder: data, registry files, report

    std::string operator[](const std::string& name) const
    {
        auto it = report.find(name);
        return it == report.end() ? std::string() : it->second;
    }
};

// Runs the game that make() builds until it quits, on a test clock. prepare, when given, fills the run's
// folder first (its "data" folder is the game's XDG data home, "user.dat" its registry).
inline RunResult RunInChild(const std::string& folder, const std::function<std::unique_ptr<ScriptedGame>()>& make,
                            const std::function<void()>& prepare = {})
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "/data");
    if(prepare)
        prepare();
    const std::string reportPath = folder + "/report.txt";
    const pid_t child = fork();
    if(child == 0)
    {
        setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        Platform::SetRegistryFile(Platform::HKEY_CURRENT_USER, folder + "/user.dat");
        Platform::SetRegistryFile(Platform::HKEY_LOCAL_MACHINE, folder + "/machine.dat");
        int code = 0;
        {
            Platform::TestClock clock(5000);
            std::unique_ptr<ScriptedGame> game = make();
            code = Lumo::RunGame(*game);
            game->FillReport();
            std::ofstream report(reportPath);
            report << Lumo::GetAppDataFolder() << '\n';
            for(const auto& [name, value] : game->mReport)
                report << name << '=' << value << '\n';
        }
        std::exit(code);
    }
    RunResult result;
    result.folder = folder;
    int status = 0;
    waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(reportPath);
    std::getline(in, result.dataFolder);
    for(std::string line; std::getline(in, line);)
        if(const size_t eq = line.find('='); eq != std::string::npos)
            result.report[line.substr(0, eq)] = line.substr(eq + 1);
    return result;
}

// A value the run left in the game's registry key, read as text (strings) or as a number (dwords).
inline std::string RegistryValue(const RunResult& run, const std::string& name)
{
    Platform::SetRegistryFile(Platform::HKEY_CURRENT_USER, run.folder + "/user.dat");
    uint32_t type = 0, size = 256;
    char bytes[256] = {};
    const bool found =
        Platform::RegReadValue(Platform::HKEY_CURRENT_USER, REGISTRY_KEY, name, &type, bytes, &size) ==
        Platform::RegResult::Ok;
    Platform::SetRegistryFile(Platform::HKEY_CURRENT_USER, "");
    if(!found)
        return {};
    if(type == Platform::REG_DWORD && size == 4)
    {
        int32_t value = 0;
        std::memcpy(&value, bytes, 4);
        return std::to_string(value);
    }
    return std::string(bytes, strnlen(bytes, sizeof(bytes)));
}

inline bool HasDataSet() { return std::filesystem::exists(std::string(LUMO_TEST_BIN_DIR) + "/main.pak"); }

// A number in the registry of the run in folder before the game starts, as an earlier run of the player's
// left it; for RunInChild's prepare step.
inline void SeedRegistryNumber(const std::string& folder, const std::string& name, uint32_t value)
{
    Platform::SetRegistryFile(Platform::HKEY_CURRENT_USER, folder + "/user.dat");
    EXPECT_EQ(Platform::RegWriteValue(Platform::HKEY_CURRENT_USER, REGISTRY_KEY, name, Platform::REG_DWORD, &value,
                                      sizeof(value)),
              Platform::RegResult::Ok);
    Platform::SetRegistryFile(Platform::HKEY_CURRENT_USER, "");
}

// An X desktop of the runs' own, the display of the runs made while it lives.
class RunDesktop
{
public:
    explicit RunDesktop(const char* geometry) : mServer(geometry) {}
    // Empty once the desktop is up and the data set is there, else what is missing.
    std::string Start()
    {
        if(!HasDataSet())
            return "the data set is not built";
        if(!mServer.Start())
            return "no X server";
        mDisplay.emplace(mServer);
        return {};
    }

private:
    LumoTest::XvfbServer mServer;
    std::optional<LumoTest::ScopedXvfbDisplay> mDisplay;
};

} // namespace GameRun
