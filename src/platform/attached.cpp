/*
 * Writes and reads the trailer that ends a file carrying a book behind an executable.
 * EncodeTrailer stores three 64-bit numbers, lowest byte first, then the magic bytes; ParseTrailer
 * reads the same layout and accepts it only if the numbers agree with the file size and with
 * AlignedBookOffset.
 */
#include "platform/attached.h"

#include <algorithm>
#include <climits>

namespace plat::attached {

namespace {

uint64_t Uint64At(std::span<const uint8_t> bytes, size_t at) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v |= uint64_t(bytes[at + i]) << (8 * i);
    return v;
}

void PutUint64At(std::array<uint8_t, kTrailerSize>& bytes, size_t at, uint64_t v) {
    for (size_t i = 0; i < 8; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// An exact multiple stays as it is: were the alignment 8, 17 would give 24 and 16 would remain 16.
uint64_t AlignedBookOffset(uint64_t executableSize) {
    return (executableSize + kBookAlignment - 1) / kBookAlignment * kBookAlignment;
}

std::optional<TTrailer> ParseTrailer(std::span<const uint8_t> lastBytes, uint64_t fileSize) {
    if (lastBytes.size() != kTrailerSize || fileSize < kTrailerSize) return std::nullopt;
    if (!std::equal(kTrailerMagic.begin(), kTrailerMagic.end(), lastBytes.begin() + 24)) return std::nullopt;
    TTrailer t{Uint64At(lastBytes, 0), Uint64At(lastBytes, 8), Uint64At(lastBytes, 16)};
    const uint64_t bookEnd = fileSize - kTrailerSize;
    // BookOffset is held to bookEnd before the unsigned subtraction, which could otherwise wrap.
    // The book must end exactly where the trailer starts.
    bool fits = t.BookSize > 0 && t.BookSize <= uint64_t(INT32_MAX) && t.BookOffset <= bookEnd &&
                bookEnd - t.BookOffset == t.BookSize && t.BookOffset % kBookAlignment == 0 &&
                t.ExecutableSize <= t.BookOffset && AlignedBookOffset(t.ExecutableSize) == t.BookOffset;
    return fits ? std::optional<TTrailer>(t) : std::nullopt;
}

std::array<uint8_t, kTrailerSize> EncodeTrailer(const TTrailer& trailer) {
    std::array<uint8_t, kTrailerSize> bytes{};
    PutUint64At(bytes, 0, trailer.ExecutableSize);
    PutUint64At(bytes, 8, trailer.BookOffset);
    PutUint64At(bytes, 16, trailer.BookSize);
    std::copy(kTrailerMagic.begin(), kTrailerMagic.end(), bytes.begin() + 24);
    return bytes;
}

}  // namespace plat::attached
