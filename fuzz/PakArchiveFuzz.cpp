// Mounts arbitrary bytes as a pak archive and reads every entry the directory names.
#include "foundation/PakHandle.h"
#include "foundation/PakInterface.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

static const std::string& ArchivePath()
{
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("pak-fuzz-" + std::to_string(std::random_device{}()) + ".pak"))
                                        .string();
    return path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(ArchivePath().c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    PakInterface pak;
    pak.AddPakFile(ArchivePath());
    Platform::FindData found;
    Lumo::PakFindHandle* find = pak.FindFirstFile("*", &found);
    for (bool more = find != nullptr; more; more = pak.FindNextFile(find, &found)) {
        Lumo::PakHandle* handle = pak.OpenFile(found.mName, "rb");
        if (!handle)
            continue;
        // The archive's entries come first and then the real folder's files, which are not the input:
        // reading the working folder's files (a build folder's libraries) made each run take seconds.
        if (!handle->IsEntry()) {
            pak.CloseFile(handle);
            break;
        }
        char buffer[256];
        while (pak.Read(buffer, 1, sizeof buffer, handle) > 0) {
        }
        pak.Seek(handle, -1, SEEK_END);
        pak.GetChar(handle);
        pak.UngetChar('x', handle);
        while (pak.GetLine(buffer, sizeof buffer, handle)) {
        }
        pak.CloseFile(handle);
    }
    if (find)
        pak.FindClose(find);
    return 0;
}
