#pragma once
#include "foundation/DataReader.h"
#include "foundation/DataReaderException.h"
#include "foundation/DataWriter.h"
#include "foundation/RefPtr.h"

#include <bit>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <list>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Lumo {

class DataSync;

// How a pointer sync makes the object that a stream announces as new. The default constructs T and
// stores no type id; a factory maker (see SyncFactory) writes the object's type id and builds by it.
template <class T> struct SyncConstruct
{
    static constexpr bool HAS_TYPE_ID = false;
    static T* Create(int /*typeId*/) { return new T(); }
};

// A maker for class families: the type id (from T::GetType) precedes the object's state, and the factory
// turns it back into an object of the right class.
template <class T, T* (*Factory)(int)> struct SyncFactory
{
    static constexpr bool HAS_TYPE_ID = true;
    static int GetTypeId(const T& object) { return object.GetType(); }
    static T* Create(int typeId) { return Factory(typeId); }
};

template <class M, class T>
concept SyncMaker = requires(int typeId)
{
    {
        M::Create(typeId)
        } -> std::convertible_to<T*>;
    {
        M::HAS_TYPE_ID
        } -> std::convertible_to<bool>;
};

template <class T>
concept SyncObject = std::derived_from<T, RefCount> && requires(T& object, DataSync& sync)
{
    object.SyncState(sync);
};

// The read and write positions while a reader's or writer's memory is lent to a sync. Pointers and size_t,
// which the ints, floats and bools a record stores into cannot alias, so those stores force no reloads. A
// run of packed bools is ended by any other value, as in the stream classes. A cursor that is not lent is
// all null, and so holds no room.
struct SyncReadCursor
{
    const uint8_t* mAt = nullptr;
    const uint8_t* mEnd = nullptr;
    // The bits of the run's byte (the last one read) still to be read, from the next bool's down, below a
    // marking bit: 0 when no run is going on, and 1 once its eighth bool is read.
    size_t mBits = 0;

    bool IsLent() const { return mEnd != nullptr; }
    bool Holds(size_t n) const { return static_cast<size_t>(mEnd - mAt) >= n; }
    const uint8_t* At() const { return mAt; }
    void Skip(size_t n) { mAt += n; }
    void Step(size_t n) { mAt += n; }
};
// The read cursor of one record's reading Fields: offsets from where the record began. A field's bounds
// check compares its end offset, a constant while the fields before it have fixed sizes, with the bytes
// the record had: one compare against a register that stays the same all through the record, where a
// moving cursor costs a subtraction and a step per field. Each field still fails where it would have.
struct SyncReadSpan
{
    const uint8_t* mBase = nullptr;
    size_t mOffset = 0;
    size_t mSize = 0;
    size_t mBits = 0;

    static constexpr bool IsLent() { return true; }
    // The offset never passes the size, and a field takes far fewer than SIZE_MAX bytes.
    bool Holds(size_t n) const { return mOffset + n <= mSize; }
    const uint8_t* At() const { return mBase + mOffset; }
    void Skip(size_t n) { mOffset += n; }
    // A step that only some paths take, or of a length read from the stream, moves the base instead, so
    // that the fields after it keep constant offsets.
    void Step(size_t n)
    {
        mBase += mOffset + n;
        mSize -= mOffset + n;
        mOffset = 0;
    }
    void From(const SyncReadCursor& cursor)
    {
        mBase = cursor.mAt;
        mOffset = 0;
        mSize = static_cast<size_t>(cursor.mEnd - cursor.mAt);
        mBits = cursor.mBits;
    }
    void To(SyncReadCursor& cursor) const
    {
        cursor.mAt = At();
        cursor.mBits = mBits;
    }
};
struct SyncWriteCursor
{
    uint8_t* mAt = nullptr;
    uint8_t* mEnd = nullptr;
    // The next bool's bit in the run's byte (the last one written); its low byte is 0 when no run is going
    // on. The byte's value so far is kept here too, so a bool stores it without a reload.
    size_t mMask = 0;
    size_t mAcc = 0;
};

