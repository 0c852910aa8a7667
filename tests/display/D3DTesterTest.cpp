// The 3D capability test against the layer's device on SDL's software renderer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "DisplayFixture.h"
#include "common/TestEnv.h"
#include "display/D3DTester.h"
#include "foundation/MD5.h"
#include "platform/Direct3D.h"
#include "platform/Registry.h"

namespace LumoTest {
namespace {

using namespace Lumo;

// Gives each test its own registry key and its own current folder, because the tester keeps
// results in the registry and reads card lists by relative name. A result or list left by one test
// would otherwise change the outcome of another.
class D3DTesterTest : public DisplayFixture
{
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        Platform::ResetDirect3DFaults();
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        mApp.mRegistryKey = "Lumo\\TesterTest-" + name;
        // The card lists are read from the current folder.
        mOldFolder = std::filesystem::current_path();
        mFolder = ScratchDir() + "/tester-" + name;
        // An interrupted earlier run may have left card lists here, so the folder is emptied
        // before it becomes the current one.
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        std::filesystem::current_path(mFolder);
        mWindowId = MakeWindow(100, 100);
    }
    void TearDown() override
    {
        // The process has to leave the folder before it is deleted; some platforms refuse to
        // remove a current folder, and later relative paths would fail.
        std::filesystem::current_path(mOldFolder);
        std::filesystem::remove_all(mFolder);
        DisplayFixture::TearDown();
        Platform::ResetDirect3DFaults();
    }
    // One run of a fresh tester, as the display makes it.
    std::unique_ptr<D3DTester> RunTester(uint32_t minMemory = 6, uint32_t recMemory = 14)
    {
        // A new object for each run means that results pass from one run to the next through the
        // registry, not through the tester's fields.
        auto tester = std::make_unique<D3DTester>();
        tester->mApp = &mApp;
        tester->SetVideoMemoryLimits(minMemory, recMemory);
        tester->Run(nullptr, mWindowId);
        return tester;
    }
    void WriteList(const char* name, const std::string& text)
    {
        // Binary mode keeps "\r\n" and "\n" exactly as the test wrote them, so both line endings
        // reach the list parser.
        std::ofstream(name, std::ios::binary) << text;
    }

