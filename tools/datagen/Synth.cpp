/*
 * Turns each row's recipe into mono float samples by formula, and packs float samples into 16-bit
 * WAV bytes. SynthesiseSound computes one sample per pass; the noise generator, the phase and the
 * low-pass value carry over from sample to sample, so samples have to be made in order from the
 * first. Looping recipes then have their tail blended into their head, while the others go through
 * Normalise for fades and level. The noise is seeded from the row's id, so the same row gives the
 * same sound on each run. WavBytes is a separate last step that takes interleaved samples of any
 * channel count.
 */
#include "tools/datagen/Synth.h"

#include <algorithm>
#include <cmath>

namespace Lumo::DataGen {

namespace {

constexpr float PI = 3.14159265f;

struct Noise
{
    uint32_t mState;
    float Next()
    {
        // A linear congruential step whose modulus is the 32-bit wrap. The lowest bits of such a
        // generator repeat after short periods, so the output uses bits 8 to 23: 0 maps to -1 and
        // 65535 maps to +1.
        mState = mState * 1664525u + 1013904223u;
        return ((mState >> 8) & 0xFFFF) / 32767.5f - 1.0f;
    }
};

// Rises in a straight line from 0 to 1 over attack seconds, then falls exponentially, reaching
// about 0.37 one decay time later. Both branches meet at 1, so there is no step between them.
float Envelope(float t, float attack, float decay)
{
    return t < attack ? t / attack : std::exp(-(t - attack) / decay);
}

// A bell: a few inharmonic partials with their own decays.
float BellAt(float f, float t)
{
    return std::sin(2 * PI * f * t) * std::exp(-t * 6) +
           0.5f * std::sin(2 * PI * f * 2.76f * t) * std::exp(-t * 11) +
           0.25f * std::sin(2 * PI * f * 5.4f * t) * std::exp(-t * 18);
}

// Phase counts cycles, not radians: 0 gives 1, 0.25 gives 0 and 0.5 gives -1.
float Triangle(float phase)
{
    float p = phase - std::floor(phase);
    return 4 * std::fabs(p - 0.5f) - 1;
}

} // namespace

// The fade is held to half the buffer so that the two ramps do not overlap. At 22050 Hz, 2 ms is
// 44 samples, and the outermost sample at each end becomes exactly 0, which prevents a click. A
// silent buffer has peak 0 and stays silent instead of dividing by zero.
void Normalise(std::vector<float>& s, float level, int rate, float fadeMs)
{
    // Fade first, so that the peak that is brought to level is one the listener hears.
    size_t fade = std::min(s.size() / 2, size_t(rate * fadeMs / 1000));
    for (size_t i = 0; i < fade; ++i) {
        s[i] *= float(i) / fade;
        s[s.size() - 1 - i] *= float(i) / fade;
    }
    float peak = 0;
    for (float v : s)
        peak = std::max(peak, std::fabs(v));
    float k = peak > 0 ? level / peak : 0;
    for (float& v : s)
        v *= k;
}

std::vector<float> SynthesiseSound(const Row& row)
{
    const int rate = SOUND_RATE;
    // Lengths under 20 ms are raised to 20 ms, which is 441 samples, so n and dur are above zero
    // for the divisions below.
    size_t n = size_t(rate) * size_t(std::max(20, row.mMillis)) / 1000;
    std::vector<float> s(n, 0.0f);
    // The multiplication wraps and spreads neighbouring ids over distant seeds; id 0 starts from
    // 1.
    Noise noise{uint32_t(row.mId) * 2654435761u + 1};
    float f = float(std::max(1, row.mHertz));
    float dur = float(n) / rate;
    // Recipes whose pitch moves add fp / rate to phase for each sample, because sin(2 * PI * fp *
    // t) with a changing fp would bend the pitch by more than intended. The low-pass value moves a
    // fraction of the way to its input each time; a smaller fraction sounds duller.
    float lowpass = 0, phase = 0;
    bool loop = false;
    for (size_t i = 0; i < n; ++i) {
        float t = float(i) / rate;
        float v = 0;
        switch (row.mRecipe) {
        case Recipe::Bell:
        case Recipe::Spark:
            v = BellAt(f, t);
            if (row.mRecipe == Recipe::Spark)
                v = 0.5f * v + 0.4f * noise.Next() * std::exp(-t * 30);
            break;
        case Recipe::Chime: {
            // Three bell notes of a major triad, one after another.
            const float steps[3] = {1.0f, 1.26f, 1.5f};
            for (int k = 0; k < 3; ++k) {
                // The notes start at 0, a quarter and half of the duration, which leaves the last
                // one half the sound to ring out.
                float start = k * dur / 4;
                if (t >= start)
                    v += BellAt(f * steps[k], t - start) * 0.6f;
            }
            break;
        }
        case Recipe::Arp:
        case Recipe::Fanfare: {
            const float up[5] = {1.0f, 1.26f, 1.5f, 2.0f, 2.52f};
            int notes = row.mRecipe == Recipe::Arp ? 4 : 5;
            // One step more than there are notes, so the last note lasts two steps. With 4 notes
            // in 1 s a step is 0.2 s; at t = 0.9 the quotient 4 is held to note 3, whose local
            // time is then 0.3 s.
            float step = dur / (notes + 1);
            int k = std::min(notes - 1, int(t / step));
            float local = t - k * step;
            float fk = f * up[k];
            float env =
                Envelope(local, 0.005f, row.mRecipe == Recipe::Fanfare && k == notes - 1 ? 0.5f : 0.12f);
            // The oscillators run on t rather than local, so their phase jumps when the note
            // changes; the envelope is at 0 at that moment and hides the jump.
            v = env * (0.6f * Triangle(fk * t) + 0.3f * std::sin(2 * PI * 2 * fk * t));
            if (row.mRecipe == Recipe::Fanfare)
                v += env * 0.25f * (std::fmod(fk * t, 1.0f) < 0.5f ? 1.0f : -1.0f);
            break;
        }
        case Recipe::Tone:
            v = Envelope(t, 0.004f, dur / 3) * (std::sin(2 * PI * f * t) + 0.2f * std::sin(4 * PI * f * t));
            break;
        case Recipe::Click:
            v = std::exp(-t * 250) * (std::sin(2 * PI * f * t) + 0.3f * noise.Next());
            break;
        case Recipe::Pop: {
            // The pitch drops from three times f towards f with a time constant of 25 ms.
            float fp = f * (1 + 2 * std::exp(-t * 40));
            phase += fp / rate;
            v = std::exp(-t * 28) * std::sin(2 * PI * phase);
            break;
        }
        case Recipe::Thud: {
            float fp = f * (1 + 1.5f * std::exp(-t * 25));
            phase += fp / rate;
            lowpass += 0.15f * (noise.Next() - lowpass);
            v = std::exp(-t * 12) * (std::sin(2 * PI * phase) + 0.6f * lowpass * std::exp(-t * 30));
            break;
        }
        case Recipe::Rise:
        case Recipe::Fall: {
            float k = t / dur;
            // Rise climbs from f to 3f over the sound, and Fall sinks from f to half of f.
            float fp = row.mRecipe == Recipe::Rise ? f * (1 + 2 * k) : f * (1 - 0.5f * k);
            phase += fp / rate;
            v = Envelope(t, 0.01f, dur / 2) * (Triangle(phase) * 0.7f + 0.3f * std::sin(2 * PI * phase * 2));
            break;
        }
        case Recipe::Coin:
            // The bell is struck anew every 60 ms, alternating between f and 1.33 f, while the
            // last factor fades the whole series.
            v = BellAt(std::fmod(t, 0.12f) < 0.06f ? f : f * 1.33f, std::fmod(t, 0.06f)) * std::exp(-t * 2);
            break;
        case Recipe::Buzz:
            phase += f / rate;
            // A square wave whose loudness swings between 0.4 and 1 thirty times a second.
            v = Envelope(t, 0.01f, dur) * (std::fmod(phase, 1.0f) < 0.5f ? 0.6f : -0.6f) *
                (0.7f + 0.3f * std::sin(2 * PI * 30 * t));
            break;
        case Recipe::Choir:
            for (float m : {1.0f, 1.26f, 1.5f})
                v += std::sin(2 * PI * f * m * t + 0.3f * std::sin(2 * PI * 5 * t));
            v *= Envelope(t, 0.2f, dur / 2) * 0.4f;
            break;
        case Recipe::Explode:
            // The filter fraction shrinks from 0.22 towards 0.02, so the noise starts bright and
            // darkens as it dies away.
            lowpass += (0.02f + 0.2f * std::exp(-t * 4)) * (noise.Next() - lowpass);
            v = lowpass * std::exp(-t * 3.5f) * 3 + 0.5f * std::sin(2 * PI * f * t) * std::exp(-t * 8);
            break;
        case Recipe::Cymbal:
            v = noise.Next() * std::exp(-t * 4) * 0.6f;
            // Taking the low-passed signal away from the noise leaves its high part, the hiss.
            lowpass += 0.5f * (v - lowpass);
            v -= lowpass;
            break;
        case Recipe::Woosh: {
            // Half a sine, 0 at both ends and 1 in the middle; it drives both the filter's opening
            // and the volume.
            float k = std::sin(PI * t / dur);
            lowpass += (0.02f + 0.25f * k) * (noise.Next() - lowpass);
            v = lowpass * k;
            break;
        }
        case Recipe::Applause: {
            // Many short claps at random moments.
            float clap = noise.Next();
            v = clap * (0.4f + 0.6f * std::fabs(std::sin(t * 37) * std::sin(t * 23))) *
                Envelope(t, 0.2f, dur);
            break;
        }
        case Recipe::Bubbles: {
            float local = std::fmod(t, 0.09f);
            // int(t / 0.09f) is the bubble's index, so the sine gives each bubble one fixed pitch
            // factor between 0.7 and 1.3, while the 4 * local term makes it climb.
            float fb = f * (1 + 4 * local) * (1 + 0.3f * std::sin(float(int(t / 0.09f)) * 2.1f));
            v = std::sin(2 * PI * fb * local) * std::exp(-local * 40);
            break;
        }
        case Recipe::Gallop: {
            float beat = std::fmod(t, 0.4f);
            float hit = 0;
            for (float start : {0.0f, 0.09f, 0.18f})
                if (beat >= start)
                    hit += std::exp(-(beat - start) * 60) * std::sin(2 * PI * f * (beat - start));
            v = hit + 0.2f * noise.Next() * std::exp(-beat * 50);
            loop = true;
            break;
        }
        case Recipe::Neigh:
            phase += f * (1 + 0.3f * std::sin(2 * PI * 9 * t)) * (1.2f - 0.5f * t / dur) / rate;
            v = Envelope(t, 0.05f, dur / 2) * (Triangle(phase) + 0.3f * noise.Next());
            break;
        case Recipe::Gong:
            v = (std::sin(2 * PI * f * t) + 0.6f * std::sin(2 * PI * f * 2.4f * t) +
                 0.4f * std::sin(2 * PI * f * 3.9f * t)) *
                Envelope(t, 0.01f, dur / 3);
            break;
        case Recipe::Crackle: {
            // Fire: a low rumble with random crackles; built to loop without a seam.
            lowpass += 0.01f * (noise.Next() - lowpass);
            float crackle = noise.Next();
            // Only noise values beyond 0.985 pass, about 1.5 percent of the samples, which gives
            // sparse single clicks over the rumble.
            v = lowpass * 4 + (std::fabs(crackle) > 0.985f ? crackle : 0) * 0.8f;
            loop = true;
            break;
        }
        }
        s[i] = v;
    }
    if (loop) {
        // A seamless loop: cross-fade the tail into the head.
        size_t fade = n / 8;
        // At i = 0 the head is wholly s[n - fade], the sample that follows the last one kept after
        // the resize, so the wrap continues the signal. The sound gets shorter by the fade: 22050
        // samples lose 2756 and leave 19294.
        for (size_t i = 0; i < fade; ++i) {
            float k = float(i) / fade;
            s[i] = s[i] * k + s[n - fade + i] * (1 - k);
        }
        s.resize(n - fade);
        // Levelled here rather than through Normalise, whose end fades would put a dip of silence
        // at the loop point.
        float peak = 0;
        for (float v : s)
            peak = std::max(peak, std::fabs(v));
        for (float& v : s)
            v = peak > 0 ? v * 0.707f / peak : 0;
    } else {
        Normalise(s, 0.707f, rate, 2.0f);
    }
    return s;
}

std::vector<uint8_t> WavBytes(const std::vector<float>& samples, int rate, int channels)
{
    std::vector<uint8_t> out;
    auto u32 = [&out](uint32_t v) {
        // Shifting out the low byte first gives the little-endian order WAV needs, whatever the
        // host's own order is.
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&out](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    uint32_t dataBytes = uint32_t(samples.size() * 2);
    auto tag = [&out](const char* text) {
        for (; *text; ++text)
            out.push_back(uint8_t(*text));
    };
    tag("RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 44 header bytes less 8 is 36, plus
    // the samples.
    u32(36 + dataBytes);
    tag("WAVEfmt ");
    u32(16);
    u16(1);
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate * channels * 2));
    u16(uint16_t(channels * 2));
    u16(16);
    tag("data");
    u32(dataBytes);
    for (float v : samples) {
        // Without the clamp, a value beyond full scale would wrap to the opposite sign when
        // narrowed to 16 bits. Scaling by 32767 keeps both directions equal, so -1 becomes -32767.
        int q = int(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
        u16(uint16_t(int16_t(q)));
    }
    return out;
}

} // namespace Lumo::DataGen