// The value syncs on a pair of memory cursors, shared by DataSync, whose cursors are its members, and by a
// record's Fields, which keep them in locals for one record. Whatever the cursors cannot do goes to
// Self::Slow, which hands it to the sync's stream code. Self::WAYS says which cursors Self may hold: a
// record's Fields made for one way leave the other cursor and its branches out of every field. In is the
// read cursor's kind.
template <class Self, class In = SyncReadCursor> class FieldSyncs
{
public:
    void SyncLong(int& v)
    {
        SyncFixed<4>([&](const uint8_t* p) { v = static_cast<int32_t>(LoadLE<uint32_t>(p)); },
                     [&](uint8_t* p) { StoreLE(p, static_cast<uint32_t>(v)); },
                     [&](auto& s) { s.SyncLongStream(v); });
    }
    void SyncShort(int& v)
    {
        SyncFixed<2>([&](const uint8_t* p) { v = LoadLE<uint16_t>(p); },
                     [&](uint8_t* p) { StoreLE(p, static_cast<uint16_t>(v)); },
                     [&](auto& s) { s.SyncShortStream(v); });
    }
    void SyncShortSigned(int& v)
    {
        SyncFixed<2>([&](const uint8_t* p) { v = static_cast<int16_t>(LoadLE<uint16_t>(p)); },
                     [&](uint8_t* p) { StoreLE(p, static_cast<uint16_t>(v)); },
                     [&](auto& s) { s.SyncShortSignedStream(v); });
    }
    void SyncByte(int& v)
    {
        SyncFixed<1>([&](const uint8_t* p) { v = LoadLE<uint8_t>(p); },
                     [&](uint8_t* p) { StoreByte(p, static_cast<uint8_t>(v)); },
                     [&](auto& s) { s.SyncByteStream(v); });
    }
    void SyncByteSigned(int& v)
    {
        SyncFixed<1>([&](const uint8_t* p) { v = static_cast<int8_t>(LoadLE<uint8_t>(p)); },
                     [&](uint8_t* p) { StoreByte(p, static_cast<uint8_t>(v)); },
                     [&](auto& s) { s.SyncByteSignedStream(v); });
    }
    void SyncIntAsByte(int& v) { SyncByte(v); }
    void ResetBits()
    {
        // Fields that only read hold a lent cursor throughout.
        if constexpr (!Writes()) {
            mIn.mBits = 0;
            return;
        }
        if (Reads() && mIn.IsLent())
            mIn.mBits = 0;
        else if (Writes() && mOut.mEnd)
            mOut.mMask = 0;
        else
            Slow([](auto& s) { s.ResetBitsStream(); });
    }
    void SyncBoolByte(bool& b)
    {
        SyncFixed<1>([&](const uint8_t* p) { b = LoadLE<uint8_t>(p) != 0; },
                     [&](uint8_t* p) { StoreByte(p, b ? 1 : 0); }, [&](auto& s) { s.SyncBoolByteStream(b); });
    }
    // Kept small, so that a record's loop over its bools unrolls and the run stays in registers; a run of
    // writes starts out of line on the sync itself, where its cursor lives in memory anyway, and inline on a
    // record's Fields, where stream code would cost the locals a trip through memory.
    void SyncBool(bool& b)
    {
        if constexpr (!Reads()) {
            WriteBool(b);
            return;
        }
        size_t bits = mIn.mBits;
        if (bits <= 1) {
            if (!mIn.Holds(1)) {
                if constexpr (Writes())
                    WriteBool(b);
                else
                    Slow([&](auto& s) { s.SyncBoolStream(b); });
                return;
            }
            bits = size_t(LoadLE<uint8_t>(mIn.At())) | 0x100;
            mIn.Step(1);
        }
        // (A bool set through its byte: the compiler's own conversion would store twice.)
        b = std::bit_cast<bool>(static_cast<uint8_t>(bits & 1));
        mIn.mBits = bits >> 1;
    }
    void SyncDouble(double& d)
    {
        SyncFixed<8>([&](const uint8_t* p) { d = std::bit_cast<double>(LoadLE<uint64_t>(p)); },
                     [&](uint8_t* p) { StoreLE(p, std::bit_cast<uint64_t>(d)); },
                     [&](auto& s) { s.SyncDoubleStream(d); });
    }
    void SyncFloat(float& f)
    {
        SyncFixed<4>([&](const uint8_t* p) { f = std::bit_cast<float>(LoadLE<uint32_t>(p)); },
                     [&](uint8_t* p) { StoreLE(p, std::bit_cast<uint32_t>(f)); },
                     [&](auto& s) { s.SyncFloatStream(f); });
    }
    void SyncString(std::string& text)
    {
        if (Reads() && mIn.Holds(2)) {
            const uint16_t len = LoadLE<uint16_t>(mIn.At());
            // A text cut short fails past its length, as the reader's does.
            mIn.Skip(2);
            if (!mIn.Holds(len))
                Slow([](auto& s) { s.ShortRead(); });
            const uint8_t* in = mIn.At();
            mIn.Step(len);
            EndReadRun();
            text.assign(reinterpret_cast<const char*>(in), len);
            return;
        }
        // The length field is 16 bits: a longer text keeps as many bytes as the field claims.
        const uint16_t len = static_cast<uint16_t>(text.size());
        if (Writes() && static_cast<size_t>(mOut.mEnd - mOut.mAt) >= size_t(2) + len) {
            uint8_t* at = mOut.mAt;
            mOut.mAt = at + 2 + len;
            EndWriteRun();
            StoreLE(at, len);
            if (len > 0)
                std::memcpy(at + 2, text.data(), len);
            return;
        }
        Slow([&](auto& s) { s.SyncStringStream(text); });
    }

    // Runs of values held in arrays, in the bytes of a SyncLong, SyncFloat or SyncBool for each: the run's
    // bounds are checked once, and a run the memory cursor cannot hold goes value by value, failing where
    // that value would.
    void SyncLongs(int* values, size_t count)
    {
        SyncRun(values, count, [this](int& v) { SyncLong(v); });
    }
    void SyncFloats(float* values, size_t count)
    {
        SyncRun(values, count, [this](float& v) { SyncFloat(v); });
    }
    void SyncBools(bool* values, size_t count);
    template <size_t N> void SyncLongs(int (&values)[N]) { SyncLongs(values, N); }
    template <size_t N> void SyncFloats(float (&values)[N]) { SyncFloats(values, N); }
    template <size_t N> void SyncBools(bool (&values)[N]) { SyncBools(values, N); }

protected:
    FieldSyncs() = default;
    ~FieldSyncs() = default;

    template <class F> void Slow(F&& stream) { static_cast<Self*>(this)->Slow(stream); }
    static constexpr bool Reads() { return (Self::WAYS & 1) != 0; }
    static constexpr bool Writes() { return (Self::WAYS & 2) != 0; }

    // A plain reader's memory block is read, and a plain writer's memory buffer written, through the
    // cursors; the stream classes keep every other case, as does a cursor out of room.
    template <size_t N, class R, class W, class S> void SyncFixed(R&& read, W&& write, S&& stream)
    {
        if (Reads() && mIn.Holds(N)) {
            const uint8_t* at = mIn.At();
            mIn.Skip(N);
            EndReadRun();
            read(at);
        } else if (Writes() && static_cast<size_t>(mOut.mEnd - mOut.mAt) >= N) {
            uint8_t* at = mOut.mAt;
            mOut.mAt = at + N;
            EndWriteRun();
            write(at);
        } else {
            Slow(stream);
        }
    }
    template <class T, class One> void SyncRun(T* values, size_t count, One one)
    {
        static_assert(sizeof(T) == 4 && std::is_trivially_copyable_v<T>);
        const size_t bytes = count * 4;
        if (count == 0)
            return;
        if (Reads() && mIn.Holds(bytes)) {
            const uint8_t* at = mIn.At();
            mIn.Skip(bytes);
            EndReadRun();
            for (size_t i = 0; i < count; ++i)
                values[i] = std::bit_cast<T>(LoadLE<uint32_t>(at + 4 * i));
        } else if (Writes() && static_cast<size_t>(mOut.mEnd - mOut.mAt) >= bytes) {
            uint8_t* at = mOut.mAt;
            mOut.mAt = at + bytes;
            EndWriteRun();
            for (size_t i = 0; i < count; ++i)
                StoreLE(at + 4 * i, std::bit_cast<uint32_t>(values[i]));
        } else {
            for (size_t i = 0; i < count; ++i)
                one(values[i]);
        }
    }
    // A value read or written ends a run of bools. Most values follow other values, with no run to end: a
    // test is cheaper than a store for each.
    void EndReadRun()
    {
        if (mIn.mBits != 0)
            mIn.mBits = 0;
    }
    void EndWriteRun()
    {
        if (mOut.mMask != 0)
            mOut.mMask = 0;
    }
    void WriteBool(bool& b)
    {
        const size_t mask = mOut.mMask;
        if (static_cast<uint8_t>(mask) != 0) {
            // Branch-free: the bools of a record are as likely set as clear.
            const size_t acc = mOut.mAcc | mask * static_cast<size_t>(b);
            mOut.mAcc = acc;
            mOut.mMask = mask << 1;
            StoreByte(mOut.mAt - 1, static_cast<uint8_t>(acc));
        } else if (Self::RUNS_START_INLINE && mOut.mAt != mOut.mEnd) {
            uint8_t* at = mOut.mAt;
            const size_t acc = static_cast<size_t>(b);
            mOut.mAt = at + 1;
            mOut.mMask = 2;
            mOut.mAcc = acc;
            StoreByte(at, static_cast<uint8_t>(acc));
        } else {
            Slow([&](auto& s) { s.SyncBoolStream(b); });
        }
    }

    typedef uint16_t Unaligned16 __attribute__((aligned(1)));
    typedef uint32_t Unaligned32 __attribute__((aligned(1)));
    typedef uint64_t Unaligned64 __attribute__((aligned(1)));
    // Values come out of the buffer as loads of their own width and type: a byte load may read anything,
    // and would keep the stores to the cursors in place (char8_t as below).
    template <class U> static U LoadLE(const uint8_t* p)
    {
        static_assert(std::is_unsigned_v<U> &&
                      (sizeof(U) == 1 || sizeof(U) == 2 || sizeof(U) == 4 || sizeof(U) == 8));
        if constexpr (sizeof(U) == 1) {
            return static_cast<U>(*reinterpret_cast<const char8_t*>(p));
        } else if constexpr (std::endian::native != std::endian::little) {
            U v = 0;
            for (size_t i = 0; i < sizeof(U); ++i)
                v = static_cast<U>(v | static_cast<U>(static_cast<U>(LoadLE<uint8_t>(p + i)) << (8 * i)));
            return v;
        } else if constexpr (sizeof(U) == 2) {
            return *reinterpret_cast<const Unaligned16*>(p);
        } else if constexpr (sizeof(U) == 4) {
            return *reinterpret_cast<const Unaligned32*>(p);
        } else {
            return *reinterpret_cast<const Unaligned64*>(p);
        }
    }
    // Values go into the buffer as stores of their own width and type, not byte copies: a byte store may
    // alias anything, and would make the compiler reload the write cursor after every field.
    // (char8_t is no byte type to the aliasing rules.)
    static void StoreByte(uint8_t* p, uint8_t v) { *reinterpret_cast<char8_t*>(p) = static_cast<char8_t>(v); }
    template <class U> static void StoreLE(uint8_t* p, U v)
    {
        static_assert(std::is_unsigned_v<U> && (sizeof(U) == 2 || sizeof(U) == 4 || sizeof(U) == 8));
        if constexpr (std::endian::native != std::endian::little) {
            for (size_t i = 0; i < sizeof(U); ++i)
                StoreByte(p + i, static_cast<uint8_t>(v >> (8 * i)));
        } else if constexpr (sizeof(U) == 2) {
            *reinterpret_cast<Unaligned16*>(p) = v;
        } else if constexpr (sizeof(U) == 4) {
            *reinterpret_cast<Unaligned32*>(p) = v;
        } else {
            *reinterpret_cast<Unaligned64*>(p) = v;
        }
    }

    In mIn;
    SyncWriteCursor mOut;
};

