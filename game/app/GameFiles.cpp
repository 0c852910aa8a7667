#include "game/app/GameFiles.h"

#include "foundation/Buffer.h"
#include "foundation/PakFile.h"
#include "platform/FileSystem.h"

#include <cstdio>
#include <vector>

namespace Lumo {

namespace GameFiles {

bool Read(const std::string& path, Buffer& out)
{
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

bool Write(const std::string& path, const uint8_t* bytes, size_t count)
{
    std::FILE* file = Platform::OpenFile(path, "w+b");
    if (!file)
        return false;
    size_t written = count > 0 ? std::fwrite(bytes, 1, count, file) : 0;
    bool closed = std::fclose(file) == 0;
    return closed && written == count;
}

bool Erase(const std::string& path)
{
    return Platform::DeleteFile(path);
}

bool Exists(const std::string& path)
{
    PakHandle* file = PakOpen(path, "rb");
    if (!file)
        return false;
    PakClose(file);
    return true;
}

} // namespace GameFiles

} // namespace Lumo
