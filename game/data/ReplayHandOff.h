#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Lumo {

// Replay files that reach the game from outside: the command line, a second copy of the program, a
// command line another process hands over, and files dropped on the window. Everything here treats the
// path and the file as untrusted.
namespace ReplayHandOff {

// Larger files are refused unread; a real replay of the most shots the board keeps is far smaller.
constexpr size_t MAX_REPLAY_BYTES = 16u << 20;
// Up to this size a file is only a header, never a replay.
constexpr size_t MIN_REPLAY_BYTES = 20;
// No more snapshots than play keeps.
constexpr int MAX_SNAPSHOTS = 49;
// One line of the hand-over file: at most this many characters are taken.
constexpr size_t MAX_HANDOFF_LINE = 519;
constexpr const char* HANDOFF_FILE = "replayfile.txt";
// The notify code that tells the running copy a hand-over file waits.
constexpr uint32_t HANDOFF_NOTIFY = 1001;

// The replay path one command-line parameter names: the value of "-replay" (exact), or the name itself
// when it contains ".rplx" (as written); empty otherwise.
std::string PathOfParam(const std::string& name, const std::string& value);
// The replay path of a whole command line handed over by another process, looking only at the two
// replay forms; every other option is ignored. The last replay parameter wins.
std::string PathOfHandedCommandLine(const std::string& text);
// The first dropped file when its name contains ".rplx" in any letter case; the others are never looked at.
std::string PathOfDrop(const std::vector<std::string>& files);

// Reads a replay file that came from outside: the name must end in ".rplx" (any case), the path must
// name a regular file itself (no link), of more than MIN_REPLAY_BYTES and at most MAX_REPLAY_BYTES, and
// the bytes must pass CheckContainer. False leaves bytes empty.
bool ReadReplayFile(const std::string& path, std::vector<uint8_t>& bytes);
// The replay container's bounds: a version the game can read, a snapshot count within what play keeps,
// and every snapshot length inside the bytes that follow it.
bool CheckContainer(const uint8_t* data, size_t size);

// The hand-over file of the second copy: one line, the path and "\n", replacing earlier contents; only
// our own user can read it. False when it cannot be written.
bool WriteHandOffFile(const std::string& file, const std::string& replayPath);
// The running copy's read of the hand-over file: its first line trimmed of blanks, tabs and line ends
// (empty for an empty file or one that is not a plain file of ours). The file is deleted either way.
// False when there is no file.
bool TakeHandOffFile(const std::string& file, std::string& replayPath);

} // namespace ReplayHandOff
} // namespace Lumo
