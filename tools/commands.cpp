/*
 * Gives the commands one form of failure line and one way to open a book, which checks the path
 * first so that a folder or missing file gets its own message.
 */
#include "tools/commands.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

int ReportFailure(std::string_view message) {
    // The precision bounds the print because a string_view need not end in a null.
    std::fprintf(stderr, "leafkit-tool: %.*s\n", int(message.size()), message.data());
    return kCommandFailed;
}

std::unique_ptr<TFile> OpenBookFile(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) throw std::runtime_error(path + ": is a folder, not a book file");
    if (!std::filesystem::is_regular_file(path, error)) throw std::runtime_error(path + ": no such book file");
    return std::unique_ptr<TFile>(TDiskFile::Open(path));
}
