// How much memory a piece of code holds at its peak, counted by this test
// program's own operator new and delete (the reader allocates everything it
// reads from a book through them).
#pragma once

#include <cstdint>

// Bytes allocated and not yet released.
int64_t AllocatedBytes();

// The most held at once, beyond what was held when the measure began.
class TAllocationPeak {
public:
    TAllocationPeak();
    int64_t Bytes() const;

private:
    int64_t Start;
};

// While it lives, every allocation of more than `bytes` fails, as on a machine
// out of memory.
class TAllocationLimit {
public:
    explicit TAllocationLimit(int64_t bytes);
    ~TAllocationLimit();
    TAllocationLimit(const TAllocationLimit&) = delete;
    TAllocationLimit& operator=(const TAllocationLimit&) = delete;
};
