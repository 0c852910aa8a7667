#include "platform/Shell.h"

#include "platform/FileSystem.h"

#include <SDL.h>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <unistd.h>

namespace Platform {

namespace {

// Pages may be opened from the download thread while the main thread opens others.
std::mutex gOpenerLock;
std::function<bool(const std::string&)> gTestOpener;

// Whether PATH holds the opener SDL runs on this system ("xdg-open").
bool HasDesktopOpener()
{
    const char* path = std::getenv("PATH");
    for (std::string_view rest = path != nullptr ? path : ""; !rest.empty();) {
        const size_t colon = rest.find(':');
        const std::string folder(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (!folder.empty() && folder[0] == '/' && access((folder + "/xdg-open").c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

bool Open(const std::string& target)
{
    std::function<bool(const std::string&)> opener;
    {
        std::lock_guard<std::mutex> hold(gOpenerLock);
        opener = gTestOpener;
    }
    if (opener)
        return opener(target);
    // SDL starts the desktop's opener with the target as a single argument (no shell), and reports success
    // once it has started its helper, even on a desktop that has no opener to run.
    return HasDesktopOpener() && SDL_OpenURL(target.c_str()) == 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

bool IsWebAddress(std::string_view url)
{
    size_t rest;
    if (StartsWithNoCase(url, "http://"))
        rest = 7;
    else if (StartsWithNoCase(url, "https://"))
        rest = 8;
    else
        return false;
    if (url.size() == rest || url[rest] == '/')
        return false;
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7F)
            return false;
    return true;
}

bool OpenWebAddress(std::string_view url)
{
    return IsWebAddress(url) && Open(std::string(url));
}

bool OpenFolder(std::string_view path)
{
    if (path.empty() || !FolderExists(path))
        return false;
    char* real = realpath(std::string(path).c_str(), nullptr);
    if (real == nullptr)
        return false;
    const std::string absolute = real;
    free(real);
    return OpenFileAddress(absolute);
}

bool OpenFileAddress(std::string_view absolutePath)
{
    if (absolutePath.empty() || absolutePath[0] != '/')
        return false;
    // Blanks and other unsafe bytes are escaped so the opener reads one path.
    std::string target = "file://";
    static const char HEX[] = "0123456789ABCDEF";
    for (unsigned char c : absolutePath) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            target += static_cast<char>(c);
        } else {
            target += '%';
            target += HEX[c >> 4];
            target += HEX[c & 15];
        }
    }
    return Open(target);
}

void SetShellOpenerForTest(std::function<bool(const std::string&)> opener)
{
    std::lock_guard<std::mutex> hold(gOpenerLock);
    gTestOpener = std::move(opener);
}

} // namespace Platform
