#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Lumo {

// Builds pak archives (header, directory, end flag, then the data, all masked) from bytes, files and folders.
class PakWriter
{
public:
    // Stored names use `\` between folders, with no "." or ".." components and no doubled separators; a name
    // that differs from an earlier one only in letter case is refused, since the reader could see only one.
    bool AddEntry(std::string_view name, std::vector<uint8_t> data, uint64_t fileTime);
    // A file from disk, stored under the given name with its last-write time.
    bool AddFile(std::string_view storedName, std::string_view path);
    // Every file below the folder, stored as prefix + its path relative to the folder (prefix may be empty).
    bool AddFolder(std::string_view folder, std::string_view prefix);

    // The archive's bytes; false when the entries do not fit the format.
    bool Build(std::vector<uint8_t>& bytes);
    // Builds and saves atomically.
    bool WriteFile(std::string_view path);

    size_t GetEntryCount() const { return mEntries.size(); }
    const std::string& GetLastError() const { return mLastError; }

    // Whether a name can be stored so that lookups find it.
    static bool IsValidName(std::string_view name);

private:
    struct Entry
    {
        std::string mName;
        std::vector<uint8_t> mData;
        uint64_t mFileTime = 0;
    };

    bool Fail(std::string message);
    bool AddFolderLevel(const std::string& folder, const std::string& prefix, int depth);

    std::vector<Entry> mEntries;
    std::set<std::string> mKeys; // upper-cased, as the reader keys them
    std::string mLastError;
};

} // namespace Lumo
