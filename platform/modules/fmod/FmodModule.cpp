// Our stand-in for the FMOD 3 library: the entry points its users look up, exported under their plain
// names (the loader finds "_FSOUND_Init@12" as "FSOUND_Init"), over the shared audio engine.
// Channel and song volumes here run 0-100 (100 full), which is how this program scales them; sample default
// volumes and pans keep the library's 0-255.
#include "MusicHostLink.h"
#include "MusicMixer.h"
#include "SampleSource.h"
#include "TrackerSource.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#define FMOD_API extern "C" __attribute__((visibility("default")))

namespace {

using namespace Platform;

constexpr unsigned FSOUND_LOOP_OFF = 0x01;
constexpr unsigned FSOUND_LOOP_NORMAL = 0x02;
constexpr unsigned FSOUND_8BITS = 0x08;
constexpr unsigned FSOUND_16BITS = 0x10;
constexpr unsigned FSOUND_MONO = 0x20;
constexpr unsigned FSOUND_STEREO = 0x40;
constexpr unsigned FSOUND_UNSIGNED = 0x80;
constexpr unsigned FSOUND_SIGNED = 0x100;
// Both go where a channel number is expected: FSOUND_FREE lets ChooseChannel pick a slot, and
// FSOUND_ALL makes WithChannel act on every channel that has a voice.
constexpr int FSOUND_FREE = -1;
constexpr int FSOUND_ALL = -3;
constexpr int FMUSIC_LOOP = 2; // songs loop only when asked with 2; 1 (and 0) play once

} // namespace

// The handle given out for a sample. The data sits behind a shared pointer because
// FSOUND_PlaySound hands it to a new SampleSource for each voice that plays it.
struct FSOUND_SAMPLE
{
    std::shared_ptr<SampleData> mData;
};

// A stream owns its one voice, so it can sound on one channel at a time; the channel only borrows
// the pointer.
struct FSOUND_STREAM
{
    std::unique_ptr<MusicVoice> mVoice;
};

struct FMUSIC_MODULE
{
    std::unique_ptr<MusicVoice> mVoice;
    // Points into the source that mVoice owns, kept for the tracker's own calls such as
    // SetOrderRow. It is valid only as long as mVoice is.
    TrackerSource* mTracker = nullptr;
};

namespace {

// One playing slot. mSample and mStream are never both set, because the two play calls run
// ClearChannel before they fill in their own kind.
struct Channel
{
    std::unique_ptr<MusicVoice> mOwned; // a sample's voice; a stream's voice belongs to the stream
    // The voice the channel calls act on, taken from mOwned or from the stream. Null marks an
    // unused slot, which FindChannel treats like a missing one.
    MusicVoice* mVoice = nullptr;
    // Lets FSOUND_Sample_Free find the channels it must clear; mStream does the same for the
    // stream calls.
    const FSOUND_SAMPLE* mSample = nullptr;
    const FSOUND_STREAM* mStream = nullptr;
};

// The module's whole state. The three sets own the handles given to the program, and Known checks
// a handle against them before it is used. The mixer is given raw voice pointers, so a voice has
// to leave the mixer before its owner is destroyed while the output runs. Code that touches the
// channels or sets takes the mixer's lock first.
struct Library
{
    MusicMixer mMixer{"fmod"};
    std::map<int, Channel> mChannels;
    std::set<FSOUND_SAMPLE*> mSamples;
    std::set<FSOUND_STREAM*> mStreams;
    std::set<FMUSIC_MODULE*> mSongs;
    int mMaxChannels = 64;
    int mBufferMs = 200;

