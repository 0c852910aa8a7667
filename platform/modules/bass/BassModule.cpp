// Our stand-in for the BASS audio library, version 2: the entry points and values of its documented
// interface, over the shared audio engine. Positions of tracker modules are order in the low 16 bits
// and row in the high 16; a position with the top bit set addresses an order and row.
#include "MusicHostLink.h"
#include "MusicMixer.h"
#include "SampleSource.h"
#include "TrackerSource.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#define BASS_API extern "C" __attribute__((visibility("default")))

using DWORD = uint32_t;
using QWORD = uint64_t;
using BOOL = int32_t;

namespace {

using namespace Platform;

// Error codes as BASS documents them.
constexpr int BASS_OK = 0;
constexpr int BASS_ERROR_MEM = 1;
constexpr int BASS_ERROR_FILEOPEN = 2;
constexpr int BASS_ERROR_DRIVER = 3;
constexpr int BASS_ERROR_HANDLE = 5;
constexpr int BASS_ERROR_POSITION = 7;
constexpr int BASS_ERROR_INIT = 8;
constexpr int BASS_ERROR_ALREADY = 14;
constexpr int BASS_ERROR_ILLTYPE = 19;
constexpr int BASS_ERROR_ILLPARAM = 20;
constexpr int BASS_ERROR_NOTAVAIL = 37;
constexpr int BASS_ERROR_FILEFORM = 41;

constexpr DWORD BASS_SAMPLE_LOOP = 4;
constexpr DWORD BASS_ACTIVE_STOPPED = 0;
constexpr DWORD BASS_ACTIVE_PLAYING = 1;
constexpr DWORD BASS_ACTIVE_PAUSED = 3;
constexpr DWORD MUSIC_POSITION_FLAG = 0x80000000u;
constexpr DWORD BASS_MUSIC_ATTRIB_AMPLIFY = 0;
constexpr DWORD DEFAULT_AMPLIFY = 50;

constexpr DWORD BASS_CONFIG_BUFFER = 0;
constexpr DWORD BASS_CONFIG_GVOL_SAMPLE = 4;
constexpr DWORD BASS_CONFIG_GVOL_STREAM = 5;
constexpr DWORD BASS_CONFIG_GVOL_MUSIC = 6;

// These numbers index mGlobal and name the mixer's volume groups. They follow the order of the
// three GVOL options, which BASS_SetConfig and BASS_GetConfig turn into an index by subtraction,
// so all of them must change together.
enum Group
{
    GROUP_SAMPLE = 0,
    GROUP_STREAM = 1,
    GROUP_MUSIC = 2
};

// What a handle stands for, either a tracker module or a stream. The channel owns its voice, while
// the mixer is given only a plain pointer to it, so the voice must be removed from the mixer
// before it is destroyed.
struct Channel
{
    std::unique_ptr<MusicVoice> mVoice;
    bool mMusic = false;
    DWORD mFlags = 0;
    DWORD mAmplify = DEFAULT_AMPLIFY;
};

// The whole state of the library. The entry points change channels, settings and the handle
// counter under the mixer's lock. The volumes are kept as percentages and reach the mixer through
// ApplyGlobals.
struct Library
{
    MusicMixer mMixer{"bass"};
    std::map<DWORD, Channel> mChannels;
    DWORD mNextHandle = 1;
    // Kept so that BASS_GetConfig can report it; nothing here applies it to the output.
    DWORD mBufferMs = 500;
    int mGlobal[3] = {100, 100, 100}; // sample, stream, music: 0..100
    DWORD mOutputVolume = 100;

