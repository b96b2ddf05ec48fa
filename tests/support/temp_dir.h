// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Gives a test its own folder on disk and moves whole files in and out of it. TTempDir makes its
// folder when constructed and deletes the tree when destroyed, so it has to outlive every use of
// the paths that operator/ hands out as plain strings. The read and write helpers take such
// strings and open files in binary mode. TWorkingDirectory changes the current directory of the
// whole process, not just of one thread.
class TTempDir {
public:
    // Under the system's temporary folder, or under base (where programs may run,
    // which a temporary folder mounted noexec does not allow).
    explicit TTempDir(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Outside a running test there is no test info, so the name falls back to "test"; the
        // random number keeps runs of the same test apart.
        std::string name = std::string("leafkit-") + (test ? test->name() : "test") + "-" +
                           std::to_string(std::random_device{}());
        Path = base / name;
        std::filesystem::create_directories(Path);
    }
    ~TTempDir() {
        // With an error code remove_all does not throw on a failed deletion, which in a destructor
        // would end the program.
        std::error_code error;
        std::filesystem::remove_all(Path, error);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    std::string operator/(const std::string& name) const { return (Path / name).string(); }

    std::filesystem::path Path;
};

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string ReadFileText(const std::string& path) {
    // A file that cannot be opened reads as an empty string, which StatusIn takes as "no status
    // yet".
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Restores the working directory when it goes out of scope.
class TWorkingDirectory {
public:
    explicit TWorkingDirectory(const std::filesystem::path& path) : Saved(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~TWorkingDirectory() { std::filesystem::current_path(Saved); }
    TWorkingDirectory(const TWorkingDirectory&) = delete;
    TWorkingDirectory& operator=(const TWorkingDirectory&) = delete;

private:
    std::filesystem::path Saved;
};
