/*
 * Writes small WAV, AU and Ogg files, loads them through a sound manager and checks lengths,
 * samples and cache files. A sound with a relative name may come from its source, from a decoded
 * copy under the application data folder or from the development cache server. The cache tests
 * therefore set file times and remove files, so that the outcome shows which of these answered.
 * The malformed files check that a failed load leaves no sound behind.
 */
#include "SoundTestSupport.h"
#include "common/TestEnv.h"

#include "foundation/SystemHelpers.h"
#include "sound/SoundFileFormat.h"
#include "sound/SoundInstance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace SoundTest;
namespace fs = std::filesystem;

// Writes the tag and five big-endian words, 24 bytes in all, pads with zeros up to offset and
// appends the data. The size field is written as given and not taken from data, so a test can make
// the two disagree.
std::vector<uint8_t> AuFile(uint32_t offset, uint32_t size, uint32_t encoding, uint32_t rate, uint32_t channels,
                            const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out;
    PutTag(out, ".snd");
    for (uint32_t v : {offset, size, encoding, rate, channels})
        PutBE(out, v);
    while (out.size() < offset)
        out.push_back(0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> Pcm(Lumo::DSoundManager& manager, unsigned id)
{
    // Render a loaded sound back by playing it at full volume.
    Lumo::SoundInstance* inst = manager.GetSoundInstance(id);
    // An ASSERT cannot be used in a function that returns a value, so the null case is reported
    // here and then handled by hand.
    EXPECT_NE(inst, nullptr);
    if (inst == nullptr)
        return {};
    inst->Play(false, false);
    // The result is 8 mixed stereo frames of 16 bits, 32 bytes whatever the source format, so it
    // suits comparing two loads and is not the stored data.
    auto out = Render(manager, 8);
    inst->Release();
    return std::vector<uint8_t>(reinterpret_cast<uint8_t*>(out.data()),
                                reinterpret_cast<uint8_t*>(out.data() + out.size()));
}

// Runs in the scratch folder so that relative sound names (the only cached ones) resolve there.
class SoundLoadersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mOldDir = fs::current_path();
        fs::current_path(LumoTest::ScratchDir());
        fs::create_directories("sounds");
        Lumo::SetAppDataFolder(LumoTest::ScratchDir() + "/appdata/");
        mManager = MakeManager();
    }
    // The current folder belongs to the whole process, so it is put back for later tests.
    void TearDown() override { fs::current_path(mOldDir); }

    fs::path mOldDir;
    std::unique_ptr<Lumo::DSoundManager> mManager;
};

