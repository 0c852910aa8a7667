#pragma once
#include <string>

// The folders the program lives and keeps its data in. Each is an absolute path without a trailing
// separator, or empty when it cannot be determined.
namespace Platform {

// The folder of the running executable (the stand-in for the program's module folder).
std::string GetProgramFolder();

// Stand-in for the all-users application-data folder: the base folder only ($XDG_DATA_HOME, else
// ~/.local/share); the application adds its company and product folders itself.
std::string GetDataBaseFolder();

// The per-user configuration folder ($XDG_CONFIG_HOME, else ~/.config); settings files go below it.
std::string GetConfigFolder();

// The per-user folder for sockets and lock files ($XDG_RUNTIME_DIR). Without one, a folder under $TMPDIR
// (else /tmp) named after the user id is created 0700; when that name is taken by something not ours (a
// link, another user's folder), "lumo-runtime" in the data base folder is used instead, so another user can
// neither plant it nor switch the single-instance check off. Empty only when neither can be made ours.
std::string GetRuntimeFolder();

} // namespace Platform
