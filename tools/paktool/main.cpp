// paktool: writes a pak archive from files and folders.
//
//   paktool ARCHIVE INPUT...
//
// A folder contributes every file below it, stored under its path relative to that folder; a file is stored
// under its own name. Names are stored with `\` between folders. The archive is replaced atomically.
#include "foundation/PakWriter.h"
#include "foundation/PathHelpers.h"
#include "platform/FileSystem.h"

#include <cstdio>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: paktool ARCHIVE INPUT...\n"
                         "  writes ARCHIVE holding each INPUT file under its name and the files of each INPUT\n"
                         "  folder under their paths relative to it\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string archive = argv[1];
    Lumo::PakWriter writer;
    for (int i = 2; i < argc; ++i) {
        const std::string input = argv[i];
        bool ok = Platform::FolderExists(input) ? writer.AddFolder(input, "")
                                                : writer.AddFile(Lumo::GetFileName(input, false), input);
        if (!ok) {
            std::fprintf(stderr, "paktool: %s\n", writer.GetLastError().c_str());
            return 1;
        }
    }
    if (!writer.WriteFile(archive)) {
        std::fprintf(stderr, "paktool: %s\n", writer.GetLastError().c_str());
        return 1;
    }
    std::printf("paktool: wrote %zu entries to %s\n", writer.GetEntryCount(), archive.c_str());
    return 0;
}