    // The output stops before the voices it mixes go.
    ~Library()
    {
        mMixer.Close();
        // The channels go before the streams whose voices they point to. After that the sets
        // delete whatever the program has not freed itself.
        mChannels.clear();
        for (auto* s : mSamples) {
            delete s;
        }
        for (auto* s : mStreams) {
            delete s;
        }
        for (auto* s : mSongs) {
            delete s;
        }
    }
};

// Built on first use, so any export may be the first one called.
Library& Lib()
{
    static Library lib;
    return lib;
}

using Guard = std::lock_guard<std::recursive_mutex>;

// Clamps to 0-100 before scaling: 50 gives 0.5, 130 gives 1.0 and -5 gives 0.
float Percent(int volume)
{
    return (volume < 0 ? 0 : (volume > 100 ? 100 : volume)) / 100.0f;
}

// Empties the slot but leaves its map entry in place, so callers can use this while looping over
// mChannels.
void ClearChannel(Channel& c)
{
    if (c.mVoice) {
        c.mVoice->Stop();
        // This must come before the reset below, which destroys a sample's voice through mOwned;
        // otherwise the mixer would keep a dangling pointer. A stream's voice survives the reset.
        Lib().mMixer.Remove(c.mVoice);
    }
    c = Channel{};
}

Channel* FindChannel(int channel)
{
    auto it = Lib().mChannels.find(channel);
    return it == Lib().mChannels.end() || !it->second.mVoice ? nullptr : &it->second;
}

// The channel to play on: the one asked for, or the lowest one that is not playing.
int ChooseChannel(int channel)
{
    if (channel >= 0) {
        return channel;
    }
    // Any negative number other than FSOUND_FREE is refused, FSOUND_ALL included, since a sound
    // needs one definite slot.
    if (channel != FSOUND_FREE) {
        return -1;
    }
    for (int i = 0; i < Lib().mMaxChannels; ++i) {
        Channel* c = FindChannel(i);
        // A stopped voice stays in its channel until the slot is reused, so both empty and stopped
        // slots count as free. A paused one does not: with 0 playing, 1 paused and 2 stopped, the
        // result is 2.
        if (!c || c->mVoice->GetState() == MusicVoice::State::Stopped) {
            return i;
        }
    }
    return -1;
}

// Runs body under the mixer lock on one channel, or on all of them for FSOUND_ALL. The body can
// rely on mVoice being set. A single channel returns the body's own result, or failValue when
// nothing has been put on it.
template <class R, class F> R WithChannel(int channel, R failValue, F&& body)
{
    Guard guard(Lib().mMixer.Lock());
    if (channel == FSOUND_ALL) {
        for (auto& [index, c] : Lib().mChannels) {
            if (c.mVoice) {
                body(c);
            }
        }
        // With FSOUND_ALL the results of the single calls are dropped and the answer is 1, even if
        // no channel had a voice.
        return R(1);
    }
    Channel* c = FindChannel(channel);
    return c ? body(*c) : failValue;
}

// Describes the decoded data in mode bits: 8-bit samples are unsigned, 16-bit ones signed. Mono
// 16-bit gives 0x20 | 0x10 | 0x100 = 0x130. No loop bit is set.
unsigned ModeOf(const SampleData& d)
{
    return (d.mChannels == 1 ? FSOUND_MONO : FSOUND_STEREO) |
           (d.mBits == 8 ? FSOUND_8BITS | FSOUND_UNSIGNED : FSOUND_16BITS | FSOUND_SIGNED);
}

// Compares the address only and never reads through the pointer, so null and already freed handles
// are turned down. The caller must hold the mixer lock, as the sets are shared.
bool Known(FSOUND_SAMPLE* sample)
{
    return sample && Lib().mSamples.count(sample);
}
bool Known(FMUSIC_MODULE* song)
{
    return song && Lib().mSongs.count(song);
}
bool Known(FSOUND_STREAM* stream)
{
    return stream && Lib().mStreams.count(stream);
}

} // namespace

FMOD_API void LumoMusic_SetHost(const LumoMusicHost* host)
{
    Guard guard(Lib().mMixer.Lock());
    SetModuleHost(host);
}

FMOD_API void LumoMusic_SetOutputEnabled(int enabled)
{
    Lib().mMixer.SetOutputEnabled(enabled != 0);
}

FMOD_API void LumoMusic_Render(short* out, unsigned frames)
{
    Lib().mMixer.Render(out, frames);
}

FMOD_API signed char FSOUND_SetBufferSize(int ms)
{
    Guard guard(Lib().mMixer.Lock());
    if (ms < 25 || ms > 2000) {
        return 0;
    }
    Lib().mBufferMs = ms;
    return 1;
}

FMOD_API signed char FSOUND_SetHWND(void*)
{
    return 1;
}

FMOD_API signed char FSOUND_Init(int mixRate, int maxChannels, unsigned flags)
{
    (void)mixRate, (void)flags;
    Guard guard(Lib().mMixer.Lock());
    // Zero or a negative count keeps the current limit, which starts at 64. The limit bounds the
    // search for a free channel in ChooseChannel.
    if (maxChannels > 0) {
        Lib().mMaxChannels = maxChannels;
    }
    return Lib().mMixer.Open(true) ? 1 : 0;
}

