#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// Buffer limits as the framework's sound code expects them of a sound card driver.
constexpr int32_t SOUND_VOLUME_MIN = -10000; // hundredths of a decibel; the minimum is silence
constexpr int32_t SOUND_VOLUME_MAX = 0;
constexpr int32_t SOUND_PAN_LEFT = -10000;
constexpr int32_t SOUND_PAN_RIGHT = 10000;
constexpr uint32_t SOUND_FREQUENCY_MIN = 100;
constexpr uint32_t SOUND_FREQUENCY_MAX = 100000;
constexpr uint32_t SOUND_FREQUENCY_ORIGINAL = 0; // SetFrequency(0) returns to the data's own rate
constexpr uint32_t SOUND_MIX_RATE = 44100;
constexpr uint32_t SOUND_BUFFER_MAX_BYTES = 0x0FFFFFFF;

// Cooperative levels; every level is accepted, the values only keep the callers' meaning.
constexpr int SOUND_LEVEL_NORMAL = 1;
constexpr int SOUND_LEVEL_PRIORITY = 2;

struct PcmFormat
{
    uint16_t mChannels = 1;
    uint32_t mRate = 22050;
    uint16_t mBits = 16;

    uint16_t BlockAlign() const { return static_cast<uint16_t>(mChannels * mBits / 8); }
    // 1 or 2 channels, 8 or 16 bits, a rate a buffer can play at.
    bool IsValid() const;
};

class SoundMixer;

// One playable copy of PCM data; duplicates share the data but keep their own position and settings.
class SoundBuffer
{
public:
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    const PcmFormat& Format() const { return mFormat; }
    uint32_t Size() const { return mSize; }

    // The whole PCM data for filling or reading back; the mixer reads it only while the buffer plays.
    uint8_t* Lock();
    bool Unlock();

    // Values outside the ranges above are refused and the previous value stays.
    bool SetVolume(int32_t hundredthsDb);
    int32_t GetVolume() const;
    bool SetPan(int32_t pan);
    int32_t GetPan() const;
    bool SetFrequency(uint32_t hz);
    uint32_t GetFrequency() const;

    bool Play(bool looping);
    void Stop();
    bool SetCurrentPosition(uint32_t byteOffset);
    uint32_t GetCurrentPosition() const;
    bool IsPlaying() const;
    bool IsLooping() const;

private:
    friend class SoundDevice;
    friend class SoundMixer;
    struct Data;
    SoundBuffer(std::shared_ptr<SoundMixer> mixer, std::shared_ptr<Data> data, const PcmFormat& format,
                uint32_t size);

    std::shared_ptr<SoundMixer> mMixer;
    std::shared_ptr<Data> mData;
    PcmFormat mFormat;
    uint32_t mSize;
    // Fields below are shared with the mixing thread and guarded by the mixer's lock.
    int32_t mVolume = 0;
    int32_t mPan = 0;
    uint32_t mFrequency;
    float mGainLeft = 1.0f;
    float mGainRight = 1.0f;
    uint64_t mPosition = 0; // in frames, 32.32 fixed point
    bool mPlaying = false;
    bool mLooping = false;
};

// The process's own output gain (0..1), the stand-in for the wave-out master volume: every output of the
// program applies it, and the desktop's mixer is never touched.
void SetWaveOutVolume(double gain);
double GetWaveOutVolume();

// How the program's audio output plays: through one SDL audio device, render-only (no device; tests take the
// mix with RenderSoundOutput), or refusing (a machine without sound: nothing can join it).
enum class SoundOutputMode
{
    Output,
    RenderOnly,
    Refuse,
};
void SetSoundOutputMode(SoundOutputMode mode);

// The program's one audio output. The effects' mixer and each music module join it as sources; their
// frames are summed into one 44100 Hz stereo stream, kept inside full scale by a limiter, and played
// through one SDL audio device opened while any source is joined. So the player hears one stream, which
// a recording (SDL's disk driver, a sound server's monitor) takes whole.
// A source adds frames of interleaved stereo into acc, full scale being 32767.
using SoundSourceFn = void (*)(void* user, float* acc, uint32_t frames);
// False when the mode refuses or the device cannot be opened; a user joins at most once.
bool JoinSoundOutput(const char* name, SoundSourceFn source, void* user);
// Once it returns, the source is no longer called; the device closes with its last source.
void LeaveSoundOutput(void* user);
bool SoundOutputHasDevice();

// Ceiling of the output's limiter: the sum never leaves full scale, and a sum that would is turned down
// whole (both channels by one gain, so pans stay), never clipped or wrapped.
constexpr float SOUND_OUTPUT_CEILING = 32112.0f; // 0.98 of full scale

// Render-only mode: mixes the next frames of every source as the device would play them, and hands back
// each source's own frames (before summing and limiting) by the name it joined with, so that a test can
// tell the effects from the music in what the player hears.
struct SoundShare
{
    std::string mName;
    std::vector<float> mFrames;
};
void RenderSoundOutput(int16_t* out, uint32_t frames, std::vector<SoundShare>& shares);

// The sound card: creates buffers and mixes every playing one into one 44100 Hz stereo stream.
class SoundDevice
{
public:
    // withOutput joins the program's audio output; without it the device only renders on request (tests).
    // Returns null when the output cannot be joined.
    static std::unique_ptr<SoundDevice> Create(bool withOutput);
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    bool SetCooperativeLevel(void* window, int level);

    // Null for an invalid format or size.
    std::unique_ptr<SoundBuffer> CreateBuffer(const PcmFormat& format, uint32_t bytes);
    // A new stopped buffer over the same data, with the source's volume, pan and frequency.
    std::unique_ptr<SoundBuffer> Duplicate(const SoundBuffer& source);

    // Mixes the next frames of every playing buffer into interleaved 16-bit stereo.
    void Render(int16_t* out, uint32_t frames);

    // Joined to an output that plays through a device.
    bool HasOutput() const { return mJoined && SoundOutputHasDevice(); }

private:
    SoundDevice();
    std::shared_ptr<SoundMixer> mMixer;
    bool mJoined = false;
};

// A device joined to the program's output in the current mode; null when the mode refuses or the output
// cannot be opened.
std::unique_ptr<SoundDevice> CreateDefaultSoundDevice();

// The "dsound.dll" pseudo-module exports "DirectSoundCreate" of this type: a new default device in *device,
// owned by the caller; 0 on success, SOUND_ERR_NODRIVER when there is no output.
using DirectSoundCreateProc = int32_t (*)(const void* guid, SoundDevice** device, void* outer);
constexpr int32_t SOUND_ERR_NODRIVER = static_cast<int32_t>(0x88780078u);

} // namespace Platform