    // The output stops before the channels it mixes go.
    ~Library() { mMixer.Close(); }
};

Library& Lib()
{
    static Library lib;
    return lib;
}

// The last error of any thread (the library keeps one per thread). No thread-local storage: the
// sanitizers' leak check trips over the TLS of a module that has been unloaded.
std::atomic<int> gError{BASS_OK};

// Stores the error and hands back value, so that a caller can record a failure and return in one
// statement.
template <typename T> T Fail(int code, T value)
{
    gError = code;
    return value;
}

BOOL Ok()
{
    gError = BASS_OK;
    return 1;
}

// Needs the mixer's lock held, and the pointer must not be used after the lock is released, as
// another thread may then free the channel. A miss sets the error; a hit leaves it for the caller
// to set.
Channel* Find(DWORD handle)
{
    auto it = Lib().mChannels.find(handle);
    if (it == Lib().mChannels.end()) {
        gError = BASS_ERROR_HANDLE;
        return nullptr;
    }
    return &it->second;
}

// Runs body on the channel under the mixer's lock; failValue (error set) for an unknown handle.
template <class R, class F> R WithChannel(DWORD handle, R failValue, F&& body)
{
    std::lock_guard guard(Lib().mMixer.Lock());
    Channel* c = Find(handle);
    return c ? body(*c) : failValue;
}

BOOL SetRunning(bool running)
{
    Library& lib = Lib();
    if (!lib.mMixer.IsOpen()) {
        return Fail(BASS_ERROR_INIT, 0);
    }
    lib.mMixer.SetRunning(running);
    return Ok();
}

// Holds the lock only for the check, so the answer may be out of date at once. The loading
// functions use it to refuse early and check again before they add the channel.
bool IsInitialised()
{
    std::lock_guard guard(Lib().mMixer.Lock());
    return Lib().mMixer.IsOpen();
}

TrackerSource* Tracker(Channel& c)
{
    // The cast relies on mMusic being true only for channels made by BASS_MusicLoad, which passes
    // a TrackerSource to AddChannel.
    return c.mMusic ? static_cast<TrackerSource*>(&c.mVoice->Source()) : nullptr;
}

// Makes the voice, sets its group and looping and registers it with the mixer. The caller must
// hold the lock throughout, so that the output does not meet a half-prepared channel.
DWORD AddChannel(std::unique_ptr<MusicSource> source, bool music, DWORD flags)
{
    Library& lib = Lib();
    DWORD handle = lib.mNextHandle++;
    // The load functions return 0 for failure, so the counter steps from 0xFFFFFFFF over 0 to 1.
    if (lib.mNextHandle == 0) {
        lib.mNextHandle = 1;
    }
    Channel& c = lib.mChannels[handle];
    c.mVoice = std::make_unique<MusicVoice>(std::move(source));
    c.mMusic = music;
    c.mFlags = flags;
    c.mVoice->mGroup = music ? GROUP_MUSIC : GROUP_STREAM;
    c.mVoice->Source().SetLooping((flags & BASS_SAMPLE_LOOP) != 0);
    lib.mMixer.Add(c.mVoice.get());
    gError = BASS_OK;
    return handle;
}

// Frees only a channel of the expected kind: a stream handle given to BASS_MusicFree fails like an
// unknown one and the stream stays. Needs the lock held.
BOOL FreeChannel(DWORD handle, bool music)
{
    Library& lib = Lib();
    Channel* c = Find(handle);
    if (!c || c->mMusic != music) {
        return Fail(BASS_ERROR_HANDLE, 0);
    }
    // The mixer must let go of its pointer before erase destroys the voice.
    lib.mMixer.Remove(c->mVoice.get());
    lib.mChannels.erase(handle);
    return Ok();
}

// Byte positions count 16-bit samples whatever the file holds: a mono stream has 2 bytes a frame,
// a stereo stream or a module 4. An 8-bit WAVE file is therefore measured as if it were 16-bit.
uint32_t BytesPerFrame(const Channel& c)
{
    return c.mMusic ? 4u : c.mVoice->Source().Channels() * 2u;
}

// Passes the stored percentages to the mixer as factors, 50 becoming 0.5. Callers hold the lock
// and change the stored values first.
void ApplyGlobals()
{
    Library& lib = Lib();
    lib.mMixer.SetGroupVolume(GROUP_SAMPLE, lib.mGlobal[0] / 100.0f);
    lib.mMixer.SetGroupVolume(GROUP_STREAM, lib.mGlobal[1] / 100.0f);
    lib.mMixer.SetGroupVolume(GROUP_MUSIC, lib.mGlobal[2] / 100.0f);
    lib.mMixer.SetMasterVolume(lib.mOutputVolume / 100.0f);
}

int ClampInt(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

// Module extras: the host callbacks, offline rendering for tests.
BASS_API void LumoMusic_SetHost(const LumoMusicHost* host)
{
    std::lock_guard guard(Lib().mMixer.Lock());
    SetModuleHost(host);
}

BASS_API void LumoMusic_SetOutputEnabled(int enabled)
{
    Lib().mMixer.SetOutputEnabled(enabled != 0);
}

BASS_API void LumoMusic_Render(short* out, unsigned frames)
{
    Lib().mMixer.Render(out, frames);
}

BASS_API DWORD BASS_GetVersion()
{
    return 0x02030000;
}

BASS_API int BASS_ErrorGetCode()
{
    return gError;
}

BASS_API BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* window, void* clsid)
{
    (void)freq, (void)flags, (void)window, (void)clsid;
    Library& lib = Lib();
    std::lock_guard guard(lib.mMixer.Lock());
    if (lib.mMixer.IsOpen()) {
        return Fail(BASS_ERROR_ALREADY, 0);
    }
    // BASS numbers devices with -1 for the default, 0 for no sound and 1 for the first real one;
    // -1 and 1 are treated alike here.
    if (device < -1 || device > 1) {
        return Fail(BASS_ERROR_DRIVER, 0);
    }
    // Device 0 is "no sound": channels still run, rendered only on request.
    if (!lib.mMixer.Open(device != 0)) {
        return Fail(BASS_ERROR_DRIVER, 0);
    }
    ApplyGlobals();
    return Ok();
}

// Closing comes first, so that the output has stopped before the voices go. The call succeeds
// without a previous BASS_Init. Volumes and the handle counter are kept, so a handle from before
// is not given out again at once but fails as unknown.
BASS_API BOOL BASS_Free()
{
    Library& lib = Lib();
    lib.mMixer.Close();
    std::lock_guard guard(lib.mMixer.Lock());
    for (auto& [handle, c] : lib.mChannels) {
        lib.mMixer.Remove(c.mVoice.get());
    }
    lib.mChannels.clear();
    return Ok();
}

BASS_API BOOL BASS_Start()
{
    return SetRunning(true);
}

BASS_API BOOL BASS_Stop()
{
    return SetRunning(false);
}

// Works before BASS_Init too, since only the option is checked. An unknown option fails and
// changes nothing.
BASS_API BOOL BASS_SetConfig(DWORD option, DWORD value)
{
    Library& lib = Lib();
    std::lock_guard guard(lib.mMixer.Lock());
    switch (option) {
    case BASS_CONFIG_BUFFER:
        lib.mBufferMs = value;
        break;
    case BASS_CONFIG_GVOL_SAMPLE:
    case BASS_CONFIG_GVOL_STREAM:
    case BASS_CONFIG_GVOL_MUSIC:
        // BASS_CONFIG_GVOL_MUSIC is 6 and the first of the three options 4, which gives index 2.
        // Values out of range are clamped, not refused: 250 is stored as 100.
        lib.mGlobal[option - BASS_CONFIG_GVOL_SAMPLE] = ClampInt(static_cast<int>(value), 0, 100);
        ApplyGlobals();
        break;
    default:
        return Fail(BASS_ERROR_ILLTYPE, 0);
    }
    return Ok();
}

BASS_API DWORD BASS_GetConfig(DWORD option)
{
    Library& lib = Lib();
    std::lock_guard guard(lib.mMixer.Lock());
    switch (option) {
    case BASS_CONFIG_BUFFER:
        gError = BASS_OK;
        return lib.mBufferMs;
    case BASS_CONFIG_GVOL_SAMPLE:
    case BASS_CONFIG_GVOL_STREAM:
    case BASS_CONFIG_GVOL_MUSIC:
        gError = BASS_OK;
        return static_cast<DWORD>(lib.mGlobal[option - BASS_CONFIG_GVOL_SAMPLE]);
    default:
        return Fail(BASS_ERROR_ILLTYPE, DWORD(-1));
    }
}

BASS_API BOOL BASS_SetGlobalVolumes(int music, int sample, int stream)
{
    Library& lib = Lib();
    std::lock_guard guard(lib.mMixer.Lock());
    // The parameters come as music, sample, stream and are reordered here to the indices of
    // mGlobal. A negative one leaves its group alone: (80, -1, 50) sets music to 80 and stream to
    // 50.
    int values[3] = {sample, stream, music};
    for (int i = 0; i < 3; ++i) {
        if (values[i] >= 0) {
            lib.mGlobal[i] = ClampInt(values[i], 0, 100);
        }
    }
    ApplyGlobals();
    return Ok();
}

BASS_API BOOL BASS_SetVolume(DWORD volume)
{
    Library& lib = Lib();
    std::lock_guard guard(lib.mMixer.Lock());
    // Unlike the group volumes, a value above 100 is refused and the old volume stays.
    if (volume > 100) {
        return Fail(BASS_ERROR_ILLPARAM, 0);
    }
    lib.mOutputVolume = volume;
    ApplyGlobals();
    return Ok();
}

BASS_API DWORD BASS_GetVolume()
{
    gError = BASS_OK;
    return Lib().mOutputVolume;
}

BASS_API BOOL BASS_GetInfo(void* info)
{
    return Fail(BASS_ERROR_NOTAVAIL, info ? 0 : 0);
}

// Gathers the module's bytes from memory or from a file, lets TrackerSource::Load parse them and
// returns the new channel's handle, or 0 with the error set. The offset applies to both kinds of
// input.
BASS_API DWORD BASS_MusicLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD flags, DWORD freq)
{
    (void)freq;
    Library& lib = Lib();
    if (!IsInitialised()) {
        return Fail(BASS_ERROR_INIT, 0u);
    }
    if (!file) {
        return Fail(BASS_ERROR_ILLPARAM, 0u);
    }
    // Decoded without the mixer's lock: the program's whole output, effects too, waits while it is held.
    std::unique_ptr<TrackerSource> src;
    if (mem) {
        // Memory without a length is refused: there is no way to know where the data ends.
        if (length == 0) {
            return Fail(BASS_ERROR_ILLPARAM, 0u);
        }
        src = TrackerSource::Load(static_cast<const uint8_t*>(file) + offset, length);
    } else {
        std::FILE* f = OpenModuleFile(static_cast<const char*>(file), "rb");
        if (!f) {
            return Fail(BASS_ERROR_FILEOPEN, 0u);
        }
        std::vector<uint8_t> bytes;
        if (std::fseek(f, 0, SEEK_END) == 0) {
            long size = std::ftell(f);
            if (size > 0 && static_cast<QWORD>(size) > offset) {
                QWORD avail = static_cast<QWORD>(size) - offset;
                // A length of 0, or one past the end, means up to the end: with 1000 bytes and
                // offset 200, lengths 0 and 900 both read 800 bytes, while 300 reads 300.
                bytes.resize(length != 0 && length < avail ? length : avail);
                if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0 ||
                    std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
                    // An empty buffer makes Load return null, so a failed read ends in
                    // BASS_ERROR_FILEFORM, as does an offset at or past the end.
                    bytes.clear();
                }
            }
        }
        std::fclose(f);
        src = TrackerSource::Load(bytes.data(), bytes.size());
    }
    if (!src) {
        return Fail(BASS_ERROR_FILEFORM, 0u);
    }
    std::lock_guard guard(lib.mMixer.Lock());
    // BASS_Free may have run on another thread during the decoding, so the state is checked again,
    // under the same hold of the lock that covers AddChannel.
    if (!lib.mMixer.IsOpen()) {
        return Fail(BASS_ERROR_INIT, 0u);
    }
    return AddChannel(std::move(src), true, flags);
}