// The two-way serialiser: one sync routine per class reads when a reader is attached and writes otherwise.
class DataSync : public FieldSyncs<DataSync>
{
public:
    // Vectors longer than this are refused on reading (all but the unlimited instance).
    static constexpr int32_t MAX_VECTOR_COUNT = 100000;

    // The ways a record's Fields may go. One way is what SyncRecord hands a record routine: compiled for
    // reading or for writing alone, each field carries one cursor's code; reading Fields read a lent
    // memory cursor only, so that a field they cannot read is a short read. Either way decides at each
    // field.
    enum FieldWays
    {
        READS = 1,
        WRITES = 2,
        EITHER_WAY = READS | WRITES
    };
    template <int Ways> class RecordFields;
    using Fields = RecordFields<EITHER_WAY>;
    using ReadFields = RecordFields<READS>;
    using WriteFields = RecordFields<WRITES>;

    DataSync();
    explicit DataSync(DataReader& reader);
    explicit DataSync(DataWriter& writer);
    virtual ~DataSync();
    DataSync(const DataSync&) = delete;
    DataSync& operator=(const DataSync&) = delete;

    void Reset();
    void SetReader(DataReader* reader);
    void SetWriter(DataWriter* writer);
    DataReader* ReadFromMemory(const void* block, size_t size, bool owns);
    DataWriter* WriteToMemory(size_t initialSize);
    bool IsReading() const { return mReader != nullptr; }
    DataReader* GetReader() const { return mReader; }
    DataWriter* GetWriter() const { return mWriter; }
    // Ends one complete load or save: the next sync numbers objects afresh.
    void ResolveFixups();

