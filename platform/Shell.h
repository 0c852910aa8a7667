#pragma once
#include <functional>
#include <string>
#include <string_view>

// The desktop's opener for web addresses and folders. Only http and https addresses and existing folders
// are handed on, as one argument to the opener with no shell between, so no text can become a command.
namespace Platform {

// True when the address is http or https with a host and no blank or control character in it.
bool IsWebAddress(std::string_view url);

// Hands a web address to the desktop; false when it is not one or the desktop refused it.
bool OpenWebAddress(std::string_view url);
// Opens a local file or folder (an absolute path) as one percent-encoded file address.
bool OpenFileAddress(std::string_view absolutePath);
// Opens an existing folder in the desktop's file browser; false when it is not a folder or refused.
bool OpenFolder(std::string_view path);

// Tests replace the desktop with a recorder of what would have been opened (null puts the desktop back).
void SetShellOpenerForTest(std::function<bool(const std::string& target)> opener);

} // namespace Platform
