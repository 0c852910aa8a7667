/*
 * Mounts masked archives into one directory keyed by upper-cased path and serves the pak file
 * functions from it, with the real file system as fallback. AddPakFile parses an archive once and
 * turns each record into an offset and size within the mapped bytes. OpenFile then only needs a
 * map lookup to hand out a handle over those bytes, so such a handle must be closed before the
 * interface is destroyed. A find walks the same map in key order and moves on to a platform search
 * when no archive entry is left.
 */
#include "foundation/PakInterface.h"

#include "foundation/DebugPrint.h"
#include "foundation/PakFile.h"
#include "foundation/PakFormat.h"
#include "foundation/PakHandle.h"
#include "foundation/PakPath.h"
#include "platform/FileSystem.h"

#include <cstdio>
#include <cstring>

using Lumo::PakCollection;
using Lumo::PakFindHandle;
using Lumo::PakHandle;
using Lumo::PakRecord;

PakInterface gPakInterface;

namespace Lumo {

// State of one search, which runs in two phases. While mSystem is closed the archive entries are
// being delivered and mCursor marks the place; once mSystem is open, only real files follow.
class PakFindHandle
{
public:
    std::string mPattern;   // normalised
    std::string mCursor;    // key of the last entry delivered
    bool mStarted = false;  // mCursor is meaningful
    Platform::FileFind mSystem; // open once the archive entries are done
};

} // namespace Lumo

namespace {

// Reads unmasked little-endian fields over an archive's bytes; every read checks the remaining length.
class MaskedCursor
{
public:
    MaskedCursor(const uint8_t* data, uint64_t size) : mData(data), mSize(size) {}

    bool ReadBytes(void* out, uint64_t count)
    {
        // Comparing with the remaining length, rather than adding count to mPos, cannot overflow,
        // because mPos never exceeds mSize. A failed read consumes nothing and leaves the output
        // untouched.
        if (count > mSize - mPos)
            return false;
        uint8_t* to = static_cast<uint8_t*>(out);
        for (uint64_t i = 0; i < count; ++i)
            to[i] = mData[mPos + i] ^ Lumo::PAK_MASK;
        mPos += count;
        return true;
    }
    bool ReadU8(uint8_t& value) { return ReadBytes(&value, 1); }
    bool ReadU32(uint32_t& value)
    {
        uint8_t b[4];
        if (!ReadBytes(b, 4))
            return false;
        // Lowest byte first, whatever the host's byte order: the unmasked bytes 78 56 34 12 give
        // 0x12345678.
        value = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
        return true;
    }
    bool ReadU64(uint64_t& value)
    {
        // If only the high half is missing, the low four bytes are already consumed; the caller
        // must stop parsing after a failure.
        uint32_t low, high;
        if (!ReadU32(low) || !ReadU32(high))
            return false;
        value = uint64_t{high} << 32 | low;
        return true;
    }
    uint64_t Position() const { return mPos; }

private:
    const uint8_t* mData;
    uint64_t mSize;
    uint64_t mPos = 0;
};

void FillFindData(const PakRecord& record, Platform::FindData* data)
{
    if (!data)
        return;
    // No directory attribute, so an entry is reported as a plain file. The archive keeps a single
    // time, which fills all three fields below.
    data->mAttributes = 0;
    data->mTimes.mCreation = data->mTimes.mLastAccess = data->mTimes.mLastWrite = record.mFileTime;
    data->mSize = static_cast<uint32_t>(record.mSize);
    // A find reports the bare name in its stored letter case: an entry "Data\Map.txt" gives
    // "Map.txt".
    size_t slash = record.mName.rfind('\\');
    data->mName = slash == std::string::npos ? record.mName : record.mName.substr(slash + 1);
}

// Only pure read modes may be served from an archive, in either letter case. Anything else, such
// as "r+" or "w", goes to the real file.
bool IsReadMode(const char* mode)
{
    if (!mode)
        return false;
    std::string upper = Lumo::PakKeyOfStoredName(mode);
    return upper == "R" || upper == "RB" || upper == "RT";
}

} // namespace

PakInterface::PakInterface()
{
    PakInterfaceBase** slot = LumoPakInterfaceSlot();
    if (*slot == nullptr)
        *slot = this;
}

// Unlike the original design this also unmaps the archives and empties the slot, so nothing is left
// pointing at a destroyed object during the rest of the exit.
PakInterface::~PakInterface()
{
    PakInterfaceBase** slot = LumoPakInterfaceSlot();
    // An interface that found the slot taken never published itself and must leave the other's
    // pointer alone.
    if (*slot == this)
        *slot = nullptr;
}

