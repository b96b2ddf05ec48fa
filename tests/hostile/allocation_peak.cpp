/*
 * Counts the bytes this program holds by replacing the global operator new and delete. The forms
 * of new below lead to Allocate and the forms of delete to Release, which raise and lower the
 * shared total Held by the size asked for. Allocate also lifts Peak and refuses what exceeds
 * Largest. The two classes work on these same atomics, so beginning a measure restarts the peak
 * for the whole program.
 */
#include "hostile/allocation_peak.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int64_t> Held{0};
std::atomic<int64_t> Peak{0};
// No int64_t is greater than this, so the size test in Allocate then refuses nothing.
constexpr int64_t kUnlimited = INT64_MAX;
std::atomic<int64_t> Largest{kUnlimited};

// Each block carries its size and its distance from what malloc returned in
// the header just before it.
struct THeader {
    size_t Size;
    size_t Offset;
};
constexpr size_t kHeader = sizeof(THeader);
static_assert(kHeader == alignof(std::max_align_t));

void* Allocate(size_t size, size_t alignment) {
    if (int64_t(size) > Largest.load()) return nullptr;
    // Plain new passes 0, which would divide by zero below. The header's size as the least
    // alignment also keeps the header itself aligned.
    alignment = std::max(alignment, kHeader);
    auto* raw = static_cast<char*>(std::malloc(size + alignment + kHeader));
    if (!raw) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw) + kHeader;
    // Rounds up to a multiple of the alignment. With a 16-byte header and alignment 64, raw 1024
    // gives start 1040 and user 1088, so Offset is 64.
    auto* user = reinterpret_cast<char*>((start + alignment - 1) / alignment * alignment);
    *reinterpret_cast<THeader*>(user - kHeader) = {size, size_t(user - raw)};
    const int64_t now = Held += int64_t(size);
    int64_t peak = Peak.load();
    // A failed exchange loads the current Peak into peak, so the loop ends once another thread has
    // stored a total at least as high.
    while (now > peak && !Peak.compare_exchange_weak(peak, now)) {
    }
    return user;
}

void* AllocateOrThrow(size_t size, size_t alignment) {
    if (void* p = Allocate(size, alignment)) return p;
    throw std::bad_alloc();
}

void Release(void* p) {
    if (!p) return;
    auto* user = static_cast<char*>(p);
    // Copied out first, because the header lies inside the block about to be freed.
    const THeader header = *reinterpret_cast<THeader*>(user - kHeader);
    Held -= int64_t(header.Size);
    std::free(user - header.Offset);
}

}  // namespace

int64_t AllocatedBytes() { return Held.load(); }

// Peak restarts at the present total, so an earlier, higher peak does not count.
TAllocationPeak::TAllocationPeak() : Start(Held.load()) { Peak = Start; }

int64_t TAllocationPeak::Bytes() const { return Peak.load() - Start; }

TAllocationLimit::TAllocationLimit(int64_t bytes) { Largest = bytes; }

TAllocationLimit::~TAllocationLimit() { Largest = kUnlimited; }

void* operator new(size_t size) { return AllocateOrThrow(size, 0); }
void* operator new[](size_t size) { return AllocateOrThrow(size, 0); }
void* operator new(size_t size, std::align_val_t a) { return AllocateOrThrow(size, size_t(a)); }
void* operator new[](size_t size, std::align_val_t a) { return AllocateOrThrow(size, size_t(a)); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return Allocate(size, size_t(a)); }
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(size, size_t(a));
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