TEST(SoundFileFormat, MuLawTable)
{
    // Codes are stored inverted: 0xFF is zero, a set top bit means positive, and for each sign
    // lower codes are louder. 0x80 gives 31616, and 0x81 is one step of 1024 below it at 30592.
    struct { uint8_t code; int16_t sample; } cases[] = {
        {0xFF, 0}, {0x7F, 0}, {0xF0, 4 * 30}, {0x70, -4 * 30}, {0x80, 4 * 7904}, {0x00, -4 * 7904},
        {0x81, 4 * 7648}, {0xA0, 4 * (12192 - 64 * 160)}, {0x90, 4 * (22368 - 128 * 144)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lumo::MuLawToSample(c.code), c.sample) << int(c.code);
    uint8_t in[2] = {0x00, 0xFF}, out[2];
    Lumo::DecodeAuSamples(Lumo::AU_ENCODING_LINEAR8, in, 2, out);
    EXPECT_EQ(out[0], 0x80); // signed silence becomes unsigned silence
    EXPECT_EQ(out[1], 0x7F);
}

TEST_F(SoundLoadersTest, WavWithoutFmtIsMono16At22050AndOddChunksHaveNoPad)
{
    std::vector<uint8_t> odd;
    PutTag(odd, "LIST");
    // Three bytes with no pad after them. A reader that rounds odd chunks up to an even size, as
    // RIFF prescribes, would start the next chunk one byte late.
    PutLE(odd, 3, 4);
    odd.insert(odd.end(), {1, 2, 3});
    WriteFile("sounds/plain.wav", Riff({odd, DataChunk(Constant(1234, 4))}));
    ASSERT_TRUE(mManager->LoadSound(0, "sounds/plain"));
    EXPECT_EQ(mManager->GetSoundLength(0), 8u);
    auto pcm = Pcm(*mManager, 0);
    EXPECT_EQ(pcm[0] | (pcm[1] << 8), 1234);
    EXPECT_FALSE(fs::exists(LumoTest::ScratchDir() + "/appdata/cached/sounds/plain.wav")); // plain WAV: no cache
}

TEST_F(SoundLoadersTest, DecodedSoundIsCachedAndGoesStaleWhenSourceChanges)
{
    std::vector<uint8_t> mulaw(64, 0x90);
    WriteFile("sounds/bell.au", AuFile(24, 64, 1, 8000, 1, mulaw));
    ASSERT_TRUE(mManager->LoadSound(1, "sounds/bell"));
    auto decoded = Pcm(*mManager, 1);
    std::string cache = LumoTest::ScratchDir() + "/appdata/cached/sounds/bell.wav";
    ASSERT_TRUE(fs::exists(cache));

    // The cache now answers even when the source has become unreadable garbage of the same age.
    auto time = fs::last_write_time("sounds/bell.au");
    WriteFile("sounds/bell.au", {'j', 'u', 'n', 'k'});
    // Rewriting gave the file a new time, which would make the cache stale, so the old time is put
    // back.
    fs::last_write_time("sounds/bell.au", time);
    auto fresh = MakeManager();
    ASSERT_TRUE(fresh->LoadSound(1, "sounds/bell"));
    EXPECT_EQ(Pcm(*fresh, 1), decoded);

    // A newer source makes the cache stale: the source is decoded (and here fails).
    fs::last_write_time("sounds/bell.au", time + std::chrono::seconds(5));
    EXPECT_FALSE(fresh->LoadSound(1, "sounds/bell"));
    // The failed load also emptied slot 1, which held the sound from the load before.
    EXPECT_EQ(fresh->GetNumSounds(), 0);
}

TEST_F(SoundLoadersTest, AbsoluteNamesAreNeverCached)
{
    std::string abs = LumoTest::ScratchDir() + "/sounds/abs";
    WriteFile(abs + ".au", AuFile(24, 4, 2, 8000, 1, {1, 2, 3, 4}));
    ASSERT_TRUE(mManager->LoadSound(0, abs));
    // Nothing named after it appears anywhere under the cache folder.
    std::string cached = LumoTest::ScratchDir() + "/appdata/cached";
    // The iterator throws on a folder that does not exist, and without the folder there is no
    // cached file to look for.
    if (fs::exists(cached)) {
        for (const auto& entry : fs::recursive_directory_iterator(cached))
            EXPECT_EQ(entry.path().filename().string().find("abs"), std::string::npos) << entry.path();
    }
}

TEST_F(SoundLoadersTest, CacheFileReadsBackWithAnyKey)
{
    Platform::PcmFormat format{2, 11025, 8};
    uint8_t pcm[6] = {1, 2, 3, 250, 0, 128};
    auto bytes = Lumo::BuildCachedWav(format, "none/such.ogg", 0, pcm, 6, 0xC3);
    // 13 is the length of the source name stored in the file, 6 the sample bytes and 71 all the
    // rest.
    EXPECT_EQ(bytes.size(), 71u + 13 + 6);
    WriteFile("sounds/keyed.wav", bytes);
    // LoadWAV is given just the slot and the path, so the key has to come from the file itself.
    ASSERT_TRUE(mManager->LoadWAV(2, "sounds/keyed.wav"));
    EXPECT_EQ(mManager->GetSoundLength(2), 6u);
}

TEST_F(SoundLoadersTest, MalformedFilesFailWithoutCrashing)
{
    auto wav = Riff({FmtChunk(1, 1, 22050, 16), DataChunk(Constant(5, 8))});
    auto truncated = wav;
    // The data chunk still claims 16 bytes, but 12 are left.
    truncated.resize(wav.size() - 4);
    // An 8-byte fmt chunk stops after the sample rate, before the bit depth that the usual 16
    // bytes would hold.
    std::vector<uint8_t> shortFmt = Riff({{'f', 'm', 't', ' ', 8, 0, 0, 0, 1, 0, 1, 0, 0x22, 0x56, 0, 0}});
    std::vector<uint8_t> hugeData = Riff({FmtChunk(1, 1, 22050, 16)});
    PutTag(hugeData, "data");
    // So near the top of 32 bits that adding it to a file position in 32-bit arithmetic would wrap
    // round to a small number.
    PutLE(hugeData, 0xFFFFFFF0u, 4);
    std::vector<uint8_t> hugeChunk = Riff({});
    PutTag(hugeChunk, "junk");
    PutLE(hugeChunk, 0x7FFFFFFFu, 4);
    // AuFile would pad the file out to a large offset, so that case gets its bad value after it is
    // built: byte 7 is the low byte of the offset word, and 200 lies past the end of a 26-byte
    // file.
    struct Case { const char* name; const char* ext; std::vector<uint8_t> bytes; } cases[] = {
        {"empty wav", ".wav", {}},
        {"not riff", ".wav", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"truncated data", ".wav", truncated},
        {"short fmt", ".wav", shortFmt},
        {"compressed", ".wav", Riff({FmtChunk(2, 1, 22050, 16), DataChunk(Constant(1, 4))})},
        {"three channels", ".wav", Riff({FmtChunk(1, 3, 22050, 16), DataChunk(Constant(1, 6))})},
        {"data past end", ".wav", hugeData},
        {"chunk past end", ".wav", hugeChunk},
        {"au bad magic", ".au", {'.', 's', 'n', 'x'}},
        {"au short header", ".au", {'.', 's', 'n', 'd', 0, 0}},
        {"au size past end", ".au", AuFile(24, 0x7FFFFFFF, 1, 8000, 1, {1, 2})},
        {"au offset past end", ".au", AuFile(24, 2, 1, 8000, 1, {1, 2})},
        {"au encoding", ".au", AuFile(24, 2, 3, 8000, 1, {1, 2})},
        {"au channels", ".au", AuFile(24, 2, 1, 8000, 0, {1, 2})},
        {"ogg garbage", ".ogg", {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0}},
    };
    // Fix the AU whose data offset lies past the end.
    cases[11].bytes[7] = 200;
    for (const Case& c : cases) {
        // The index gives each case its own file name, so no case picks up another's file under a
        // different extension.
        std::string name = std::string("sounds/bad_") + std::to_string(&c - cases);
        WriteFile(name + c.ext, c.bytes);
        EXPECT_FALSE(mManager->LoadSound(4, name)) << c.name;
        EXPECT_EQ(mManager->GetNumSounds(), 0) << c.name;
    }
}

TEST_F(SoundLoadersTest, PartFramesAtTheEndAreDropped)
{
    std::vector<uint8_t> oddData;
    PutTag(oddData, "data");
    PutLE(oddData, 7, 4); // one stereo 16-bit frame and three bytes
    oddData.insert(oddData.end(), {1, 2, 3, 4, 5, 6, 7});
    // The length is in bytes after decoding. Five linear bytes hold two whole stereo frames of 2
    // bytes; three mu-law bytes hold one, which grows to 4 bytes as 16-bit samples.
    struct Case { const char* name; const char* ext; std::vector<uint8_t> bytes; uint32_t length; } cases[] = {
        {"stereo wav", ".wav", Riff({FmtChunk(1, 2, 22050, 16), oddData}), 4},
        {"stereo linear au", ".au", AuFile(24, 5, 2, 8000, 2, {1, 2, 3, 4, 5}), 4},
        {"stereo mu-law au", ".au", AuFile(24, 3, 1, 8000, 2, {1, 2, 3}), 4},
    };
    for (const Case& c : cases) {
        std::string name = std::string("sounds/part_") + std::to_string(&c - cases);
        WriteFile(name + c.ext, c.bytes);
        ASSERT_TRUE(mManager->LoadSound(3, name)) << c.name;
        EXPECT_EQ(mManager->GetSoundLength(3), c.length) << c.name;
    }
    // Less than one frame is still nothing to play.
    WriteFile("sounds/part_short.au", AuFile(24, 1, 2, 8000, 2, {1}));
    EXPECT_FALSE(mManager->LoadSound(3, "sounds/part_short"));
}

TEST_F(SoundLoadersTest, CacheFileWithoutItsSourceIsStale)
{
    // A cache file that names no source is decoded again from the source and written anew.
    fs::create_directories(LumoTest::ScratchDir() + "/appdata/cached/sounds");
    std::string cache = LumoTest::ScratchDir() + "/appdata/cached/sounds/nodep.wav";
    // A readable WAV with 2 data bytes. The AU has 4, so the length shows which of them was used.
    WriteFile(cache, Riff({FmtChunk(1, 1, 8000, 8), {'d', 'a', 't', 'a', 2, 0, 0, 0, 9, 9}}));
    WriteFile("sounds/nodep.au", AuFile(24, 4, 2, 8000, 1, {1, 2, 3, 4}));
    ASSERT_TRUE(mManager->LoadSound(0, "sounds/nodep"));
    EXPECT_EQ(mManager->GetSoundLength(0), 4u);
    std::ifstream in(cache, std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Byte 36 follows the 12-byte RIFF header and the 24-byte fmt chunk; the rewritten file has
    // its source chunk there.
    EXPECT_EQ(written.substr(36, 4), "dep ");
}

TEST_F(SoundLoadersTest, OggToneDecodesThroughTremor)
{
    const char* tools = std::getenv("LUMO_TEST_TOOLS");
    std::string encoder = std::string(tools != nullptr ? tools : LUMO_TEST_BIN_DIR) + "/oggencode";
    if (!fs::exists(encoder))
        GTEST_SKIP() << "oggencode not built";
    std::string command = encoder + " sounds/tone.ogg 22050 2 4410";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_TRUE(mManager->LoadSound(5, "sounds/tone"));
    // 4410 frames of two 16-bit channels are 4 bytes each, 17640 in all.
    EXPECT_EQ(mManager->GetSoundLength(5), 4410u * 4);
    EXPECT_TRUE(fs::exists(LumoTest::ScratchDir() + "/appdata/cached/sounds/tone.wav"));
}

} // namespace

#include "common/FakeCacheServer.h"

namespace {

TEST_F(SoundLoadersTest, DevelopmentCacheStoresAndServesDecodedSounds)
{
    // The server has to be there before Startup tries to connect.
    auto server = std::make_unique<LumoTest::FakeCacheServer>();
    Lumo::IpcCache::Startup();
    ASSERT_TRUE(Lumo::IpcCache::IsConnected());
    WriteFile("sounds/chime.au", AuFile(24, 4, 2, 8000, 1, {1, 2, 3, 4}));
    ASSERT_TRUE(mManager->LoadSound(0, "sounds/chime"));
    // The connection is closed and the server joined before its maps are read, so the stored
    // record has arrived by then.
    Lumo::IpcCache::Shutdown();
    server->Join();
    std::string key = LumoTest::ScratchDir() + "/sounds/chime|Sound";
    ASSERT_EQ(server->mStored.count(key), 1u);
    const std::string& record = server->mStored[key];
    // 18 bytes come before the samples. The AU held signed 1 to 4, which become 0x81 to 0x84.
    ASSERT_EQ(record.size(), 18u + 4);
    EXPECT_EQ(record.substr(18), std::string("\x81\x82\x83\x84", 4)); // unsigned PCM
    EXPECT_EQ(server->mTexts[key], LumoTest::ScratchDir() + "/sounds/chime.*" + std::string(1, '\0'));

    // A second run gets the sound from the cache although no file exists any more.
    std::string blob = record;
    server.reset(); // its files go with it, so the next one starts clean
    server = std::make_unique<LumoTest::FakeCacheServer>();
    // The blob is served under the full name without an extension, while the stored record's key
    // has |Sound after it.
    server->mBlobs[LumoTest::ScratchDir() + "/sounds/chime"] = blob;
    Lumo::IpcCache::Startup();
    fs::remove("sounds/chime.au");
    // With the source and the decoded copy gone, the server is the one place left to get the sound
    // from.
    fs::remove_all(LumoTest::ScratchDir() + "/appdata/cached");
    ASSERT_TRUE(mManager->LoadSound(1, "sounds/chime"));
    EXPECT_EQ(mManager->GetSoundLength(1), 4u);
    Lumo::IpcCache::Shutdown();
}

} // namespace
