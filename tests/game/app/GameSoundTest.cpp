// What the player hears of one shot: the game's one audio output, taken 10 ms per update in step with the
// game's clock, with each source's share beside it to tell the effects from the music.
#include "ScriptedGameRun.h"
#include "common/TestEnv.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "game/screens/IntroScreen.h"
#include "platform/SoundDevice.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/prctl.h>
#include <thread>

using namespace Lumo;

namespace {

constexpr uint32_t FRAMES_PER_UPDATE = Platform::SOUND_MIX_RATE / 100;

// One update's 10 ms of output.
struct Slice
{
    int mMixPeak = 0;          // of what the device plays
    int mFullScale = 0;        // its samples at the limits of 16 bits
    float mSumPeak = 0.0f;     // of the sources summed, before the limiter
    float mEffectsPeak = 0.0f; // the sound effects' share
    float mEffectsRms = 0.0f;
    float mMusicRms = 0.0f; // the music module's share
    int mMusicMismatch = 0; // largest difference between what plays and the music alone
};

class ShotListener : public GameRun::ScriptedGame
{
public:
    enum Phase
    {
        TO_MENU,
        INTRO,
        AIM,
        SHOT,
        DONE
    };

    ShotListener(bool effectsOff, std::string folder) : mEffectsOff(effectsOff), mFolder(std::move(folder)) {}

    void UpdateFrames() override
    {
        if (mEffectsOff && mUpdateCount == 0)
            SetSfxVolume(0.0); // as the options' slider at its left end does
        VexilorbApp::UpdateFrames();
        Listen();
        if (mUpdateCount > 60000) {
            mReport["stuck"] = std::to_string(mPhase);
            Shutdown();
        }
        ++mPhaseUpdates;
        switch (mPhase) {
        case TO_MENU:
            if (FirstRunToMainMenu("Listener", 60)) {
                Click(mMainMenu->mButtons[0]); // Adventure
                Enter(INTRO);
            }
            break;
        case INTRO:
            if (mIntroScreen && !mWidgetMover->IsMoving() && mPhaseUpdates % 60 == 0)
                Click(mIntroScreen);
            if (mBoard && !mIntroScreen && !mMainMenu && !mWidgetMover->IsMoving())
                Enter(AIM);
            break;
        case AIM:
            Aim();
            break;
        case SHOT:
            FollowShot();
            break;
        default:
            break;
        }
    }

    void FillReport() override
    {
        mReport["phase"] = std::to_string(mPhase);
        mReport["fire"] = std::to_string(mFireSlice);
        std::string hits;
        for (int h : mHitSlices)
            hits += std::to_string(h) + " ";
        mReport["hits"] = hits;
        WriteWav();
        std::ofstream slices(mFolder + "/slices.txt");
        for (const Slice& s : mSlices)
            slices << s.mMixPeak << ' ' << s.mFullScale << ' ' << s.mSumPeak << ' ' << s.mEffectsPeak << ' '
                   << s.mEffectsRms << ' ' << s.mMusicRms << ' ' << s.mMusicMismatch << '\n';
    }

private:
    void Enter(Phase phase)
    {
        mPhase = phase;
        mPhaseUpdates = 0;
    }

    void Listen()
    {
        std::vector<int16_t> out(FRAMES_PER_UPDATE * 2);
        std::vector<Platform::SoundShare> shares;
        Platform::RenderSoundOutput(out.data(), FRAMES_PER_UPDATE, shares);
        mMix.insert(mMix.end(), out.begin(), out.end());
        Slice slice;
        std::vector<float> sum(out.size(), 0.0f), music(out.size(), 0.0f);
        double effectsEnergy = 0.0, musicEnergy = 0.0;
        for (const Platform::SoundShare& share : shares)
            for (size_t i = 0; i < out.size(); ++i) {
                const float v = share.mFrames[i];
                sum[i] += v;
                if (share.mName == "sound") {
                    slice.mEffectsPeak = std::max(slice.mEffectsPeak, std::fabs(v));
                    effectsEnergy += double(v) * v;
                } else {
                    music[i] += v;
                    musicEnergy += double(v) * v;
                }
            }
        for (size_t i = 0; i < out.size(); ++i) {
            slice.mMixPeak = std::max(slice.mMixPeak, std::abs(int(out[i])));
            slice.mFullScale += out[i] >= 32767 || out[i] <= -32768;
            slice.mSumPeak = std::max(slice.mSumPeak, std::fabs(sum[i]));
            slice.mMusicMismatch =
                std::max(slice.mMusicMismatch, int(std::lround(std::fabs(out[i] - music[i]))));
        }
        slice.mEffectsRms = float(std::sqrt(effectsEnergy / out.size()));
        slice.mMusicRms = float(std::sqrt(musicEnergy / out.size()));
        mSlices.push_back(slice);
    }

