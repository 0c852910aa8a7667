#pragma once
// A built program run as a child process, as a user would start it: its own home and XDG folders (so each
// run is a first run), headless SDL drivers, standard output and error captured in files, bounded waits
// and a kill for a run that does not end.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace LumoTest {

// The folders a child gets for its home, data, settings and run-time files, made below root.
struct ProgramFolders
{
    explicit ProgramFolders(const std::string& root) : mRoot(root)
    {
        for (const char* sub : {"home", "data", "config", "runtime"})
            std::filesystem::create_directories(mRoot + "/" + sub);
        // The run-time folder must be private to its user, as the session's own is.
        ::chmod((mRoot + "/runtime").c_str(), 0700);
    }
    // HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR pointing inside root.
    std::map<std::string, std::string> Environment() const
    {
        return {{"HOME", mRoot + "/home"},
                {"XDG_DATA_HOME", mRoot + "/data"},
                {"XDG_CONFIG_HOME", mRoot + "/config"},
                {"XDG_RUNTIME_DIR", mRoot + "/runtime"}};
    }
    std::string mRoot;
};

class ProgramProcess
{
public:
    ProgramProcess() = default;
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;
    ~ProgramProcess() { Kill(); }

    // Starts program with args in folder (the working folder; stdout and stderr land there as files named
    // after tag). env is laid over this process's environment, with the headless SDL drivers set first so
    // env may replace them. False when the program could not be started.
    bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
               const std::map<std::string, std::string>& env, const std::string& tag = "run")
    {
        std::filesystem::create_directories(folder);
        mOutPath = folder + "/" + tag + ".stdout";
        mErrPath = folder + "/" + tag + ".stderr";
        std::map<std::string, std::string> vars;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const size_t eq = entry.find('=');
            if (eq != std::string::npos)
                vars[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        vars["SDL_VIDEODRIVER"] = "dummy";
        vars["SDL_AUDIODRIVER"] = "dummy";
        for (const auto& [name, value] : env)
            vars[name] = value;
        std::vector<std::string> envText;
        for (const auto& [name, value] : vars)
            envText.push_back(name + "=" + value);
        std::vector<std::string> argText{program};
        argText.insert(argText.end(), args.begin(), args.end());
        std::vector<char*> argv, envp;
        for (std::string& a : argText)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : envText)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        // The child changes to its folder itself: the file actions of this library have no chdir.
        const pid_t pid = ::fork();
        if (pid < 0)
            return false;
        if (pid == 0) {
            const int out = ::open(mOutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open(mErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int in = ::open("/dev/null", O_RDONLY);
            if (out < 0 || err < 0 || in < 0 || ::chdir(folder.c_str()) != 0)
                ::_exit(126);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        mPid = pid;
        mExited = false;
        mExitCode = -1;
        return true;
    }

    // Waits up to timeoutMs for the program to end; true when it did.
    bool WaitForExit(int timeoutMs)
    {
        return WaitUntil(timeoutMs, [] { return false; });
    }
    // Waits up to timeoutMs until the standard error (or output) holds text; false when it never did,
    // also when the program ended first.
    bool WaitForOutput(const std::string& text, int timeoutMs, bool onStdErr = true)
    {
        auto has = [&] { return (onStdErr ? Stderr() : Stdout()).find(text) != std::string::npos; };
        WaitUntil(timeoutMs, has);
        return has();
    }

    bool Running()
    {
        Reap(false);
        return mPid > 0 && !mExited;
    }
    // The exit code once ended normally; 128 + the signal after a signal; -1 while running.
    int ExitCode()
    {
        Reap(false);
        return mExitCode;
    }
    std::string Stdout() const { return ReadAll(mOutPath); }
    std::string Stderr() const { return ReadAll(mErrPath); }

    // Sends a signal to a program still running (SIGTERM asks it to end as a closed window does).
    bool Signal(int signal)
    {
        Reap(false);
        return mPid > 0 && !mExited && ::kill(mPid, signal) == 0;
    }

    // Ends a program still running, at once, and collects it.
    void Kill()
    {
        if (mPid > 0 && !mExited) {
            ::kill(mPid, SIGKILL);
            Reap(true);
        }
    }

private:
    template <class Done>
    bool WaitUntil(int timeoutMs, Done done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (true) {
            Reap(false);
            if (mExited || done())
                return mExited;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            // A poll of another process: nothing to wait on but its output files and its end.
            const timespec pause{0, 20 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
    }

    void Reap(bool block)
    {
        if (mPid <= 0 || mExited)
            return;
        int status = 0;
        if (::waitpid(mPid, &status, block ? 0 : WNOHANG) != mPid)
            return;
        mExited = true;
        mExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    pid_t mPid = -1;
    bool mExited = false;
    int mExitCode = -1;
    std::string mOutPath;
    std::string mErrPath;
};

} // namespace LumoTest
