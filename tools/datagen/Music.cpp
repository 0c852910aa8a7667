/*
 * Composes short pieces of music from rules and delivers them in two forms: a tracker module of
 * looping patterns, and rendered sample buffers. Variant is the source of both. It turns a style
 * and a variant number into events, which BuildLevelSong puts into pattern cells and RenderSong
 * adds up as sound through Voice. Chance comes only from the style's seed and fixed constants, so
 * a style gives the same notes each time.
 */
#include "tools/datagen/Music.h"

#include <algorithm>
#include <cmath>

#include "tools/datagen/Synth.h"

namespace Lumo::DataGen {

namespace {

constexpr float PI = 3.14159265f;

enum Channel
{
    LEAD,
    PAD1,
    PAD2,
    BASS,
    KICK,
    HAT
};
enum Instrument
{
    INS_BELL = 1,
    INS_PAD,
    INS_BASS,
    INS_KICK,
    INS_HAT
};

// Mixes two numbers into well-scattered bits. Unsigned arithmetic wraps on overflow, so the result
// is the same on every platform.
uint32_t Hash(uint32_t a, uint32_t b)
{
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 13;
    h *= 0xC2B2AE3Du;
    h ^= h >> 16;
    return h;
}

// The progression I - V - vi - IV, one chord per bar of 16 rows.
const int CHORD_ROOTS[4] = {0, 7, 9, 5};
const bool CHORD_MINOR[4] = {false, false, true, false};
const int MAJOR_SCALE[7] = {0, 2, 4, 5, 7, 9, 11};

// A freely written round tune: scale degrees of the well-known hymn, one per beat, -1 holds.
const int ODE[32] = {2, 2, 3, 4, 4, 3, 2, 1, 0, 0, 1, 2, 2, -1, 1, -1,
                     2, 2, 3, 4, 4, 3, 2, 1, 0, 0, 1, 2, 1, -1, 0, -1};

struct Event
{
    int mRow;
    int mChannel;
    int mNote;   // semitones from C-4; -100 key off
    int mVolume; // 0..64
};

// Rounds the octave down for negative degrees, which keeps d within 0 to 6 for the table. Degree 7
// gives 12; degree -1 gives octave -1 and d 6, so 11 - 12 = -1.
int DegreeToSemitone(int degree)
{
    int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    int d = degree - octave * 7;
    return MAJOR_SCALE[d] + 12 * octave;
}

// Builds four bars that grow denser with v: pads and a sparse bass at 0, the full bass and a kick
// from 1, the lead from 2, the hat from 3, a busier kick and lead from 4, a louder hat from 5. The
// events are grouped by bar and part and not sorted by row, but no channel gets two in one row.
std::vector<Event> Variant(const SongStyle& s, int v)
{
    std::vector<Event> events;
    for (int bar = 0; bar < 4; ++bar) {
        int root = CHORD_ROOTS[bar] + s.mKey;
        int third = root + (CHORD_MINOR[bar] ? 3 : 4);
        int row0 = bar * 16;
        // Pad chord: held through the bar.
        events.push_back({row0, PAD1, root, 34});
        events.push_back({row0, PAD2, third, 30});
        // Bass on the beats, root and fifth.
        for (int beat = 0; beat < 4; ++beat) {
            if (v == 0 && beat % 2 == 1)
                continue;
            events.push_back({row0 + beat * 4, BASS, root - 24 + (beat == 2 ? 7 : 0), 52});
        }
        if (v >= 1)
            for (int beat = 0; beat < 4; beat += (v >= 4 ? 1 : 2))
                events.push_back({row0 + beat * 4, KICK, -12, 60});
        if (v >= 3)
            for (int r = 2; r < 16; r += 4)
                events.push_back({row0 + r, HAT, 24, v >= 5 ? 40 : 28});
        if (v >= 2) {
            int step = v >= 4 ? 2 : 4;
            for (int r = 0; r < 16; r += step) {
                int note;
                if (s.mOdeToJoy) {
                    // Four rows make a beat. In bar 1 at r = 8 the index is 24 / 4 = 6, degree 2,
                    // which is 4 semitones plus key and octave.
                    int degree = ODE[(bar * 16 + r) / 4 % 32];
                    if (degree < 0 || r % 4 != 0)
                        continue;
                    note = DegreeToSemitone(degree) + s.mKey + 12;
                } else {
                    // The factor 97 exceeds the 64 rows, so no two variants hash the same number.
                    uint32_t h = Hash(s.mSeed, uint32_t(bar * 16 + r + v * 97));
                    if (r % 4 != 0 && (h & 3) == 0)
                        continue;
                    const int tones[3] = {root, third, root + 7};
                    // Bit 3 picks a chord tone or a scale tone. Taking the chord's root off again
                    // leaves the scale on the song's key: with key 3 in bar 1, root is 10 and 10 -
                    // 7 = 3.
                    note = (h & 8) ? tones[(h >> 4) % 3]
                                   : root + DegreeToSemitone(int((h >> 6) % 7)) - CHORD_ROOTS[bar];
                    note += 12;
                    if (v >= 5 && (h & 16))
                        note += 12;
                }
                events.push_back({row0 + r, LEAD, note, 44});
            }
        }
    }
    return events;
}

// Makes one instrument's 8-bit wave. Pad and bass are 16 cycles of 64 samples, so the loop over
// all 1024 joins without a jump; the others die away and keep loop length 0. A cycle of 64 samples
// at this rate is about 261 Hz, middle C.
std::vector<int8_t> MakeSample(int instrument, uint32_t& loopStart, uint32_t& loopLength)
{
    const float rate = 16726.0f; // C-4 plays at this rate with relative note +12
    std::vector<int8_t> out;
    auto push = [&out](float v) { out.push_back(int8_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 127))); };
    loopStart = loopLength = 0;
    switch (instrument) {
    case INS_BELL:
        for (int i = 0; i < 16000; ++i) {
            float t = i / rate, f = rate / 64;
            push(0.8f * (std::sin(2 * PI * f * t) * std::exp(-t * 3) +
                         0.35f * std::sin(2 * PI * f * 3 * t) * std::exp(-t * 7) +
                         0.15f * std::sin(2 * PI * f * 4.2f * t) * std::exp(-t * 12)));
        }
        break;
    case INS_PAD:
        for (int i = 0; i < 64 * 16; ++i) {
            float p = 2 * PI * i / 64.0f;
            push(0.55f * std::sin(p) + 0.2f * std::sin(2 * p) + 0.12f * std::sin(3 * p) +
                 0.06f * std::sin(5 * p));
        }
        loopLength = uint32_t(out.size());
        break;
    case INS_BASS:
        for (int i = 0; i < 64 * 16; ++i) {
            float ph = i / 64.0f - std::floor(i / 64.0f);
            push(0.6f * (4 * std::fabs(ph - 0.5f) - 1) + 0.3f * std::sin(2 * PI * ph));
        }
        loopLength = uint32_t(out.size());
        break;
    case INS_KICK: {
        float phase = 0;
        for (int i = 0; i < 3000; ++i) {
            float t = i / rate;
            phase += (60 + 120 * std::exp(-t * 30)) / rate * 2; // played an octave down
            push(0.95f * std::sin(2 * PI * phase) * std::exp(-t * 14));
        }
        break;
    }
    case INS_HAT: {
        // The fixed start makes the hat's noise the same in every build. Taking the difference of
        // neighbouring values below thins out its low tones.
        uint32_t state = 12345;
        float previous = 0;
        for (int i = 0; i < 900; ++i) {
            state = state * 1664525u + 1013904223u;
            float n = ((state >> 8) & 0xFFFF) / 32767.5f - 1;
            float hp = n - previous;
            previous = n;
            push(0.5f * hp * std::exp(-i / 150.0f));
        }
        break;
    }
    }
    return out;
}