    // Once the board has stood still in its aim for a while, one shot down into the pegs.
    void Aim()
    {
        if (!mBoard)
            return;
        if (CloseNotices(mPhaseUpdates) || mWidgetMover->IsMoving() || mBoard->IsPaused()) {
            mAimStill = 0;
            return;
        }
        LogicMgr& rules = mBoard->Rules();
        if (rules.mState == LogicMgr::STATE_LEVEL_INTRO && mPhaseUpdates % 120 == 0)
            ClickAt(400, 300);
        mAimStill = rules.mState == LogicMgr::STATE_AIMING ? mAimStill + 1 : 0;
        if (mAimStill == 100)
            ClickAt(330, 356);
        if (rules.mState == LogicMgr::STATE_BALL_IN_PLAY) {
            mFireSlice = int(mSlices.size()) - 1;
            mHits = rules.mShotPegHits;
            Enter(SHOT);
        }
    }

    void FollowShot()
    {
        LogicMgr& rules = mBoard->Rules();
        if (rules.mShotPegHits != mHits) {
            mHits = rules.mShotPegHits;
            mHitSlices.push_back(int(mSlices.size()) - 1);
        }
        if (rules.mState != LogicMgr::STATE_BALL_IN_PLAY && mPhaseUpdates > 100) {
            Enter(DONE);
            Shutdown();
        }
    }

    // What the player heard, for listening to and measuring by hand.
    void WriteWav() const
    {
        std::ofstream wav(mFolder + "/shot.wav", std::ios::binary);
        auto put = [&](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                wav.put(char(v >> (8 * i)));
        };
        const uint32_t bytes = uint32_t(mMix.size() * 2);
        wav.write("RIFF", 4);
        put(36 + bytes, 4);
        wav.write("WAVEfmt ", 8);
        put(16, 4), put(1, 2), put(2, 2), put(Platform::SOUND_MIX_RATE, 4),
            put(Platform::SOUND_MIX_RATE * 4, 4);
        put(4, 2), put(16, 2);
        wav.write("data", 4);
        put(bytes, 4);
        wav.write(reinterpret_cast<const char*>(mMix.data()), std::streamsize(bytes));
    }

    bool mEffectsOff;
    std::string mFolder;
    std::vector<Slice> mSlices;
    int mFireSlice = -1;
    std::vector<int> mHitSlices;
    std::vector<int16_t> mMix;
    Phase mPhase = TO_MENU;
    int mPhaseUpdates = 0;
    int mHits = 0;
    int mAimStill = 0;
};

struct ShotSound
{
    GameRun::RunResult mRun;
    std::vector<Slice> mSlices;
    int mFire = -1;
    std::vector<int> mHits;

