// The sound manager's MP3 sounds, decoded by the FMOD module.
#include "MusicTestSupport.h"
#include "SoundTestSupport.h"
#include "common/TestEnv.h"
#include "foundation/SystemHelpers.h"
#include "sound/FModInstance.h"

#include <gtest/gtest.h>

namespace {

class DSoundManagerMp3Test : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mOffline.IsReady()) << "fmod module not built";
        mOldAppData = Lumo::GetAppDataFolder();
        Lumo::SetAppDataFolder(LumoTest::ScratchDir() + "/mp3appdata/");
        mFolder = LumoTest::ScratchDir() + "/mp3sounds/";
        Platform::SetSoundOutputMode(Platform::SoundOutputMode::RenderOnly);
    }
    void TearDown() override { Lumo::SetAppDataFolder(mOldAppData); }

    // Stays loaded for the whole test with its own output switched off, so it renders on request.
    MusicTest::OfflineModule mOffline{"fmod.dll"};
    std::string mFolder;
    std::string mOldAppData;
    int mWindow = 0;
};

TEST_F(DSoundManagerMp3Test, Mp3LoadsThroughFmodAndIsCached)
{
    MusicTest::WriteFile(mFolder + "quiet.mp3", MusicTest::MakeSilentMp3(10));
    {
        Lumo::DSoundManager manager(&mWindow, true);
        // Passing true as the second argument is what makes the manager's constructor create the
        // FMOD instance.
        ASSERT_NE(Lumo::gFMod, nullptr);
        ASSERT_TRUE(manager.LoadSound(3, mFolder + "quiet"));
        uint32_t length = manager.GetSoundLength(3);
        EXPECT_EQ(length % 2, 0u);
        // The length is in bytes of 16-bit mono, so half of it is samples: 10 frames of 1152 make
        // 11520, give or take two frames for decoder delay.
        EXPECT_NEAR(length / 2.0, 10.0 * 1152, 1152.0 * 2);
    }
    // The block above ends the manager's life, and its destructor must clear the global.
    EXPECT_EQ(Lumo::gFMod, nullptr);
}

TEST_F(DSoundManagerMp3Test, WithoutTheSettingMp3IsNotFound)
{
    MusicTest::WriteFile(mFolder + "plain.mp3", MusicTest::MakeSilentMp3(4));
    Lumo::DSoundManager manager(&mWindow, false);
    EXPECT_EQ(Lumo::gFMod, nullptr);
    // plain.mp3 does exist, so the failure comes from the missing FMOD instance.
    EXPECT_FALSE(manager.LoadSound(3, mFolder + "plain"));
}

} // namespace
