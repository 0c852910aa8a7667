#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A small writer of FastTracker 2 modules (version 1.04): patterns stored unpacked, one sample per
// instrument, 8-bit delta-coded samples.
namespace Lumo::DataGen {

struct XmNote
{
    uint8_t mNote = 0; // 1..96, 97 key off, 0 none
    uint8_t mInstrument = 0;
    uint8_t mVolume = 0; // 0x10..0x50 sets the volume, 0 none
    uint8_t mEffect = 0;
    uint8_t mParam = 0;
};

struct XmPattern
{
    int mRows = 64;
    std::vector<XmNote> mCells; // rows x channels
};

struct XmInstrument
{
    std::string mName;
    std::vector<int8_t> mSample;
    uint32_t mLoopStart = 0;
    uint32_t mLoopLength = 0; // 0: no loop
    uint8_t mVolume = 64;
    int8_t mRelativeNote = 0;
    // Volume envelope points (tick, value 0..64); empty for none. A sustain point holds while the key is
    // down.
    std::vector<std::pair<uint16_t, uint16_t>> mEnvelope;
    int mSustain = -1;
    uint16_t mFadeout = 0;
};

struct XmModule
{
    std::string mName;
    int mChannels = 4;
    int mTempo = 6;
    int mBpm = 125;
    std::vector<uint8_t> mOrders;
    std::vector<XmPattern> mPatterns;
    std::vector<XmInstrument> mInstruments;
};

std::vector<uint8_t> WriteXm(const XmModule& module);

} // namespace Lumo::DataGen
