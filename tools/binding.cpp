#include "tools/binding.h"

#include <climits>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "platform/attached.h"

namespace attached = plat::attached;

std::vector<uint8_t> WithoutAttachedBook(const std::vector<uint8_t>& executable) {
    if (executable.size() < attached::kTrailerSize) return executable;
    std::span<const uint8_t> last(executable.data() + executable.size() - attached::kTrailerSize,
                                  attached::kTrailerSize);
    auto trailer = attached::ParseTrailer(last, executable.size());
    if (!trailer) return executable;
    return std::vector<uint8_t>(executable.begin(), executable.begin() + long(trailer->ExecutableSize));
}

std::vector<uint8_t> WithAttachedBook(const std::vector<uint8_t>& executable, const std::vector<uint8_t>& book) {
    if (book.empty()) throw std::runtime_error("the book is empty");
    if (book.size() > size_t(INT32_MAX)) throw std::runtime_error("the book is larger than 2 GB");
    std::vector<uint8_t> out = WithoutAttachedBook(executable);
    attached::TTrailer trailer{out.size(), attached::AlignedBookOffset(out.size()), book.size()};
    out.resize(size_t(trailer.BookOffset), 0);
    out.insert(out.end(), book.begin(), book.end());
    auto encoded = attached::EncodeTrailer(trailer);
    out.insert(out.end(), encoded.begin(), encoded.end());
    return out;
}

namespace {

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path.string() + ": cannot be read");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error(path.string() + ": read failed");
    return bytes;
}

void WriteWholeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error(path.string() + ": cannot be written");
}

}  // namespace

void BindBook(const std::filesystem::path& reader, const std::filesystem::path& book,
              const std::filesystem::path& out) {
    std::vector<uint8_t> bound = WithAttachedBook(ReadWholeFile(reader), ReadWholeFile(book));
    const std::filesystem::perms permissions = std::filesystem::status(reader).permissions();
    // Written beside the target and renamed over it, so a failure never leaves half a reader.
    std::filesystem::path temporary = out;
    temporary += ".binding";
    WriteWholeFile(temporary, bound);
    std::error_code error;
    std::filesystem::permissions(temporary, permissions, error);
    if (!error) std::filesystem::rename(temporary, out, error);
    if (error) {
        std::filesystem::remove(temporary);
        throw std::runtime_error(out.string() + ": " + error.message());
    }
}