    // The stream version the owner read or wrote first; records consult it for their gates.
    int GetVersion() const { return mVersion; }
    void SetVersion(int version) { mVersion = version; }

    void SyncBytes(void* bytes, size_t n);

    // Object pointers. 0 for null; registers an unknown object under the next id and returns 1;
    // otherwise the object's id (3 and up).
    int GetIdForPointer(const RefCount* object);
    // The object registered under the id, which must be a kind of T; anything else throws.
    template <class T = RefCount> T* GetPointerById(int id);

    template <class Maker = void, class T> T* SyncPointer(T* object);
    template <class Maker = void, class T> void SyncRefPtr(RefPtr<T>& ref);

    // Containers: a long count, then each element. Element syncs default to SyncValue.
    template <class T, class F> void SyncList(std::list<T>& list, F&& syncElement);
    template <class T> void SyncList(std::list<T>& list) { SyncList(list, DefaultSync()); }
    template <class T, class F> void SyncVector(std::vector<T>& vec, F&& syncElement);
    template <class T> void SyncVector(std::vector<T>& vec) { SyncVector(vec, DefaultSync()); }
    // The one vector without a count limit (still bounded by the data that remains).
    template <class T, class F> void SyncVectorUnlimited(std::vector<T>& vec, F&& syncElement);
    template <class T> void SyncVectorUnlimited(std::vector<T>& vec)
    {
        SyncVectorUnlimited(vec, DefaultSync());
    }
    template <class T, class C, class F> void SyncSet(std::set<T, C>& set, F&& syncElement);
    template <class T, class C> void SyncSet(std::set<T, C>& set) { SyncSet(set, DefaultSync()); }
    // Maps and multimaps: key, then value, in ascending key order.
    template <class M, class FK, class FV> void SyncMap(M& map, FK&& syncKey, FV&& syncValue);
    template <class M, class FV> void SyncMap(M& map, FV&& syncValue)
    {
        SyncMap(map, DefaultSync(), syncValue);
    }
    template <class M> void SyncMap(M& map) { SyncMap(map, DefaultSync(), DefaultSync()); }
    // The level-object list: each element a counted pointer made by Maker.
    template <class Maker = void, class T> void SyncRefPtrList(std::list<RefPtr<T>>& list);

