#pragma once
#include "foundation/PakInterfaceBase.h"
#include "platform/FileMapping.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Lumo {

// One mounted archive: its bytes stay mapped, read in place, for the interface's lifetime.
struct PakCollection
{
    std::string mPath;
    Platform::FileMapping mMapping;
    const uint8_t* mData = nullptr;
    uint64_t mSize = 0;
};

// One directory entry; start and size were checked against the archive at mount time.
struct PakRecord
{
    PakCollection* mCollection = nullptr;
    std::string mName; // as stored, in its stored letter case
    uint64_t mFileTime = 0;
    int32_t mStart = 0;
    int32_t mSize = 0;
};

// A running find over archive entries, then over the real folder.
class PakFindHandle;

} // namespace Lumo

// Serves read-only files from mounted pak archives before the real file system; the archive mounted last wins.
class PakInterface : public PakInterfaceBase
{
public:
    // The first interface constructed in the process publishes itself for the pak file functions.
    PakInterface();
    ~PakInterface() override;
    PakInterface(const PakInterface&) = delete;
    PakInterface& operator=(const PakInterface&) = delete;

    // Mounts an archive. A bad archive is refused (false); a bad entry is left out. Either way the reason is
    // kept in GetLastError and written to the debug output.
    bool AddPakFile(std::string_view path);
    const std::string& GetLastError() const { return mLastError; }

    Lumo::PakHandle* OpenFile(std::string_view name, const char* mode) override;
    int CloseFile(Lumo::PakHandle* handle) override;
    int Seek(Lumo::PakHandle* handle, int64_t offset, int origin) override;
    int64_t Tell(Lumo::PakHandle* handle) override;
    size_t Read(void* buffer, size_t elementSize, size_t count, Lumo::PakHandle* handle) override;
    int GetChar(Lumo::PakHandle* handle) override;
    int UngetChar(int character, Lumo::PakHandle* handle) override;
    char* GetLine(char* buffer, int count, Lumo::PakHandle* handle) override;
    int AtEnd(Lumo::PakHandle* handle) override;
    Lumo::PakFindHandle* FindFirstFile(std::string_view pattern, Platform::FindData* data) override;
    int FindNextFile(Lumo::PakFindHandle* find, Platform::FindData* data) override;
    int FindClose(Lumo::PakFindHandle* find) override;

private:
    // Keeps the reason and writes it to the debug output.
    void Report(std::string message);
    bool MatchNextEntry(Lumo::PakFindHandle* find, Platform::FindData* data);

    std::vector<std::unique_ptr<Lumo::PakCollection>> mCollections;
    std::map<std::string, Lumo::PakRecord> mDirectory;
    std::string mLastError;
};

// The process's interface, constructed during static initialisation.
extern PakInterface gPakInterface;
