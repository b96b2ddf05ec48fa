// Whole files in and out. Written files appear complete or not at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// A failure raises std::runtime_error naming the file.
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path);

// Writes the bytes to a temporary file beside path and renames it over path,
// so a failure never leaves half a file (and an old file stays as it was). The
// file gets the given permissions, else the usual ones of a new file.
void ReplaceFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                 std::optional<std::filesystem::perms> permissions = std::nullopt);