    // The default element syncs.
    void SyncValue(int& v) { SyncLong(v); }
    void SyncValue(float& v) { SyncFloat(v); }
    void SyncValue(double& v) { SyncDouble(v); }
    void SyncValue(std::string& v) { SyncString(v); }
    template <class A, class B> void SyncValue(std::pair<A, B>& v)
    {
        SyncValue(v.first);
        SyncValue(v.second);
    }
    template <class T> void SyncValue(RefPtr<T>& v) { SyncRefPtr(v); }
    template <class T>
    requires requires(T& record, DataSync& sync) { record.Sync(sync); }
    void SyncValue(T& record) { record.Sync(*this); }

    // A record routine written once for both ways, as a generic lambda taking its Fields: runs it with
    // ReadFields on a memory cursor, WriteFields when writing, and on the sync itself when reading a
    // stream the cursor cannot lend, so that each way is compiled on its own.
    template <class F> void SyncRecord(F&& record);
    // Runs f(*this), as a record's Fields do around containers and pointers, so that a record routine
    // runs on the sync itself too.
    template <class F> decltype(auto) Nested(F&& f) { return f(*this); }

private:
    template <class, class> friend class FieldSyncs;
    static constexpr bool RUNS_START_INLINE = false;
    static constexpr int WAYS = EITHER_WAY;
    template <class F> void Slow(F& stream) { stream(*this); }

    // Bounds checked once per value; a short read fails exactly where the reader's own read would.
    const uint8_t* TakeRead(size_t n)
    {
        if (static_cast<size_t>(mIn.mEnd - mIn.mAt) < n)
            ShortRead();
        const uint8_t* at = mIn.mAt;
        mIn.mAt = at + n;
        mIn.mBits = 0;
        return at;
    }
    [[noreturn]] void ShortRead();
    bool TryBorrowCursor() { return mPlainReader && BorrowCursor(); }
    bool BorrowCursor();
    // True when the read cursor is lent and holds n more bytes; a lent cursor without them throws.
    bool PrepareRead(size_t n);
    // True when the write cursor is lent with room for n more bytes, the buffer grown as needed.
    bool PrepareWrite(size_t n);
    bool BorrowWriteCursor(size_t n);
    bool PrepareCursor(size_t n);
    // Hands the cursors back to the reader or writer; they call it before any work of their own.
    friend class DataReader;
    friend class DataWriter;
    void ReturnCursor();
    uint64_t RemainingBytesToRead();
    uint64_t RemainingBitsToRead();
    int UsedBitsOfRun() const;
    // While a record's Fields hold the cursors, the sync's own are stale: checked builds clear them and
    // catch any use of the sync that skips the Fields.
    void CheckNoFieldsOpen() const { assert(!mFieldsOpen && "a record's Fields hold this sync's cursors"); }

    void RefreshFastPath();
    void SyncLongStream(int& v);
    void SyncShortStream(int& v);
    void SyncShortSignedStream(int& v);
    void SyncByteStream(int& v);
    void SyncByteSignedStream(int& v);
    void SyncBoolByteStream(bool& b);
    void SyncBoolStream(bool& b);
    void SyncDoubleStream(double& d);
    void SyncFloatStream(float& f);
    void ResetBitsStream();
    void SyncStringStream(std::string& text);

    struct DefaultSync
    {
        template <class T> void operator()(DataSync& sync, T& v) const { sync.SyncValue(v); }
    };
    template <class F, class T> void SyncElement(F& f, T& v)
    {
        if constexpr (std::is_invocable_v<F&, DataSync&, T&>)
            f(*this, v);
        else
            f(v);
    }

    DataReader& Reader();
    DataWriter& Writer();
    void ClearPointers();
    // Reads a container count; a count the remaining data cannot hold is refused before any allocation.
    int32_t ReadCount();
    template <class T, class F> void SyncVectorImpl(std::vector<T>& vec, F& syncElement, bool limited);