BASS_API BOOL BASS_MusicFree(DWORD handle)
{
    std::lock_guard guard(Lib().mMixer.Lock());
    return FreeChannel(handle, true);
}

BASS_API DWORD BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags)
{
    (void)length;
    Library& lib = Lib();
    if (!IsInitialised()) {
        return Fail(BASS_ERROR_INIT, 0u);
    }
    // Streams are opened from files only; memory streams have no user here.
    if (mem || !file || offset != 0) {
        return Fail(BASS_ERROR_NOTAVAIL, 0u);
    }
    std::unique_ptr<MusicSource> src = OpenStreamFile(static_cast<const char*>(file));
    if (!src) {
        return Fail(BASS_ERROR_FILEOPEN, 0u);
    }
    std::lock_guard guard(lib.mMixer.Lock());
    if (!lib.mMixer.IsOpen()) {
        return Fail(BASS_ERROR_INIT, 0u);
    }
    return AddChannel(std::move(src), false, flags);
}

BASS_API BOOL BASS_StreamFree(DWORD handle)
{
    std::lock_guard guard(Lib().mMixer.Lock());
    return FreeChannel(handle, false);
}

BASS_API BOOL BASS_ChannelPlay(DWORD handle, BOOL restart)
{
    return WithChannel(handle, BOOL(0), [&](Channel& c) {
        MusicVoice& v = *c.mVoice;
        // Without restart the channel is rewound only if it has ended, as it would have nothing
        // left to play.
        if (restart || v.HasEnded()) {
            v.Seek(0);
        }
        v.Play();
        return Ok();
    });
}