    template <class T> T Max(int from, int to, T Slice::*field) const
    {
        T most = 0;
        for (int u = std::max(from, 0); u < std::min(to, int(mSlices.size())); ++u)
            most = std::max(most, mSlices[u].*field);
        return most;
    }
};

// The first adventure level's first shot, from a fresh start; with the effects' volume at 0 from the
// first update when effectsOff.
ShotSound RunShot(bool effectsOff, const std::string& name)
{
    // LUMO_SOUND_RUN names a folder that keeps the runs' recordings (<name>/shot.wav) for listening.
    const char* keep = std::getenv("LUMO_SOUND_RUN");
    const std::string folder = (keep ? std::string(keep) : LumoTest::ScratchDir()) + "/" + name;
    ShotSound shot;
    shot.mRun = GameRun::RunInChild(folder, [folder, effectsOff] {
        Platform::SetSoundOutputMode(Platform::SoundOutputMode::RenderOnly);
        return std::make_unique<ShotListener>(effectsOff, folder);
    });
    std::ifstream in(folder + "/slices.txt");
    for (Slice s; in >> s.mMixPeak >> s.mFullScale >> s.mSumPeak >> s.mEffectsPeak >> s.mEffectsRms >>
                  s.mMusicRms >> s.mMusicMismatch;)
        shot.mSlices.push_back(s);
    shot.mFire = std::stoi("0" + shot.mRun["fire"]);
    std::istringstream hits(shot.mRun["hits"]);
    for (int h; hits >> h;)
        shot.mHits.push_back(h);
    return shot;
}

// A peg's sound begins on the update that hit it: the effects grow louder there, over what was still
// sounding of the sounds before.
bool HeardAt(const ShotSound& shot, int update)
{
    const float before = shot.mSlices[update - 1].mEffectsRms;
    const float at = shot.Max(update, update + 2, &Slice::mEffectsRms);
    return at > 2000.0f && at > 1.25f * before;
}

} // namespace

TEST(GameSoundTest, AShotSoundsItsFireAndEachPegHitOverTheMusicAndStaysInsideFullScale)
{
    if (!GameRun::HasDataSet())
        GTEST_SKIP() << "the data set is not built";
    const ShotSound shot = RunShot(false, "shot-sound");
    ASSERT_EQ(shot.mRun.exitCode, 0);
    ASSERT_EQ(shot.mRun["phase"], std::to_string(ShotListener::DONE)) << "the shot was played to its end";
    ASSERT_GT(shot.mFire, 100);
    ASSERT_FALSE(shot.mHits.empty()) << "the shot hit pegs";

    EXPECT_EQ(shot.Max(shot.mFire - 100, shot.mFire, &Slice::mEffectsPeak), 0.0f) << "the aim is quiet";
    EXPECT_TRUE(HeardAt(shot, shot.mFire)) << "the cannon sounds on the update it fires";
    for (int hit : shot.mHits)
        EXPECT_TRUE(HeardAt(shot, hit)) << "a peg hit on update " << hit << " is heard there";

    // The music plays all through the shot, in the same output as the effects.
    for (int u = shot.mFire; u < shot.mHits.back(); ++u)
        ASSERT_GT(shot.mSlices[u].mMusicRms, 300.0f) << "the music under the shot, update " << u;

    // However high the peg hits pile up, what plays stays at or under the limiter's ceiling: never a
    // sample at the limits of 16 bits, nothing clipped or wrapped.
    std::printf("  sources summed peak %.0f, output peak %.0f\n", shot.Max(0, 1 << 30, &Slice::mSumPeak),
                double(shot.Max(0, 1 << 30, &Slice::mMixPeak)));
    for (size_t u = 0; u < shot.mSlices.size(); ++u) {
        ASSERT_EQ(shot.mSlices[u].mFullScale, 0) << "update " << u;
        ASSERT_LE(shot.mSlices[u].mMixPeak, int(Platform::SOUND_OUTPUT_CEILING)) << "update " << u;
    }
}

TEST(GameSoundTest, WithTheSoundVolumeAtZeroAShotGivesTheMusicAlone)
{
    if (!GameRun::HasDataSet())
        GTEST_SKIP() << "the data set is not built";
    const ShotSound shot = RunShot(true, "shot-muted");
    ASSERT_EQ(shot.mRun.exitCode, 0);
    ASSERT_EQ(shot.mRun["phase"], std::to_string(ShotListener::DONE)) << "the shot was played to its end";
    ASSERT_FALSE(shot.mHits.empty()) << "the shot hit pegs";
    EXPECT_EQ(shot.Max(0, 1 << 30, &Slice::mEffectsPeak), 0.0f) << "no effect is heard all the run";
    for (int u = shot.mFire; u < shot.mHits.back(); ++u)
        ASSERT_GT(shot.mSlices[u].mMusicRms, 300.0f) << "the music under the shot, update " << u;
    for (size_t u = 0; u < shot.mSlices.size(); ++u)
        ASSERT_LE(shot.mSlices[u].mMusicMismatch, 1) << "what plays is the music alone, update " << u;
}