void PakInterface::Report(std::string message)
{
    mLastError = std::move(message);
    // The message goes through "%s" because it can contain a path, whose percent signs would
    // otherwise be taken as format codes.
    Lumo::DebugPrint("%s\n", mLastError.c_str());
}

bool PakInterface::AddPakFile(std::string_view path)
{
    // Cleared first, so after a successful mount a non-empty GetLastError means that some entries
    // were left out.
    mLastError.clear();
    const std::string shown(path);
    auto refuse = [&](const std::string& reason) {
        Report("Pak archive '" + shown + "' not mounted: " + reason);
        return false;
    };
    auto collection = std::make_unique<PakCollection>();
    collection->mPath = shown;
    // The program carries no embedded archives, so a file that cannot be mapped is simply missing.
    if (!collection->mMapping.Open(path))
        return refuse("cannot open or map the file");
    // Starts and sizes are narrowed to int32_t further down, which relies on this limit.
    if (collection->mMapping.GetSize() > Lumo::PAK_MAX_ARCHIVE_SIZE)
        return refuse("the archive is larger than 2 GiB");
    collection->mData = collection->mMapping.GetData();
    collection->mSize = collection->mMapping.GetSize();
    PakCollection* archive = collection.get();
    // The vector holds pointers, so the raw archive pointer kept in the records stays valid when
    // the vector grows. The collection stays here even if a check below refuses the archive, as
    // its own directory entry already refers to it.
    mCollections.push_back(std::move(collection));

    // The archive's own entry covers all of it, as the original layout does.
    PakRecord own;
    own.mCollection = archive;
    own.mName = shown;
    own.mSize = static_cast<int32_t>(archive->mSize);
    mDirectory[Lumo::NormalizePakPath(path)] = own;

    MaskedCursor cursor(archive->mData, archive->mSize);
    uint32_t magic = 0, version = 0;
    if (!cursor.ReadU32(magic) || !cursor.ReadU32(version))
        return refuse("the header is cut short");
    if (magic != Lumo::PAK_MAGIC)
        return refuse("not a pak archive (wrong magic number)");
    if (version != Lumo::PAK_VERSION)
        return refuse("unsupported version " + std::to_string(version));

    // A directory cut short by the end of the archive ends there; the records read in full still count.
    struct Pending
    {
        std::string mName;
        uint32_t mSize;
        uint64_t mFileTime;
        uint64_t mStart;
    };
    std::vector<Pending> pending;
    // Records hold no offsets: data blocks follow one another in record order, so each start is
    // the sum of the sizes before it. Sizes 10, 20 and 5 give starts 0, 10 and 30.
    uint64_t runningStart = 0;
    uint8_t flags = 0;
    // Reading the end flag also consumes it, which leaves the cursor on the first data byte.
    while (cursor.ReadU8(flags) && !(flags & Lumo::PAK_FLAG_END)) {
        uint8_t nameLength = 0;
        Pending entry;
        if (!cursor.ReadU8(nameLength))
            break;
        entry.mName.resize(nameLength);
        if (!cursor.ReadBytes(entry.mName.data(), nameLength) || !cursor.ReadU32(entry.mSize) ||
            !cursor.ReadU64(entry.mFileTime))
            break;
        entry.mStart = runningStart;
        runningStart += entry.mSize;
        pending.push_back(std::move(entry));
    }

    // Every entry must lie inside the archive's bytes; one that does not is left out.
    const uint64_t dataStart = cursor.Position();
    std::string refused;
    for (const Pending& entry : pending) {
        uint64_t start = dataStart + entry.mStart;
        // The first test keeps the subtraction in the second from wrapping. In an archive of 100
        // bytes, an entry starting at 90 may hold 10 bytes but not 11.
        if (start > archive->mSize || entry.mSize > archive->mSize - start) {
            refused += refused.empty() ? "'" : ", '";
            refused += entry.mName + "'";
            continue;
        }
        PakRecord record;
        record.mCollection = archive;
        record.mName = entry.mName;
        record.mFileTime = entry.mFileTime;
        record.mStart = static_cast<int32_t>(start);
        record.mSize = static_cast<int32_t>(entry.mSize);
        // Stored names are only upper-cased, while OpenFile looks up a normalised path, so an
        // entry stored with '/' is not reached by it.
        mDirectory[Lumo::PakKeyOfStoredName(entry.mName)] = record; // the archive mounted last wins
    }
    if (!refused.empty())
        Report("Pak archive '" + shown + "': entries whose data runs past the end of the archive were left out: " +
               refused);
    return true;
}

