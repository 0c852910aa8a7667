/*
 * Fills in the crash dialog's texts, updates the ad manager along with the frames, and decides
 * whether a pop-up advertisement follows the main loop. That decision rests on mNoPopup, which
 * URLOpenSucceeded sets when the run ends by leaving for a web address. mInternetManager has to
 * exist from the first UpdateFrames until AfterMainLoop is done.
 */
#include "app/LumoApp.h"

#include "foundation/Random.h"
#include "online/CrashWindows.h"
#include "online/InternetManager.h"

namespace Lumo {

namespace {

std::wstring Widen(const std::string& text)
{
    std::wstring out;
    // The loop variable is unsigned so that bytes above 127 do not sign-extend: 0xE9 becomes
    // 0x00E9, not 0xFFE9.
    for (unsigned char c : text)
        out += static_cast<wchar_t>(c);
    return out;
}

} // namespace

void LumoApp::ApplyCrashDialogTexts()
{
    // The texts are built at the moment of the call, so the properties, mCrashContactSentence and
    // mCrashReportHost must be in place before it.
    CrashWindowSettings& settings = GetCrashWindowSettings();
    std::string crashText = GetString(
        "UNEXPECTED_ERROR", "An unexpected error has occured!  Pressing 'Send Report' will send us "
                            "helpful debugging information that may help us resolve this issue in the "
                            "future.");
    if (!mCrashContactSentence.empty())
        crashText += "\r\n\r\n" + mCrashContactSentence;
    settings.mCrashText = Widen(crashText);
    settings.mHelpText = Widen(GetString(
        "PLEASE_HELP",
        "Please help us out by providing as much information as you can about this crash. Is this "
        "the first time it happened? Have you used other Halvane Fullcut games successfully before? "
        "Have you upgraded your drivers or any software recently that may be interfering with this "
        "program?"));
    settings.mConnectFailedText =
        Widen(GetString("FAILED_CONNECT_HALVANE",
                        "Failed to connect to Halvane servers.  Please check your Internet connection.\n"
                        "If you are on a dial-up connection, you may have to manually connect to your ISP."));
    settings.mReportHost = mCrashReportHost;
}

void LumoApp::UpdateFrames()
{
    LumoAppBase::UpdateFrames();
    mInternetManager->Update();
}

void LumoApp::URLOpenSucceeded(const std::string& url)
{
    LumoAppBase::URLOpenSucceeded(url);
    // The player left for the address that ends the run: no advertisement after it.
    if (mUrlShutdownAfter)
        mNoPopup = true;
}

void LumoApp::OpenMoreURLAndQuit()
{
    OpenURL(mInternetManager->GetMoreURL(), true);
    Shutdown();
}

void LumoApp::AfterMainLoop()
{
    if (mNoPopup || !mInternetManager->HasPopupAd())
        return;
    // Only an even number shows the advertisement, about one run in two.
    if (NextRandom() % 2 == 0)
        mInternetManager->ShowPopupAd();
}

} // namespace Lumo
