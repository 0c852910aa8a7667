/*
 * Adds to the application base the build information, the partner and update-check settings, the
 * data-file signature and the command-line handover from another instance. The constructor sets
 * the defaults, the registry and then the partner properties may replace some of them, and the
 * internet manager starts once the properties are read. The signature key is held as hexadecimal
 * text, set directly or loaded from a key file, and CheckDataSignature refuses all data until
 * there is one.
 */
#include "app/LumoApp.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "foundation/BigInt.h"
#include "foundation/DebugPrint.h"
#include "foundation/MD5.h"
#include "foundation/StringHelpers.h"
#include "online/InternetManager.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"

// The build information area: eight digits of build number, then the build date; a build stamps it
// with -DLUMO_BUILD_INFO="...". An unstamped program has build number 0.
#ifndef LUMO_BUILD_INFO
#define LUMO_BUILD_INFO ""
#endif

namespace Lumo {

LumoApp* gLumoApp = nullptr;

namespace {

const char BUILD_INFO[] = LUMO_BUILD_INFO;
constexpr int64_t UPDATE_CHECK_INTERVAL = 604800; // seven days
// The text buffer is one byte larger than this, which leaves room for the terminator.
constexpr int REFER_ID_CAPACITY = 1023;

// Empty text is refused too, so a key value missing from the file fails the same check as a
// malformed one.
bool IsHex(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        // The cast matters: a negative char passed to isxdigit is undefined behaviour.
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

} // namespace

LumoApp::LumoApp()
{
    mCompanyShortName = "Halvane";
    mCompanyName = "Halvane Games";
    mDemoPrefix = "halvane";
    mDemoFileName = mDemoPrefix + ".dmo";

    const std::string info = BUILD_INFO;
    // Leading zeros are harmless: "00000042" followed by a date gives build 42, and the rest
    // becomes the date. Empty information gives 0 and leaves the date unset.
    mBuildNum = std::atoi(info.substr(0, 8).c_str());
    if (mBuildNum != 0 && info.size() > 8)
        mBuildDate = info.substr(8);
    mInternetManager = std::make_unique<InternetManager>();
    gLumoApp = this;
}

LumoApp::~LumoApp()
{
    // Cleared only while it still points here, so a newer application object keeps its
    // registration.
    if (gLumoApp == this)
        gLumoApp = nullptr;
}

int64_t LumoApp::GetUnixTime()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// Machine-wide values are read first and then serve as the defaults for GetString and GetBoolean,
// so a value found there takes precedence over the installer's.
void LumoApp::ReadFromRegistry()
{
    LumoAppBase::ReadFromRegistry();

    // The installer's values are only read, never written.
    char text[REFER_ID_CAPACITY + 1];
    uint32_t type = 0;
    int length = REFER_ID_CAPACITY;
    std::string referId;
    if (RegistryRead(Platform::HKEY_LOCAL_MACHINE, "ReferId", &type, text, &length) && type == Platform::REG_SZ) {
        text[length] = '\0';
        referId = text;
    }
    mReferId = GetString("ReferId", referId);

    // Set again because the read before used the same variable for its result.
    length = REFER_ID_CAPACITY;
    if (RegistryRead(Platform::HKEY_LOCAL_MACHINE, "PartnerName", &type, text, &length) &&
        type == Platform::REG_SZ) {
        text[length] = '\0';
        mCompanyName = text;
    }

    uint8_t word[4];
    // Accepts nothing but a four-byte REG_DWORD and puts it together from the low byte up: 80 3A
    // 09 00 gives 604800. On failure the target keeps its value.
    auto readMachineInt = [&](const char* name, uint32_t* value) {
        int len = 4;
        if (!RegistryRead(Platform::HKEY_LOCAL_MACHINE, name, &type, word, &len) || type != Platform::REG_DWORD ||
            len != 4)
            return false;
        *value = word[0] | (word[1] << 8) | (word[2] << 16) | (static_cast<uint32_t>(word[3]) << 24);
        return true;
    };
    bool dontUpdate = false;
    uint32_t flag = 0;
    if (readMachineInt("DontUpdate", &flag))
        dontUpdate = flag != 0;

    // The program's own stored time comes first, then the machine's, then the present time. The
    // last makes a new installation wait a full interval before its first check by age.
    int lastCheck = 0;
    if (RegistryReadInteger("LastVerCheckQueryTime", &lastCheck))
        mLastVerCheckQueryTime = static_cast<uint32_t>(lastCheck);
    else if (!readMachineInt("LastVerCheckQueryTime", &mLastVerCheckQueryTime))
        mLastVerCheckQueryTime = static_cast<uint32_t>(GetUnixTime());

    mDontUpdate = GetBoolean("DontUpdate", dontUpdate);
    mCompanyName = GetString("PartnerName", mCompanyName);
}

void LumoApp::WriteToRegistry()
{
    LumoAppBase::WriteToRegistry();
    // The cast keeps all 32 bits, and ReadFromRegistry casts back, so times above the signed range
    // survive the round trip.
    RegistryWriteInteger("LastVerCheckQueryTime", static_cast<int>(mLastVerCheckQueryTime));
}

bool LumoApp::ShouldCheckForUpdate()
{
    if (mDontUpdate)
        return false;
    // A time of zero or an unclean last run asks for a check whatever the interval says;
    // mDontUpdate above still overrides both.
    if (mLastVerCheckQueryTime == 0 || !mLastRunClean)
        return true;
    // Strictly more than the interval: after a check at 1000000 the next is due from 1604801. The
    // signed 64-bit difference goes negative if the clock was set back, which means not due.
    return GetUnixTime() - static_cast<int64_t>(mLastVerCheckQueryTime) > UPDATE_CHECK_INTERVAL;
}

// Restarts the interval in memory; WriteToRegistry carries it over to the next run.
void LumoApp::UpdateCheckQueried()
{
    mLastVerCheckQueryTime = static_cast<uint32_t>(GetUnixTime());
}

std::string LumoApp::GetGameSEHInfo()
{
    std::string text = LumoAppBase::GetGameSEHInfo();
    text += "Build Num: " + std::to_string(mBuildNum) + "\r\n";
    text += "Build Date: " + mBuildDate + "\r\n";
    if (!mReferId.empty())
        text += "ReferId: " + mReferId + "\r\n";
    return text;
}

// The referral id is included even when empty, whereas the text of GetGameSEHInfo leaves its line
// out.
std::map<std::string, std::string> LumoApp::GetCrashReportParams()
{
    return {{"buildnum", std::to_string(mBuildNum)},
            {"builddate", mBuildDate},
            {"referid", mReferId},
            {"username", GetCrashUserName()}};
}

void LumoApp::HandleCmdLineParam(const std::string& name, const std::string& value)
{
    if (name != "-version") {
        LumoAppBase::HandleCmdLineParam(name, value);
        return;
    }
    const std::string text = "Product: " + mProductName + "\r\n" + "Version: " + mProductVersion + "\r\n" +
                             "Build Num: " + std::to_string(mBuildNum) + "\r\n" + "Build Date: " + mBuildDate;
    Platform::ShowMessageBox(nullptr, text, "Version Info", Platform::MB_OK | Platform::MB_ICONINFORMATION);
    // Asking for the version ends the program with code 0 once the box is closed.
    DoExit(0);
}

void LumoApp::Init()
{
    ApplyCrashDialogTexts();
    DebugPrint("Product: %s\r\n", mProductName.c_str());
    DebugPrint("BuildNum: %d\r\n", mBuildNum);
    DebugPrint("BuildDate: %s\r\n", mBuildDate.c_str());
    LumoAppBase::Init();
    // Tested after the base initialisation, so a screen-saver flag set during it counts as well.
    if (mIsScreenSaver)
        mNoPopup = true;
}

void LumoApp::InitPropertiesHook()
{
    // The key comes before the property file because no signature can be accepted without one. A
    // key set earlier is kept, and a failed load is not an error at this point.
    if (!HasDataSignatureKey())
        LoadDataSignatureKey(GetDataSignatureKeyFile());
    LoadProperties("properties\\partner.xml", !mIsScreenSaver);
    // The present values serve as defaults, so a property that is not given changes nothing.
    mProductName = GetString("ProdName", mProductName);
    mWindowed = GetBoolean("DefaultWindowed", mWindowed);
    const std::string title = GetStringOrEmpty("Title");
    if (!title.empty())
        mWindowTitle = title + " " + mProductVersion;
    mInternetManager->Start();
}

// ---- The data-file signature ----

std::string LumoApp::GetDataSignatureKeyFile()
{
    return Platform::GetProgramFolder() + "/signature.key";
}

// One hexadecimal digit stands for four bits, so a width of 96 allows a modulus of up to 24
// digits. If any part is invalid, modulus and exponent are both emptied and the width returns to
// 96, so no half-set key remains.
void LumoApp::SetDataSignatureKey(uint32_t prefix, const std::string& modulusHex, const std::string& exponentHex,
                                  int widthBits)
{
    const bool valid = IsHex(modulusHex) && IsHex(exponentHex) && widthBits >= 32 && widthBits <= 4096 &&
                       widthBits % 4 == 0 && modulusHex.size() <= static_cast<size_t>(widthBits / 4);
    mSigPrefix = prefix;
    mSigModulus = valid ? modulusHex : std::string();
    mSigExponent = valid ? exponentHex : std::string();
    mSigWidth = valid ? widthBits : 96;
}

// Reads lines of the form name=value; blank lines, lines starting with '#' and lines without '='
// are skipped, and a repeated name keeps its last value. A bad prefix returns before the current
// key is touched, but a bad modulus, exponent or width clears it.
bool LumoApp::LoadDataSignatureKey(const std::string& path)
{
    std::FILE* file = Platform::OpenFile(path, "rb");
    if (file == nullptr)
        return false;
    std::map<std::string, std::string> values;
    char line[1024];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        std::string text = Trim(line);
        const size_t eq = text.find('=');
        if (text.empty() || text[0] == '#' || eq == std::string::npos)
            continue;
        values[Trim(text.substr(0, eq))] = Trim(text.substr(eq + 1));
    }
    std::fclose(file);
    const std::string& prefix = values["prefix"];
    char* end = nullptr;
    const unsigned long number = std::strtoul(prefix.c_str(), &end, 10);
    // The whole prefix must be a decimal number. The range test matters where unsigned long has 64
    // bits.
    if (prefix.empty() || *end != '\0' || number > UINT32_MAX)
        return false;
    const std::string& width = values["width"];
    SetDataSignatureKey(static_cast<uint32_t>(number), values["modulus"], values["exponent"],
                        width.empty() ? 96 : std::atoi(width.c_str()));
    return HasDataSignatureKey();
}

bool LumoApp::CheckDataSignature(const Buffer& data, const std::string& path)
{
    if (!HasDataSignatureKey())
        return false;
    // Straight from the disk, never from an archive.
    std::FILE* file = Platform::OpenFile(path + ".sig", "rb");
    if (file == nullptr)
        return false;
    // The signature is as many hexadecimal digits as the key's width needs, 24 for 96 bits; a
    // shorter file is refused.
    const size_t digits = static_cast<size_t>(mSigWidth / 4);
    std::string signature(digits, '\0');
    const size_t got = std::fread(signature.data(), 1, digits, file);
    std::fclose(file);
    if (got != digits || !IsHex(signature))
        return false;

    // White space is not signed, so reformatting the document keeps it valid.
    std::vector<uint8_t> message;
    // The prefix is hashed ahead of the data, low byte first: 0x01020304 goes in as 04 03 02 01.
    // The signer must use the same order.
    for (int i = 0; i < 4; ++i)
        message.push_back(static_cast<uint8_t>(mSigPrefix >> (8 * i)));
    const uint8_t* bytes = data.GetDataPtr();
    for (size_t i = 0; i < data.GetDataLen(); ++i) {
        if (!std::isspace(bytes[i]))
            message.push_back(bytes[i]);
    }
    BigInt hash;
    HashToBigInt(message.data(), message.size(), hash);
    // The signature raised to the exponent, modulo the modulus, must equal the hash, as in RSA
    // verification.
    const BigInt result = BigInt::ModPow(BigInt(signature), BigInt(mSigExponent), BigInt(mSigModulus));
    return BigInt::Equals(result, hash);
}

bool LumoApp::HookWindowMessage(Platform::WindowId, uint32_t message, uintptr_t, intptr_t lParam, intptr_t& result)
{
    if (message != Platform::WM_COPYDATA)
        return false;
    const auto* data = reinterpret_cast<const Platform::CopyData*>(lParam);
    // A zero mNotifyMessage matches nothing, so data tagged 0 is not taken for a handover.
    if (data != nullptr && data->mTag == mNotifyMessage && mNotifyMessage != 0) {
        // Two bytes a character, little-endian; an odd last byte is no character and is dropped.
        const auto* bytes = static_cast<const uint8_t*>(data->mData);
        std::wstring text;
        // Testing i + 1 keeps both bytes within the data: a size of 5 gives two characters, a size
        // of 0 or 1 none.
        for (uint32_t i = 0; i + 1 < data->mSize; i += 2)
            text += static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
        HandleCommandLineHandover(text);
    }
    // WM_COPYDATA counts as handled with result 1 even when its tag is not ours.
    result = 1;
    return true;
}

} // namespace Lumo
