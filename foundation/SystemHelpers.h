#pragma once
#include <string>

namespace Lumo {

// Windows version tests, answered as a modern Windows would: never 9x, always Vista or later.
bool IsWin9x();
bool IsVistaOrLater();

// The folder in front of relative player-file paths; empty until set (then relative paths resolve
// against the working folder). Once set it ends in a separator.
std::string GetAppDataFolder();
void SetAppDataFolder(const std::string& path);

// Per-user folders are private here (0700), so there is no access to grant: always succeeds.
bool GrantEveryoneAccess(const std::string& path);

} // namespace Lumo
