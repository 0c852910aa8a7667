#pragma once
#include <string>

// Files kept below one folder of ours whose names come from outside (a downloaded list): every step below
// the root is checked not to be a link, so a planted link cannot lead a write or an open elsewhere. The
// relative paths given here must already be validated by the caller (plain components, no "..").
namespace Platform {

// Creates the root (0700, with its parents) and each folder of relativeFolder below it, mode 0700, refusing
// any component that exists as a link or as something other than a folder.
bool CreateConfinedFolders(const std::string& root, const std::string& relativeFolder);

// Whether relativePath below root is a regular file reached without following a link.
bool IsConfinedRegularFile(const std::string& root, const std::string& relativePath);

// Opens a local HTML page below root in the user's browser: only a confined regular file ending ".html" or
// ".htm", handed over as a percent-encoded file:// URL (no shell). False when refused or not opened.
bool OpenConfinedPage(const std::string& root, const std::string& relativePath);

} // namespace Platform
