// Any byte string as a script of reads and the stream it reads: the sync's own memory cursor and the
// reader's virtual reads must give the same values, fail at the same read and leave the same position,
// with reads through the reader itself mixed in between.
#include "foundation/DataSync.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Lumo;

// A reader of its own kind: the sync leaves it its virtual reads.
struct StreamReader : DataReader
{};

void Note(std::vector<uint64_t>& log, uint64_t value)
{
    log.push_back(value);
}

template <class T> uint64_t Bits(T value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    return bits;
}

using IntSync = void (DataSync::*)(int&);
const IntSync INT_SYNCS[] = {&DataSync::SyncByte, &DataSync::SyncByteSigned, &DataSync::SyncShort,
                             &DataSync::SyncShortSigned, &DataSync::SyncLong};

// Runs the script; each read's value goes into the log, and a failed read ends the run with a mark.
std::vector<uint64_t> Run(DataSync& sync, const uint8_t* ops, size_t count)
{
    std::vector<uint64_t> log;
    DataReader& reader = *sync.GetReader();
    try {
        for (size_t i = 0; i < count; ++i) {
            int v = 0;
            bool b = false;
            switch (ops[i] & 15) {
            case 0:
                sync.SyncBool(b);
                Note(log, b);
                break;
            case 1:
                sync.ResetBits();
                break;
            case 2:
            case 3:
            case 4:
            case 5:
            case 6:
                (sync.*INT_SYNCS[(ops[i] & 15) - 2])(v);
                Note(log, static_cast<uint64_t>(v));
                break;
            case 7: {
                float f = 0;
                sync.SyncFloat(f);
                Note(log, Bits(f));
                break;
            }
            case 8: {
                double d = 0;
                sync.SyncDouble(d);
                Note(log, Bits(d));
                break;
            }
            case 9: {
                std::string text;
                sync.SyncString(text);
                Note(log, text.size());
                for (char c : text)
                    Note(log, static_cast<uint8_t>(c));
                break;
            }
            case 10:
                sync.SyncBoolByte(b);
                Note(log, b);
                break;
            case 11: {
                uint8_t raw[7] = {};
                const size_t n = static_cast<size_t>(ops[i] >> 4) % 8;
                sync.SyncBytes(raw, n);
                for (size_t k = 0; k < n; ++k)
                    Note(log, raw[k]);
                break;
            }
            case 12:
                Note(log, reader.ReadBit());
                break;
            case 13:
                Note(log, reader.RemainingBits());
                break;
            case 14:
                Note(log, reader.ReadByte());
                break;
            default: {
                std::vector<int> values;
                sync.SyncVector(values);
                Note(log, values.size());
                for (int value : values)
                    Note(log, static_cast<uint64_t>(value));
                break;
            }
            }
        }
    } catch (const DataReaderException&) {
        Note(log, ~uint64_t(0));
    }
    Note(log, reader.RemainingBytes());
    Note(log, reader.RemainingBits());
    return log;
}

} // namespace

// The first byte counts the script's bytes that follow; the rest is the stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t count = std::min<size_t>(data[0], size - 1);
    const uint8_t* ops = data + 1;
    const uint8_t* stream = ops + count;
    const size_t streamSize = size - 1 - count;

    DataSync fast;
    fast.ReadFromMemory(streamSize == 0 ? nullptr : stream, streamSize, false);
    StreamReader plain;
    plain.OpenMemory(streamSize == 0 ? nullptr : stream, streamSize, false);
    DataSync slow(plain);
    if (Run(fast, ops, count) != Run(slow, ops, count))
        __builtin_trap();
    return 0;
}
