#include "graphics/ViewAsm.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr TPixel kColourBytes = 0x00FFFFFF;

TPixel BlendPixel(TPixel s, TPixel d, uint32_t a) {
    const uint32_t sourceWeight = 256 - a;
    TPixel result = d & ~kColourBytes;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t db = (d >> shift) & 0xFF;
        const uint32_t sb = (s >> shift) & 0xFF;
        result |= ((db * a >> 8) + (sb * sourceWeight >> 8)) << shift;
    }
    return result;
}

#if defined(__SSE2__)

// Four pixels at a time; the tails go through the scalar forms above, which
// give the same bits.
__m128i Load(const TPixel* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void Store(TPixel* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Where mask is set take a, elsewhere b.
__m128i Select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

int32_t KeyedCopyBlocks(const TPixel* source, TPixel* destination, int32_t n, TPixel key) {
    const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = Load(source + i);
        const __m128i keyed = _mm_cmpeq_epi32(s, keys);
        Store(destination + i, Select(keyed, Load(destination + i), s));
    }
    return i;
}

// Each colour byte d of the destination becomes d * a / 256 + s * (256 - a) / 256.
// The bytes are unpacked into the high half of 16-bit lanes, so a high
// multiply by a weight gives the truncated quotient directly. The fourth
// byte's lanes weigh the destination by 256 and the source by 0, which keeps
// the destination's fourth byte.
__m128i HighBytes(__m128i v) { return _mm_unpackhi_epi8(_mm_setzero_si128(), v); }
__m128i LowBytes(__m128i v) { return _mm_unpacklo_epi8(_mm_setzero_si128(), v); }

__m128i Weights(uint32_t colourWeight, uint32_t fourthWeight) {
    const auto c = static_cast<short>(colourWeight), f = static_cast<short>(fourthWeight);
    return _mm_setr_epi16(c, c, c, f, c, c, c, f);
}

__m128i Weighed(__m128i d16, __m128i s16, __m128i destinationWeights, __m128i sourceWeights) {
    return _mm_add_epi16(_mm_mulhi_epu16(d16, destinationWeights), _mm_mulhi_epu16(s16, sourceWeights));
}

int32_t BlendBlocks(const TPixel* source, TPixel* destination, int32_t n, uint32_t a, TPixel key) {
    const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
    const __m128i destinationWeights = Weights(a, 256);
    const __m128i sourceWeights = Weights(256 - a, 0);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = Load(source + i);
        const __m128i d = Load(destination + i);
        const __m128i low = Weighed(LowBytes(d), LowBytes(s), destinationWeights, sourceWeights);
        const __m128i high = Weighed(HighBytes(d), HighBytes(s), destinationWeights, sourceWeights);
        const __m128i keyed = _mm_cmpeq_epi32(s, keys);
        Store(destination + i, Select(keyed, d, _mm_packus_epi16(low, high)));
    }
    return i;
}

int32_t FillBlocks(TPixel value, TPixel* destination, int32_t n) {
    const __m128i values = _mm_set1_epi32(static_cast<int>(value));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        Store(destination + i, values);
        Store(destination + i + 4, values);
    }
    return i;
}

#else

int32_t KeyedCopyBlocks(const TPixel*, TPixel*, int32_t, TPixel) { return 0; }
int32_t BlendBlocks(const TPixel*, TPixel*, int32_t, uint32_t, TPixel) { return 0; }
int32_t FillBlocks(TPixel, TPixel*, int32_t) { return 0; }

#endif

// The sanitizer does not see inside the string store, so its builds fill with
// the checked stores only.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(__SANITIZE_ADDRESS__)

// A string store writes whole cache lines without reading them first, which
// makes long fills as fast as memset; it starts slower than vector stores, so
// short runs keep those.
constexpr int32_t kStringStoreRun = 256;

bool FillLong(TPixel value, TPixel* destination, int32_t n) {
    if (n < kStringStoreRun) return false;
    auto count = static_cast<size_t>(n);
    asm volatile("rep stosl" : "+D"(destination), "+c"(count) : "a"(value) : "memory");
    return true;
}

#else

bool FillLong(TPixel, TPixel*, int32_t) { return false; }

#endif

}  // namespace

void FillRun(TPixel value, TPixel* destination, int32_t n) {
    if (FillLong(value, destination, n)) return;
    for (int32_t i = FillBlocks(value, destination, n); i < n; ++i) destination[i] = value;
}

void CopyRun(const TPixel* source, TPixel* destination, int32_t n) {
    if (n <= 0) return;
    const size_t bytes = static_cast<size_t>(n) * sizeof(TPixel);
    // memmove keeps an overlapping copy within one image sound; memcpy is faster.
    const auto from = reinterpret_cast<uintptr_t>(source), to = reinterpret_cast<uintptr_t>(destination);
    const bool overlapping = from < to + bytes && to < from + bytes;
    if (overlapping)
        std::memmove(destination, source, bytes);
    else
        std::memcpy(destination, source, bytes);
}

void KeyedCopyRun(const TPixel* source, TPixel* destination, int32_t n, TPixel key) {
    for (int32_t i = KeyedCopyBlocks(source, destination, n, key); i < n; ++i)
        if (source[i] != key) destination[i] = source[i];
}

void BlendRun(const TPixel* source, TPixel* destination, int32_t n, uint8_t transparency, TPixel key) {
    for (int32_t i = BlendBlocks(source, destination, n, transparency, key); i < n; ++i)
        if (source[i] != key) destination[i] = BlendPixel(source[i], destination[i], transparency);
}

void ReverseRun(TPixel* run, int32_t n) {
    for (int64_t i = 0, j = int64_t(n) - 1; i < j; ++i, --j) {
        const TPixel t = run[i];
        run[i] = run[j];
        run[j] = t;
    }
}
