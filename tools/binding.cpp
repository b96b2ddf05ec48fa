/*
 * Builds a reader executable with a book at its end, or takes that book off again. A trailer in
 * the last bytes tells where the executable stops, so binding first strips what an earlier trailer
 * describes, and repeated binding replaces the book instead of stacking copies. The file-level
 * calls read their inputs whole before writing.
 */
#include "tools/binding.h"

#include <climits>
#include <stdexcept>

#include "platform/attached.h"
#include "tools/filewrite.h"

namespace attached = plat::attached;

std::vector<uint8_t> WithoutAttachedBook(const std::vector<uint8_t>& executable) {
    // Without this check the subtraction below would wrap for a file shorter than a trailer.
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
    // Taken before padding, so ExecutableSize is the length a later strip cuts back to.
    attached::TTrailer trailer{out.size(), attached::AlignedBookOffset(out.size()), book.size()};
    out.resize(size_t(trailer.BookOffset), 0);
    out.insert(out.end(), book.begin(), book.end());
    auto encoded = attached::EncodeTrailer(trailer);
    out.insert(out.end(), encoded.begin(), encoded.end());
    return out;
}

void BindBook(const std::filesystem::path& reader, const std::filesystem::path& book,
              const std::filesystem::path& out) {
    BindBook(reader, ReadWholeFile(book), out);
}

void BindBook(const std::filesystem::path& reader, const std::vector<uint8_t>& book,
              const std::filesystem::path& out) {
    // The reader is fully in memory before anything is replaced, which lets out name the same
    // file.
    std::vector<uint8_t> bound = WithAttachedBook(ReadWholeFile(reader), book);
    ReplaceFile(out, bound, std::filesystem::status(reader).permissions());
}
