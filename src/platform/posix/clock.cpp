#include <ctime>

#include "platform/posix/posix.h"

namespace plat::posix {

// Milliseconds since the system started, as the tick count is defined: a count
// from program start would hold back rules that wait for the count to pass a
// value.
uint32_t MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

}  // namespace plat::posix
