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

// Each 16-bit lane holds a byte; products stay below 65536 since both factors do
// not exceed 256 and the bytes not 255.
__m128i WeighedBytes(__m128i d16, __m128i s16, __m128i a16, __m128i w16) {
    return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(d16, a16), 8),
                         _mm_srli_epi16(_mm_mullo_epi16(s16, w16), 8));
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

int32_t BlendBlocks(const TPixel* source, TPixel* destination, int32_t n, uint32_t a, TPixel key) {
    const __m128i keys = _mm_set1_epi32(static_cast<int>(key));
    const __m128i zero = _mm_setzero_si128();
    const __m128i a16 = _mm_set1_epi16(static_cast<short>(a));
    const __m128i w16 = _mm_set1_epi16(static_cast<short>(256 - a));
    const __m128i colour = _mm_set1_epi32(static_cast<int>(kColourBytes));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = Load(source + i);
        const __m128i d = Load(destination + i);
        const __m128i low = WeighedBytes(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero), a16, w16);
        const __m128i high = WeighedBytes(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero), a16, w16);
        const __m128i blended = Select(colour, _mm_packus_epi16(low, high), d);
        const __m128i keyed = _mm_cmpeq_epi32(s, keys);
        Store(destination + i, Select(keyed, d, blended));
    }
    return i;
}

#else

int32_t KeyedCopyBlocks(const TPixel*, TPixel*, int32_t, TPixel) { return 0; }
int32_t BlendBlocks(const TPixel*, TPixel*, int32_t, uint32_t, TPixel) { return 0; }

#endif

}  // namespace

void FillRun(TPixel value, TPixel* destination, int32_t n) {
    for (int32_t i = 0; i < n; ++i) destination[i] = value;
}

void CopyRun(const TPixel* source, TPixel* destination, int32_t n) {
    if (n > 0) std::memmove(destination, source, static_cast<size_t>(n) * sizeof(TPixel));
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
