/*
 * Tests what LumoApp takes in at start-up and reports later: signed partner properties, registry
 * values, update timing, build information and opened addresses. The fixture makes a new RSA key
 * pair for each test; KeyPair signs a document with the private half, and InitPropertiesHook
 * checks it with the public half given through SetDataSignatureKey. PartnerApp records popups and
 * supplies the clock, so that refusals and times can be compared. The registry files and the shell
 * opener are shared by the whole process, so the tests that set them also reset them at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "AppTestSupport.h"
#include "app/LumoApp.h"
#include "foundation/BigInt.h"
#include "foundation/MD5.h"
#include "foundation/PakFixture.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Shell.h"

using namespace Lumo;
using u128 = unsigned __int128;

namespace {

// ---- A throwaway key pair, made afresh by every run ----

uint64_t MulMod(uint64_t a, uint64_t b, uint64_t m)
{
    // Two 64-bit factors can need 128 bits. Without the widening the product would wrap before the
    // remainder is taken.
    return static_cast<uint64_t>(static_cast<u128>(a) * b % m);
}

// Miller-Rabin with the first twelve primes as bases, which is exact and not just probable for the
// 48-bit numbers tried here.
bool IsPrime(uint64_t n)
{
    if (n < 2 || n % 2 == 0)
        return n == 2;
    // Splits n - 1 into d * 2^r with d odd: n = 41 gives d = 5 and r = 3.
    uint64_t d = n - 1;
    int r = 0;
    while (d % 2 == 0) {
        d /= 2;
        ++r;
    }
    for (uint64_t a : {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37}) {
        uint64_t x = 1, base = a % n, e = d;
        // Square and multiply: x collects a^d mod n while base is squared once for each bit of d.
        for (; e; e >>= 1, base = MulMod(base, base, n))
            if (e & 1)
                x = MulMod(x, base, n);
        if (x == 1 || x == n - 1)
            continue;
        bool composite = true;
        // A prime has to show n - 1 within r - 1 squarings. For n = 41 and a = 2, 2^5 is 32, and
        // its square 1024 leaves 40, so this base finds nothing against 41.
        for (int i = 1; i < r && composite; ++i) {
            x = MulMod(x, x, n);
            composite = x != n - 1;
        }
        if (composite)
            return false;
    }
    return true;
}

// Digits come out lowest first and are therefore put in at the front. Width 4 turns 2A into 002A,
// a longer text is not cut, and zero with width 0 gives an empty string.
std::string Hex(u128 v, size_t width)
{
    std::string text;
    for (; v; v >>= 4)
        text.insert(text.begin(), "0123456789ABCDEF"[static_cast<int>(v & 15)]);
    return std::string(width > text.size() ? width - text.size() : 0, '0') + text;
}

std::string Hex(const BigInt& v, size_t width)
{
    std::string text;
    // Digits are 16 bits each, highest index first. The fixed four places keep inner zeros: digits
    // 1 and 2 give 00010002, which is then trimmed to 10002.
    for (int i = v.GetDigitCount() - 1; i >= 0; --i) {
        char digit[5];
        std::snprintf(digit, sizeof digit, "%04X", v.GetDigit(i));
        text += digit;
    }
    // An all-zero number has no other character to find, so the whole text goes and the padding
    // supplies the zeros.
    text.erase(0, text.find_first_not_of('0') == std::string::npos ? text.size() : text.find_first_not_of('0'));
    return std::string(width > text.size() ? width - text.size() : 0, '0') + text;
}

// The key in the text form that SetDataSignatureKey and BigInt take, with 65537 as public
// exponent. The prefix belongs to the key: it is hashed ahead of the document, so a verifier with
// another prefix gets another digest.
struct KeyPair
{
    uint32_t mPrefix;
    std::string mModulus;
    std::string mPrivate;

    KeyPair()
    {
        std::mt19937_64 random(std::random_device{}());
        auto prime = [&] {
            // Two primes near 2^48 give a 96-bit modulus above every 94-bit digest.
            uint64_t p = (random() & 0x3FFFFFFFFFFFull) | 0xC00000000001ull;
            // Bits 47 and 46 are set, so p is at least 3/4 of 2^48 and a product of two at least
            // 9/16 of 2^96, which needs all 96 bits. Steps of 2 keep p odd. If 65537 divided p -
            // 1, it would have no inverse modulo phi and no private exponent would exist.
            while (!IsPrime(p) || (p - 1) % 65537 == 0)
                p += 2;
            return p;
        };
        const uint64_t p = prime();
        uint64_t q = prime();
        // With equal primes phi would not be (p - 1) * (q - 1), and the private exponent would be
        // wrong.
        while (q == p)
            q = prime();
        const u128 n = static_cast<u128>(p) * q;
        const u128 phi = static_cast<u128>(p - 1) * (q - 1);
        // d = 65537^-1 mod phi by the extended Euclid over signed 128-bit values.
        __int128 t = 0, newT = 1, r = static_cast<__int128>(phi), newR = 65537;
        // Every round keeps t * 65537 equal to r modulo phi, so t is the inverse once r has come
        // down to 1. With phi = 10 and 3 as exponent, t ends at -3; adding phi gives 7, and 3 * 7
        // = 21 leaves 1. The signed type is needed for that negative step.
        while (newR != 0) {
            const __int128 quotient = r / newR;
            __int128 next = t - quotient * newT;
            t = newT;
            newT = next;
            next = r - quotient * newR;
            r = newR;
            newR = next;
        }
        if (t < 0)
            t += static_cast<__int128>(phi);
        mPrefix = static_cast<uint32_t>(random());
        mModulus = Hex(n, 0);
        mPrivate = Hex(static_cast<u128>(t), 0);
    }

    // The ".sig" text for a document: 24 hexadecimal digits.
    std::string Sign(const std::string& document) const
    {
        // The prefix goes in lowest byte first, so 0x01020304 becomes 04 03 02 01.
        std::string message(4, '\0');
        for (int i = 0; i < 4; ++i)
            message[i] = static_cast<char>(mPrefix >> (8 * i));
        // Whitespace is left out of the digest, which lets a reformatted document keep its
        // signature. The cast matters because isspace is undefined for negative char values.
        for (char c : document)
            if (!std::isspace(static_cast<unsigned char>(c)))
                message += c;
        BigInt hash;
        HashToBigInt(message.data(), message.size(), hash);
        // Padding to 24 digits, 96 bits at 4 bits each, keeps the length fixed even when the
        // result has leading zeros.
        return Hex(BigInt::ModPow(hash, BigInt(mPrivate), BigInt(mModulus)), 24);
    }
};

// A LumoApp whose messages can be read from mPopups and whose time is whatever a test puts into
// mNow.
class PartnerApp : public LumoApp
{
public:
    // Kept, and also on standard error, where a test whose program ends can still read it.
    void Popup(const std::string& text) override
    {
        mPopups.push_back(text);
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    int64_t GetUnixTime() override { return mNow; }
    std::vector<std::string> mPopups;
    int64_t mNow = 1700000000;
};

// The name and the windowed flag differ from the defaults, "Product" and true, so a test can tell
// whether the document was applied.
const char* const PARTNER = "<Properties>\n  <String id=\"ProdName\">Orb Deluxe</String>\n"
                            "  <Boolean id=\"DefaultWindowed\">false</Boolean>\n"
                            "  <String id=\"Title\">Orbs</String>\n</Properties>\n";

class LumoAppTest : public PakTest::PakFixture
{
protected:
    void SetUp() override
    {
        PakFixture::SetUp();
        // The exponent is hexadecimal: 10001 is 65537. The 96 is the width of the modulus in bits.
        mApp.SetDataSignatureKey(mKey.mPrefix, mKey.mModulus, "10001", 96);
        mApp.mProductVersion = "1.2";
    }
    // Writes the document and, when given, its signature file.
    void WritePartner(const std::string& document, const std::string* signature)
    {
        WriteDisk("properties/partner.xml", document);
        // An earlier case may have left a signature. Removing it makes a null argument really mean
        // no file, and remove does not fail when there is none.
        std::filesystem::remove("properties/partner.xml.sig");
        if (signature != nullptr)
            WriteDisk("properties/partner.xml.sig", *signature);
    }

    KeyPair mKey;
    PartnerApp mApp;
};

TEST_F(LumoAppTest, SignedPartnerPropertiesPassAndReformattingKeepsThemValid)
{
    const std::string sig = mKey.Sign(PARTNER);
    WritePartner(PARTNER, &sig);
    mApp.InitPropertiesHook();
    EXPECT_TRUE(mApp.mPopups.empty());
    EXPECT_EQ(mApp.mProductName, "Orb Deluxe");
    EXPECT_FALSE(mApp.mWindowed);
    // The document's title is followed by the version set in SetUp.
    EXPECT_EQ(mApp.mWindowTitle, "Orbs 1.2");

    PartnerApp other;
    other.SetDataSignatureKey(mKey.mPrefix, mKey.mModulus, "10001", 96);
    std::string reformatted = PARTNER;
    reformatted.erase(std::remove(reformatted.begin(), reformatted.end(), '\n'), reformatted.end());
    reformatted = "\r\n\t" + reformatted + "   \r\n";
    WritePartner(reformatted, &sig);
    other.InitPropertiesHook();
    EXPECT_TRUE(other.mPopups.empty());
    EXPECT_EQ(other.mProductName, "Orb Deluxe");
}

TEST_F(LumoAppTest, BrokenSignaturesAreShownAndTheDocumentIgnored)
{
    const std::string sig = mKey.Sign(PARTNER);
    std::string changed = PARTNER;
    // The change keeps the document well formed and equally long, so the signature is what has to
    // reject it.
    changed[changed.find("Deluxe")] = 'd';
    const std::string shortSig = sig.substr(0, 23);
    struct Case
    {
        const char* what;
        std::string document;
        const std::string* signature;
        bool withKey;
    };
    const Case cases[] = {
        {"one changed byte", changed, &sig, true},
        {"no .sig file", PARTNER, nullptr, true},
        {"a short .sig file", PARTNER, &shortSig, true},
        {"no key set", PARTNER, &sig, false},
    };
    for (const Case& c : cases) {
        // A new application for each case, so that neither popups nor properties carry over.
        PartnerApp app;
        if (c.withKey)
            app.SetDataSignatureKey(mKey.mPrefix, mKey.mModulus, "10001", 96);
        WritePartner(c.document, c.signature);
        app.InitPropertiesHook();
        EXPECT_EQ(app.mPopups, std::vector<std::string>{"Signature check failed on properties\\partner.xml'"})
            << c.what;
        EXPECT_EQ(app.mProductName, "Product") << c.what << ": start-up goes on with the defaults";
        EXPECT_TRUE(app.mWindowed) << c.what;
    }

    // Another key with the same document and signature fails as well; a screensaver does not check.
    PartnerApp stranger;
    KeyPair otherKey;
    stranger.SetDataSignatureKey(otherKey.mPrefix, otherKey.mModulus, "10001", 96);
    WritePartner(PARTNER, &sig);
    stranger.InitPropertiesHook();
    EXPECT_EQ(stranger.mPopups.size(), 1u);
    PartnerApp saver;
    // No key is set here, which was enough for a refusal in the table above, yet the document is
    // applied.
    saver.mIsScreenSaver = true;
    saver.InitPropertiesHook();
    EXPECT_EQ(saver.mProductName, "Orb Deluxe");
}

TEST_F(LumoAppTest, SignatureKeyComesFromASettingsFile)
{
    // The prefix and the width are decimal, while the modulus and the exponent are hexadecimal.
    WriteDisk("signature.key", "# partner key\nprefix=" + std::to_string(mKey.mPrefix) + "\nmodulus=" +
                                   mKey.mModulus + "\nexponent=10001\nwidth=96\n");
    PartnerApp app;
    EXPECT_FALSE(app.HasDataSignatureKey());
    EXPECT_TRUE(app.LoadDataSignatureKey("signature.key"));
    const std::string sig = mKey.Sign(PARTNER);
    WritePartner(PARTNER, &sig);
    app.InitPropertiesHook();
    EXPECT_TRUE(app.mPopups.empty());

    // The prefix is not a plain number and there is no width line; loading has to report this as
    // false, just as for a file that does not exist.
    WriteDisk("bad.key", "prefix=12x\nmodulus=ABC\nexponent=3\n");
    PartnerApp bad;
    EXPECT_FALSE(bad.LoadDataSignatureKey("bad.key"));
    EXPECT_FALSE(bad.LoadDataSignatureKey("missing.key"));
    bad.SetDataSignatureKey(1, "not hex", "3", 96);
    EXPECT_FALSE(bad.HasDataSignatureKey());
}

TEST_F(LumoAppTest, UpdateCheckTiming)
{
    struct Case
    {
        uint32_t last;
        int64_t now;
        bool clean;
        bool off;
        bool check;
    };
    // 604800 seconds are one week: exactly a week is not yet due, one second more is. A last time
    // of 0 or an unclean last run asks at once, but mDontUpdate overrules the latter. In the last
    // row the stored time lies ahead of the clock; an unsigned 1000 - 5000 would wrap to a huge
    // age and wrongly ask.
    const Case cases[] = {
        {1000, 1000 + 604800, true, false, false}, {1000, 1000 + 604801, true, false, true},
        {0, 5, true, false, true},                 {1000, 1001, false, false, true},
        {1000, 1001, false, true, false},          {5000, 1000, true, false, false},
    };
    for (const Case& c : cases) {
        PartnerApp app;
        app.mLastVerCheckQueryTime = c.last;
        app.mNow = c.now;
        app.mLastRunClean = c.clean;
        app.mDontUpdate = c.off;
        EXPECT_EQ(app.ShouldCheckForUpdate(), c.check) << c.last << " " << c.now;
    }
    mApp.mNow = 777;
    mApp.UpdateCheckQueried();
    EXPECT_EQ(mApp.mLastVerCheckQueryTime, 777u);
}

TEST_F(LumoAppTest, InstallerValuesAndTheLastCheckTime)
{
    // Each root gets its own file in the test folder, so the test does not depend on values stored
    // elsewhere.
    Platform::SetRegistryFile(Platform::HKEY_CURRENT_USER, mFolder + "/user.dat");
    Platform::SetRegistryFile(Platform::HKEY_LOCAL_MACHINE, mFolder + "/machine.dat");
    mApp.mRegistryKey = "Halvane\\Orbs";
    mApp.mNow = 424242;
    // With nothing stored, a first run counts as just checked; a 0 here would make
    // ShouldCheckForUpdate ask at once.
    mApp.ReadFromRegistry();
    EXPECT_EQ(mApp.mLastVerCheckQueryTime, 424242u) << "absent in both roots: now";
    EXPECT_EQ(mApp.mReferId, "");
    EXPECT_EQ(mApp.mCompanyName, "Halvane Games");
    EXPECT_FALSE(mApp.mDontUpdate);
    mApp.WriteToRegistry();

    // The machine root is the installer's (read-only to the program); write it as an installer would.
    Platform::RegistryStore machine;
    const std::string key = "SOFTWARE\\Halvane\\Orbs";
    // The size of 9 covers the characters without an ending zero, so the reader has to manage with
    // the size alone.
    machine.Write(key, "ReferId", Platform::REG_SZ, "partner-7", 9);
    machine.Write(key, "PartnerName", Platform::REG_SZ, "Orb House", 9);
    const uint32_t one = 1;
    machine.Write(key, "DontUpdate", Platform::REG_DWORD, &one, 4);
    const std::string bytes = machine.Serialize();
    // The new content is picked up by the next ReadFromRegistry without setting the registry file
    // again.
    WriteDisk("machine.dat", bytes);

    PartnerApp next;
    next.mRegistryKey = "Halvane\\Orbs";
    // A clock far from 424242 shows that the time below was read back and not taken from the
    // clock.
    next.mNow = 1;
    next.ReadFromRegistry();
    EXPECT_EQ(next.mLastVerCheckQueryTime, 424242u) << "the user's value";
    EXPECT_EQ(next.mReferId, "partner-7");
    EXPECT_EQ(next.mCompanyName, "Orb House");
    EXPECT_TRUE(next.mDontUpdate);

    // The properties win over the installer's values.
    PartnerApp props;
    props.mRegistryKey = "Halvane\\Orbs";
    props.SetString("ReferId", L"doc-ref");
    props.SetString("PartnerName", L"Doc House");
    // The installer stored 1, so it is the presence of the property that decides, not whether it
    // is true.
    props.SetBoolean("DontUpdate", false);
    props.ReadFromRegistry();
    EXPECT_EQ(props.mReferId, "doc-ref");
    EXPECT_EQ(props.mCompanyName, "Doc House");
    EXPECT_FALSE(props.mDontUpdate);
    Platform::SetRegistryFile(Platform::HKEY_CURRENT_USER, "");
    Platform::SetRegistryFile(Platform::HKEY_LOCAL_MACHINE, "");
}

// EXPECT_EXIT runs its statement in a child process, so the two command line calls that end the
// program do not end this test.
TEST_F(LumoAppTest, BuildInformationInReportsAndVersion)
{
    EXPECT_EQ(gLumoApp, &mApp);
    EXPECT_EQ(mApp.mCompanyShortName, "Halvane");
    EXPECT_EQ(mApp.mDemoFileName, "halvane.dmo");
    EXPECT_EQ(mApp.mBuildNum, 0) << "an unstamped program";
    // The framework's lines first, then the build's.
    const std::string info = mApp.GetGameSEHInfo();
    // Searching backwards from position 0 can match only at the very start, and the text stops
    // before the load time, which differs between runs.
    EXPECT_EQ(info.rfind("Product: Product\r\nVersion: 1.2\r\nTime Loaded: ", 0), 0u) << info;
    EXPECT_NE(info.find("\r\nPrimary ThreadId: "), std::string::npos) << info;
    EXPECT_TRUE(info.ends_with("\r\nBuild Num: 0\r\nBuild Date: \r\n")) << info;
    mApp.mReferId = "r1";
    EXPECT_NE(mApp.GetGameSEHInfo().find("ReferId: r1\r\n"), std::string::npos);
    const auto params = mApp.GetCrashReportParams();
    EXPECT_EQ(params.at("buildnum"), "0");
    EXPECT_EQ(params.at("builddate"), "");
    EXPECT_EQ(params.at("referid"), "r1");

    // Other names go to the framework's own handling, which refuses this one; then the program ends.
    EXPECT_EXIT(mApp.HandleCmdLineParam("-other", ""), ::testing::ExitedWithCode(1),
                "Invalid command line parameter: -other");
    // The box is answered headless, its text on standard error; then the program ends.
    EXPECT_EXIT(mApp.HandleCmdLineParam("-version", "ignored"), ::testing::ExitedWithCode(0),
                "Version Info[^$]*Product: Product.*Version: 1\\.2.*Build Num: 0.*Build Date: ");
}

TEST_F(LumoAppTest, AQuittingAddressLeavesNoAdvertisementAndTheMorePageQuits)
{
    std::vector<std::string> opened;
    // Replaces the real opener, so no browser starts, and reports success for each address.
    Platform::SetShellOpenerForTest([&opened](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    mApp.OpenURL("http://example.com/a", false);
    mApp.URLOpenSucceeded("http://example.com/a");
    EXPECT_FALSE(mApp.mNoPopup) << "an address that does not end the run";
    // The flag given to OpenURL decides what a successful opening means: with true the run shuts
    // down and mNoPopup is set as well.
    mApp.OpenURL("http://example.com/b", true);
    mApp.URLOpenSucceeded("http://example.com/b");
    EXPECT_TRUE(mApp.mNoPopup);
    EXPECT_TRUE(mApp.mShutdown);

    {
        PartnerApp other;
        other.OpenMoreURLAndQuit();
        EXPECT_TRUE(other.mUrlShutdownAfter) << "opened as an address that ends the run";
        EXPECT_TRUE(other.mShutdown);
    }
    // The inner application's lifetime changed both global pointers, so they are aimed at mApp
    // again for whatever still runs in this test.
    gLumoApp = &mApp;
    gLumoAppBase = &mApp;
    // The opener holds a reference to a local vector and must be gone before that vector is.
    Platform::SetShellOpenerForTest(nullptr);
}

// The framework's application started headless on the fake display.
using HeadlessLumoApp = AppTest::HeadlessAppOf<PartnerApp>;

TEST_F(LumoAppTest, StartUpReadsThePartnerPropertiesBeforeTheRegistry)
{
    Platform::SetRegistryFile(Platform::HKEY_CURRENT_USER, mFolder + "/user.dat");
    // The document renames the registry key itself. If the registry came first, start-up would use
    // the key set by hand even in the signed case.
    const std::string doc = "<Properties><String id=\"RegistryKey\">Partner\\Orbs</String>"
                            "<String id=\"PartnerName\">Orb House</String></Properties>";
    const std::string sig = mKey.Sign(doc);
    struct Case
    {
        const char* what;
        const std::string* signature;
        const char* key;
        const char* company;
    };
    const Case cases[] = {{"signed", &sig, "Partner\\Orbs", "Orb House"},
                          {"unsigned", nullptr, "Halvane\\Orbs", "Halvane Games"}};
    for (const Case& c : cases) {
        WritePartner(doc, c.signature);
        HeadlessLumoApp app;
        // The check happens inside Init, so the key has to be in place before it.
        app.SetDataSignatureKey(mKey.mPrefix, mKey.mModulus, "10001", 96);
        app.mRegistryKey = "Halvane\\Orbs";
        app.Init();
        EXPECT_TRUE(app.mInitDone) << c.what << ": start-up goes on";
        EXPECT_EQ(app.mRegistryKey, c.key) << c.what;
        EXPECT_EQ(app.mCompanyName, c.company) << c.what;
        EXPECT_EQ(app.mPopups.size(), c.signature ? 0u : 1u) << c.what;
        // Both cases share one registry file but expect different keys, so what the signed case
        // leaves behind cannot satisfy the unsigned one.
        EXPECT_TRUE(Platform::RegKeyExists(Platform::HKEY_CURRENT_USER, std::string("SOFTWARE\\") + c.key))
            << c.what << ": InProgress went under the key in force";
        app.Shutdown();
    }
    Platform::SetRegistryFile(Platform::HKEY_CURRENT_USER, "");
}

} // namespace
