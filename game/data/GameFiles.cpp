#include "game/data/GameFiles.h"

#include "app/LumoAppBase.h"
#include "foundation/Buffer.h"
#include "foundation/PakFile.h"
#include "platform/FileSystem.h"

#include <cstdio>
#include <ctime>
#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace Lumo {

namespace GameFiles {

// With an application object every access goes through its helpers, so a recorded run sees the files it
// saw when it was recorded. A tool without one reads and writes the files directly.

bool Read(const std::string& path, Buffer& out)
{
    if (gLumoAppBase)
        return gLumoAppBase->ReadBufferFromFile(path, &out);
    PakHandle* file = PakOpen(path, "rb");
    if (!file)
        return false;
    PakSeek(file, 0, SEEK_END);
    int64_t size = PakTell(file);
    PakSeek(file, 0, SEEK_SET);
    if (size < 0) {
        PakClose(file);
        return false;
    }
    std::vector<uint8_t> block(static_cast<size_t>(size));
    size_t got = size > 0 ? PakRead(block.data(), 1, block.size(), file) : 0;
    PakClose(file);
    out.Clear();
    out.SetData(block.data(), got);
    return true;
}

namespace {

std::mutex gSetAsideLock;
std::vector<std::string> gSetAside;
std::vector<std::string> gFailedWrites;
// A file that cannot be written is told of once a run, not at every save that fails again.
std::vector<std::string> gFailedTold;

} // namespace

bool Write(const std::string& path, const Buffer& bytes)
{
    const bool written = LumoAppBase::WriteBufferToFile(bytes, path);
    if (!written)
        NoteFailedWrite(path);
    return written;
}

void NoteFailedWrite(const std::string& path)
{
    std::lock_guard<std::mutex> lock(gSetAsideLock);
    if (std::find(gFailedTold.begin(), gFailedTold.end(), path) != gFailedTold.end())
        return;
    gFailedTold.push_back(path);
    gFailedWrites.push_back(path);
}

std::vector<std::string> TakeFailedWrites()
{
    std::lock_guard<std::mutex> lock(gSetAsideLock);
    return std::exchange(gFailedWrites, {});
}

std::string SetAside(const std::string& path)
{
    if (gLumoAppBase && gLumoAppBase->mPlaying)
        return {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d-%H%M%S", &local);
    // The new name keeps the old one whole in front, so taking the suffix off restores it; and it no
    // longer ends in the extension any of the game's file searches look for.
    const std::string base = path + ".damaged-" + stamp;
    std::string target = base;
    for (int n = 2; Platform::FileExists(target) && n < 100; ++n)
        target = base + "-" + std::to_string(n);
    if (!Platform::MoveFile(path, target))
        return {};
    std::lock_guard<std::mutex> lock(gSetAsideLock);
    gSetAside.push_back(target);
    return target;
}

bool HasVersion(const Buffer& bytes, int32_t version)
{
    if (bytes.GetDataLen() < 4)
        return false;
    const uint8_t* p = bytes.GetDataPtr();
    const uint32_t stored = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return static_cast<int32_t>(stored) == version;
}

std::vector<std::string> TakeSetAside()
{
    std::lock_guard<std::mutex> lock(gSetAsideLock);
    return std::exchange(gSetAside, {});
}

bool Erase(const std::string& path)
{
    if (gLumoAppBase)
        return gLumoAppBase->EraseFile(path);
    return Platform::DeleteFile(path);
}

bool Exists(const std::string& path)
{
    if (gLumoAppBase)
        return gLumoAppBase->FileExists(path);
    PakHandle* file = PakOpen(path, "rb");
    if (!file)
        return false;
    PakClose(file);
    return true;
}

} // namespace GameFiles

} // namespace Lumo
