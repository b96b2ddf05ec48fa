// The decoders without checksums in the way: the input is one section's
// content, which the harness compresses into a small book (see bookexercise.h).
// The same input also checks the project's bzip2 decoder against the library.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tools/bookexercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    ExerciseDecoder(input);
    if (!ExerciseBzip2Decoder(input)) std::abort();
    return 0;
}
