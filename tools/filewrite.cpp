/*
 * Reads files whole into memory, and replaces them by filling a temporary sibling, closing it,
 * setting its permissions and only then renaming it over the target.
 */
#include "tools/filewrite.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path.string() + ": cannot be read");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error(path.string() + ": read failed");
    return bytes;
}

void ReplaceFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                 std::optional<std::filesystem::perms> permissions) {
    // A name of its own per writer: two builds writing the same file never share one.
    std::filesystem::path temporary = path;
    temporary += ".part-" + std::to_string(std::random_device{}());
    auto fail = [&](const std::string& why) {
        std::error_code ignored;
        // The non-throwing overload keeps a failed removal, such as of a file that was never
        // created, from hiding the reason in why.
        std::filesystem::remove(temporary, ignored);
        throw std::runtime_error(path.string() + ": " + why);
    };
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) fail("cannot be written");
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Closing flushes what is still buffered, so the check below also catches a disk that
        // fills up at the very end.
        out.close();
        if (!out) fail("cannot be written");
    }
    std::error_code error;
    if (permissions) std::filesystem::permissions(temporary, *permissions, error);
    // Skipped when setting permissions failed, so path keeps its old content.
    if (!error) std::filesystem::rename(temporary, path, error);
    if (error) fail(error.message());
}