    DataReader* mReader = nullptr;
    DataWriter* mWriter = nullptr;
    bool mReadLent = false;
    bool mWriteLent = false;
    bool mFieldsOpen = false;
    // The attached reader is a plain one, whose memory block the sync may borrow.
    bool mPlainReader = false;
    // The attached writer, with no reader, is a plain one, whose memory buffer the sync may borrow.
    bool mFastWriter = false;
    DataReader mOwnReader;
    DataWriter mOwnWriter;
    int mVersion = 0;

    std::unordered_map<const RefCount*, int> mIdsByObject;
    std::vector<RefCount*> mObjectsById; // id 3 is element 0
    // Objects whose state failed to load: held here so they are freed with the sync, not leaked.
    std::vector<RefPtr<RefCount>> mAbandoned;
};

// One record's fields synced with the sync's cursors held in locals: a record routine makes one on its
// DataSync and syncs its fields through it. The sync's own value syncs keep their cursors in the sync,
// and must store them after every field for their out-of-line stream code; here the cursors go back to
// the sync only on the way out of the record and around stream code, so a run of fields costs no stores
// but its values'. Anything else the record syncs (containers, pointers, other records, the reader or
// writer itself) goes through Nested, which lends the sync back meanwhile.
template <int Ways>
class DataSync::RecordFields
    : public FieldSyncs<DataSync::RecordFields<Ways>,
                        std::conditional_t<Ways == DataSync::READS, SyncReadSpan, SyncReadCursor>>
{
    using In = std::conditional_t<Ways == READS, SyncReadSpan, SyncReadCursor>;
    using Base = FieldSyncs<RecordFields, In>;
    using Base::mIn;
    using Base::mOut;

public:
    // Fields of one way come from SyncRecord only.
    explicit RecordFields(DataSync& sync) : mSync(sync)
    {
        static_assert(Ways == EITHER_WAY, "Fields of one way come from SyncRecord");
        Take();
    }
    ~RecordFields()
    {
        if (mHeld)
            Give();
    }
    RecordFields(const RecordFields&) = delete;
    RecordFields& operator=(const RecordFields&) = delete;

    // Known while compiling for one way, so that a record's own branches on it fold too.
    bool IsReading() const { return Ways == EITHER_WAY ? mSync.IsReading() : Ways == READS; }
    int GetVersion() const { return mSync.GetVersion(); }
    // Runs f(sync) with the cursors back in the sync.
    template <class F> decltype(auto) Nested(F&& f)
    {
        Give();
        if constexpr (std::is_void_v<decltype(f(mSync))>) {
            f(mSync);
            TakeBack();
        } else {
            decltype(auto) result = f(mSync);
            TakeBack();
            return result;
        }
    }
    // The sync's raw bytes, containers and pointers, with the cursors lent back meanwhile.
    void SyncBytes(void* bytes, size_t n)
    {
        Nested([&](DataSync& s) { s.SyncBytes(bytes, n); });
    }
    template <class Maker = void, class T> T* SyncPointer(T* object)
    {
        return Nested([&](DataSync& s) { return s.SyncPointer<Maker>(object); });
    }
    template <class Maker = void, class T> void SyncRefPtr(RefPtr<T>& ref)
    {
        Nested([&](DataSync& s) { s.SyncRefPtr<Maker>(ref); });
    }
    template <class... A> void SyncVector(A&&... a)
    {
        Nested([&](DataSync& s) { s.SyncVector(std::forward<A>(a)...); });
    }
    template <class... A> void SyncList(A&&... a)
    {
        Nested([&](DataSync& s) { s.SyncList(std::forward<A>(a)...); });
    }

private:
    friend class DataSync;
    friend class FieldSyncs<RecordFields, In>;
    static constexpr bool RUNS_START_INLINE = true;
    static constexpr int WAYS = Ways;

    struct OneWay
    {};
    RecordFields(DataSync& sync, OneWay) : mSync(sync)
    {
        assert(sync.IsReading() == (Ways == READS) && (Ways != READS || sync.mReadLent));
        Take();
        if constexpr (Ways == READS) {
            // SyncRecord lends reading Fields no run of bools (an ended one reads as none), so that the
            // first bool of the record is known to start a byte, and so are the ones after it.
            assert(mIn.mBits <= 1);
            mIn.mBits = 0;
        }
    }

    // A stream step that throws leaves the sync as the stream code left it: the locals are stale then, and
    // go nowhere. On a lent read cursor the stream code can only refuse a short read, so reading Fields
    // refuse it themselves and never come back here: the fields around need not keep their cursor ready
    // for a return.
    template <class F> void Slow(F& stream)
    {
        Give();
        if constexpr (Ways == READS) {
            mSync.ShortRead();
        } else {
            stream(mSync);
            Take();
        }
    }
    // Code nested in a record may have taken the cursor back into the reader (any use of the reader does);
    // reading Fields lend it again. A record's reader stays its reader: one closed or reopened on a file
    // in between cannot lend it, and refuses the rest of the record.
    void TakeBack()
    {
        if constexpr (Ways == READS) {
            if (!mSync.mReadLent && !mSync.TryBorrowCursor())
                throw DataReaderException();
        }
        Take();
    }
    void Take()
    {
        mSync.CheckNoFieldsOpen();
        // A reading sync never lends its write cursor, nor a writing one its read cursor.
        assert(((Ways & READS) != 0 || !mSync.mIn.mEnd) && ((Ways & WRITES) != 0 || !mSync.mOut.mEnd));
        if constexpr (Ways == READS)
            mIn.From(mSync.mIn);
        else if constexpr ((Ways & READS) != 0)
            mIn = mSync.mIn;
        if constexpr ((Ways & WRITES) != 0)
            mOut = mSync.mOut;
        mHeld = true;
#ifndef NDEBUG
        mSync.mFieldsOpen = true;
        mSync.mIn = SyncReadCursor();
        mSync.mOut = SyncWriteCursor();
#endif
    }
    // The ends move only in stream code, which the sync's own copies come back from.
    void Give()
    {
        mHeld = false;
#ifndef NDEBUG
        mSync.mFieldsOpen = false;
        if constexpr (Ways == READS)
            mSync.mIn.mEnd = mIn.mBase + mIn.mSize;
        else
            mSync.mIn.mEnd = mIn.mEnd;
        mSync.mOut.mEnd = mOut.mEnd;
#endif
        if constexpr (Ways == READS) {
            mIn.To(mSync.mIn);
        } else if constexpr ((Ways & READS) != 0) {
            mSync.mIn.mAt = mIn.mAt;
            mSync.mIn.mBits = mIn.mBits;
        }
        if constexpr ((Ways & WRITES) != 0) {
            mSync.mOut.mAt = mOut.mAt;
            mSync.mOut.mMask = mOut.mMask;
            mSync.mOut.mAcc = mOut.mAcc;
        }
    }

    DataSync& mSync;
    bool mHeld = false;
};