BASS_API BOOL BASS_ChannelStop(DWORD handle)
{
    return WithChannel(handle, BOOL(0), [&](Channel& c) {
        c.mVoice->Stop();
        return Ok();
    });
}

BASS_API BOOL BASS_ChannelPause(DWORD handle)
{
    return WithChannel(handle, BOOL(0), [&](Channel& c) {
        if (c.mVoice->GetState() != MusicVoice::State::Playing) {
            return Fail(BASS_ERROR_NOTAVAIL, 0);
        }
        c.mVoice->Pause();
        return Ok();
    });
}

// An unknown handle also reports stopped; only the error code tells the two apart.
BASS_API DWORD BASS_ChannelIsActive(DWORD handle)
{
    return WithChannel(handle, DWORD(BASS_ACTIVE_STOPPED), [&](Channel& c) {
        gError = BASS_OK;
        switch (c.mVoice->GetState()) {
        case MusicVoice::State::Playing:
            return BASS_ACTIVE_PLAYING;
        case MusicVoice::State::Paused:
            return BASS_ACTIVE_PAUSED;
        default:
            return BASS_ACTIVE_STOPPED;
        }
    });
}

// freq: 100-100000 Hz, 0 = the original rate, -1 = leave; volume 0-100, -1 = leave; pan -100..100, -101 =
// leave.
BASS_API BOOL BASS_ChannelSetAttributes(DWORD handle, int freq, int volume, int pan)
{
    return WithChannel(handle, BOOL(0), [&](Channel& c) {
        MusicVoice& v = *c.mVoice;
        if (freq == 0) {
            v.mFrequency = v.Source().Rate();
        } else if (freq > 0) {
            // Frequencies out of range are clamped rather than refused: 50 becomes 100 Hz.
            v.mFrequency = static_cast<uint32_t>(ClampInt(freq, 100, 100000));
        }
        if (volume >= 0) {
            v.mVolume = ClampInt(volume, 0, 100) / 100.0f;
        }
        if (pan >= -100) {
            v.mPan = ClampInt(pan, -100, 100) / 100.0f;
        }
        return Ok();
    });
}