// Stops every channel and the output; samples, streams and songs stay valid until freed.
FMOD_API void FSOUND_Close()
{
    {
        Guard guard(Lib().mMixer.Lock());
        for (auto& [index, c] : Lib().mChannels) {
            // Each voice has to be taken out of the mixer here; clearing the map alone would
            // destroy sample voices the mixer still points to.
            ClearChannel(c);
        }
        Lib().mChannels.clear();
        for (FMUSIC_MODULE* song : Lib().mSongs) {
            // Songs have no channel, so they are stopped one by one. Their voices stay in the
            // mixer, ready for a later FMUSIC_PlaySong.
            song->mVoice->Stop();
        }
    }
    // The inner block has ended, so this thread has released its guard before the output is
    // closed.
    Lib().mMixer.Close();
}

FMOD_API FSOUND_SAMPLE* FSOUND_Sample_Load(int index, const char* name, unsigned mode, int memLength)
{
    (void)index, (void)mode, (void)memLength;
    // Decoding happens before the lock is taken, so reading a file does not hold up the mixer.
    std::shared_ptr<SampleData> data = DecodeSampleFile(name);
    if (!data) {
        return nullptr;
    }
    // The mode comes from the decoded data, not from the caller's argument. As it carries no loop
    // bit, a loaded sample starts unlooped and loops only after FSOUND_SetLoopMode.
    data->mMode = ModeOf(*data);
    Guard guard(Lib().mMixer.Lock());
    auto* sample = new FSOUND_SAMPLE{std::move(data)};
    Lib().mSamples.insert(sample);
    return sample;
}

FMOD_API FSOUND_SAMPLE* FSOUND_Sample_Alloc(int index, int length, unsigned mode, int defFreq, int defVol,
                                            int defPan, int defPri)
{
    (void)index;
    if (length <= 0 || defFreq < 100 || defFreq > 200000) {
        return nullptr;
    }
    auto data = std::make_shared<SampleData>();
    // Missing bits have a meaning: without FSOUND_MONO the sample is stereo, and without
    // FSOUND_8BITS it is 16-bit.
    data->mChannels = (mode & FSOUND_MONO) ? 1 : 2;
    data->mBits = (mode & FSOUND_8BITS) ? 8 : 16;
    data->mRate = static_cast<uint32_t>(defFreq);
    data->mMode = mode;
    data->mDefaultVolume = defVol;
    data->mDefaultPan = defPan;
    data->mDefaultPriority = defPri;
    // Computed in 64 bits so that a large length cannot wrap; the limit below keeps every byte
    // within reach of the int offset FSOUND_Sample_Lock takes.
    uint64_t bytes = static_cast<uint64_t>(length) * data->FrameBytes();
    if (bytes > 0x7FFFFFFF) {
        return nullptr;
    }
    // Fills the sample with silence, which is the midpoint 0x80 for unsigned 8-bit data and 0 for
    // signed 16-bit data.
    data->mBytes.assign(static_cast<size_t>(bytes), data->mBits == 8 ? 0x80 : 0);
    Guard guard(Lib().mMixer.Lock());
    auto* sample = new FSOUND_SAMPLE{std::move(data)};
    Lib().mSamples.insert(sample);
    return sample;
}

FMOD_API void FSOUND_Sample_Free(FSOUND_SAMPLE* sample)
{
    Guard guard(Lib().mMixer.Lock());
    if (!Known(sample)) {
        return;
    }
    // Channels playing the sample are silenced first, so none is left with an mSample that points
    // to a deleted handle.
    for (auto& [index, c] : Lib().mChannels) {
        if (c.mSample == sample) {
            ClearChannel(c);
        }
    }
    Lib().mSamples.erase(sample);
    delete sample;
}

// One region only: the second pointer is always null.
FMOD_API signed char FSOUND_Sample_Lock(FSOUND_SAMPLE* sample, int offset, int length, void** ptr1,
                                        void** ptr2, unsigned* len1, unsigned* len2)
{
    Guard guard(Lib().mMixer.Lock());
    if (!Known(sample) || offset < 0 || length < 0 || !ptr1 || !len1) {
        return 0;
    }
    std::vector<uint8_t>& bytes = sample->mData->mBytes;
    // An offset equal to the size passes and yields a region of 0 bytes; only one beyond the end
    // fails.
    if (static_cast<size_t>(offset) > bytes.size()) {
        return 0;
    }
    // Offset and length are in bytes, and the region is cut at the end of the data: with 1000
    // bytes, offset 900 and length 200 give 100. The pointer leads straight into the sample, so
    // FSOUND_Sample_Unlock has nothing to copy back.
    size_t count = std::min(static_cast<size_t>(length), bytes.size() - static_cast<size_t>(offset));
    *ptr1 = bytes.data() + offset;
    *len1 = static_cast<unsigned>(count);
    if (ptr2) {
        *ptr2 = nullptr;
    }
    if (len2) {
        *len2 = 0;
    }
    return 1;
}

