/*
 * Serialises a module into the bytes of an XM file in one forward pass: the header, then the
 * patterns, then each instrument followed directly by its sample. Out appends the fields in
 * little-endian order. Nothing is patched afterwards, so the size fields are constants or computed
 * from counts, and they have to be changed together with the fields they cover.
 */
#include "tools/datagen/XmWriter.h"

#include <algorithm>
#include <cstring>

namespace Lumo::DataGen {

namespace {

struct Out
{
    std::vector<uint8_t> mBytes;
    void U8(uint32_t v) { mBytes.push_back(uint8_t(v)); }
    void U16(uint32_t v)
    {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v)
    {
        U16(v);
        U16(v >> 16);
    }
    // Writes exactly width bytes, cutting longer text and padding shorter text, because readers
    // find the next field by its position. No terminator is added to text that fills the width.
    void Text(const std::string& s, size_t width, char fill = 0)
    {
        for (size_t i = 0; i < width; ++i)
            U8(i < s.size() ? uint8_t(s[i]) : uint8_t(fill));
    }
    void Zeros(size_t n) { mBytes.insert(mBytes.end(), n, 0); }
};

} // namespace

std::vector<uint8_t> WriteXm(const XmModule& m)
{
    Out o;
    o.Text("Extended Module: ", 17);
    o.Text(m.mName, 20);
    o.U8(0x1A);
    o.Text("Vexilorb databuild", 20);
    o.U16(0x0104);
    // 4 bytes for this field, 16 for the eight 16-bit fields and 256 for the order table, which is
    // written at full length however few orders there are.
    o.U32(276); // header size, counted from this field
    o.U16(uint32_t(m.mOrders.size()));
    o.U16(0); // restart position
    o.U16(uint32_t(m.mChannels));
    o.U16(uint32_t(m.mPatterns.size()));
    o.U16(uint32_t(m.mInstruments.size()));
    o.U16(1); // linear frequency table
    o.U16(uint32_t(m.mTempo));
    o.U16(uint32_t(m.mBpm));
    for (size_t i = 0; i < 256; ++i)
        o.U8(i < m.mOrders.size() ? m.mOrders[i] : 0);

    for (const XmPattern& p : m.mPatterns) {
        // The pattern header's length: 4 + 1 + 2 + 2 bytes.
        o.U32(9);
        o.U8(0);
        o.U16(uint32_t(p.mRows));
        // Five bytes per cell: 64 rows of 4 channels take 1280.
        o.U16(uint32_t(p.mRows * m.mChannels * 5));
        for (int i = 0; i < p.mRows * m.mChannels; ++i) {
            // Cells missing at the end of a pattern become empty notes, so the data matches the
            // size announced above. A set top bit in the first byte would mark a packed cell; note
            // values up to 97 leave it clear.
            const XmNote n = size_t(i) < p.mCells.size() ? p.mCells[size_t(i)] : XmNote{};
            o.U8(n.mNote);
            o.U8(n.mInstrument);
            o.U8(n.mVolume);
            o.U8(n.mEffect);
            o.U8(n.mParam);
        }
    }

    for (const XmInstrument& ins : m.mInstruments) {
        // Counts everything from this field to the 22 zeros before the sample header. The 40 below
        // is the size of that sample header, from the sample's length to its name.
        o.U32(263);
        o.Text(ins.mName, 22);
        o.U8(0);
        o.U16(1);
        o.U32(40);
        o.Zeros(96); // every note plays sample 0
        for (size_t i = 0; i < 12; ++i) {
            std::pair<uint16_t, uint16_t> point =
                i < ins.mEnvelope.size() ? ins.mEnvelope[i] : std::make_pair(uint16_t(0), uint16_t(0));
            o.U16(point.first);
            o.U16(point.second);
        }
        o.Zeros(48); // panning envelope
        o.U8(uint32_t(std::min<size_t>(12, ins.mEnvelope.size())));
        o.U8(0);
        // Without a sustain point, -1 is stored as 0, and the clear flag in the envelope type
        // tells readers to ignore it.
        o.U8(uint32_t(std::max(0, ins.mSustain)));
        o.U8(0);
        o.U8(0);
        o.U8(0);
        o.U8(0);
        o.U8(0);
        uint8_t envelopeType = 0;
        // Bit 0 switches the envelope on and bit 1 the sustain: a sustain of 2 gives 3, and -1
        // gives 1.
        if (!ins.mEnvelope.empty())
            envelopeType = uint8_t(1 | (ins.mSustain >= 0 ? 2 : 0));
        o.U8(envelopeType);
        o.U8(0);
        o.Zeros(4); // vibrato
        o.U16(ins.mFadeout);
        o.Zeros(22);

        o.U32(uint32_t(ins.mSample.size()));
        o.U32(ins.mLoopStart);
        o.U32(ins.mLoopLength);
        o.U8(ins.mVolume);
        o.U8(0);
        // 1 is a forward loop; the bit for 16-bit data stays clear in both cases.
        o.U8(ins.mLoopLength > 0 ? 1 : 0);
        o.U8(128);
        o.U8(uint8_t(ins.mRelativeNote));
        o.U8(0);
        o.Text(ins.mName, 22);
        // The instrument's sample data follows its headers, each byte the difference to the one before.
        int8_t previous = 0;
        for (int8_t v : ins.mSample) {
            // The difference wraps modulo 256 and the reader's sum wraps back: from 100 to -100 it
            // is -200, stored as 56, and 100 + 56 is -100 again in 8 bits.
            o.U8(uint8_t(int8_t(v - previous)));
            previous = v;
        }
    }
    return o.mBytes;
}

} // namespace Lumo::DataGen
