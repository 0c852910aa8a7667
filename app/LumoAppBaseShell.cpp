#include "app/LumoAppBase.h"

#include <cstdio>
#include <ctime>

#include "foundation/FormatString.h"
#include "foundation/SystemHelpers.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Modules.h"
#include "platform/Shell.h"
#include "platform/Window.h"

namespace Lumo {

namespace {

// The first screensaver error of a run starts the log afresh.
bool gFirstScreenSaverError = true;

// The checks only count while timer messages come without a gap, and give a browser this long.
constexpr uint32_t URL_WATCH_RUN_MS = 5000;
constexpr uint32_t URL_SUCCESS_MS = 8000;
constexpr uint32_t URL_FAILURE_MS = 12000;

} // namespace

bool LumoAppBase::OpenURL(const std::string& url, bool shutdownAfter)
{
    if (mUrlPending && url == mPendingUrl)
        return true;
    mUrlShutdownAfter = shutdownAfter;
    mUrlPending = true;
    mPendingUrl = url;
    mUrlOpenTime = Platform::GetTickMs();
    // Only web addresses go to the desktop; anything else fails as a refused open would.
    if (Platform::OpenWebAddress(url))
        return true;
    URLOpenFailed(url);
    return false;
}

void LumoAppBase::URLOpenFailed(const std::string&) { mUrlPending = false; }

void LumoAppBase::URLOpenSucceeded(const std::string&)
{
    mUrlPending = false;
    if (mUrlShutdownAfter)
        Shutdown();
}

void LumoAppBase::WatchPendingUrl(uint32_t now)
{
    if (!mUrlPending || now - mTimerRunStart <= URL_WATCH_RUN_MS)
        return;
    const uint32_t since = now - mUrlOpenTime;
    if (since > URL_SUCCESS_MS && !mAppActive)
        URLOpenSucceeded(mPendingUrl);
    else if (since > URL_FAILURE_MS && mAppActive)
        URLOpenFailed(mPendingUrl);
}

void LumoAppBase::LogScreenSaverError(const std::string& text)
{
    const std::string folder = GetAppDataFolder();
    if (!folder.empty())
        Platform::CreateFolderPath(folder);
    std::FILE* file = Platform::OpenFile(folder + "ScrError.txt", gFirstScreenSaverError ? "w" : "a+");
    if (file == nullptr)
        return;
    gFirstScreenSaverError = false;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char clock[16];
    std::strftime(clock, sizeof(clock), "%H:%M:%S", &local);
    std::fprintf(file, "%s %s %u\n", text.c_str(), clock, Platform::GetTickMs());
    std::fclose(file);
}

std::string LumoAppBase::GetProductVersion(const std::string& path)
{
    // Programs here carry no version resource: the layer's system modules state their own version, and
    // anything else has the one the program states.
    std::string layer = Platform::GetModuleVersion(path);
    return layer.empty() ? mProductVersion : layer;
}

void LumoAppBase::OnCrash()
{
    SetMusicVolume(0);
    if (mMainWindow != Platform::kNoWindow)
        Platform::HideWindow(mMainWindow);
    mCrashed = true;
    EnforceCursor();
}

std::string LumoAppBase::GetGameSEHInfo()
{
    const uint32_t seconds = (Platform::GetTickMs() - mTimeLoaded) / 1000;
    std::string info;
    info += "Product: " + mProductName + "\r\n";
    info += "Version: " + mProductVersion + "\r\n";
    info += FormatString("Time Loaded: %02d:%02d:%02d\r\n", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    info += std::string("Fullscreen: ") + (mWindowed ? "No" : "Yes") + "\r\n";
    info += FormatString("Primary ThreadId: %X\r\n", mMainThreadNumber);
    return info;
}

} // namespace Lumo