FMOD_API signed char FSOUND_Sample_Unlock(FSOUND_SAMPLE* sample, void*, void*, unsigned, unsigned)
{
    Guard guard(Lib().mMixer.Lock());
    return Known(sample) ? 1 : 0;
}

FMOD_API signed char FSOUND_Sample_SetLoopPoints(FSOUND_SAMPLE* sample, int loopStart, int loopEnd)
{
    Guard guard(Lib().mMixer.Lock());
    // Both points are frame numbers and the end is inclusive, so a sample of 1000 frames takes 0
    // to 999. On failure the old points stay.
    if (!Known(sample) || loopStart < 0 || loopEnd < loopStart ||
        static_cast<uint32_t>(loopEnd) >= sample->mData->Frames()) {
        return 0;
    }
    sample->mData->mLoopStart = static_cast<uint32_t>(loopStart);
    sample->mData->mLoopEnd = static_cast<uint32_t>(loopEnd);
    return 1;
}

FMOD_API unsigned FSOUND_Sample_GetLength(FSOUND_SAMPLE* sample)
{
    Guard guard(Lib().mMixer.Lock());
    // Counted in frames, not bytes; an unknown sample gives 0.
    return Known(sample) ? sample->mData->Frames() : 0;
}

FMOD_API signed char FSOUND_Sample_GetDefaults(FSOUND_SAMPLE* sample, int* defFreq, int* defVol, int* defPan,
                                               int* defPri)
{
    Guard guard(Lib().mMixer.Lock());
    if (!Known(sample)) {
        return 0;
    }
    const SampleData& d = *sample->mData;
    if (defFreq) {
        *defFreq = static_cast<int>(d.mRate);
    }
    if (defVol) {
        *defVol = d.mDefaultVolume;
    }
    if (defPan) {
        *defPan = d.mDefaultPan;
    }
    if (defPri) {
        *defPri = d.mDefaultPriority;
    }
    return 1;
}

FMOD_API unsigned FSOUND_Sample_GetMode(FSOUND_SAMPLE* sample)
{
    Guard guard(Lib().mMixer.Lock());
    return Known(sample) ? sample->mData->mMode : 0;
}

FMOD_API int FSOUND_PlaySound(int channel, FSOUND_SAMPLE* sample)
{
    Guard guard(Lib().mMixer.Lock());
    int index = ChooseChannel(channel);
    if (!Known(sample) || index < 0) {
        return -1;
    }
    Channel& c = Lib().mChannels[index];
    // Whatever the slot held is stopped and removed from the mixer before the new voice replaces
    // it.
    ClearChannel(c);
    const SampleData& d = *sample->mData;
    c.mOwned = std::make_unique<MusicVoice>(std::make_unique<SampleSource>(sample->mData));
    c.mVoice = c.mOwned.get();
    c.mSample = sample;
    // Only a sample whose mode has the loop bit starts looping, which in this module means one
    // made by FSOUND_Sample_Alloc with that bit.
    c.mVoice->Source().SetLooping((d.mMode & FSOUND_LOOP_NORMAL) != 0);
    c.mVoice->mVolume = std::clamp(d.mDefaultVolume, 0, 255) / 255.0f;
    // Centres the 0-255 pan on 128: 128 gives 0 and 255 gives 1.
    c.mVoice->mPan = (std::clamp(d.mDefaultPan, 0, 255) - 128) / 127.0f;
    c.mVoice->Play();
    Lib().mMixer.Add(c.mVoice);
    return index;
}

FMOD_API signed char FSOUND_StopSound(int channel)
{
    return WithChannel(channel, static_cast<signed char>(0), [](Channel& c) {
        // The voice stays in the channel, so later calls on it still succeed until ChooseChannel
        // hands the slot out again.
        c.mVoice->Stop();
        return static_cast<signed char>(1);
    });
}

FMOD_API signed char FSOUND_SetVolume(int channel, int volume)
{
    return WithChannel(channel, static_cast<signed char>(0), [&](Channel& c) {
        c.mVoice->mVolume = Percent(volume);
        return static_cast<signed char>(1);
    });
}

