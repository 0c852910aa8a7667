/*
 * Mixes PCM buffers in software and feeds the result into the program's single audio stream. A
 * playing buffer sits in its device's SoundMixer, which resamples it to the common rate; a device
 * created with output joins that mixer to the process-wide SoundOutput as one source. SDL's thread
 * pulls blocks through SoundOutput::Render, which runs the sources in turn, limits their sum and
 * converts it to 16 bits. Locks nest in one order: mDeviceLock, mMixLock, then a mixer's mLock.
 * Code holding a later one must not take an earlier one.
 */
#include "platform/SoundDevice.h"

#include "platform/Modules.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

namespace Platform {

bool PcmFormat::IsValid() const
{
    return (mChannels == 1 || mChannels == 2) && (mBits == 8 || mBits == 16) && mRate >= SOUND_FREQUENCY_MIN &&
           mRate <= SOUND_FREQUENCY_MAX;
}

struct SoundBuffer::Data
{
    // Sized once in CreateBuffer and not resized after, so the pointer from Lock stays valid while
    // a buffer sharing the data lives.
    std::vector<uint8_t> mBytes;
};

// Shared by the device and its buffers so that a buffer outliving its device stays harmless.
class SoundMixer
{
public:
    std::mutex mLock;
    // Not owned, guarded by mLock; a buffer takes itself out when it stops or is destroyed.
    std::vector<SoundBuffer*> mPlaying;

