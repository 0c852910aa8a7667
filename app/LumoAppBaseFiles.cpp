/*
 * Reads, writes, tests and deletes files in such a way that a recorded run can be played back
 * without them. While values are recorded, the outcome of a read, write or test goes into
 * mDemoBuffer behind a value header, and a good read adds its bytes; in playback the outcome is
 * taken from there and the path is not touched. Both sides must therefore use the same fields in
 * the same order. Reading and testing go through the pak functions, while saving goes to the file
 * system.
 */
#include "app/LumoAppBase.h"

#include <cstdio>
#include <limits>
#include <vector>

#include "foundation/FolderHelpers.h"
#include "foundation/PakFile.h"
#include "foundation/PathHelpers.h"
#include "platform/AtomicSave.h"
#include "platform/FileSystem.h"

namespace Lumo {

namespace {

constexpr int EVENT_FILE_EXISTS = 14;
constexpr int EVENT_FILE_READ = 15;
constexpr int EVENT_FILE_WRITE = 16;

// The whole file through the pak file functions; false when it does not open or cannot be read whole.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    PakHandle* file = PakOpen(path, "rb");
    if (file == nullptr)
        return false;
    bool ok = PakSeek(file, 0, SEEK_END) == 0;
    // A failed seek turns into size -1, which the range test below refuses.
    const int64_t size = ok ? PakTell(file) : -1;
    // Recordings store the count in 32 bits.
    ok = size >= 0 && size <= std::numeric_limits<int32_t>::max() && PakSeek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        // An empty file is a good read and needs no PakRead call.
        ok = size == 0 || PakRead(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    PakClose(file);
    return ok;
}

bool SaveBytes(const std::string& path, const void* bytes, int count)
{
    const std::string folder = GetFileDir(path);
    if (!folder.empty())
        CreateDirectoryPath(folder);
    return Platform::SaveFileAtomically(path, bytes, static_cast<size_t>(count));
}

} // namespace

// With unrecorded set, the real file is read even in playback and nothing is logged. The buffer is
// changed only on success.
bool LumoAppBase::ReadBufferFromFile(const std::string& path, Buffer* buffer, bool unrecorded)
{
    if (PlayingValues() && !unrecorded) {
        if (mClosedWhilePlaying)
            return false;
        ReadDemoValueHeader();
        if (mDemoBuffer.ReadNumBits(1, false) == 0)
            return false;
        const uint32_t count = mDemoBuffer.ReadLong();
        if (!DemoBytesLeft(count))
            return false;
        buffer->Clear();
        for (uint32_t i = 0; i < count; ++i)
            buffer->WriteByte(mDemoBuffer.ReadByte());
        return true;
    }

    std::vector<uint8_t> bytes;
    const bool read = ReadWholeFile(path, bytes);
    if (read) {
        buffer->Clear();
        buffer->SetData(bytes.data(), bytes.size());
    }
    if (RecordingValues() && !unrecorded) {
        WriteDemoValueHeader(EVENT_FILE_READ);
        mDemoBuffer.WriteNumBits(read ? 1 : 0, 1);
        // One bit for the result, then the count and bytes only if that bit is 1; the playback
        // branch above reads exactly this layout.
        if (read) {
            mDemoBuffer.WriteLong(static_cast<uint32_t>(bytes.size()));
            mDemoBuffer.WriteBytes(bytes.data(), bytes.size());
        }
    }
    return read;
}

bool LumoAppBase::WriteBytesToFile(const std::string& path, const void* bytes, int count)
{
    if (PlayingValues()) {
        // After a close during playback nothing more is taken from the recording, and the write
        // counts as done.
        if (mClosedWhilePlaying)
            return true;
        ReadDemoValueHeader();
        return mDemoBuffer.ReadNumBits(1, false) == 1;
    }
    // Saved through a temporary file, so a failed write leaves the old file whole.
    const bool written = count >= 0 && (bytes != nullptr || count == 0) && SaveBytes(path, bytes, count);
    if (RecordingValues()) {
        WriteDemoValueHeader(EVENT_FILE_WRITE);
        mDemoBuffer.WriteNumBits(written ? 1 : 0, 1);
    }
    return written;
}

bool LumoAppBase::WriteBufferToFile(const Buffer& buffer, const std::string& path)
{
    const int count = static_cast<int>(buffer.GetDataLen());
    // Without an application object there is no recording to serve, so the bytes are saved
    // directly.
    if (gLumoAppBase != nullptr)
        return gLumoAppBase->WriteBytesToFile(path, buffer.GetDataPtr(), count);
    return SaveBytes(path, buffer.GetDataPtr(), count);
}

bool LumoAppBase::FileExists(const std::string& path)
{
    if (PlayingValues()) {
        if (mClosedWhilePlaying)
            return true;
        ReadDemoValueHeader();
        return mDemoBuffer.ReadNumBits(1, false) == 1;
    }
    PakHandle* file = PakOpen(path, "rb");
    const bool opened = file != nullptr;
    if (RecordingValues()) {
        WriteDemoValueHeader(EVENT_FILE_EXISTS);
        mDemoBuffer.WriteNumBits(opened ? 1 : 0, 1);
    }
    if (opened)
        PakClose(file);
    return opened;
}

bool LumoAppBase::EraseFile(const std::string& path)
{
    // Playback deletes nothing and reports success; unlike the other calls, a deletion leaves no
    // entry in the recording.
    if (mPlaying)
        return true;
    return Platform::DeleteFile(path);
}

} // namespace Lumo