BASS_API BOOL BASS_ChannelGetAttributes(DWORD handle, DWORD* freq, DWORD* volume, int* pan)
{
    return WithChannel(handle, BOOL(0), [&](Channel& c) {
        const MusicVoice& v = *c.mVoice;
        // Null pointers are skipped, so a caller can ask for single values. Volume and pan are
        // rounded back to whole numbers, because a hundredth is not exact in float and cutting off
        // could give one less.
        if (freq) {
            *freq = v.mFrequency;
        }
        if (volume) {
            *volume = static_cast<DWORD>(std::lround(v.mVolume * 100.0f));
        }
        if (pan) {
            *pan = static_cast<int>(std::lround(v.mPan * 100.0f));
        }
        return Ok();
    });
}

// Same value ranges as BASS_ChannelSetAttributes; volume -2 fades out and stops the channel.
BASS_API BOOL BASS_ChannelSlideAttributes(DWORD handle, int freq, int volume, int pan, DWORD time)
{
    return WithChannel(handle, BOOL(0), [&](Channel& c) {
        MusicVoice& v = *c.mVoice;
        // Milliseconds become frames at the mixer's rate, 500 giving half of RATE. The product is
        // formed in 64 bits because long times would overflow 32.
        uint32_t frames = static_cast<uint32_t>(static_cast<uint64_t>(time) * MusicMixer::RATE / 1000);
        if (freq > 0) {
            v.Slide(MusicVoice::SLIDE_FREQUENCY, static_cast<float>(ClampInt(freq, 100, 100000)), frames);
        }
        if (volume == -2) {
            v.Slide(MusicVoice::SLIDE_VOLUME, 0.0f, frames, true);
        } else if (volume >= 0) {
            v.Slide(MusicVoice::SLIDE_VOLUME, ClampInt(volume, 0, 100) / 100.0f, frames);
        }
        if (pan >= -100) {
            v.Slide(MusicVoice::SLIDE_PAN, ClampInt(pan, -100, 100) / 100.0f, frames);
        }
        return Ok();
    });
}

BASS_API DWORD BASS_ChannelIsSliding(DWORD handle)
{
    return WithChannel(handle, DWORD(0), [&](Channel& c) {
        gError = BASS_OK;
        return static_cast<DWORD>(c.mVoice->SlidingMask());
    });
}