template <class F> void DataSync::SyncRecord(F&& record)
{
    // Only a reading sync lends its read cursor. A record that starts while a run of bools goes on (rare:
    // the one before it ended on bools, and it starts on bools) is read on the sync itself.
    if ((mReadLent || (IsReading() && TryBorrowCursor())) && mIn.mBits <= 1) {
        ReadFields fields(*this, ReadFields::OneWay());
        record(fields);
    } else if (!IsReading()) {
        WriteFields fields(*this, WriteFields::OneWay());
        record(fields);
    } else {
        record(*this);
    }
}

// A run that starts its own bit bytes, read or written whole; one that goes on with a run already started,
// or that the cursor cannot hold, goes bool by bool.
template <class Self, class In> void FieldSyncs<Self, In>::SyncBools(bool* values, size_t count)
{
    const size_t bytes = (count + 7) / 8;
    if (count == 0)
        return;
    if (Reads() && mIn.mBits <= 1 && mIn.Holds(bytes)) {
        const uint8_t* at = mIn.At();
        mIn.Skip(bytes);
        for (size_t i = 0; i < count; ++i)
            values[i] = ((LoadLE<uint8_t>(at + i / 8) >> (i % 8)) & 1) != 0;
        mIn.mBits = (size_t(LoadLE<uint8_t>(at + bytes - 1)) | 0x100) >> (count - 8 * (bytes - 1));
        return;
    }
    if (Writes() && static_cast<uint8_t>(mOut.mMask) == 0 &&
        static_cast<size_t>(mOut.mEnd - mOut.mAt) >= bytes) {
        uint8_t* at = mOut.mAt;
        mOut.mAt = at + bytes;
        size_t acc = 0;
        for (size_t k = 0; k < bytes; ++k) {
            acc = 0;
            for (size_t j = 0; j < 8 && 8 * k + j < count; ++j)
                acc |= size_t(values[8 * k + j]) << j;
            StoreByte(at + k, static_cast<uint8_t>(acc));
        }
        // Eight bools in the last byte end the run, as the eighth of single bools does.
        mOut.mMask = size_t(1) << (count - 8 * (bytes - 1));
        mOut.mAcc = acc;
        return;
    }
    for (size_t i = 0; i < count; ++i)
        SyncBool(values[i]);
}

template <class T> T* DataSync::GetPointerById(int id)
{
    if (id < 3 || static_cast<size_t>(id - 3) >= mObjectsById.size())
        throw DataReaderException();
    RefCount* object = mObjectsById[static_cast<size_t>(id - 3)];
    // Related classes share one numbering; a back-reference must name an object of the wanted kind.
    T* typed = dynamic_cast<T*>(object);
    if (!typed)
        throw DataReaderException();
    return typed;
}

