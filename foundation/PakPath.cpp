#include "foundation/PakPath.h"

#include <filesystem>
#include <system_error>

namespace Lumo {

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

char ToUpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Cuts the current folder off an absolute path that lies under it; separators of either kind and letter
// case are ignored in the comparison, as on Windows.
std::string_view StripCurrentFolder(std::string_view path)
{
    bool drive = path.size() >= 2 && path[1] == ':';
    bool posixAbsolute = !path.empty() && path[0] == '/';
    if (!drive && !posixAbsolute)
        return path;
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).string();
    if (error || folder.empty())
        return path;
    if (!IsSeparator(folder.back()))
        folder += '\\';
    if (path.size() < folder.size())
        return path;
    for (size_t i = 0; i < folder.size(); ++i) {
        char a = path[i];
        char b = folder[i];
        bool same = (IsSeparator(a) && IsSeparator(b)) || ToUpperAscii(a) == ToUpperAscii(b);
        if (!same)
            return path;
    }
    return path.substr(folder.size());
}

} // namespace

std::string PakKeyOfStoredName(std::string_view name)
{
    std::string key(name);
    for (char& c : key)
        c = ToUpperAscii(c);
    return key;
}

std::string NormalizePakPath(std::string_view path)
{
    path = StripCurrentFolder(path);
    std::string out;
    out.reserve(path.size());
    bool afterFold = false; // a ".." just cut the output back: the separator after it is dropped
    for (size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (IsSeparator(c)) {
            bool repeated = (!out.empty() && out.back() == '\\') || (out.empty() && afterFold);
            if (!repeated)
                out += '\\';
            continue;
        }
        // ".." as a whole component after a separator removes the component before it.
        bool dotDot = c == '.' && i + 1 < path.size() && path[i + 1] == '.' && i > 0 && IsSeparator(path[i - 1]) &&
                      (i + 2 == path.size() || IsSeparator(path[i + 2]));
        if (dotDot) {
            size_t end = out.size();
            if (end > 0 && out[end - 1] == '\\')
                --end;
            size_t previous = end == 0 ? std::string::npos : out.rfind('\\', end - 1);
            out.resize(previous == std::string::npos ? 0 : previous + 1);
            afterFold = true;
            ++i;
            continue;
        }
        afterFold = false;
        out += ToUpperAscii(c);
    }
    return out;
}

} // namespace Lumo