    // The caller holds mLock. A buffer listed twice would be mixed twice and advance at double
    // speed, hence the search.
    void Start(SoundBuffer* buffer)
    {
        if (std::find(mPlaying.begin(), mPlaying.end(), buffer) == mPlaying.end())
            mPlaying.push_back(buffer);
    }
    void Remove(SoundBuffer* buffer) { std::erase(mPlaying, buffer); }
    // Adds the next frames of every playing buffer, output gain applied, into acc.
    void MixInto(float* acc, uint32_t frames);
    void Mix(int16_t* out, uint32_t frames);
};

namespace {

// Atomic because the mixing thread reads it, once per block, while other threads may set it.
std::atomic<double> gWaveOutVolume{1.0};
// Read only when a source joins, so a change does not touch a device already open.
std::atomic<SoundOutputMode> gOutputMode{SoundOutputMode::Output};

// Attenuation in hundredths of a decibel to a linear factor; the minimum is true silence.
float DbToGain(int32_t hundredths)
{
    if (hundredths <= SOUND_VOLUME_MIN)
        return 0.0f;
    // 20 dB is a factor of ten, and 20 dB is 2000 hundredths: -2000 gives 0.1, -600 about 0.5.
    return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

// Yields 16-bit range whatever the format: an 8-bit 0 becomes -32768, 128 becomes 0 and 255
// becomes 32512. Mono data answers both channels with the same sample.
int32_t SampleAt(const uint8_t* bytes, const PcmFormat& format, uint64_t frame, int channel)
{
    int ch = format.mChannels == 2 ? channel : 0;
    if (format.mBits == 8)
        return (static_cast<int32_t>(bytes[frame * format.mChannels + ch]) - 128) * 256;
    const uint8_t* p = bytes + (frame * format.mChannels + ch) * 2;
    // Assembled low byte first, so neither alignment nor host byte order matters; the cast through
    // 16 bits restores the sign (FF FF is -1).
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

} // namespace

void SoundMixer::MixInto(float* mix, uint32_t frames)
{
    // Buffers are summed in 32 bits, so several loud ones can pass the 16-bit range without
    // wrapping.
    std::vector<int32_t> acc(static_cast<size_t>(frames) * 2, 0);
    // Held for the whole block: setting changes take effect between blocks, and a buffer's
    // destructor waits until the block is done.
    std::lock_guard<std::mutex> lock(mLock);
    // The index advances only when the buffer stays, since an erase moves the next one into its
    // place.
    for (size_t i = 0; i < mPlaying.size();) {
        SoundBuffer* b = mPlaying[i];
        const PcmFormat& f = b->mFormat;
        // A trailing partial frame is dropped; data shorter than one frame gives 0 and finishes at
        // once.
        uint64_t total = b->mSize / f.BlockAlign();
        const uint8_t* bytes = b->mData->mBytes.data();
        // 32.32 step so that pitch changes resample exactly and repeatably.
        uint64_t step = (static_cast<uint64_t>(b->mFrequency) << 32) / SOUND_MIX_RATE;
        bool finished = total == 0;
        for (uint32_t n = 0; n < frames && !finished; ++n) {
            uint64_t frame = b->mPosition >> 32;
            if (frame >= total) {
                // The rest of the block stays silent for this buffer, as acc began at zero.
                if (!b->mLooping) {
                    finished = true;
                    break;
                }
                // A step can exceed the whole sound (a short loop played fast): wrap by the remainder.
                b->mPosition %= total << 32;
                frame = b->mPosition >> 32;
            }
            // Interpolation needs the following frame: a loop blends its last frame into its
            // first, a one-shot sound holds its last.
            uint64_t next = frame + 1 < total ? frame + 1 : (b->mLooping ? 0 : frame);
            int64_t frac = static_cast<int64_t>((b->mPosition >> 16) & 0xFFFF);
            for (int ch = 0; ch < 2; ++ch) {
                int64_t s0 = SampleAt(bytes, f, frame, ch);
                int64_t s1 = SampleAt(bytes, f, next, ch);
                // With s0 = 100, s1 = 300 and frac = 0x8000 this gives 200. The product can pass
                // 32 bits, hence the 64-bit operands.
                int32_t s = static_cast<int32_t>(s0 + (((s1 - s0) * frac) >> 16));
                float gain = ch == 0 ? b->mGainLeft : b->mGainRight;
                acc[n * 2 + ch] += static_cast<int32_t>(static_cast<float>(s) * gain);
            }
            // A 22050 Hz buffer steps by half a frame, so each source frame serves two output
            // frames.
            b->mPosition += step;
            // Wrapping here as well keeps the position a loop reports inside the data between
            // blocks. A one-shot sound that ends exactly with the block is retired in the next
            // one.
            if (b->mLooping && b->mPosition >= total << 32)
                b->mPosition %= total << 32;
        }
        if (finished) {
            // Rewound, so the next Play starts from the beginning; Stop, by contrast, leaves the
            // position.
            b->mPlaying = false;
            b->mPosition = 0;
            mPlaying.erase(mPlaying.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    float outputGain = static_cast<float>(gWaveOutVolume.load());
    // Added, not assigned, because acc may already hold other sources' frames.
    for (size_t i = 0; i < acc.size(); ++i)
        mix[i] += static_cast<float>(acc[i]) * outputGain;
}

// The device's own rendering bypasses SoundOutput and its limiter, so a sum beyond 16 bits is
// clipped here.
void SoundMixer::Mix(int16_t* out, uint32_t frames)
{
    std::vector<float> mix(static_cast<size_t>(frames) * 2, 0.0f);
    MixInto(mix.data(), frames);
    for (size_t i = 0; i < mix.size(); ++i)
        out[i] = static_cast<int16_t>(std::clamp(mix[i], -32768.0f, 32767.0f));
}

SoundBuffer::SoundBuffer(std::shared_ptr<SoundMixer> mixer, std::shared_ptr<Data> data, const PcmFormat& format,
                         uint32_t size)
    : mMixer(std::move(mixer)), mData(std::move(data)), mFormat(format), mSize(size), mFrequency(format.mRate)
{
}

SoundBuffer::~SoundBuffer()
{
    // Waits out a block in progress, so the mixer never reads a destroyed buffer. The guard is
    // released before the mMixer member goes, and with it perhaps the mutex.
    std::lock_guard<std::mutex> lock(mMixer->mLock);
    mMixer->Remove(this);
}

// Takes no mutex and makes no copy: writes go straight to the shared bytes, are heard in all
// duplicates, and leave Unlock nothing to do.
uint8_t* SoundBuffer::Lock() { return mData->mBytes.data(); }

bool SoundBuffer::Unlock() { return true; }

bool SoundBuffer::SetVolume(int32_t hundredthsDb)
{
    if (hundredthsDb < SOUND_VOLUME_MIN || hundredthsDb > SOUND_VOLUME_MAX)
        return false;
    std::lock_guard<std::mutex> lock(mMixer->mLock);
    mVolume = hundredthsDb;
    float base = DbToGain(mVolume);
    // Pan only attenuates the opposite side. Volume -600 with pan 1000 gives about 0.5 on the
    // right and 0.5 * 0.316 = 0.158 on the left; full pan silences the far channel.
    mGainLeft = base * (mPan > 0 ? DbToGain(-mPan) : 1.0f);
    mGainRight = base * (mPan < 0 ? DbToGain(mPan) : 1.0f);
    return true;
}

int32_t SoundBuffer::GetVolume() const
{
    std::lock_guard<std::mutex> lock(mMixer->mLock);
    return mVolume;
}

bool SoundBuffer::SetPan(int32_t pan)
{
    if (pan < SOUND_PAN_LEFT || pan > SOUND_PAN_RIGHT)
        return false;
    {
        // The scope must end before GetVolume and SetVolume, which take the same non-recursive
        // mutex. SetVolume then recomputes both gains from the new pan.
        std::lock_guard<std::mutex> lock(mMixer->mLock);
        mPan = pan;
    }
    return SetVolume(GetVolume());
}

int32_t SoundBuffer::GetPan() const
{
    std::lock_guard<std::mutex> lock(mMixer->mLock);
    return mPan;
}

bool SoundBuffer::SetFrequency(uint32_t hz)
{
    // Replaced before the range check, which would refuse 0.
    if (hz == SOUND_FREQUENCY_ORIGINAL)
        hz = mFormat.mRate;
    if (hz < SOUND_FREQUENCY_MIN || hz > SOUND_FREQUENCY_MAX)
        return false;
    std::lock_guard<std::mutex> lock(mMixer->mLock);
    mFrequency = hz;
    return true;
}

uint32_t SoundBuffer::GetFrequency() const
{
    std::lock_guard<std::mutex> lock(mMixer->mLock);
    return mFrequency;
}

// Does not rewind: a stopped buffer resumes where it was, and one already playing only changes its
// looping flag.
bool SoundBuffer::Play(bool looping)
{
    std::lock_guard<std::mutex> lock(mMixer->mLock);
    mLooping = looping;
    mPlaying = true;
    mMixer->Start(this);
    return true;
}

void SoundBuffer::Stop()
{
    std::lock_guard<std::mutex> lock(mMixer->mLock);
    mPlaying = false;
    mMixer->Remove(this);
}

bool SoundBuffer::SetCurrentPosition(uint32_t byteOffset)
{
    // An offset equal to the size is accepted: a one-shot sound then ends at once, a loop wraps to
    // its start.
    if (byteOffset > mSize)
        return false;
    std::lock_guard<std::mutex> lock(mMixer->mLock);
    // Rounds down to a whole frame: in 16-bit stereo, offset 10 becomes frame 2, which reads back
    // as 8.
    mPosition = static_cast<uint64_t>(byteOffset / mFormat.BlockAlign()) << 32;
    return true;
}

uint32_t SoundBuffer::GetCurrentPosition() const
{
    std::lock_guard<std::mutex> lock(mMixer->mLock);
    return static_cast<uint32_t>((mPosition >> 32) * mFormat.BlockAlign());
}

bool SoundBuffer::IsPlaying() const
{
    std::lock_guard<std::mutex> lock(mMixer->mLock);
    return mPlaying;
}

bool SoundBuffer::IsLooping() const
{
    std::lock_guard<std::mutex> lock(mMixer->mLock);
    // mLooping keeps its value after Stop, so it counts only while playing.
    return mPlaying && mLooping;
}

SoundDevice::SoundDevice() : mMixer(std::make_shared<SoundMixer>()) {}

namespace {
void MixEffects(void* user, float* acc, uint32_t frames) { static_cast<SoundMixer*>(user)->MixInto(acc, frames); }
} // namespace

std::unique_ptr<SoundDevice> SoundDevice::Create(bool withOutput)
{
    std::unique_ptr<SoundDevice> device(new SoundDevice());
    if (withOutput) {
        // The output gets a raw pointer and no share of ownership, so the destructor must leave
        // with this same pointer before the mixer is released. On failure mJoined stays false and
        // the destructor leaves nothing.
        if (!JoinSoundOutput("sound", MixEffects, device->mMixer.get()))
            return nullptr;
        device->mJoined = true;
    }
    return device;
}

SoundDevice::~SoundDevice()
{
    if (mJoined)
        LeaveSoundOutput(mMixer.get());
}

bool SoundDevice::SetCooperativeLevel(void*, int) { return true; }

std::unique_ptr<SoundBuffer> SoundDevice::CreateBuffer(const PcmFormat& format, uint32_t bytes)
{
    if (!format.IsValid() || bytes == 0 || bytes > SOUND_BUFFER_MAX_BYTES)
        return nullptr;
    auto data = std::make_shared<SoundBuffer::Data>();
    // Silence in either format: 8-bit samples are unsigned and centred on 0x80.
    data->mBytes.assign(bytes, format.mBits == 8 ? 0x80 : 0);
    return std::unique_ptr<SoundBuffer>(new SoundBuffer(mMixer, std::move(data), format, bytes));
}

std::unique_ptr<SoundBuffer> SoundDevice::Duplicate(const SoundBuffer& source)
{
    std::unique_ptr<SoundBuffer> copy(new SoundBuffer(mMixer, source.mData, source.mFormat, source.mSize));
    // The source should belong to this device, as it is this mixer's lock that guards the copied
    // fields. Position and looping are not copied.
    std::lock_guard<std::mutex> lock(mMixer->mLock);
    copy->mVolume = source.mVolume;
    copy->mPan = source.mPan;
    copy->mFrequency = source.mFrequency;
    copy->mGainLeft = source.mGainLeft;
    copy->mGainRight = source.mGainRight;
    return copy;
}

void SoundDevice::Render(int16_t* out, uint32_t frames) { mMixer->Mix(out, frames); }

void SetWaveOutVolume(double gain) { gWaveOutVolume = std::clamp(gain, 0.0, 1.0); }

double GetWaveOutVolume() { return gWaveOutVolume; }

void SetSoundOutputMode(SoundOutputMode mode) { gOutputMode = mode; }

namespace {

// One gain for both channels: instant when the sum would pass the ceiling, back to 1 over about a tenth of
// a second. Without look-ahead the first loud frame is turned down on the spot, so the output never
// passes the ceiling.
class Limiter
{
public:
    void Apply(float* frames, uint32_t count)
    {
        for (uint32_t n = 0; n < count; ++n) {
            float& left = frames[n * 2];
            float& right = frames[n * 2 + 1];
            float peak = std::max(std::fabs(left), std::fabs(right));
            float allowed = peak > SOUND_OUTPUT_CEILING ? SOUND_OUTPUT_CEILING / peak : 1.0f;
            // The gain recovers by 1/4410 of its distance to 1 per frame but never exceeds what
            // this frame allows. A peak of 64224 allows 0.5, and the next quiet frame gets about
            // 0.5001.
            mGain = std::min(allowed, mGain + (1.0f - mGain) * RELEASE);
            left *= mGain;
            right *= mGain;
        }
    }

private:
    static constexpr float RELEASE = 1.0f / (0.1f * SOUND_MIX_RATE);
    // Carried from block to block, so the gain does not jump at block edges.
    float mGain = 1.0f;
};

class SoundOutput
{
public:
    bool Join(const char* name, SoundSourceFn source, void* user)
    {
        // Held throughout, so no other join can slip in between the duplicate check and the push,
        // though mMixLock is released between them.
        std::lock_guard<std::mutex> device(mDeviceLock);
        SoundOutputMode mode = gOutputMode.load();
        if (mode == SoundOutputMode::Refuse || source == nullptr)
            return false;
        {
            std::lock_guard<std::mutex> lock(mMixLock);
            for (const Source& s : mSources) {
                if (s.mUser == user)
                    return false;
            }
        }
        // Opened before the source is added, so a failure leaves the list unchanged. The callback
        // may already run and renders silence until the push.
        if (mode == SoundOutputMode::Output && mDevice == 0 && !OpenDevice())
            return false;
        std::lock_guard<std::mutex> lock(mMixLock);
        mSources.push_back({name != nullptr ? name : "", source, user});
        return true;
    }

    void Leave(void* user)
    {
        std::lock_guard<std::mutex> device(mDeviceLock);
        bool last = false;
        {
            // Taking this lock waits for the block being mixed, which is why the source is not
            // called afterwards. A source must therefore not join or leave from inside its own
            // mixing function.
            std::lock_guard<std::mutex> lock(mMixLock);
            std::erase_if(mSources, [user](const Source& s) { return s.mUser == user; });
            last = mSources.empty();
            if (last)
                mLimiter = Limiter(); // the next source starts a stream of its own
        }
        // Closed outside the mixing lock: closing waits for the callback, which takes it.
        if (last && mDevice != 0) {
            SDL_CloseAudioDevice(mDevice);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            mDevice = 0;
        }
    }

    bool HasDevice()
    {
        std::lock_guard<std::mutex> device(mDeviceLock);
        return mDevice != 0;
    }

    // Each call continues the same stream, as sources and limiter move on. With shares, each
    // source first mixes into its own zeroed block, which is then added to the sum.
    void Render(int16_t* out, uint32_t frames, std::vector<SoundShare>* shares)
    {
        std::lock_guard<std::mutex> lock(mMixLock);
        mMix.assign(static_cast<size_t>(frames) * 2, 0.0f);
        if (shares != nullptr)
            shares->clear();
        for (const Source& s : mSources) {
            if (shares == nullptr) {
                s.mMix(s.mUser, mMix.data(), frames);
                continue;
            }
            SoundShare& share = shares->emplace_back();
            share.mName = s.mName;
            share.mFrames.assign(mMix.size(), 0.0f);
            s.mMix(s.mUser, share.mFrames.data(), frames);
            for (size_t i = 0; i < mMix.size(); ++i)
                mMix[i] += share.mFrames[i];
        }
        mLimiter.Apply(mMix.data(), frames);
        // The limiter already keeps the sum under its ceiling; the clamp bounds the conversion
        // regardless.
        for (size_t i = 0; i < mMix.size(); ++i)
            out[i] = static_cast<int16_t>(std::lround(std::clamp(mMix[i], -32768.0f, 32767.0f)));
    }

private:
    struct Source
    {
        std::string mName;
        SoundSourceFn mMix;
        void* mUser;
    };

    static void SDLCALL Callback(void* user, Uint8* stream, int len)
    {
        // len counts bytes, and a stereo 16-bit frame has four: 4096 bytes are 1024 frames.
        static_cast<SoundOutput*>(user)->Render(reinterpret_cast<int16_t*>(stream),
                                                static_cast<uint32_t>(len) / 4, nullptr);
    }

    // The caller holds mDeviceLock. Each successful subsystem init is paired with one quit, here
    // on failure or in Leave.
    bool OpenDevice()
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        SDL_AudioSpec want{};
        want.freq = SOUND_MIX_RATE;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = Callback;
        want.userdata = this;
        // With no changes allowed, SDL converts for the hardware itself, so the callback gets
        // exactly the format asked for.
        SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (id == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        mDevice = id;
        // SDL opens devices paused; this starts the callbacks.
        SDL_PauseAudioDevice(id, 0);
        return true;
    }

    std::mutex mDeviceLock; // joining and leaving, and the device's opening and closing
    std::mutex mMixLock;    // the sources and the limiter; held for each block mixed
    std::vector<Source> mSources;
    std::vector<float> mMix;
    Limiter mLimiter;
    SDL_AudioDeviceID mDevice = 0;
};

// Never destroyed: a module unloaded late at exit may still leave it.
SoundOutput& Output()
{
    static SoundOutput* output = new SoundOutput();
    return *output;
}

} // namespace

bool JoinSoundOutput(const char* name, SoundSourceFn source, void* user) { return Output().Join(name, source, user); }

void LeaveSoundOutput(void* user) { Output().Leave(user); }

bool SoundOutputHasDevice() { return Output().HasDevice(); }

void RenderSoundOutput(int16_t* out, uint32_t frames, std::vector<SoundShare>& shares)
{
    Output().Render(out, frames, &shares);
}

std::unique_ptr<SoundDevice> CreateDefaultSoundDevice() { return SoundDevice::Create(true); }

namespace {

int32_t DirectSoundCreate(const void*, SoundDevice** device, void*)
{
    if (device == nullptr)
        return SOUND_ERR_NODRIVER;
    *device = CreateDefaultSoundDevice().release();
    return *device != nullptr ? 0 : SOUND_ERR_NODRIVER;
}

const bool gDirectSoundRegistered = [] {
    // The typed variable makes the compiler check the signature before the cast erases it.
    DirectSoundCreateProc create = &DirectSoundCreate;
    RegisterBuiltinModule("dsound.dll", {{"DirectSoundCreate", reinterpret_cast<ModuleProc>(create)}});
    return true;
}();

} // namespace

} // namespace Platform