BASS_API BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos)
{
    return WithChannel(handle, BOOL(0), [&](Channel& c) {
        DWORD low = static_cast<DWORD>(pos);
        // The flag is looked for only on modules; in a stream's position the same bit is part of a
        // byte count.
        if (TrackerSource* t = Tracker(c); t && (low & MUSIC_POSITION_FLAG)) {
            // 0x80100003 means order 3 and row 16; the mask 0x7FFF drops the flag from the row.
            int32_t order = static_cast<int32_t>(low & 0xFFFF);
            int32_t row = static_cast<int32_t>((low >> 16) & 0x7FFF);
            // The rewind must come before SetOrderRow, as after it the jump would be undone.
            c.mVoice->Seek(0);
            if (!t->SetOrderRow(order, row)) {
                return Fail(BASS_ERROR_POSITION, 0);
            }
            return Ok();
        }
        // Without the flag the position is in bytes: 176400 in a stereo stream is frame 44100.
        uint64_t frame = pos / BytesPerFrame(c);
        uint64_t length = c.mVoice->Source().LengthFrames();
        // A length of 0 is taken as unknown and leaves the decision to Seek. A position equal to
        // the length passes this check.
        if (length != 0 && frame > length) {
            return Fail(BASS_ERROR_POSITION, 0);
        }
        if (!c.mVoice->Seek(frame)) {
            return Fail(BASS_ERROR_POSITION, 0);
        }
        return Ok();
    });
}

BASS_API QWORD BASS_ChannelGetPosition(DWORD handle)
{
    return WithChannel(handle, QWORD(-1), [&](Channel& c) {
        gError = BASS_OK;
        if (TrackerSource* t = Tracker(c)) {
            // The flag is not set in the result, so a caller must add it before giving the value
            // to BASS_ChannelSetPosition as an order and row.
            return static_cast<QWORD>((static_cast<DWORD>(t->CurrentRow()) << 16) |
                                      (t->CurrentOrder() & 0xFFFF));
        }
        uint64_t length = c.mVoice->Source().LengthFrames();
        uint64_t frame = c.mVoice->Position();
        // A position at or past the length is folded back: with 1000 frames, frame 2300 reads as
        // 300 and frame 1000 as 0.
        return static_cast<QWORD>((length ? frame % length : frame) * BytesPerFrame(c));
    });
}

BASS_API QWORD BASS_ChannelGetLength(DWORD handle)
{
    return WithChannel(handle, QWORD(-1), [&](Channel& c) {
        gError = BASS_OK;
        // This is the size of the 16-bit output, not of the file: a module of two seconds has
        // 88200 frames and gives 352800 bytes.
        return c.mVoice->Source().LengthFrames() * BytesPerFrame(c);
    });
}

// The flags are replaced as a whole, so a call without BASS_SAMPLE_LOOP turns looping off. Other
// bits are stored but change nothing here.
BASS_API BOOL BASS_ChannelSetFlags(DWORD handle, DWORD flags)
{
    return WithChannel(handle, BOOL(0), [&](Channel& c) {
        c.mFlags = flags;
        c.mVoice->Source().SetLooping((flags & BASS_SAMPLE_LOOP) != 0);
        return Ok();
    });
}

// Only checks the handle; nothing is decoded ahead.
BASS_API BOOL BASS_ChannelPreBuf(DWORD handle, DWORD length)
{
    (void)length;
    std::lock_guard guard(Lib().mMixer.Lock());
    return Find(handle) ? Ok() : 0;
}

// Packs order and row as BASS_ChannelGetPosition does for modules, but refuses a stream. Failure
// is 0xFFFFFFFF because 0 is a valid position, the first row of the first order.
BASS_API DWORD BASS_MusicGetOrderPosition(DWORD handle)
{
    std::lock_guard guard(Lib().mMixer.Lock());
    Channel* c = Find(handle);
    TrackerSource* t = c ? Tracker(*c) : nullptr;
    if (!t) {
        return Fail(BASS_ERROR_HANDLE, DWORD(-1));
    }
    gError = BASS_OK;
    return (static_cast<DWORD>(t->CurrentRow()) << 16) | (static_cast<DWORD>(t->CurrentOrder()) & 0xFFFF);
}

