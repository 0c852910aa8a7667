#include "game/data/ReplayHandOff.h"
#include "foundation/StringHelpers.h"
#include "platform/Crash.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Lumo {
namespace ReplayHandOff {

namespace {

constexpr const char* EXTENSION = ".rplx";
constexpr uint32_t NEWEST_VERSION = 82;

uint32_t LoadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool EndsWithExtension(const std::string& path)
{
    const size_t n = std::strlen(EXTENSION);
    return path.size() > n && StrEqualsNoCase(path.substr(path.size() - n), EXTENSION);
}

// Reads what the descriptor holds, up to limit bytes; false on a read error.
bool ReadAll(int fd, size_t limit, std::vector<uint8_t>& out)
{
    out.clear();
    uint8_t chunk[65536];
    while (out.size() < limit) {
        const size_t want = std::min(sizeof chunk, limit - out.size());
        const ssize_t got = read(fd, chunk, want);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        out.insert(out.end(), chunk, chunk + got);
    }
    return true;
}

} // namespace

std::string PathOfParam(const std::string& name, const std::string& value)
{
    if (name == "-replay")
        return value;
    if (name.find(EXTENSION) != std::string::npos)
        return name;
    return {};
}

std::string PathOfHandedCommandLine(const std::string& text)
{
    std::string path;
    SplitCommandLineParams(text, [&path](const std::string& name, const std::string& value) {
        std::string found = PathOfParam(name, value);
        if (!found.empty())
            path = std::move(found);
    });
    return path;
}

std::string PathOfDrop(const std::vector<std::string>& files)
{
    if (files.empty() || StrFindNoCase(files.front().c_str(), EXTENSION) < 0)
        return {};
    return files.front();
}

bool CheckContainer(const uint8_t* data, size_t size)
{
    if (data == nullptr || size < 4)
        return false;
    const uint32_t version = LoadU32(data);
    if (version > NEWEST_VERSION)
        return false;
    // The oldest replays are one snapshot, the whole file.
    if (version < 50)
        return true;
    size_t at = 4;
    if (version >= 70)
        at += 4;
    if (size < at + 2)
        return false;
    const int count = data[at] | data[at + 1] << 8;
    at += 2;
    if (count < 1 || count > MAX_SNAPSHOTS)
        return false;
    for (int i = 0; i < count; ++i) {
        if (size - at < 4)
            return false;
        const uint32_t length = LoadU32(data + at);
        at += 4;
        if (length == 0 || length > size - at)
            return false;
        at += length;
    }
    return true;
}

bool ReadReplayFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (!EndsWithExtension(path))
        return false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool plain = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
                       static_cast<uint64_t>(st.st_size) > MIN_REPLAY_BYTES &&
                       static_cast<uint64_t>(st.st_size) <= MAX_REPLAY_BYTES;
    // One byte more than the cap tells a file that grew after the check.
    const bool read = plain && ReadAll(fd, MAX_REPLAY_BYTES + 1, bytes);
    close(fd);
    if (!read || bytes.size() <= MIN_REPLAY_BYTES || bytes.size() > MAX_REPLAY_BYTES ||
        !CheckContainer(bytes.data(), bytes.size())) {
        bytes.clear();
        return false;
    }
    return true;
}

bool WriteHandOffFile(const std::string& file, const std::string& replayPath)
{
    // A line end or other control character would end or change the line the other side reads.
    for (char c : replayPath)
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    if (replayPath.empty() || replayPath.size() > MAX_HANDOFF_LINE)
        return false;
    // Through a temporary file, as every save: a kill leaves the old line or the new one, never a torn one.
    return Platform::WritePrivateFile(file, replayPath + "\n");
}

bool TakeHandOffFile(const std::string& file, std::string& replayPath)
{
    replayPath.clear();
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT)
        return false;
    if (fd >= 0) {
        struct stat st {};
        std::vector<uint8_t> bytes;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            ReadAll(fd, MAX_HANDOFF_LINE, bytes)) {
            std::string line(bytes.begin(), bytes.end());
            line = line.substr(0, line.find('\n'));
            const size_t first = line.find_first_not_of(" \t\r\n");
            const size_t last = line.find_last_not_of(" \t\r\n");
            if (first != std::string::npos)
                replayPath = line.substr(first, last - first + 1);
        }
        close(fd);
    }
    // Whatever it held, it is used once; a link is removed, never what it points at.
    unlink(file.c_str());
    return true;
}

} // namespace ReplayHandOff
} // namespace Lumo
