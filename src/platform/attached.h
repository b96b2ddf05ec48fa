// How a book is attached to a built reader: appended to the executable,
// starting on a page boundary so it can be mapped in place, and followed by a
// trailer that says where it lies.
//
//   [executable][zero padding to kBookAlignment][book][trailer]
//   trailer: uint64 executable size, uint64 book offset, uint64 book size,
//            8 bytes kTrailerMagic; integers little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace plat::attached {

inline constexpr uint64_t kBookAlignment = 4096;
inline constexpr size_t kTrailerSize = 32;
inline constexpr std::array<uint8_t, 8> kTrailerMagic = {'L', 'E', 'A', 'F', 'B', 'O', 'O', 'K'};

struct TTrailer {
    uint64_t ExecutableSize = 0;  // the file before anything was attached
    uint64_t BookOffset = 0;
    uint64_t BookSize = 0;
};

// The last kTrailerSize bytes of a file of fileSize bytes, when they are a
// trailer that fits that file: the book aligned, non-empty, at most 2 GB, and
// ending right where the trailer begins. Anything else: no book attached.
std::optional<TTrailer> ParseTrailer(std::span<const uint8_t> lastBytes, uint64_t fileSize);

std::array<uint8_t, kTrailerSize> EncodeTrailer(const TTrailer& trailer);

// Where a book appended to an executable of executableSize bytes begins.
uint64_t AlignedBookOffset(uint64_t executableSize);

}  // namespace plat::attached
