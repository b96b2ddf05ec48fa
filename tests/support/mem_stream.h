// Memory streams over a copy of some bytes, positioned at 0.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/MyClasses.h"

inline TMemFile StreamOf(const std::vector<uint8_t>& bytes) {
    TMemFile file;
    file.Data = bytes;
    return file;
}

// The same as a book source to hand over.
inline std::unique_ptr<TFile> MemorySource(std::vector<uint8_t> bytes) {
    auto source = std::make_unique<TMemFile>();
    source->Data = std::move(bytes);
    return source;
}
