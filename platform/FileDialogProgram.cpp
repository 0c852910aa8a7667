/*
 * Shows a file chooser by spawning a separate program and reading the chosen path from its
 * standard output. RunFileDialog checks that the program can be run, turns the request into an
 * argument list, starts the child with a pipe as its output, drains that pipe to its end and then
 * reaps the child. A path is handed back only after a zero exit status and checks on its length
 * and content; other outcomes are a plain false. The program comes from a mutex-guarded override
 * or, without one, from a new search of PATH on each call.
 */
#include "platform/FileDialogProgram.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Platform {

namespace {

// Guards gProgram and gProgramSet together, so a reader never pairs a new flag with an old path.
std::mutex gProgramLock;
std::string gProgram;
bool gProgramSet = false;

// Only absolute PATH entries count: a relative one would let the working folder choose the program.
std::string FindInPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to two usual folders, while one that is set but empty yields no
    // candidate at all.
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // With "/a:" the second round starts at size(), which substr still accepts, sees an empty
    // entry and ends the loop.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/') {
            std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return std::string();
}

std::string DialogProgram()
{
    std::lock_guard<std::mutex> lock(gProgramLock);
    if (gProgramSet)
        return gProgram;
    return FindInPath("zenity");
}

// zenity's filter form is "description | glob glob"; the bar separates, so it cannot stay in the text.
std::string FilterArgument(const std::string& pattern, const std::string& description)
{
    std::string name;
    for (char c : description)
        name.push_back(c == '|' ? '/' : c);
    std::string globs;
    for (char c : pattern)
        globs.push_back(c == ';' ? ' ' : c);
    // Without a description the globs serve as the label: "*.dat;*.lvl" gives "*.dat *.lvl | *.dat
    // *.lvl".
    if (name.empty())
        name = globs;
    return "--file-filter=" + name + " | " + globs;
}

// The chooser is a program of its own: a relative start names nothing it can open, so the folder it is
// relative to, our working folder, goes in front.
std::string AbsoluteFromWorkingFolder(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    std::string folder;
    if (char* cwd = getcwd(nullptr, 0)) {
        folder = cwd;
        std::free(cwd);
    }
    if (folder.empty())
        return path;
    if (folder.back() != '/')
        folder += '/';
    return path.compare(0, 2, "./") == 0 ? folder + path.substr(2) : folder + path;
}

} // namespace

std::vector<std::string> BuildFileDialogArguments(const FileDialogRequest& request)
{
    std::vector<std::string> args = {"zenity", "--file-selection"};
    if (request.mSave) {
        args.push_back("--save");
        if (request.mOverwritePrompt)
            args.push_back("--confirm-overwrite");
    }
    if (!request.mTitle.empty())
        args.push_back("--title=" + request.mTitle);
    std::string dir = ToNativeSeparators(request.mInitialDir);
    std::string file = ToNativeSeparators(request.mFileName);
    std::string start;
    // An absolute file name overrides the folder. Otherwise "saves" and "a.dat" join to
    // "saves/a.dat", and an empty file name leaves "saves/".
    if (!dir.empty() && (file.empty() || file[0] != '/'))
        start = dir.back() == '/' ? dir : dir + "/";
    start += file;
    if (!start.empty())
        args.push_back("--filename=" + AbsoluteFromWorkingFolder(start));
    for (const auto& [pattern, description] : request.mFilters)
        args.push_back(FilterArgument(pattern, description));
    return args;
}

bool RunFileDialog(const FileDialogRequest& request, std::string& chosenPath)
{
    if (!IsFileDialogAvailable())
        return false;
    const std::string program = DialogProgram();

    std::vector<std::string> args = BuildFileDialogArguments(request);
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change or go away before the spawn.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy made on descriptor 1 does not
    // inherit the flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go before the read loop, or read would never report the end of
    // the output.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return false;
    }

    // Read everything, keeping no more than a path can use, so the program never blocks on a full pipe.
    std::string output;
    bool tooLong = false;
    char chunk[4096];
    while (true) {
        ssize_t n = read(out[0], chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // The extra byte is room for the closing newline. Once tooLong is set the result is
        // refused, whatever later chunks still add.
        if (output.size() + static_cast<size_t>(n) > FILE_DIALOG_MAX_PATH + 1)
            tooLong = true;
        else
            output.append(chunk, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    pid_t waited;
    // The child is reaped even when its output will be refused, so no zombie process is left.
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || tooLong)
        return false;
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    // The length is tested again because 8192 bytes without a newline pass the loop but are one
    // too many for a path.
    if (output.empty() || output.size() > FILE_DIALOG_MAX_PATH || output.find('\0') != std::string::npos)
        return false;
    chosenPath = output;
    return true;
}

bool IsFileDialogAvailable()
{
    const std::string program = DialogProgram();
    return !program.empty() && access(program.c_str(), X_OK) == 0;
}

void SetFileDialogProgram(const std::string& path)
{
    std::lock_guard<std::mutex> lock(gProgramLock);
    gProgram = path;
    gProgramSet = !path.empty();
}

} // namespace Platform
