#include "game/app/GameFiles.h"

#include "app/LumoAppBase.h"
#include "foundation/Buffer.h"
#include "foundation/PakFile.h"
#include "platform/FileSystem.h"

#include <cstdio>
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

bool Write(const std::string& path, const Buffer& bytes)
{
    return LumoAppBase::WriteBufferToFile(bytes, path);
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