// The same voices as the module's samples, as functions of time, for the rendered tracks.
float Voice(int channel, float f, float t, uint32_t& noise)
{
    // noise is the generator's state and belongs to the caller; only the hat moves it on, so each
    // hat continues where the last one stopped.
    switch (channel) {
    case LEAD:
        return 0.8f * (std::sin(2 * PI * f * t) * std::exp(-t * 3) +
                       0.35f * std::sin(2 * PI * f * 3 * t) * std::exp(-t * 7));
    case PAD1:
    case PAD2: {
        float env = std::min(1.0f, t / 0.15f);
        float p = 2 * PI * f * t;
        return env * (0.55f * std::sin(p) + 0.2f * std::sin(2 * p) + 0.12f * std::sin(3 * p));
    }
    case BASS: {
        float ph = f * t - std::floor(f * t);
        return (0.6f * (4 * std::fabs(ph - 0.5f) - 1) + 0.3f * std::sin(2 * PI * ph)) * std::exp(-t * 2);
    }
    case KICK:
        // The bracket is the integral of a pitch that falls from 180 to 60 Hz, 60 + 120 *
        // exp(-30t), hence 120 / 30 = 4.
        return 0.95f * std::sin(2 * PI * (60 * t + 4 * (1 - std::exp(-t * 30)))) * std::exp(-t * 14);
    default: {
        noise = noise * 1664525u + 1013904223u;
        return 0.5f * (((noise >> 8) & 0xFFFF) / 32767.5f - 1) * std::exp(-t * 110);
    }
    }
}

} // namespace

