/*
 * Keeps one folder path for the whole process and answers the platform tests with constants; the
 * setter adds a backslash only to a non-empty path without a separator, so "saves" becomes
 * "saves\".
 */
#include "foundation/SystemHelpers.h"

namespace Lumo {

namespace {
std::string gAppDataFolder;
}

bool IsWin9x()
{
    return false;
}

bool IsVistaOrLater()
{
    return true;
}

std::string GetAppDataFolder()
{
    return gAppDataFolder;
}

void SetAppDataFolder(const std::string& path)
{
    if (!IsVistaOrLater())
        return;
    gAppDataFolder = path;
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        gAppDataFolder += '\\';
}

bool GrantEveryoneAccess(const std::string& path)
{
    (void)path;
    return true;
}

} // namespace Lumo
