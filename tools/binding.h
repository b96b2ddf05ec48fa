// Attaching a book to a built reader: the reader's bytes (without any book
// attached before), padding to the alignment, the book, and the trailer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// The executable with any attached book and trailer cut off.
std::vector<uint8_t> WithoutAttachedBook(const std::vector<uint8_t>& executable);
// The executable with the book attached in place of any earlier one.
std::vector<uint8_t> WithAttachedBook(const std::vector<uint8_t>& executable, const std::vector<uint8_t>& book);

// Writes reader + book to out (which may be the reader itself) with the
// reader's permissions, so it stays runnable. Failures raise std::runtime_error.
void BindBook(const std::filesystem::path& reader, const std::filesystem::path& book,
              const std::filesystem::path& out);
// The same with the book's bytes at hand.
void BindBook(const std::filesystem::path& reader, const std::vector<uint8_t>& book,
              const std::filesystem::path& out);