namespace {

// The recording the shipped program leaves with SDL's disk driver, and the first second of it from
// which sound has run for three seconds without a silent block; -1 when it has not yet.
struct DiskRecording
{
    static constexpr size_t BLOCK = 1024 * 2; // the device's block, in samples
    static constexpr size_t SECOND = Platform::SOUND_MIX_RATE * 2;
    std::vector<int16_t> mSamples;

    bool SilentBlock(size_t block) const
    {
        for (size_t i = block * BLOCK; i < (block + 1) * BLOCK; ++i)
            if (mSamples[i] != 0)
                return false;
        return true;
    }
    size_t Blocks() const { return mSamples.size() / BLOCK; }
    long SoundStart() const
    {
        const size_t run = 3 * SECOND / BLOCK;
        size_t sounding = 0;
        for (size_t b = 0; b < Blocks(); ++b) {
            sounding = SilentBlock(b) ? 0 : sounding + 1;
            if (sounding == run)
                return long(b + 1 - run);
        }
        return -1;
    }
    // What the driver has added since the last read, in whole samples.
    void ReadMore(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        in.seekg(std::streamoff(mSamples.size() * 2));
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t had = mSamples.size();
        mSamples.resize(had + bytes.size() / 2);
        if (!bytes.empty())
            std::memcpy(mSamples.data() + had, bytes.data(), (mSamples.size() - had) * 2);
    }
};

} // namespace

// The built program as a player starts it, on a machine whose only audio output is a file: everything
// it plays, the music and the effects, goes out as one stream, so the file is what a player would hear.
// Once the loading screen's music has begun, it runs on without a silent block.
TEST(GameSoundTest, TheBuiltGameRecordsItsWholeSoundAsOneStream)
{
    const std::string program = std::string(LUMO_TEST_BIN_DIR) + "/vexilorb";
    if (!GameRun::HasDataSet() || !std::filesystem::exists(program))
        GTEST_SKIP() << "the program or its data set is not built";
    const std::string folder = LumoTest::ScratchDir() + "/disk-audio";
    std::filesystem::remove_all(folder);
    for (const char* sub : {"/home", "/config", "/data", "/runtime"})
        std::filesystem::create_directories(folder + sub);
    std::filesystem::permissions(folder + "/runtime", std::filesystem::perms::owner_all);
    const std::string recording = folder + "/sound.raw";

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "SDL_AUDIODRIVER" && name != "HOME" && name.rfind("XDG_", 0) != 0)
            env.push_back(entry);
    }
    for (std::string entry : {std::string("SDL_AUDIODRIVER=disk"), "SDL_DISKAUDIOFILE=" + recording,
                              "HOME=" + folder + "/home", "XDG_CONFIG_HOME=" + folder + "/config",
                              "XDG_DATA_HOME=" + folder + "/data", "XDG_RUNTIME_DIR=" + folder + "/runtime"})
        env.push_back(entry);
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives a test that stops early
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }

    // The disk driver writes in real time; the program is watched until its music has played eight
    // seconds, for at most three minutes.
    DiskRecording sound;
    long start = -1;
    const size_t wanted = 8 * DiskRecording::SECOND / DiskRecording::BLOCK;
    for (int poll = 0; poll < 900; ++poll) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sound.ReadMore(recording);
        start = sound.SoundStart();
        if (start >= 0 && sound.Blocks() >= size_t(start) + wanted)
            break;
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);

    ASSERT_GE(start, 0) << "the recording holds sound: " << sound.Blocks() << " blocks";
    ASSERT_GE(sound.Blocks(), size_t(start) + wanted);
    double energy = 0.0;
    for (size_t b = size_t(start); b < size_t(start) + wanted; ++b) {
        EXPECT_FALSE(sound.SilentBlock(b))
            << "a silent block " << double(b - start) * 1024 / 44100 << " s into the music";
        for (size_t i = b * DiskRecording::BLOCK; i < (b + 1) * DiskRecording::BLOCK; ++i)
            energy += double(sound.mSamples[i]) * sound.mSamples[i];
    }
    const double rms = std::sqrt(energy / double(wanted * DiskRecording::BLOCK));
    EXPECT_GT(rms, 300.0) << "the music is heard, not a hiss";
}
