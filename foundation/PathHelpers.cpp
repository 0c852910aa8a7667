/*
 * Splits, joins and resolves paths purely as text, without checking that they exist; only
 * GetCurrentDir asks the system. Most functions accept both separators, while CollapseParentDirs
 * handles '/' alone. GetFullPath combines the two larger parts by passing the working folder to
 * ResolvePath.
 */
#include "foundation/PathHelpers.h"

#include <filesystem>
#include <system_error>

namespace Lumo {

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The last '\' when it lies after the last '/', else the last '/'.
size_t LastSeparator(const std::string& path)
{
    const size_t back = path.rfind('\\');
    const size_t forward = path.rfind('/');
    if (back != std::string::npos && (forward == std::string::npos || back > forward))
        return back;
    return forward;
}

} // namespace

std::string GetFileName(const std::string& path, bool stripExtension)
{
    const size_t sep = LastSeparator(path);
    const size_t start = sep == std::string::npos ? 0 : sep + 1;
    if (stripExtension) {
        // Only the last dot counts, and only after the last separator: "a.b\c" stays "c", and
        // "a.tar.gz" becomes "a.tar".
        const size_t dot = path.rfind('.');
        if (dot != std::string::npos && (sep == std::string::npos || dot > sep))
            return path.substr(start, dot - start);
    }
    return path.substr(start);
}

std::string GetFileDir(const std::string& path, bool keepSeparator)
{
    const size_t sep = LastSeparator(path);
    if (sep == std::string::npos)
        return std::string();
    return path.substr(0, keepSeparator ? sep + 1 : sep);
}

std::string RemoveTrailingSlash(const std::string& path)
{
    if (!path.empty() && IsSeparator(path.back()))
        return path.substr(0, path.size() - 1);
    return path;
}

std::string AddTrailingSlash(const std::string& path)
{
    // An empty path stays empty, since a lone separator would turn it into the root.
    if (path.empty() || IsSeparator(path.back()))
        return path;
    return path + '\\';
}

std::string GetCurrentDir()
{
    // No fixed buffer: a deep working folder is returned whole.
    std::error_code error;
    // On an error the result is an empty string rather than an exception.
    const std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::string() : current.string();
}

std::string ResolvePath(const std::string& path, const std::string& baseFolder)
{
    // A path with a drive is returned unchanged, with its separators as they are.
    if (path.size() >= 2 && path[1] == ':')
        return path;

    char sep = '/';
    if (path.find('\\') != std::string::npos || baseFolder.find('\\') != std::string::npos)
        sep = '\\';

    std::string drive;
    std::string base = baseFolder;
    // The drive is set aside so that ".." segments cannot remove it.
    if (base.size() >= 2 && base[1] == ':') {
        drive = base.substr(0, 2);
        base.erase(0, 2);
    }
    if (!base.empty() && !IsSeparator(base.back()))
        base += sep;

    std::string rest = path;
    // Moves one leading segment at a time from rest into base; the last one stays in rest
    // unexamined. With base "C:\a\b" and path "..\c\d.txt", base goes from "\a\b\" to "\a\" to
    // "\a\c\", and the result is "C:\a\c\d.txt".
    while (!base.empty()) {
        const size_t pos = rest.find_first_of("\\/");
        if (pos == std::string::npos)
            break;
        const std::string segment = rest.substr(0, pos);
        rest.erase(0, pos + 1);

        if (segment == "..") {
            const size_t found =
                base.size() >= 2 ? base.find_last_of("\\/", base.size() - 2) : std::string::npos;
            const size_t componentStart = found == std::string::npos ? 0 : found + 1;
            const std::string component = base.substr(componentStart, base.size() - 1 - componentStart);
            // A relative base that already ends in ".." has no folder left to remove, so another
            // ".." is added.
            if (component == "..") {
                base += "..";
                base += sep;
            } else {
                base.erase(found == std::string::npos ? 0 : found + 1);
            }
        } else if (segment.empty()) {
            // A leading separator means the root of the base's drive: "\x" on "C:\a" gives "C:\x".
            base.assign(1, sep);
            break;
        } else if (segment != ".") {
            base += segment;
            base += sep;
        }
    }

    std::string result = drive + base + rest;
    const char other = sep == '\\' ? '/' : '\\';
    for (char& c : result) {
        if (c == other)
            c = sep;
    }
    return result;
}

std::string GetFullPath(const std::string& path)
{
    // If the working folder cannot be read, the base is empty and a path without a drive only has
    // its separators unified.
    return ResolvePath(path, GetCurrentDir());
}

void CollapseParentDirs(std::string& path)
{
    for (;;) {
        const size_t parent = path.find("/../");
        if (parent == std::string::npos || parent == 0)
            return;
        // Removes the folder before "/../" along with it: "/a/b/../c" becomes "/a/c". Each pass
        // shortens the path, so the loop ends; "a/../b" is left alone because no '/' precedes "a".
        const size_t before = path.rfind('/', parent - 1);
        if (before == std::string::npos)
            return;
        path.erase(before, parent + 3 - before);
    }
}

} // namespace Lumo