FMOD_API signed char FSOUND_SetPaused(int channel, signed char paused)
{
    return WithChannel(channel, static_cast<signed char>(0), [&](Channel& c) {
        // Unpausing resumes a paused voice only. Without the state check, it would also start a
        // channel that had been stopped.
        if (paused) {
            c.mVoice->Pause();
        } else if (c.mVoice->GetState() == MusicVoice::State::Paused) {
            c.mVoice->Play();
        }
        return static_cast<signed char>(1);
    });
}

FMOD_API signed char FSOUND_SetLoopMode(int channel, unsigned loopMode)
{
    return WithChannel(channel, static_cast<signed char>(0), [&](Channel& c) {
        // FSOUND_LOOP_OFF wins when both bits are given: 0x02 loops, 0x03 does not.
        c.mVoice->Source().SetLooping((loopMode & FSOUND_LOOP_NORMAL) != 0 && !(loopMode & FSOUND_LOOP_OFF));
        return static_cast<signed char>(1);
    });
}

FMOD_API signed char FSOUND_IsPlaying(int channel)
{
    return WithChannel(channel, static_cast<signed char>(0), [](Channel& c) {
        // A paused channel reports 0, as only the Playing state counts.
        return static_cast<signed char>(c.mVoice->GetState() == MusicVoice::State::Playing);
    });
}

FMOD_API FSOUND_STREAM* FSOUND_Stream_OpenFile(const char* fileName, unsigned mode, int memLength)
{
    (void)memLength;
    std::unique_ptr<MusicSource> source = OpenStreamFile(fileName);
    if (!source) {
        return nullptr;
    }
    source->SetLooping((mode & FSOUND_LOOP_NORMAL) != 0);
    Guard guard(Lib().mMixer.Lock());
    auto* stream = new FSOUND_STREAM{std::make_unique<MusicVoice>(std::move(source))};
    Lib().mStreams.insert(stream);
    return stream;
}

FMOD_API signed char FSOUND_Stream_Close(FSOUND_STREAM* stream)
{
    Guard guard(Lib().mMixer.Lock());
    if (!Known(stream)) {
        return 0;
    }
    // The channel borrows the stream's voice, so it must let go, and the mixer with it, before the
    // delete below destroys that voice.
    for (auto& [index, c] : Lib().mChannels) {
        if (c.mStream == stream) {
            ClearChannel(c);
        }
    }
    Lib().mStreams.erase(stream);
    delete stream;
    return 1;
}

FMOD_API int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream)
{
    Guard guard(Lib().mMixer.Lock());
    int index = ChooseChannel(channel);
    if (!Known(stream) || index < 0) {
        return -1;
    }
    // A stream has a single voice, so it leaves its old channel first; otherwise two slots would
    // share the voice and it would be added to the mixer twice. The target was chosen before this:
    // a stream playing on 0 and replayed with FSOUND_FREE moves to the next free slot, such as 1.
    for (auto& [i, c] : Lib().mChannels) {
        if (c.mStream == stream) {
            ClearChannel(c);
        }
    }
    Channel& c = Lib().mChannels[index];
    ClearChannel(c);
    c.mVoice = stream->mVoice.get();
    c.mStream = stream;
    c.mVoice->Seek(0);
    c.mVoice->Play();
    Lib().mMixer.Add(c.mVoice);
    return index;
}

FMOD_API FMUSIC_MODULE* FMUSIC_LoadSong(const char* name)
{
    std::FILE* f = OpenModuleFile(name, "rb");
    if (!f) {
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long size = std::ftell(f);
        if (size > 0 && std::fseek(f, 0, SEEK_SET) == 0) {
            bytes.resize(static_cast<size_t>(size));
            // A short read empties the buffer, so the tracker never sees half a file; an empty or
            // unreadable file also arrives at the loader with size 0.
            if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
                bytes.clear();
            }
        }
    }
    std::fclose(f);
    std::unique_ptr<TrackerSource> tracker = TrackerSource::Load(bytes.data(), bytes.size());
    if (!tracker) {
        return nullptr;
    }
    Guard guard(Lib().mMixer.Lock());
    auto* song = new FMUSIC_MODULE;
    // The pointer must be taken before the move below, which leaves tracker null.
    song->mTracker = tracker.get();
    song->mVoice = std::make_unique<MusicVoice>(std::move(tracker));
    // A new song loops until FMUSIC_SetLooping is called with a value other than 2.
    song->mTracker->SetLooping(true);
    Lib().mSongs.insert(song);
    // A song joins the mixer once, at loading; playing and stopping only change its voice's state.
    Lib().mMixer.Add(song->mVoice.get());
    return song;
}

