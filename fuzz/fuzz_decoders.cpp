// The decoders without checksums in the way: the input is one section's
// content, which the harness compresses into a small book (see bookexercise.h).
#include <cstddef>
#include <cstdint>
#include <span>

#include "tools/bookexercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ExerciseDecoder(std::span<const uint8_t>(data, size));
    return 0;
}
