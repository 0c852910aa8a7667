/*
 * Works out where the program lives and where its data, settings and runtime files go. The base
 * folders share one order of lookup: an absolute path in the environment wins, else a fixed path
 * is put below the home folder, and an empty string is passed up as failure. The runtime lookup is
 * the one that creates folders, moving from the temporary folder to the data folder when the first
 * name cannot be had. Nothing is cached, so a changed environment shows in the next call.
 */
#include "platform/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// A lone "/" is kept, since an empty result would read as failure; "/a//" becomes "/a".
std::string StripTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// An environment variable that holds an absolute path; relative values are ignored, as the XDG rules say.
std::string AbsoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return std::string();
    return StripTrailingSlashes(value);
}

std::string HomeFolder()
{
    std::string home = AbsoluteFromEnvironment("HOME");
    if (!home.empty())
        return home;
    // sysconf gives -1 when there is no fixed limit, hence the size of our own.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    // A user without an entry gives 0 and a null result, so both are tested. The strings of entry
    // lie in buffer and must be copied before it goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return std::string();
    return StripTrailingSlashes(found->pw_dir);
}

std::string FromEnvironmentOrHome(const char* name, const char* belowHome)
{
    std::string folder = AbsoluteFromEnvironment(name);
    if (!folder.empty())
        return folder;
    std::string home = HomeFolder();
    // Without this test a missing home would turn into a folder at the root, such as "/.config".
    return home.empty() ? std::string() : home + belowHome;
}

// A folder of ours alone at path, made 0700 when missing; empty when something else holds the name (a
// link, a file, another user's folder).
std::string PrivateFolder(const std::string& folder)
{
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    struct stat st;
    // lstat looks at the name itself, so a link to a folder of ours is refused too.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return std::string();
    if ((st.st_mode & 07777) != 0700 && chmod(folder.c_str(), 0700) != 0)
        return std::string();
    return folder;
}

} // namespace

std::string GetProgramFolder()
{
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return std::string();
        // readlink cuts a long path silently and adds no terminator. A completely filled buffer
        // may hold a cut path, so it is doubled and read again.
        if (static_cast<size_t>(length) < buffer.size()) {
            std::string exe(buffer.data(), static_cast<size_t>(length));
            size_t slash = exe.find_last_of('/');
            if (slash == std::string::npos)
                return std::string();
            return slash == 0 ? std::string("/") : exe.substr(0, slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string GetDataBaseFolder()
{
    return FromEnvironmentOrHome("XDG_DATA_HOME", "/.local/share");
}

std::string GetConfigFolder()
{
    return FromEnvironmentOrHome("XDG_CONFIG_HOME", "/.config");
}

std::string GetRuntimeFolder()
{
    std::string folder = AbsoluteFromEnvironment("XDG_RUNTIME_DIR");
    if (!folder.empty())
        return folder;
    std::string base = AbsoluteFromEnvironment("TMPDIR");
    if (base.empty() || base == "/")
        base = "/tmp";
    folder = PrivateFolder(base + "/lumo-" + std::to_string(geteuid()));
    if (!folder.empty())
        return folder;
    // Someone else made the shared name first: our own data folder cannot be taken from us.
    std::string data = GetDataBaseFolder();
    if (data.empty())
        return std::string();
    // Starts behind the root slash: "/home/u/.local/share" makes "/home", "/home/u" and
    // "/home/u/.local", and the call after the loop makes the last part. Results are ignored
    // because existing folders fail as well; a real failure shows in PrivateFolder.
    for (size_t slash = data.find('/', 1); slash != std::string::npos; slash = data.find('/', slash + 1))
        mkdir(data.substr(0, slash).c_str(), 0700);
    mkdir(data.c_str(), 0700);
    return PrivateFolder(data + "/lumo-runtime");
}

} // namespace Platform
