#pragma once
#include <string>
#include <utility>
#include <vector>

// The common open and save dialogs, shown by the desktop's file-chooser program (zenity) started with an
// argument list, never through a shell. Without the program (or without a desktop) a dialog reads as
// cancelled.
namespace Platform {

struct FileDialogRequest
{
    bool mSave = false;
    bool mOverwritePrompt = false; // save dialogs only
    std::string mTitle;
    // (pattern, description) pairs; a pattern may list several globs separated by ';' ("*.dat;*.lvl").
    std::vector<std::pair<std::string, std::string>> mFilters;
    std::string mFileName;   // offered at first; may be empty
    std::string mInitialDir; // opened at first; may be empty
};

// Longest chosen path accepted, as the dialog's 8192-character file buffer allows.
constexpr size_t FILE_DIALOG_MAX_PATH = 8191;

// The argument list the dialog program gets for a request (the program's own name first). A relative
// folder or file is given from the working folder, as the chooser cannot know it.
std::vector<std::string> BuildFileDialogArguments(const FileDialogRequest& request);

// Shows the dialog and waits for it; true with the chosen path, false when cancelled or unavailable.
bool RunFileDialog(const FileDialogRequest& request, std::string& chosenPath);

// Whether a dialog program is there to be run; without one every dialog reads as cancelled.
bool IsFileDialogAvailable();

// The dialog program as an absolute path: empty looks "zenity" up in the absolute folders of PATH; a path
// that is not executable makes every dialog cancelled (tests use it, or point it at a fake).
void SetFileDialogProgram(const std::string& path);

} // namespace Platform