    std::filesystem::path mOldFolder;
    std::string mFolder;
    Platform::WindowId mWindowId = Platform::kNoWindow;
};

TEST_F(D3DTesterTest, PassesOnTheSoftwareRenderer)
{
    auto tester = RunTester();
    EXPECT_EQ(tester->mFailureReason, "");
    EXPECT_EQ(tester->mWarning, "");
    EXPECT_TRUE(tester->mFreshResult);
    EXPECT_TRUE(gTestTexture32);
    // From 2002 on a card with no list and no known name is accepted, as the table in
    // CardListsAndDriverAge shows; an older year could bring a warning here.
    EXPECT_GE(tester->mDriverYear, 2002);
    EXPECT_EQ(tester->mDescription.find("SDL "), 0u);
}

// Misplaced drawing is reported as a warning while mFailureReason stays empty, so callers have to
// look at both texts to know whether the outcome is clear.
TEST_F(D3DTesterTest, AHalfPixelMisplacementIsAClipProblem)
{
    Platform::GetDirect3DFaults().mMisplaceHalfPixel = true;
    auto tester = RunTester();
    EXPECT_EQ(tester->mFailureReason, "");
    EXPECT_EQ(tester->mWarning, "Clip problem detected.");
    EXPECT_TRUE(tester->mFreshResult);
}

TEST_F(D3DTesterTest, TheDisplayTurns3DOnOnlyForAClearOutcome)
{
    mDisplay->mSettings.mAutoDetect3D = true;
    EXPECT_TRUE(mDisplay->Run3DTest(mWindowId));
    EXPECT_TRUE(mDisplay->mIs3D);
    EXPECT_FALSE(mDisplay->Run3DTest(mWindowId)); // once per display

    // The first display has used up its single test, so the second half needs a new one.
    mDisplay = std::make_unique<Lumo::DDInterface>(&mApp);
    // Under the old key the success just stored would be reused and the misplacement never
    // measured.
    mApp.mRegistryKey += "-misplaced";
    mDisplay->mSettings.mAutoDetect3D = true;
    Platform::GetDirect3DFaults().mMisplaceHalfPixel = true;
    // The return value says that a test took place, not that it passed: it is true here although
    // 3D stays off.
    EXPECT_TRUE(mDisplay->Run3DTest(mWindowId));
    EXPECT_FALSE(mDisplay->mIs3D);
}

TEST_F(D3DTesterTest, ACachedSuccessIsReusedUntilTheLimitsChange)
{
    // Stores a success for the default limits of 6 and 14. The last run below changes just the
    // minimum, from 6 to 8, and that is enough to reject the stored result.
    ASSERT_EQ(RunTester()->mWarning, "");
    // With the cache in place no rendering test runs: a misplacing device goes unnoticed.
    Platform::GetDirect3DFaults().mMisplaceHalfPixel = true;
    auto cached = RunTester();
    EXPECT_EQ(cached->mWarning, "");
    EXPECT_FALSE(cached->mFreshResult);
    // Other memory limits measure again.
    auto measured = RunTester(8, 14);
    EXPECT_EQ(measured->mWarning, "Clip problem detected.");
    EXPECT_TRUE(measured->mFreshResult);
}

TEST_F(D3DTesterTest, ACachedFailureIsTestedAgain)
{
    Platform::GetDirect3DFaults().mFailCreateDevice = true;
    auto failed = RunTester();
    // rfind with position 0 yields 0 only if the text starts with this prefix, so the error's own
    // wording after it is left open.
    EXPECT_EQ(failed->mFailureReason.rfind("DXError - CreateDevice: ", 0), 0u);
    Platform::GetDirect3DFaults().mFailCreateDevice = false;
    auto again = RunTester();
    EXPECT_EQ(again->mFailureReason, "");
    // The empty reason proves that the device was tried again, yet the flag stays false: a retest
    // of a stored failure does not count as a fresh result.
    EXPECT_FALSE(again->mFreshResult);
}

TEST_F(D3DTesterTest, AnotherAdapterInvalidatesTheCache)
{
    ASSERT_EQ(RunTester()->mFailureReason, "");
    std::string key = "SOFTWARE\\" + mApp.mRegistryKey + "\\Test3D";
    // The thirteen bytes not listed are zero; the full 16-byte value replaces the stored one, so
    // only the identifier differs from what the first run left.
    uint8_t other[16] = {1, 2, 3};
    ASSERT_EQ(Platform::RegWriteValue(Platform::HKEY_CURRENT_USER, key, "DisplayGUID", Platform::REG_BINARY,
                                      other, sizeof other),
              Platform::RegResult::Ok);
    EXPECT_TRUE(RunTester()->mFreshResult);
    // A value of the wrong type is no cache either.
    ASSERT_EQ(Platform::RegWriteValue(Platform::HKEY_CURRENT_USER, key, "Version", Platform::REG_SZ, "2", 2),
              Platform::RegResult::Ok);
    EXPECT_TRUE(RunTester()->mFreshResult);
}

// The platform has no card identifier; the tester names the display by the digest of its description, the
// value results stored by earlier runs carry.
TEST_F(D3DTesterTest, TheDisplayIsKnownByTheDigestOfItsDescription)
{
    auto tester = RunTester();
    ASSERT_EQ(tester->mFailureReason, "");
    ASSERT_FALSE(tester->mDescription.empty());
    uint8_t expected[16];
    MD5Context md5;
    MD5Init(md5);
    // The digest covers the description's characters without a terminating zero; including it
    // would give other bytes and make stored results look like another adapter's.
    MD5Update(md5, tester->mDescription.data(), tester->mDescription.size());
    MD5Final(expected, md5);
    EXPECT_EQ(std::memcmp(tester->mDisplayGUID, expected, sizeof expected), 0);

    std::string key = "SOFTWARE\\" + mApp.mRegistryKey + "\\Test3D";
    uint8_t stored[16] = {};
    uint32_t size = sizeof stored;
    ASSERT_EQ(Platform::RegReadValue(Platform::HKEY_CURRENT_USER, key, "DisplayGUID", nullptr, stored, &size),
              Platform::RegResult::Ok);
    // The registry must hold the same 16 bytes as the tester, since a later run compares against
    // them to decide whether its cache still applies.
    EXPECT_EQ(std::memcmp(stored, expected, sizeof expected), 0);
}

// Losing the 32-bit format alone is a warning, as 4444 can still carry alpha; losing both alpha
// formats is a failure, even with 565 present.
TEST_F(D3DTesterTest, TextureFormatsAreChecked)
{
    Platform::GetDirect3DFaults().mTextureFormats = 2; // 4444 only
    auto only4444 = RunTester();
    EXPECT_EQ(only4444->mFailureReason, "");
    EXPECT_EQ(only4444->mWarning, "A8R8G8B8 texture format not supported.");
    EXPECT_FALSE(gTestTexture32);
    // A new key keeps the second run from meeting the result of the first.
    mApp.mRegistryKey += "-none";
    Platform::GetDirect3DFaults().mTextureFormats = 4; // 565 only
    EXPECT_EQ(RunTester()->mFailureReason, "A4R4G4B4 and A8R8G8B8 texture formats not supported.");
}

TEST_F(D3DTesterTest, NotEnoughVideoMemory)
{
    // Both limits are raised so that the recommended amount does not fall below the minimum.
    EXPECT_EQ(RunTester(100000, 100000)->mFailureReason, "Not enough video memory.");
}

// The rules apply in order. A block list match refuses the card even if the allow list names it
// too. Next, an existing allow list decides alone, so a 2005 driver does not help a card it omits.
// Without one, a known name passes at any age and other cards need a driver from 2002 on: "Generic
// VGA" fails with 2001 and passes with 2002. Entries match anywhere in the description, ignoring
// case and surrounding blanks.
TEST_F(D3DTesterTest, CardListsAndDriverAge)
{
    struct Case
    {
        const char* mDescription;
        int mYear;
        const char* mBlockList; // null: no file
        const char* mAllowList;
        bool mSupported;
    };
    const Case cases[] = {
        {"ATI Rage 128", 2001, nullptr, nullptr, true},
        {"Generic VGA", 2001, nullptr, nullptr, false},
        {"Generic VGA", 2002, nullptr, nullptr, true},
        {"Super NVIDIA card", 1999, nullptr, nullptr, true},
        {"Super NVIDIA card", 2005, "  nvidia\r\n", "NVIDIA\n", false},
        {"Super NVIDIA card", 2005, nullptr, "\n   \r\nradeon\n", false}, // empty entries match nothing
        {"Super NVIDIA card", 1999, "", "Generic\nsuper nvidia\r\n", true},
        {"Generic VGA", 2001, "radeon\n", nullptr, false}, // a block list alone: the driver's age decides
        {"Generic VGA", 2003, "radeon\n", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mDescription);
        // Both files go before each case, because a null list means no file, which differs from an
        // empty one, and the previous case's lists would still be there.
        std::filesystem::remove("vhwb.dat");
        std::filesystem::remove("vhw.dat");
        if (c.mBlockList)
            WriteList("vhwb.dat", c.mBlockList);
        if (c.mAllowList)
            WriteList("vhw.dat", c.mAllowList);
        D3DTester tester;
        // IsSupportedCard is called without Run, so the year has to be set by hand.
        tester.mDriverYear = c.mYear;
        EXPECT_EQ(tester.IsSupportedCard(c.mDescription), c.mSupported);
    }
}

TEST_F(D3DTesterTest, ABlockedCardIsAWarning)
{
    // The entry matches a description beginning with "SDL " despite its case and outer spaces, and
    // the empty first line is skipped.
    WriteList("vhwb.dat", "\n sdl SOFTWARE \n");
    auto tester = RunTester();
    EXPECT_EQ(tester->mWarning, "Unsupported video card: " + tester->mDescription);
}

TEST_F(D3DTesterTest, ATwentyFourBitScreenCannotBeTested)
{
    Platform::GetDirectDrawFaults().mDesktopDepth = 24;
    EXPECT_EQ(RunTester()->mFailureReason, "Can't test 24-bit mode.");
}

TEST_F(D3DTesterTest, DemoPlaybackCreatesNothing)
{
    mApp.mPlaying = true;
    mApp.mClosedWhilePlaying = true;
    D3DTester tester;
    tester.mApp = &mApp;
    tester.mFailureReason = "kept";
    tester.Run(nullptr, mWindowId);
    // Null pointers show that Run returned before creating either the DirectDraw object or the
    // device.
    EXPECT_EQ(tester.mDevice, nullptr);
    EXPECT_EQ(tester.mDD7, nullptr);
    // Playback is switched off again so that the fixture's teardown runs with the application in
    // its normal state.
    mApp.mPlaying = false;
}

} // namespace
} // namespace LumoTest
