#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/LumoAppBase.h"

namespace Lumo {

class InternetManager;

// The framework's application class: the maker's names, the partner properties and their signature, the
// referral id and partner name from the installation, build information for version and crash reports,
// and the timing of update checks. The game's application class derives from it.
class LumoApp : public LumoAppBase
{
public:
    LumoApp();
    ~LumoApp() override;

    void WriteToRegistry() override;
    void ReadFromRegistry() override;
    std::string GetGameSEHInfo() override;
    // What the crash reporter sends with a report.
    virtual std::map<std::string, std::string> GetCrashReportParams();
    // The player's own name in the game (a profile name) for a crash report; never the login name.
    virtual std::string GetCrashUserName() { return std::string(); }
    void HandleCmdLineParam(const std::string& name, const std::string& value) override;
    bool CheckDataSignature(const Buffer& data, const std::string& path) override;
    void InitPropertiesHook() override;
    void Init() override;
    // Takes the command line a second instance hands over; every other message is not ours.
    bool HookWindowMessage(Platform::WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                           intptr_t& result) override;

    void URLOpenSucceeded(const std::string& url) override;

    virtual bool ShouldCheckForUpdate();
    virtual void UpdateCheckQueried();
    // Opens the page of more games, as an address that ends the run, and ends it.
    virtual void OpenMoreURLAndQuit();
    // A command line handed over by a second instance; the game takes it up.
    virtual void HandleCommandLineHandover(const std::wstring& /*commandLine*/) {}

    // The key that signs the partner properties: a 32-bit prefix (decimal), the modulus and the public
    // exponent (hexadecimal) and the modulus width in bits, whose quarter is the length of the ".sig"
    // text. Read from a settings file before the registry; without a key no signature passes.
    bool LoadDataSignatureKey(const std::string& path);
    void SetDataSignatureKey(uint32_t prefix, const std::string& modulusHex, const std::string& exponentHex,
                             int widthBits);
    bool HasDataSignatureKey() const { return !mSigModulus.empty(); }
    // The settings file of the key: "signature.key" in the program folder.
    static std::string GetDataSignatureKeyFile();

    // Seconds since 1970; the update-check timing reads the clock only here.
    virtual int64_t GetUnixTime();

    std::string mReferId;
    int mBuildNum = 0;
    std::string mBuildDate;
    uint32_t mLastVerCheckQueryTime = 0;
    bool mDontUpdate = false;
    bool mNoPopup = false;

    // ---- Ads and the crash dialog ----
    std::unique_ptr<InternetManager> mInternetManager;
    // The report server; empty (the default) offers no "Send Report".
    std::string mCrashReportHost;
    // The sentence after the crash text that tells users how to reach the maker; none by default.
    std::string mCrashContactSentence;
    // The crash dialog's texts from the localised strings, and the report host.
    void ApplyCrashDialogTexts();
    void UpdateFrames() override;
    void AfterMainLoop() override;

private:
    uint32_t mSigPrefix = 0;
    std::string mSigModulus;
    std::string mSigExponent;
    int mSigWidth = 96;
};

// The framework's application object, beside gLumoAppBase.
extern LumoApp* gLumoApp;

} // namespace Lumo
