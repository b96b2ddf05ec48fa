// A memory stream over a copy of some bytes, positioned at 0.
#pragma once

#include <cstdint>
#include <vector>

#include "base/MyClasses.h"

inline TMemFile StreamOf(const std::vector<uint8_t>& bytes) {
    TMemFile file;
    file.Data = bytes;
    return file;
}
