// Builds image streams in memory: int32 length, width, height, then the pixel
// bytes as one bzip2 stream.
#pragma once

#include <bzlib.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "base/MyClasses.h"
#include "support/mem_stream.h"

inline std::vector<uint8_t> Bzip2(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> packed(raw.size() + raw.size() / 100 + 600);
    auto length = static_cast<unsigned>(packed.size());
    char nothing = 0;  // bzip2 refuses a null source even for no bytes
    auto* source = raw.empty() ? &nothing : const_cast<char*>(reinterpret_cast<const char*>(raw.data()));
    if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(packed.data()), &length, source,
                                 static_cast<unsigned>(raw.size()), 9, 0, 0) != BZ_OK)
        throw std::runtime_error("bzip2 compression failed");
    packed.resize(length);
    return packed;
}

inline void AppendInt32(std::vector<uint8_t>& bytes, int32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(uint32_t(value) >> (8 * i)));
}

// The stream with the given header fields and pixel block as they stand.
inline std::vector<uint8_t> RawImageStream(int32_t length, int32_t width, int32_t height,
                                           const std::vector<uint8_t>& block) {
    std::vector<uint8_t> bytes;
    AppendInt32(bytes, length);
    AppendInt32(bytes, width);
    AppendInt32(bytes, height);
    bytes.insert(bytes.end(), block.begin(), block.end());
    return bytes;
}

// A well-formed stream of the given buffer bytes (bottom row first).
inline std::vector<uint8_t> ImageStream(int32_t width, int32_t height, const std::vector<uint8_t>& pixelBytes) {
    const auto block = Bzip2(pixelBytes);
    return RawImageStream(static_cast<int32_t>(block.size()), width, height, block);
}

