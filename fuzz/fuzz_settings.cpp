// The settings file's parser on bytes of any origin: a store it accepts that
// the reader could not use whole is a fault, as a crash is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tools/bookexercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!ExerciseSettingsStore(std::span<const uint8_t>(data, size))) std::abort();
    return 0;
}