// Makes one pattern per variant and puts pattern v at order v, the position its closing jump
// names. Instruments are numbered from 1 in the order they are added, so the loop over them must
// follow the enum.
XmModule BuildLevelSong(const SongStyle& s)
{
    XmModule m;
    m.mName = "Pinzo level song";
    m.mChannels = MUSIC_CHANNELS;
    m.mBpm = s.mBpm;
    for (int v = 0; v < VARIANTS; ++v) {
        XmPattern p;
        p.mRows = PATTERN_ROWS;
        p.mCells.assign(size_t(PATTERN_ROWS * MUSIC_CHANNELS), XmNote{});
        for (const Event& e : Variant(s, v)) {
            XmNote& n = p.mCells[size_t(e.mRow * MUSIC_CHANNELS + e.mChannel)];
            // Module notes count from 1 at C-0, which makes C-4 49; a bass note of -24 becomes 25.
            n.mNote = uint8_t(std::clamp(49 + e.mNote, 1, 96));
            const uint8_t instruments[MUSIC_CHANNELS] = {INS_BELL, INS_PAD,  INS_PAD,
                                                         INS_BASS, INS_KICK, INS_HAT};
            n.mInstrument = instruments[e.mChannel];
            // Volume column values from 0x10 to 0x50 set the volume 0 to 64, so 52 is stored as
            // 0x44.
            n.mVolume = uint8_t(0x10 + std::clamp(e.mVolume, 0, 64));
        }
        // Each variant loops on its own order position, so a variant plays until the game moves on.
        XmNote& last = p.mCells[size_t((PATTERN_ROWS - 1) * MUSIC_CHANNELS + LEAD)];
        last.mEffect = 0x0B;
        last.mParam = uint8_t(v);
        m.mPatterns.push_back(std::move(p));
        m.mOrders.push_back(uint8_t(v));
    }
    const char* names[5] = {"bell", "pad", "bass", "kick", "hat"};
    for (int i = INS_BELL; i <= INS_HAT; ++i) {
        XmInstrument ins;
        ins.mName = names[i - 1];
        ins.mSample = MakeSample(i, ins.mLoopStart, ins.mLoopLength);
        ins.mRelativeNote = 12;
        if (i == INS_PAD) {
            ins.mEnvelope = {{0, 0}, {6, 64}, {30, 44}, {60, 0}};
            // Counts envelope points from 0, so the pad holds at {30, 44}; the bass below holds at
            // {24, 36}.
            ins.mSustain = 2;
            ins.mFadeout = 600;
        } else if (i == INS_BASS) {
            ins.mEnvelope = {{0, 64}, {24, 36}, {60, 0}};
            ins.mSustain = 1;
            ins.mFadeout = 1200;
        }
        m.mInstruments.push_back(std::move(ins));
    }
    return m;
}

