/*
 * Checks how LumoAppBase reads, writes, scales and replays its settings, against registry files
 * that belong to one test alone. The fixture points both roots at a scratch folder, and its static
 * helpers go to the platform registry directly, so each side of the app's conversion can be
 * checked without trusting the other. Tests that need a later run of the program build another
 * LumoAppBase on the same key, which finds what the earlier one left in the store. The recording
 * test passes mDemoBuffer to a second app and repeats the calls in the same order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/LumoAppBase.h"
#include "common/TestEnv.h"
#include "platform/Registry.h"

using namespace Lumo;
using namespace Platform;

namespace {

// Each test gets its own store files for both roots.
class RegistrySettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder carries the test's name and is emptied first, so files left by an earlier run
        // can't supply values.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mFolder = LumoTest::ScratchDir() + "/reg-" + info->name();
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        SetRegistryFile(HKEY_CURRENT_USER, mFolder + "/user.dat");
        SetRegistryFile(HKEY_LOCAL_MACHINE, mFolder + "/machine.dat");
        // The trailing backslash is deliberate input: the helpers use SOFTWARE\Maker\Game without
        // one, and both must reach the same key.
        mApp.mRegistryKey = "Maker\\Game\\";
    }
    void TearDown() override
    {
        SetRegistryFile(HKEY_CURRENT_USER, "");
        SetRegistryFile(HKEY_LOCAL_MACHINE, "");
    }

    static void Store(const std::string& key, const std::string& name, uint32_t type, const std::string& data)
    {
        // A failed ASSERT in a helper returns from the helper only; the calling test is marked as
        // failed but runs on.
        ASSERT_EQ(RegWriteValue(HKEY_CURRENT_USER, key, name, type, data.data(), static_cast<uint32_t>(data.size())),
                  RegResult::Ok);
    }
    static void StoreInt(const std::string& name, int32_t v)
    {
        // The integer is stored as its four bytes in memory order, which StoredInt copies back in
        // the same way.
        std::string bytes(4, '\0');
        std::memcpy(bytes.data(), &v, 4);
        Store("SOFTWARE\\Maker\\Game", name, REG_DWORD, bytes);
    }
    static bool Stored(const std::string& key, const std::string& name, std::string* data = nullptr)
    {
        char bytes[2048];
        // size goes in as the capacity of bytes and comes back as the length of the value, which
        // is why the string is built from size and not from a terminator. The type is fetched but
        // not compared.
        uint32_t size = sizeof bytes, type = 0;
        if (RegReadValue(HKEY_CURRENT_USER, key, name, &type, bytes, &size) != RegResult::Ok)
            return false;
        if (data != nullptr)
            data->assign(bytes, size);
        return true;
    }
    static int StoredInt(const std::string& name)
    {
        std::string data;
        // EXPECT is used because ASSERT can't return from a function that gives back an int. A
        // missing value therefore fails the test and still returns 0, as does one that isn't four
        // bytes long.
        EXPECT_TRUE(Stored("SOFTWARE\\Maker\\Game", name, &data)) << name;
        int32_t v = 0;
        if (data.size() == 4)
            std::memcpy(&v, data.data(), 4);
        return v;
    }

    std::string mFolder;
    LumoAppBase mApp;
};

TEST_F(RegistrySettingsTest, EmptyKeyTextSwitchesAccessOffAndRecordsNothing)
{
    // The value is really there, so the refusals below come from the key text and not from a
    // missing value.
    StoreInt("Kept", 7);
    mApp.mRegistryKey = "";
    mApp.mRecording = true;
    int v = 3;
    std::string s = "untouched";
    EXPECT_FALSE(mApp.RegistryReadInteger("Kept", &v));
    EXPECT_FALSE(mApp.RegistryReadString("Kept", &s));
    EXPECT_FALSE(mApp.RegistryWriteInteger("Kept", 9));
    mApp.RegistryEraseValue("Kept");
    EXPECT_EQ(v, 3);
    EXPECT_EQ(s, "untouched");
    // Recording is on, yet the refused calls add no bytes.
    EXPECT_EQ(mApp.mDemoBuffer.GetDataLen(), 0u);
    mApp.mRegistryKey = "Maker\\Game";
    // Still 7: neither the write of 9 nor the erase got through.
    EXPECT_EQ(StoredInt("Kept"), 7);
}

TEST_F(RegistrySettingsTest, ValueNamesWithABackslashNameASubkey)
{
    EXPECT_TRUE(mApp.RegistryWriteString("Test3D\\RuntimeError", "bad driver"));
    std::string data;
    EXPECT_TRUE(Stored("SOFTWARE\\Maker\\Game\\Test3D", "RuntimeError", &data));
    EXPECT_EQ(data, "bad driver") << "stored without a terminator";
    EXPECT_FALSE(Stored("SOFTWARE\\Maker\\Game", "Test3D\\RuntimeError"));
    EXPECT_TRUE(mApp.RegistryWriteBoolean("Plain", true));
    EXPECT_EQ(StoredInt("Plain"), 1);

    std::string back;
    // Key and value names are matched without regard to case.
    EXPECT_TRUE(mApp.RegistryReadString("test3d\\runtimeerror", &back));
    EXPECT_EQ(back, "bad driver");
    mApp.RegistryEraseValue("Test3D\\RuntimeError");
    EXPECT_FALSE(Stored("SOFTWARE\\Maker\\Game\\Test3D", "RuntimeError"));
    mApp.RegistryEraseValue("Never\\There");
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, "SOFTWARE\\Maker\\Game\\Never")) << "erase never creates keys";
}

TEST_F(RegistrySettingsTest, WrongTypesAndCapacitiesCountAsAbsent)
{
    const std::string key = "SOFTWARE\\Maker\\Game";
    Store(key, "Text", REG_SZ, "12");
    // Four bytes, the right length for an integer, so only the type can be the reason for refusing
    // it.
    Store(key, "Blob", REG_BINARY, std::string("\x01\x00\x00\x00", 4));
    Store(key, "Long", REG_SZ, std::string(1023, 'a'));
    // One byte over the limit: 1023 characters are read, 1024 are not.
    Store(key, "TooLong", REG_SZ, std::string(1024, 'b'));
    // The explicit length keeps the zero byte and the text after it in the stored value.
    Store(key, "Zero", REG_SZ, std::string("ab\0cd", 5));
    StoreInt("Number", -5);

    int v = 99;
    EXPECT_FALSE(mApp.RegistryReadInteger("Text", &v));
    EXPECT_FALSE(mApp.RegistryReadInteger("Blob", &v));
    EXPECT_EQ(v, 99) << "left untouched";
    EXPECT_TRUE(mApp.RegistryReadInteger("Number", &v));
    EXPECT_EQ(v, -5);
    bool b = false;
    // Any nonzero integer reads as true, here -5.
    EXPECT_TRUE(mApp.RegistryReadBoolean("Number", &b));
    EXPECT_TRUE(b);

    std::string s = "same";
    EXPECT_FALSE(mApp.RegistryReadString("Number", &s));
    EXPECT_FALSE(mApp.RegistryReadString("TooLong", &s));
    EXPECT_EQ(s, "same");
    EXPECT_TRUE(mApp.RegistryReadString("Long", &s));
    EXPECT_EQ(s.size(), 1023u);
    EXPECT_TRUE(mApp.RegistryReadString("Zero", &s));
    EXPECT_EQ(s, "ab") << "up to the first zero byte";

    char area[4];
    uint32_t type = 0;
    // length is the capacity on the way in and the size of the value on the way out. Two bytes fit
    // exactly, since no room for a terminator is asked for; the four-byte Number doesn't fit in
    // three.
    int length = 2;
    EXPECT_TRUE(mApp.RegistryRead("Text", &type, area, &length));
    EXPECT_EQ(length, 2);
    length = 3;
    EXPECT_FALSE(mApp.RegistryRead("Number", &type, area, &length)) << "longer than the area";
}

TEST_F(RegistrySettingsTest, SettingsRoundTripWithTheirScaling)
{
    struct Case
    {
        int stored;
        double volume;
    };
    // Volumes are stored in hundredths. 150 shows that values above 1.0 aren't clamped, and 0 that
    // a stored zero isn't taken for a missing value.
    for (Case c : {Case{85, 0.85}, Case{150, 1.5}, Case{0, 0.0}}) {
        StoreInt("MusicVolume", c.stored);
        mApp.ReadFromRegistry();
        EXPECT_DOUBLE_EQ(mApp.mMusicVolume, c.volume) << c.stored;
        mApp.WriteToRegistry();
        EXPECT_EQ(StoredInt("MusicVolume"), c.stored);
    }

    // Fresh registry: defaults stay, InProgress is raised, and the written values follow the table.
    std::filesystem::remove(mFolder + "/user.dat");
    LumoAppBase app;
    app.mRegistryKey = "Maker\\Game";
    app.ReadFromRegistry();
    EXPECT_TRUE(app.mRegistryWasRead);
    EXPECT_DOUBLE_EQ(app.mSfxVolume, 0.85);
    EXPECT_EQ(app.mPreferredX, -1);
    EXPECT_TRUE(app.mWindowed);
    EXPECT_TRUE(app.mLastRunClean) << "no InProgress value";
    // Reading the settings raises the flag and writing them lowers it again, so a 1 found at the
    // next start means that the last run didn't get as far as writing.
    EXPECT_EQ(StoredInt("InProgress"), 1);

    app.mSfxVolume = 0.85;
    // Automatic mutes aren't saved: 2 - 1 leaves one, so Muted becomes 1.
    app.mMuteCount = 2;
    app.mAutoMuteCount = 1;
    app.mWindowed = false;
    app.mPreferredX = 12;
    app.mCustomCursorsOn = true;
    app.mWaitForVSync = true;
    app.WriteToRegistry();
    EXPECT_EQ(StoredInt("SfxVolume"), 85);
    EXPECT_EQ(StoredInt("Muted"), 1) << "one mute of the user's own";
    // ScreenMode is the reverse of mWindowed: 1 means full screen.
    EXPECT_EQ(StoredInt("ScreenMode"), 1);
    EXPECT_EQ(StoredInt("PreferredX"), 12);
    EXPECT_EQ(StoredInt("PreferredY"), -1);
    EXPECT_EQ(StoredInt("CustomCursors"), 1);
    EXPECT_EQ(StoredInt("InProgress"), 0);
    EXPECT_EQ(StoredInt("WaitForVSync"), 1);

    LumoAppBase next;
    next.mRegistryKey = "Maker\\Game";
    next.mMuteCount = 0;
    // Finds InProgress at 0 from the write above, then raises it. This app never writes its
    // settings, which sets up the unclean start checked next.
    next.ReadFromRegistry();
    EXPECT_FALSE(next.mWindowed);
    EXPECT_EQ(next.mMuteCount, 1);
    EXPECT_TRUE(next.mCustomCursorsOn);
    EXPECT_TRUE(next.mWaitForVSync);
    EXPECT_TRUE(next.mLastRunClean);

    // A run that never wrote its settings back leaves InProgress at 1: the next run sees it.
    LumoAppBase afterCrash;
    afterCrash.mRegistryKey = "Maker\\Game";
    afterCrash.ReadFromRegistry();
    EXPECT_FALSE(afterCrash.mLastRunClean);

    // A screensaver run does not raise it; the properties may move the key.
    StoreInt("InProgress", 0);
    LumoAppBase saver;
    saver.mIsScreenSaver = true;
    // The property has to be set before the read, which takes mRegistryKey from it.
    saver.SetString("RegistryKey", L"Maker\\Game");
    saver.ReadFromRegistry();
    EXPECT_EQ(saver.mRegistryKey, "Maker\\Game");
    EXPECT_EQ(StoredInt("InProgress"), 0);
}

TEST_F(RegistrySettingsTest, PlaybackReturnsWhatWasRecorded)
{
    StoreInt("MusicVolume", 40);
    StoreInt("ScreenMode", 1);
    mApp.mRecording = true;
    mApp.ReadFromRegistry();
    mApp.RegistryWriteString("Name", "recorded");
    char area[8];
    uint32_t type = 0;
    int length = 8;
    EXPECT_TRUE(mApp.RegistryRead("Name", &type, area, &length));

    // The registry changes and can no longer be written; playback still sees the recorded run.
    std::filesystem::remove(mFolder + "/user.dat");
    // A folder now stands where the registry file should be, so a write that reports success can
    // only have its result from the recording.
    std::filesystem::create_directories(mFolder + "/locked");
    SetRegistryFile(HKEY_CURRENT_USER, mFolder + "/locked");
    LumoAppBase player;
    player.mRegistryKey = "Maker\\Game";
    player.mDemoBuffer.SetData(mApp.mDemoBuffer.GetDataPtr(), mApp.mDemoBuffer.GetDataLen());
    player.mPlaying = true;
    // The same three calls in the same order as in the recording: read the settings, write Name,
    // read Name.
    player.ReadFromRegistry();
    EXPECT_DOUBLE_EQ(player.mMusicVolume, 0.40);
    EXPECT_FALSE(player.mWindowed);
    EXPECT_TRUE(player.RegistryWriteString("Name", "recorded")) << "the recorded result";
    // The recorded value is 8 bytes; a smaller area fails the read but keeps the stream in step.
    length = 4;
    EXPECT_FALSE(player.RegistryRead("Name", &type, area, &length));
    // The read position has reached the end of what was recorded, so all eight bytes were consumed
    // although only four were asked for. Otherwise the next call would start in the middle of this
    // value.
    EXPECT_EQ(player.mDemoBuffer.GetReadPos(), mApp.mDemoBuffer.GetWritePos());

    // From here on the stream isn't consulted: writes report success, while reads fail and leave
    // the caller's variable alone.
    player.mClosedWhilePlaying = true;
    int v = 5;
    EXPECT_TRUE(player.RegistryWriteInteger("X", 1));
    EXPECT_FALSE(player.RegistryReadInteger("X", &v));
    EXPECT_EQ(v, 5);
}

} // namespace
