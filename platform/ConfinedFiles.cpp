/*
 * Creates, checks and opens paths below a root folder by walking them one component at a time. A
 * relative path is first split into plain names, then each folder is opened relative to the
 * descriptor of the one before, so a link in the middle stops the walk. Opening a page builds on
 * the regular-file check and then passes the full path to the shell helper.
 */
#include "platform/ConfinedFiles.h"

#include "platform/Shell.h"

#include "platform/FileSystem.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <vector>

namespace Platform {

namespace {

// Splits at "/", dropping nothing: an empty component is a caller's fault and refused.
bool Components(const std::string& path, std::vector<std::string>& out)
{
    out.clear();
    size_t start = 0;
    // The <= lets an empty path or a trailing slash yield an empty part and be refused: "a/" gives
    // "a", then "". Success therefore means at least one part, which callers rely on for size() -
    // 1 and back().
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        std::string part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        out.push_back(part);
        start = slash + 1;
    }
    return true;
}

// Sole owner of a descriptor, closed on every return path; copying is barred because two owners
// would close it twice. A negative value means none.
class Fd
{
public:
    explicit Fd(int fd = -1) : mFd(fd) {}
    ~Fd()
    {
        if (mFd >= 0)
            close(mFd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void Reset(int fd)
    {
        if (mFd >= 0)
            close(mFd);
        mFd = fd;
    }
    int Get() const { return mFd; }

private:
    int mFd;
};

int OpenRoot(const std::string& root)
{
    return open(ResolvePath(root).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Walks the folders of parts[0..count) below the open root without following links; the result is the last
// folder opened, or -1.
int WalkFolders(int rootFd, const std::vector<std::string>& parts, size_t count, bool create)
{
    // The walk closes each folder it leaves, so it starts on a duplicate and the caller's rootFd
    // stays open. With count 0 that duplicate is the result; either way the caller must close what
    // it gets.
    int current = dup(rootFd);
    for (size_t i = 0; i < count && current >= 0; i++) {
        int next = -1;
        // EEXIST also covers a link or a plain file of that name; the openat below is what refuses
        // those, through O_NOFOLLOW and O_DIRECTORY.
        if (!create || mkdirat(current, parts[i].c_str(), 0700) == 0 || errno == EEXIST)
            next = openat(current, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(current);
        current = next;
    }
    return current;
}


bool EndsWithNoCase(const std::string& text, const std::string& suffix)
{
    if (text.size() < suffix.size())
        return false;
    for (size_t i = 0; i < suffix.size(); i++) {
        char c = text[text.size() - suffix.size() + i];
        // Only the text is lowered, and only A to Z, so the suffix must be given in lower case.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

} // namespace

bool CreateConfinedFolders(const std::string& root, const std::string& relativeFolder)
{
    if (!FolderExists(root) && !CreateFolderPath(root))
        return false;
    // Applied on each call, so a root that already existed with wider permissions is narrowed too.
    chmod(ResolvePath(root).c_str(), 0700);
    Fd rootFd(OpenRoot(root));
    if (rootFd.Get() < 0)
        return false;
    if (relativeFolder.empty())
        return true;
    std::vector<std::string> parts;
    if (!Components(relativeFolder, parts))
        return false;
    Fd last(WalkFolders(rootFd.Get(), parts, parts.size(), true));
    return last.Get() >= 0;
}

bool IsConfinedRegularFile(const std::string& root, const std::string& relativePath)
{
    std::vector<std::string> parts;
    if (!Components(relativePath, parts))
        return false;
    Fd rootFd(OpenRoot(root));
    if (rootFd.Get() < 0)
        return false;
    // Stops before the last part: for "a/b/c.html" it opens a and b, and c.html is examined from
    // b.
    Fd folder(WalkFolders(rootFd.Get(), parts, parts.size() - 1, false));
    if (folder.Get() < 0)
        return false;
    struct stat info;
    // Without AT_SYMLINK_NOFOLLOW a link to a regular file would pass; with it the link itself is
    // described and S_ISREG fails.
    if (fstatat(folder.Get(), parts.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return S_ISREG(info.st_mode);
}

bool OpenConfinedPage(const std::string& root, const std::string& relativePath)
{
    if (!EndsWithNoCase(relativePath, ".html") && !EndsWithNoCase(relativePath, ".htm"))
        return false;
    if (!IsConfinedRegularFile(root, relativePath))
        return false;
    return OpenFileAddress(ResolvePath(root) + "/" + relativePath);
}

} // namespace Platform