// The song counterpart of WithChannel: it locks, checks the handle, and turns the body's bool into
// 1 or 0. An unknown song gives 0 without running the body.
template <class F> signed char WithSong(FMUSIC_MODULE* song, F&& body)
{
    Guard guard(Lib().mMixer.Lock());
    if (!Known(song)) {
        return 0;
    }
    return body(*song) ? 1 : 0;
}

FMOD_API signed char FMUSIC_PlaySong(FMUSIC_MODULE* song)
{
    return WithSong(song, [](FMUSIC_MODULE& s) {
        s.mVoice->Seek(0);
        s.mVoice->Play();
        return true;
    });
}

FMOD_API signed char FMUSIC_StopSong(FMUSIC_MODULE* song)
{
    return WithSong(song, [](FMUSIC_MODULE& s) {
        s.mVoice->Stop();
        return true;
    });
}

FMOD_API signed char FMUSIC_SetLooping(FMUSIC_MODULE* song, signed char looping)
{
    return WithSong(song, [&](FMUSIC_MODULE& s) {
        s.mTracker->SetLooping(looping == FMUSIC_LOOP);
        return true;
    });
}

FMOD_API signed char FMUSIC_SetOrder(FMUSIC_MODULE* song, int order)
{
    return WithSong(song, [&](FMUSIC_MODULE& s) {
        // With 10 orders, 0 to 9 are accepted; a refused order leaves the playing position alone.
        if (order < 0 || order >= s.mTracker->NumOrders()) {
            return false;
        }
        // The rewind comes before the jump, since afterwards it would undo it. FMUSIC_PlaySong
        // rewinds as well, so a start order should be set after that call.
        s.mVoice->Seek(0);
        return s.mTracker->SetOrderRow(order, 0);
    });
}

FMOD_API signed char FMUSIC_SetPaused(FMUSIC_MODULE* song, signed char paused)
{
    return WithSong(song, [&](FMUSIC_MODULE& s) {
        if (paused) {
            s.mVoice->Pause();
        } else if (s.mVoice->GetState() == MusicVoice::State::Paused) {
            s.mVoice->Play();
        }
        return true;
    });
}

FMOD_API signed char FMUSIC_SetMasterVolume(FMUSIC_MODULE* song, int volume)
{
    return WithSong(song, [&](FMUSIC_MODULE& s) {
        s.mVoice->mVolume = Percent(volume);
        return true;
    });
}

FMOD_API signed char FMUSIC_IsPlaying(FMUSIC_MODULE* song)
{
    return WithSong(song,
                    [](FMUSIC_MODULE& s) { return s.mVoice->GetState() == MusicVoice::State::Playing; });
}

// The order the song is playing (-1 for no song).
FMOD_API int FMUSIC_GetOrder(FMUSIC_MODULE* song)
{
    Guard guard(Lib().mMixer.Lock());
    return Known(song) ? song->mTracker->CurrentOrder() : -1;
}

// Plays the channel at another rate (100-705600 Hz): pitch and length change together.
FMOD_API signed char FSOUND_SetFrequency(int channel, int frequency)
{
    return WithChannel(channel, static_cast<signed char>(0), [&](Channel& c) {
        if (frequency < 100 || frequency > 705600) {
            return static_cast<signed char>(0);
        }
        c.mVoice->mFrequency = static_cast<uint32_t>(frequency);
        return static_cast<signed char>(1);
    });
}

// Speeds the song up or slows it down (0.01-10, 1 = as written), its pitch with it.
FMOD_API signed char FMUSIC_SetMasterSpeed(FMUSIC_MODULE* song, float speed)
{
    return WithSong(song, [&](FMUSIC_MODULE& s) {
        // Written as a negated range so that NaN is refused too: each comparison with NaN is
        // false, while testing for speed < 0.01 would let it through.
        if (!(speed >= 0.01f && speed <= 10.0f)) {
            return false;
        }
        // The speed becomes a playback rate, so 0.5 plays the song at half of TrackerSource::RATE.
        s.mVoice->mFrequency = static_cast<uint32_t>(TrackerSource::RATE * speed);
        return true;
    });
}
