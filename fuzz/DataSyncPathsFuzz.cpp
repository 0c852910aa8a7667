// Any byte string as a script of reads and the stream it reads: the sync's own memory cursor and the
// reader's virtual reads must give the same values, fail at the same read and leave the same position,
// with reads through the reader itself mixed in between; and so must records' Fields over the cursor.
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

// Work outside a record's fields goes through the sync itself.
template <class S, class F> void Outside(S& s, F&& f)
{
    s.Nested(f);
}

// One step of the script on the sync, or on a record's Fields over it.
template <class S> void Step(S& s, uint8_t op, std::vector<uint64_t>& log)
{
    int v = 0;
    bool b = false;
    switch (op & 15) {
    case 0:
        s.SyncBool(b);
        Note(log, b);
        return;
    case 1:
        s.ResetBits();
        return;
    case 2:
        s.SyncByte(v);
        break;
    case 3:
        s.SyncByteSigned(v);
        break;
    case 4:
        s.SyncShort(v);
        break;
    case 5:
        s.SyncShortSigned(v);
        break;
    case 6:
        s.SyncLong(v);
        break;
    case 7: {
        float f = 0;
        s.SyncFloat(f);
        Note(log, Bits(f));
        return;
    }
    case 8: {
        double d = 0;
        s.SyncDouble(d);
        Note(log, Bits(d));
        return;
    }
    case 9: {
        std::string text;
        s.SyncString(text);
        Note(log, text.size());
        for (char c : text)
            Note(log, static_cast<uint8_t>(c));
        return;
    }
    case 10:
        s.SyncBoolByte(b);
        Note(log, b);
        return;
    default:
        Outside(s, [&](DataSync& sync) {
            DataReader& reader = *sync.GetReader();
            switch (op & 15) {
            case 11: {
                uint8_t raw[7] = {};
                const size_t n = static_cast<size_t>(op >> 4) % 8;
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
        });
        return;
    }
    Note(log, static_cast<uint64_t>(v));
}

enum class Road
{
    STRAIGHT,
    // A record's Fields of either way.
    FIELDS,
    // Records through SyncRecord, each way compiled apart.
    SYNC_RECORD
};

// Runs the script; each read's value goes into the log, and a failed read ends the run with a mark. Through
// records, the steps go through a record's Fields, and a step with its high bit set starts a new record.
std::vector<uint64_t> Run(DataSync& sync, const uint8_t* ops, size_t count, Road road)
{
    std::vector<uint64_t> log;
    try {
        size_t i = 0;
        // The steps of one record: up to the next that starts a record.
        auto record = [&](auto& fields) {
            do
                Step(fields, ops[i++], log);
            while (i < count && !(ops[i] & 0x80));
        };
        while (i < count) {
            if (road == Road::STRAIGHT) {
                Step(sync, ops[i++], log);
            } else if (road == Road::FIELDS) {
                DataSync::Fields fields(sync);
                record(fields);
            } else {
                sync.SyncRecord(record);
            }
        }
    } catch (const DataReaderException&) {
        Note(log, ~uint64_t(0));
    }
    DataReader& reader = *sync.GetReader();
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
    const std::vector<uint64_t> expected = Run(slow, ops, count, Road::STRAIGHT);
    if (Run(fast, ops, count, Road::STRAIGHT) != expected)
        __builtin_trap();
    for (Road road : {Road::FIELDS, Road::SYNC_RECORD}) {
        DataSync records;
        records.ReadFromMemory(streamSize == 0 ? nullptr : stream, streamSize, false);
        if (Run(records, ops, count, road) != expected)
            __builtin_trap();
    }
    return 0;
}
