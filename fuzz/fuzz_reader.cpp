// The whole reader path: the input is a book, opened from memory in the
// reader window and read page by page.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/bookexercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ExerciseReader(std::vector<uint8_t>(data, data + size));
    return 0;
}
