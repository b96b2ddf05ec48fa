// Running the programs users run: a command line to its end with what it
// printed, or a program in the background that a test drives and waits for.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace test_support {

struct TRun {
    int Status = -1;  // exit status; 128 + the signal for a program that was killed
    std::string Out, Err;
};

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text as one shell word.
inline std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A program the build made.
inline std::string BuiltProgram(const std::string& name) {
    const char* build = std::getenv("LEAFKIT_BUILD_DIR");
    return (std::filesystem::path(build ? build : ".") / name).string();
}

inline int StatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

// Runs a shell command line to its end, keeping what it printed.
inline TRun RunShell(const std::string& command) {
    char pattern[] = "/tmp/leafkit-run-XXXXXX";
    const std::filesystem::path folder = ::mkdtemp(pattern);
    const std::string line = "(" + command + ") >" + Quoted((folder / "out").string()) + " 2>" + Quoted((folder / "err").string());
    TRun run;
    run.Status = StatusOf(std::system(line.c_str()));
    run.Out = ReadText(folder / "out");
    run.Err = ReadText(folder / "err");
    std::filesystem::remove_all(folder);
    return run;
}

// Polls the condition until it holds or the time is up; the last answer.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A program running in the background with extra environment variables, its
// output kept in files; killed when the test lets go of it still running.
class TChild {
public:
    TChild(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
           const std::filesystem::path& outputFolder)
        : OutPath(outputFolder / "child.out"), ErrPath(outputFolder / "child.err") {
        std::vector<std::string> environment(extraEnvironment);
        for (char** e = environ; *e; ++e) environment.emplace_back(*e);  // the first of a name wins
        std::vector<char*> args, env;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
        args.push_back(nullptr);
        env.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&files, 2, ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawnp(&Pid, args[0], &files, nullptr, args.data(), env.data()) != 0) Pid = -1;
        posix_spawn_file_actions_destroy(&files);
    }
    ~TChild() {
        if (Running()) {
            ::kill(Pid, SIGKILL);
            Wait(std::chrono::seconds(5));
        }
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    pid_t Pid = -1;

    bool Running() {
        if (Pid <= 0 || Ended) return false;
        int status = 0;
        if (::waitpid(Pid, &status, WNOHANG) == Pid) {
            Ended = true;
            Status = StatusOf(status);
        }
        return !Ended;
    }
    // The exit status once the program ends within the time, else -1.
    int Wait(std::chrono::milliseconds patience) {
        WaitUntil([this] { return !Running(); }, patience);
        return Ended ? Status : -1;
    }
    std::string Out() const { return ReadText(OutPath); }
    std::string Err() const { return ReadText(ErrPath); }

private:
    std::filesystem::path OutPath, ErrPath;
    bool Ended = false;
    int Status = -1;
};

}  // namespace test_support