// Plays the listed variants one after another and mixes their events into one buffer, with a
// second added at the end for the last notes to ring out. The noise state runs on through all of
// them.
std::vector<float> RenderSong(const SongStyle& s, const std::vector<int>& variants)
{
    // A tick lasts 2.5 / BPM seconds and a row six ticks, so 120 BPM gives 0.125 s a row and half
    // a second a beat.
    const float rowSeconds = 2.5f / s.mBpm * 6;
    const size_t rowSamples = size_t(rowSeconds * MUSIC_RATE);
    std::vector<float> out(rowSamples * PATTERN_ROWS * variants.size() + MUSIC_RATE, 0.0f);
    uint32_t noise = s.mSeed;
    for (size_t vi = 0; vi < variants.size(); ++vi) {
        std::vector<Event> events = Variant(s, variants[vi]);
        for (const Event& e : events) {
            // A note sounds until the next note of its channel (or two bars for the pad).
            int end = PATTERN_ROWS;
            for (const Event& later : events)
                if (later.mChannel == e.mChannel && later.mRow > e.mRow)
                    end = std::min(end, later.mRow);
            float f = 261.63f * std::pow(2.0f, e.mNote / 12.0f);
            size_t start = (vi * PATTERN_ROWS + size_t(e.mRow)) * rowSamples;
            // Half a row longer than the gap to the next note; release fades the note to nothing
            // over that stretch, so the two overlap without a click.
            size_t length = size_t(end - e.mRow) * rowSamples + rowSamples / 2;
            float gain = e.mVolume / 64.0f * 0.22f;
            for (size_t i = 0; i < length && start + i < out.size(); ++i) {
                float t = float(i) / MUSIC_RATE;
                float release = i + rowSamples / 2 > length ? float(length - i) / (rowSamples / 2) : 1.0f;
                out[start + i] += gain * release * Voice(e.mChannel, f, t, noise);
            }
        }
    }
    Normalise(out, 0.7f, MUSIC_RATE, 30.0f);
    return out;
}

// Each entry pairs a file name and a style with the variants to play in order, which set its
// length as well as its build-up. The ambient menu track stays at 0 and 1 and so has no lead.
const std::vector<Track>& StartupTracks()
{
    static const std::vector<Track> tracks = {
        {"odetojoy.ogg", SongStyle{0, 128, 11, true}, {4, 5, 5}},
        {"opening.ogg", SongStyle{7, 112, 23, false}, {0, 2, 4}},
        {"Menu_Amb_2.ogg", SongStyle{5, 100, 37, false}, {0, 0, 1}},
        {"menu.ogg", SongStyle{2, 118, 41, false}, {2, 3, 4}},
        {"progress.ogg", SongStyle{9, 124, 53, false}, {3, 4, 5}},
        {"credits.ogg", SongStyle{4, 116, 67, false}, {1, 2, 3, 4}},
    };
    return tracks;
}

// None of these uses the hymn, so their leads come from the seeds; two songs with one seed would
// share their random choices.
const std::vector<SongStyle>& LevelSongs()
{
    static const std::vector<SongStyle> songs = {
        {0, 120, 101, false},
        {3, 124, 202, false},
        {7, 116, 303, false},
        {5, 128, 404, false},
    };
    return songs;
}

} // namespace Lumo::DataGen