template <class Maker, class T> T* DataSync::SyncPointer(T* object)
{
    static_assert(SyncObject<T>, "pointer syncs need a counted class with SyncState(DataSync&)");
    using M = std::conditional_t<std::is_void_v<Maker>, SyncConstruct<T>, Maker>;
    static_assert(SyncMaker<M, T>, "a maker has HAS_TYPE_ID and a static Create(int)");

    if (!IsReading()) {
        int id = GetIdForPointer(object);
        SyncLong(id);
        if (id == 1) {
            if constexpr (M::HAS_TYPE_ID) {
                int typeId = M::GetTypeId(*object);
                SyncLong(typeId);
            }
            object->SyncState(*this);
        }
        return object;
    }

    int id = 0;
    SyncLong(id);
    if (id == 0)
        return nullptr;
    if (id != 1)
        return GetPointerById<T>(id);

    int typeId = 0;
    if constexpr (M::HAS_TYPE_ID)
        SyncLong(typeId);
    T* created = M::Create(typeId);
    if (!created)
        throw DataReaderException();
    // Registered before its state, so references to it from inside that state resolve to its id.
    GetIdForPointer(created);
    try {
        created->SyncState(*this);
    } catch (...) {
        mAbandoned.emplace_back(created);
        throw;
    }
    return created;
}

template <class Maker, class T> void DataSync::SyncRefPtr(RefPtr<T>& ref)
{
    T* object = SyncPointer<Maker>(ref.Get());
    if (IsReading())
        ref = object;
}

template <class T, class F> void DataSync::SyncList(std::list<T>& list, F&& syncElement)
{
    if (!IsReading()) {
        int count = static_cast<int>(list.size());
        SyncLong(count);
        for (T& element : list)
            SyncElement(syncElement, element);
        return;
    }
    list.clear();
    int32_t count = ReadCount();
    for (int32_t i = 0; i < count; i++) {
        list.emplace_back();
        SyncElement(syncElement, list.back());
    }
}

template <class T, class F> void DataSync::SyncVectorImpl(std::vector<T>& vec, F& syncElement, bool limited)
{
    if (!IsReading()) {
        int count = static_cast<int>(vec.size());
        SyncLong(count);
        for (T& element : vec)
            SyncElement(syncElement, element);
        return;
    }
    vec.clear();
    int count = 0;
    SyncLong(count);
    if (limited && count > MAX_VECTOR_COUNT)
        throw DataReaderException();
    if (count < 1)
        return;
    if (static_cast<uint64_t>(count) > RemainingBitsToRead())
        throw DataReaderException();
    // Reserve no more than the bytes that remain could fill.
    uint64_t remaining = RemainingBytesToRead();
    vec.reserve(static_cast<size_t>(static_cast<uint64_t>(count) < remaining ? count : remaining));
    for (int i = 0; i < count; i++) {
        vec.emplace_back();
        SyncElement(syncElement, vec.back());
    }
}

template <class T, class F> void DataSync::SyncVector(std::vector<T>& vec, F&& syncElement)
{
    SyncVectorImpl(vec, syncElement, true);
}

template <class T, class F> void DataSync::SyncVectorUnlimited(std::vector<T>& vec, F&& syncElement)
{
    SyncVectorImpl(vec, syncElement, false);
}

template <class T, class C, class F> void DataSync::SyncSet(std::set<T, C>& set, F&& syncElement)
{
    if (!IsReading()) {
        int count = static_cast<int>(set.size());
        SyncLong(count);
        for (const T& element : set) {
            T copy = element; // element syncs take a mutable value
            SyncElement(syncElement, copy);
        }
        return;
    }
    set.clear();
    int32_t count = ReadCount();
    for (int32_t i = 0; i < count; i++) {
        T value{};
        SyncElement(syncElement, value);
        set.insert(std::move(value));
    }
}

template <class M, class FK, class FV> void DataSync::SyncMap(M& map, FK&& syncKey, FV&& syncValue)
{
    using Key = typename M::key_type;
    if (!IsReading()) {
        int count = static_cast<int>(map.size());
        SyncLong(count);
        for (auto& entry : map) {
            Key key = entry.first;
            SyncElement(syncKey, key);
            SyncElement(syncValue, entry.second);
        }
        return;
    }
    map.clear();
    int32_t count = ReadCount();
    for (int32_t i = 0; i < count; i++) {
        Key key{};
        SyncElement(syncKey, key);
        // Keys arrive in ascending order; a repeated key of a map syncs into the existing entry.
        auto it = map.emplace_hint(map.end(), std::piecewise_construct, std::forward_as_tuple(std::move(key)),
                                   std::forward_as_tuple());
        SyncElement(syncValue, it->second);
    }
}

template <class Maker, class T> void DataSync::SyncRefPtrList(std::list<RefPtr<T>>& list)
{
    SyncList(list, [](DataSync& sync, RefPtr<T>& ref) { sync.SyncRefPtr<Maker>(ref); });
}

} // namespace Lumo