PakHandle* PakInterface::OpenFile(std::string_view name, const char* mode)
{
    if (IsReadMode(mode)) {
        auto found = mDirectory.find(Lumo::NormalizePakPath(name));
        if (found != mDirectory.end()) {
            const PakRecord& record = found->second;
            // Nothing is copied: the handle reads straight from the mapping, and the directory
            // record itself is not referenced afterwards.
            return PakHandle::OpenEntry(record.mCollection->mData + record.mStart,
                                        static_cast<uint32_t>(record.mSize));
        }
    }
    return PakHandle::OpenRealFile(name, mode);
}

int PakInterface::CloseFile(PakHandle* handle)
{
    // A null handle gives EOF. Any other is deleted here, so the caller's pointer must not be used
    // again.
    if (!handle)
        return EOF;
    handle->Close();
    delete handle;
    return 0;
}

int PakInterface::Seek(PakHandle* handle, int64_t offset, int origin)
{
    return handle ? handle->Seek(offset, origin) : -1;
}

int64_t PakInterface::Tell(PakHandle* handle)
{
    return handle ? handle->Tell() : -1;
}

size_t PakInterface::Read(void* buffer, size_t elementSize, size_t count, PakHandle* handle)
{
    return handle && buffer ? handle->Read(buffer, elementSize, count) : 0;
}

int PakInterface::GetChar(PakHandle* handle)
{
    return handle ? handle->GetChar() : -1;
}

int PakInterface::UngetChar(int character, PakHandle* handle)
{
    return handle ? handle->UngetChar(character) : -1;
}

char* PakInterface::GetLine(char* buffer, int count, PakHandle* handle)
{
    return handle ? handle->GetLine(buffer, count) : nullptr;
}

int PakInterface::AtEnd(PakHandle* handle)
{
    // A null handle counts as being at its end, so a loop that reads until AtEnd stops.
    return handle ? handle->AtEnd() : 1;
}

bool PakInterface::MatchNextEntry(PakFindHandle* find, Platform::FindData* data)
{
    // The pattern is split at its first '*': "DATA\*.TXT" gives the prefix "DATA\" and the tail
    // ".TXT". Without a '*' no archive entry matches, and the search goes directly to the real
    // files.
    size_t star = find->mPattern.find('*');
    if (star == std::string::npos)
        return false;
    const std::string prefix = find->mPattern.substr(0, star);
    const std::string tail = find->mPattern.substr(star + 1);
    auto it = mDirectory.begin();
    if (find->mStarted) {
        // Resuming by key keeps the map's order, and an archive mounted between two calls still
        // contributes its entries with larger keys.
        it = mDirectory.find(find->mCursor);
        if (it == mDirectory.end())
            return false;
        ++it;
    }
    for (; it != mDirectory.end(); ++it) {
        const std::string& key = it->first;
        if (key.size() < prefix.size() || key.compare(0, prefix.size(), prefix) != 0)
            continue;
        // A tail of ".*" accepts every name, even one without a dot, as "*.*" does on Windows.
        // Other tails must match the end of the key.
        bool tailMatches = tail.empty() || tail == ".*" ||
                           (key.size() >= tail.size() && key.compare(key.size() - tail.size(), tail.size(), tail) == 0);
        if (!tailMatches)
            continue;
        const PakRecord& record = it->second;
        FillFindData(record, data);
        find->mCursor = key;
        find->mStarted = true;
        return true;
    }
    return false;
}

PakFindHandle* PakInterface::FindFirstFile(std::string_view pattern, Platform::FindData* data)
{
    auto find = std::make_unique<PakFindHandle>();
    find->mPattern = Lumo::NormalizePakPath(pattern);
    // The handle is released to the caller only when there is a first result; otherwise the
    // unique_ptr frees it and null is returned.
    if (MatchNextEntry(find.get(), data))
        return find.release();
    Platform::FindData scratch;
    if (!find->mSystem.First(find->mPattern, data ? *data : scratch))
        return nullptr;
    return find.release();
}

int PakInterface::FindNextFile(PakFindHandle* find, Platform::FindData* data)
{
    if (!find)
        return 0;
    Platform::FindData scratch;
    Platform::FindData& out = data ? *data : scratch;
    // Must be tested before the archive entries: once the system search is open, the archive phase
    // is over.
    if (find->mSystem.IsOpen())
        return find->mSystem.Next(out) ? 1 : 0;
    if (MatchNextEntry(find, data))
        return 1;
    // The archive entries are done: this call delivers the first real file.
    return find->mSystem.First(find->mPattern, out) ? 1 : 0;
}

int PakInterface::FindClose(PakFindHandle* find)
{
    // Deleting null does nothing, so a null handle also returns 1.
    delete find;
    return 1;
}
