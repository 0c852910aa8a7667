#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Lumo {
class PakHandle;
class PakFindHandle;
} // namespace Lumo
namespace Platform {
struct FindData;
} // namespace Platform

// The file-system interface behind the pak file functions, shared by every module of the process.
// The operations keep their slot order; the two reserved slots keep these bodies.
class PakInterfaceBase
{
public:
    virtual Lumo::PakHandle* ReservedOpen(std::string_view, const char*) { return nullptr; }
    virtual Lumo::PakHandle* OpenFile(std::string_view name, const char* mode) = 0;
    virtual int CloseFile(Lumo::PakHandle* handle) = 0;
    virtual int Seek(Lumo::PakHandle* handle, int64_t offset, int origin) = 0;
    virtual int64_t Tell(Lumo::PakHandle* handle) = 0;
    virtual size_t Read(void* buffer, size_t elementSize, size_t count, Lumo::PakHandle* handle) = 0;
    virtual int GetChar(Lumo::PakHandle* handle) = 0;
    virtual int UngetChar(int character, Lumo::PakHandle* handle) = 0;
    virtual char* ReservedGetLine(char* buffer, int, Lumo::PakHandle*) { return buffer; }
    virtual char* GetLine(char* buffer, int count, Lumo::PakHandle* handle) = 0;
    virtual int AtEnd(Lumo::PakHandle* handle) = 0;
    // Null stands for INVALID_HANDLE_VALUE.
    virtual Lumo::PakFindHandle* FindFirstFile(std::string_view pattern, Platform::FindData* data) = 0;
    virtual int FindNextFile(Lumo::PakFindHandle* find, Platform::FindData* data) = 0;
    virtual int FindClose(Lumo::PakFindHandle* find) = 0;

protected:
    virtual ~PakInterfaceBase() = default;
};
