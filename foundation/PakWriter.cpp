/*
 * Collects entries in memory and lays them out as one masked archive in the form
 * PakInterface::AddPakFile reads. Files and folders all pass through AddEntry, the one place where
 * names, sizes and duplicates are checked. Build then walks the entries twice, first for the
 * directory and then for the data, and WriteFile saves its result. A failure leaves its reason in
 * mLastError, and entries added before it stay in the writer.
 */
#include "foundation/PakWriter.h"

#include "foundation/PakFormat.h"
#include "foundation/PakPath.h"
#include "platform/AtomicSave.h"
#include "platform/FileSystem.h"

#include <cstdio>

namespace Lumo {

namespace {

// Symbolic links may loop; no real data set nests this deep.
constexpr int MAX_FOLDER_DEPTH = 64;

void PutMasked(std::vector<uint8_t>& out, uint8_t byte)
{
    out.push_back(byte ^ PAK_MASK);
}

// Writes the lowest byte first, as the reader expects: 0x00000102 becomes 02 01 00 00 before
// masking.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        PutMasked(out, static_cast<uint8_t>(value >> (8 * i)));
}

void PutU64(std::vector<uint8_t>& out, uint64_t value)
{
    PutU32(out, static_cast<uint32_t>(value));
    PutU32(out, static_cast<uint32_t>(value >> 32));
}

// 'name', for messages. Built by appending: GCC 12 warns falsely (-Wrestrict) on "'" + std::string.
std::string Quoted(std::string_view name)
{
    std::string quoted(1, '\'');
    quoted.append(name);
    quoted += '\'';
    return quoted;
}

bool ReadFileBytes(std::string_view path, std::vector<uint8_t>& bytes)
{
    std::FILE* file = Platform::OpenFile(path, "rb");
    if (!file)
        return false;
    bytes.clear();
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        // Checked for each chunk, so an oversized file is given up early instead of being loaded
        // whole.
        if (bytes.size() + got > PAK_MAX_ARCHIVE_SIZE) {
            std::fclose(file);
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before the stream is closed.
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

} // namespace

bool PakWriter::IsValidName(std::string_view name)
{
    // The length limit matters because Build stores the name's length in a single byte.
    if (name.empty() || name.size() > PAK_MAX_NAME_LENGTH)
        return false;
    size_t start = 0;
    // The comparison includes the end position so that a trailing separator is caught: for "A\"
    // the second pass starts at 2, finds an empty part and refuses the name.
    while (start <= name.size()) {
        size_t end = name.find('\\', start);
        if (end == std::string_view::npos)
            end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == ".." || part.find('/') != std::string_view::npos)
            return false;
        start = end + 1;
    }
    return true;
}

bool PakWriter::Fail(std::string message)
{
    mLastError = std::move(message);
    return false;
}

bool PakWriter::AddEntry(std::string_view name, std::vector<uint8_t> data, uint64_t fileTime)
{
    if (!IsValidName(name))
        return Fail(Quoted(name) + " cannot be stored: names use \\ between folders, at most 255 bytes");
    if (data.size() > PAK_MAX_ARCHIVE_SIZE)
        return Fail(Quoted(name) + " is too large for a pak archive");
    // This check comes last because it also records the key. A name refused for another reason is
    // therefore not taken and can be added again.
    if (!mKeys.insert(PakKeyOfStoredName(name)).second)
        return Fail(Quoted(name) + " is already in the archive");
    mEntries.push_back(Entry{std::string(name), std::move(data), fileTime});
    return true;
}

bool PakWriter::AddFile(std::string_view storedName, std::string_view path)
{
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes))
        return Fail("cannot read '" + std::string(path) + "'");
    uint64_t fileTime = 0;
    // The result is not checked: a file whose time cannot be read is still added.
    Platform::GetLastWriteTime(path, fileTime);
    return AddEntry(storedName, std::move(bytes), fileTime);
}

bool PakWriter::AddFolder(std::string_view folder, std::string_view prefix)
{
    std::string base(folder);
    while (!base.empty() && (base.back() == '/' || base.back() == '\\'))
        base.pop_back();
    if (!Platform::FolderExists(base.empty() ? "/" : base))
        return Fail(Quoted(folder) + " is not a folder");
    std::string storedPrefix(prefix);
    for (char& c : storedPrefix)
        if (c == '/')
            c = '\\';
    // A prefix "data/maps" ends up as "data\maps\", ready to have file names appended.
    if (!storedPrefix.empty() && storedPrefix.back() != '\\')
        storedPrefix += '\\';
    return AddFolderLevel(base, storedPrefix, 0);
}

bool PakWriter::AddFolderLevel(const std::string& folder, const std::string& prefix, int depth)
{
    if (depth > MAX_FOLDER_DEPTH)
        return Fail("'" + folder + "' nests too deeply (a symbolic link loop?)");
    Platform::FileFind find;
    Platform::FindData data;
    // Names come in byte order, so the archive's layout does not depend on the file system.
    bool more = find.First(folder + "/*", data);
    while (more) {
        // Following "." or ".." would walk the same folders again.
        if (data.mName != "." && data.mName != "..") {
            std::string path = folder + "/" + data.mName;
            bool ok = (data.mAttributes & Platform::FILE_ATTRIBUTE_DIRECTORY)
                          ? AddFolderLevel(path, prefix + data.mName + "\\", depth + 1)
                          : AddFile(prefix + data.mName, path);
            // The first failure ends the whole walk, through every level of the recursion.
            if (!ok)
                return false;
        }
        more = find.Next(data);
    }
    return true;
}

bool PakWriter::Build(std::vector<uint8_t>& bytes)
{
    bytes.clear();
    // The extra 1 is the end flag. One entry "A.TXT" with 10 data bytes writes 8 header bytes, 19
    // for its record, 1 for the flag and 10 for the data, 38 in all.
    uint64_t total = PAK_HEADER_SIZE + 1;
    for (const Entry& entry : mEntries)
        total += PAK_RECORD_FIXED_SIZE + entry.mName.size() + entry.mData.size();
    if (total > PAK_MAX_ARCHIVE_SIZE)
        return Fail("the archive would be larger than 2 GiB");
    bytes.reserve(static_cast<size_t>(total));
    PutU32(bytes, PAK_MAGIC);
    PutU32(bytes, PAK_VERSION);
    for (const Entry& entry : mEntries) {
        // A flag byte without the end bit tells the reader that a record follows.
        PutMasked(bytes, 0);
        PutMasked(bytes, static_cast<uint8_t>(entry.mName.size()));
        for (char c : entry.mName)
            PutMasked(bytes, static_cast<uint8_t>(c));
        PutU32(bytes, static_cast<uint32_t>(entry.mData.size()));
        PutU64(bytes, entry.mFileTime);
    }
    PutMasked(bytes, PAK_FLAG_END);
    // Must keep the order of the directory loop, since the reader finds each block by adding up
    // the sizes before it.
    for (const Entry& entry : mEntries)
        for (uint8_t b : entry.mData)
            PutMasked(bytes, b);
    return true;
}

bool PakWriter::WriteFile(std::string_view path)
{
    std::vector<uint8_t> bytes;
    // The archive is complete in memory before the disk is touched, so entries that do not fit
    // leave an existing file as it was.
    if (!Build(bytes))
        return false;
    std::string error;
    if (!Platform::SaveFileAtomically(path, bytes.data(), bytes.size(), &error))
        return Fail("cannot write '" + std::string(path) + "': " + error);
    return true;
}

} // namespace Lumo
