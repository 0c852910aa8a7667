#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace Lumo {

// An open file of the pak file functions: either an archive entry read in place, or a real file.
// Callers treat it as opaque; its owner closes it with PakClose.
class PakHandle
{
public:
    // An entry over the archive's masked bytes, which must outlive the handle.
    static PakHandle* OpenEntry(const uint8_t* maskedData, uint32_t size);
    // A real file through the platform layer (`\` as separator, any letter case); null when it cannot be opened.
    // Text modes (no 'b') drop the CR of every CR LF pair, as the Windows run-time does.
    static PakHandle* OpenRealFile(std::string_view name, const char* mode);
    PakHandle(const PakHandle&) = delete;
    PakHandle& operator=(const PakHandle&) = delete;
    ~PakHandle();

    bool IsEntry() const { return mFile == nullptr; }

    // Closes a real file's stream; returns fclose's result (0 for an entry).
    int Close();
    int Seek(int64_t offset, int origin);
    int64_t Tell() const;
    size_t Read(void* buffer, size_t elementSize, size_t count);
    int GetChar();
    int UngetChar(int character);
    char* GetLine(char* buffer, int count);
    int AtEnd() const;

private:
    PakHandle() = default;
    int RealGetChar();

    // Entry
    const uint8_t* mData = nullptr;
    int64_t mSize = 0;
    int64_t mPos = 0;
    // Real file
    std::FILE* mFile = nullptr;
    bool mText = false;
};

} // namespace Lumo