BASS_API DWORD BASS_MusicGetOrders(DWORD handle)
{
    std::lock_guard guard(Lib().mMixer.Lock());
    Channel* c = Find(handle);
    TrackerSource* t = c ? Tracker(*c) : nullptr;
    if (!t) {
        return Fail(BASS_ERROR_HANDLE, DWORD(-1));
    }
    gError = BASS_OK;
    return static_cast<DWORD>(t->NumOrders());
}

// Amplification 0-100; 50 plays the module at its own level.
BASS_API BOOL BASS_MusicSetAttribute(DWORD handle, DWORD attrib, DWORD value)
{
    std::lock_guard guard(Lib().mMixer.Lock());
    Channel* c = Find(handle);
    if (!c || !c->mMusic) {
        return Fail(BASS_ERROR_HANDLE, 0);
    }
    if (attrib != BASS_MUSIC_ATTRIB_AMPLIFY) {
        return Fail(BASS_ERROR_ILLTYPE, 0);
    }
    c->mAmplify = value > 100 ? 100 : value;
    // An amplification of 50 gives a gain of 1.0, 100 gives 2.0, 25 gives 0.5 and 0 mutes the
    // module.
    c->mVoice->mGain = static_cast<float>(c->mAmplify) / DEFAULT_AMPLIFY;
    return Ok();
}

BASS_API DWORD BASS_MusicGetAttribute(DWORD handle, DWORD attrib)
{
    std::lock_guard guard(Lib().mMixer.Lock());
    Channel* c = Find(handle);
    if (!c || !c->mMusic) {
        return Fail(BASS_ERROR_HANDLE, DWORD(-1));
    }
    if (attrib != BASS_MUSIC_ATTRIB_AMPLIFY) {
        return Fail(BASS_ERROR_ILLTYPE, DWORD(-1));
    }
    gError = BASS_OK;
    return c->mAmplify;
}

// The rest of the library's interface is exported for its users' look-ups but offers nothing here.
BASS_API DWORD BASS_ChannelGetLevel(DWORD)
{
    return Fail(BASS_ERROR_NOTAVAIL, DWORD(-1));
}
BASS_API DWORD BASS_ChannelSetFX(DWORD, DWORD, int)
{
    return Fail(BASS_ERROR_NOTAVAIL, 0u);
}
BASS_API BOOL BASS_ChannelRemoveFX(DWORD, DWORD)
{
    return Fail(BASS_ERROR_NOTAVAIL, 0);
}
BASS_API DWORD BASS_ChannelGetData(DWORD, void*, DWORD)
{
    return Fail(BASS_ERROR_NOTAVAIL, DWORD(-1));
}
BASS_API DWORD BASS_ChannelSetSync(DWORD, DWORD, QWORD, void*, void*)
{
    return Fail(BASS_ERROR_NOTAVAIL, 0u);
}
BASS_API BOOL BASS_ChannelRemoveSync(DWORD, DWORD)
{
    return Fail(BASS_ERROR_NOTAVAIL, 0);
}
BASS_API BOOL BASS_FXSetParameters(DWORD, const void*)
{
    return Fail(BASS_ERROR_NOTAVAIL, 0);
}
BASS_API BOOL BASS_FXGetParameters(DWORD, void*)
{
    return Fail(BASS_ERROR_NOTAVAIL, 0);
}
BASS_API DWORD BASS_SampleLoad(BOOL, const void*, QWORD, DWORD, DWORD, DWORD)
{
    return Fail(BASS_ERROR_NOTAVAIL, 0u);
}
// BASS_SampleLoad never gives out a handle, so this and the sample functions below treat each one
// as unknown.
BASS_API BOOL BASS_SampleFree(DWORD)
{
    return Fail(BASS_ERROR_HANDLE, 0);
}
BASS_API BOOL BASS_SampleSetInfo(DWORD, const void*)
{
    return Fail(BASS_ERROR_HANDLE, 0);
}
BASS_API BOOL BASS_SampleGetInfo(DWORD, void*)
{
    return Fail(BASS_ERROR_HANDLE, 0);
}
BASS_API DWORD BASS_SampleGetChannel(DWORD, BOOL)
{
    return Fail(BASS_ERROR_HANDLE, 0u);
}
BASS_API BOOL BASS_SampleStop(DWORD)
{
    return Fail(BASS_ERROR_HANDLE, 0);
}
BASS_API DWORD BASS_PluginLoad(const char*, DWORD)
{
    return Fail(BASS_ERROR_NOTAVAIL, 0u);
}
