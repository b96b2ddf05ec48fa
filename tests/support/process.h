// Running the programs users run, through the shell: a command line to its
// end with what it printed, or a program in the background that a test drives
// and waits for.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace test_support {

struct TRun {
    int Status = -1;  // exit status; 128 + the signal for a program that was killed
    std::string Out, Err;
};

inline std::string ReadText(const std::filesystem::path& path) { return ReadFileText(path.string()); }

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

// The exit status a file written by the shell's "echo $?" holds; -1 without one.
inline int StatusIn(const std::filesystem::path& file) {
    const std::string text = ReadText(file);
    return text.empty() ? -1 : std::atoi(text.c_str());
}

// Runs a shell command line to its end, keeping what it printed.
inline TRun RunShell(const std::string& command) {
    TTempDir folder;
    const std::string line = "(" + command + ") >" + Quoted(folder / "out") + " 2>" + Quoted(folder / "err") +
                             "; echo $? >" + Quoted(folder / "status");
    std::system(line.c_str());
    return TRun{StatusIn(folder.Path / "status"), ReadText(folder.Path / "out"), ReadText(folder.Path / "err")};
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

// A program running in the background with extra environment variables
// ("NAME=value"), its output kept in files; killed when the test lets go of
// it still running. A shell of its own waits for it and writes its status.
class TChild {
public:
    // Its files are outputFolder/<program name>.out, .err, .pid and .status.
    TChild(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
           const std::filesystem::path& outputFolder) {
        const std::filesystem::path stem = outputFolder / std::filesystem::path(argv.at(0)).filename();
        OutPath = stem.string() + ".out";
        ErrPath = stem.string() + ".err";
        PidPath = stem.string() + ".pid";
        StatusPath = stem.string() + ".status";
        std::filesystem::remove(StatusPath);
        std::filesystem::remove(PidPath);
        std::string program;
        for (const std::string& assignment : extraEnvironment) {
            const size_t equals = assignment.find('=');
            program += assignment.substr(0, equals + 1) + Quoted(assignment.substr(equals + 1)) + " ";
        }
        for (const std::string& arg : argv) program += Quoted(arg) + " ";
        const std::string line = "(" + program + ">" + Quoted(OutPath) + " 2>" + Quoted(ErrPath) + " & echo $! >" +
                                 Quoted(PidPath) + "; wait $!; echo $? >" + Quoted(StatusPath) + ") >/dev/null 2>&1 &";
        std::system(line.c_str());
        WaitUntil([&] { return !ReadText(PidPath).empty(); }, std::chrono::seconds(10));
        Pid = StatusIn(PidPath);
    }
    // Asked to end first, as a session ends its programs (an X server
    // killed outright leaves its display's lock behind, which servers
    // starting at the same time can then both take); killed if it will not.
    ~TChild() {
        for (const char* signal : {"TERM", "KILL"}) {
            if (!Running()) return;
            std::system(("kill -" + std::string(signal) + " " + std::to_string(Pid) + " 2>/dev/null").c_str());
            Wait(std::chrono::seconds(5));
        }
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    int Pid = -1;

    bool Running() const { return Pid > 0 && StatusIn(StatusPath) < 0; }
    // The exit status once the program ends within the time, else -1.
    int Wait(std::chrono::milliseconds patience) const {
        WaitUntil([this] { return !Running(); }, patience);
        return StatusIn(StatusPath);
    }
    std::string Out() const { return ReadText(OutPath); }
    std::string Err() const { return ReadText(ErrPath); }

private:
    std::string OutPath, ErrPath, PidPath, StatusPath;
};

}  // namespace test_support
