#pragma once
// The span kernels, written once over the lane width. Included by the kernel
// files only, each compiled for its own instruction set, so everything here
// has internal linkage: no copy built for one instruction set can stand in
// for another's.
#include "engine/blitter/pixel_loops.h"
#include "engine/blitter/span_kernels.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace Ombrel::Blitting {
namespace {

inline std::uint32_t load32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// n bytes, 1 to 7, gathered into the low bytes of a word without a
// store: two loads that may overlap.
inline std::uint64_t loadFewBytes(const std::uint8_t* p, int n)
{
    if (n >= 4) {
        return load32(p) | static_cast<std::uint64_t>(load32(p + n - 4)) << (8 * (n - 4));
    }
    if (n >= 2) {
        std::uint16_t low;
        std::uint16_t high;
        std::memcpy(&low, p, 2);
        std::memcpy(&high, p + n - 2, 2);
        return low | static_cast<std::uint64_t>(high) << (8 * (n - 2));
    }
    return p[0];
}

inline std::uint32_t blendPixel(const ProductTable& products, std::uint32_t d, std::uint32_t c, unsigned w)
{
    const int* keep = products[255 - w];
    const int* take = products[w];
    const auto b = static_cast<std::uint32_t>(keep[d & 0xFF] + take[c & 0xFF]) >> 8;
    const auto g = static_cast<std::uint32_t>(keep[(d >> 8) & 0xFF] + take[(c >> 8) & 0xFF]) >> 8;
    const auto r = static_cast<std::uint32_t>(keep[(d >> 16) & 0xFF] + take[(c >> 16) & 0xFF]) >> 8;
    return (d & 0xFF000000u) | r << 16 | g << 8 | b;
}

template <Op op>
inline void applyPixel(const SpanContext& context, std::uint32_t& d, std::uint32_t c, unsigned a)
{
    if constexpr (op == Op::copy) {
        d = c;
    } else if constexpr (op == Op::alpha || op == Op::alphaSkippingZero) {
        if (a == 255) {
            d = c;
        } else if (op == Op::alpha || a != 0) {
            d = blendPixel(*context.products, d, c, a);
        }
    } else {
        if (op == Op::opacity || a != 0) {
            d = blendPixel(*context.products, d, c, context.opacity);
        }
    }
}

// Lanes: N pixels in one vector V of 32-bit lanes.
//
// The blend works on two vectors of 16-bit lanes: blue and red (d & 0x00FF00FF)
// and green and alpha (d >> 8 in each 16-bit lane). Each colour lane's
// (255 - w) × d + w × c is at most 255 × 255 = 65025, so 16-bit multiplies
// and the sum are exact, and >> 8 gives the byte. The alpha lane takes the
// weights 256 for d and 0 for c, which keeps d's top byte. Weights holds
// w and 255 - w for blue and red, and w, 0 and 255 - w, 256 for green, alpha.

#if defined(__SSE2__)
struct Sse2Lanes {
    using V = __m128i;
    static constexpr int N = 4;
    // The alpha operations go 2N pixels at a time (PairStep).
    static constexpr bool pairs = true;
    struct Weights {
        V blueRed;
        V blueRedInverse;
        V greenAlpha;
        V greenAlphaInverse;
    };

    static V load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void store(void* p, V v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    static V splat(std::uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
    static V topBytes(V c) { return _mm_srli_epi32(c, 24); }
    // N alpha bytes, one per lane.
    static V bytes(const std::uint8_t* p)
    {
        std::uint32_t four;
        std::memcpy(&four, p, 4);
        const V zero = _mm_setzero_si128();
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero), zero);
    }
    static V lookUp(const Color* palette, const std::uint8_t* i)
    {
        return _mm_setr_epi32(static_cast<int>(palette[i[0]].value), static_cast<int>(palette[i[1]].value),
            static_cast<int>(palette[i[2]].value), static_cast<int>(palette[i[3]].value));
    }
    // The first n lanes (n below N) of the same, the others zero.
    static V loadPart(const void* p, int n)
    {
        const auto* b = static_cast<const std::uint8_t*>(p);
        if (n == 1) {
            return _mm_cvtsi32_si128(static_cast<int>(load32(b)));
        }
        const V two = _mm_loadl_epi64(static_cast<const __m128i*>(p));
        return n == 2 ? two : _mm_unpacklo_epi64(two, _mm_cvtsi32_si128(static_cast<int>(load32(b + 8))));
    }
    static void storePart(void* p, V v, int n)
    {
        auto* b = static_cast<std::uint8_t*>(p);
        if (n == 1) {
            const auto one = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
            std::memcpy(b, &one, 4);
            return;
        }
        _mm_storel_epi64(static_cast<__m128i*>(p), v);
        if (n == 3) {
            const auto third = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
            std::memcpy(b + 8, &third, 4);
        }
    }
    static V bytesPart(const std::uint8_t* p, int n)
    {
        const V zero = _mm_setzero_si128();
        const auto few = static_cast<int>(loadFewBytes(p, n));
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(few), zero), zero);
    }
    static V lookUpPart(const Color* palette, const std::uint8_t* i, int n)
    {
        return _mm_setr_epi32(static_cast<int>(palette[i[0]].value),
            n > 1 ? static_cast<int>(palette[i[1]].value) : 0, n > 2 ? static_cast<int>(palette[i[2]].value) : 0, 0);
    }
    static V equal(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static bool all(V mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }
    // One bit per byte of mask: its top bit.
    static int bits(V mask) { return _mm_movemask_epi8(mask); }
    static V select(V mask, V yes, V no) { return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no)); }
    // 16-bit lanes of 2N pixels: the lanes of a and b packed, in the order
    // that low16 and high16 take apart again.
    static V pack16(V a, V b) { return _mm_packs_epi32(a, b); }
    // The same order: the high byte of each 16-bit lane of a and b, so that
    // a pixel's green lies in the low byte of its lane, its top byte in the
    // high byte.
    static V packHigh(V a, V b) { return _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)); }
    static V highBytes16(V v) { return _mm_srli_epi16(v, 8); }
    static V bytes16(const std::uint8_t* p)
    {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    }
    static V splat16(std::uint16_t v) { return _mm_set1_epi16(static_cast<short>(v)); }
    // Whether the 16 bytes at p are all 255.
    static bool opaque16(const std::uint8_t* p)
    {
        const V bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(-1))) == 0xFFFF;
    }
    static V equal16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    static V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V both(V a, V b) { return _mm_and_si128(a, b); }
    static V either(V a, V b) { return _mm_or_si128(a, b); }
    static V butNot(V mask, V a) { return _mm_andnot_si128(mask, a); }
    // Lane k of the first (low16) or second (high16) N pixels: x's lane in
    // its low 16 bits, y's in its high 16 bits.
    static V low16(V x, V y) { return _mm_unpacklo_epi16(x, y); }
    static V high16(V x, V y) { return _mm_unpackhi_epi16(x, y); }
    // a holds each pixel's weight in its lane.
    static Weights weights(V a)
    {
        const V w = _mm_or_si128(a, _mm_slli_epi32(a, 16));
        return {w, _mm_sub_epi16(_mm_set1_epi32(0x00FF00FF), w), a, _mm_sub_epi16(_mm_set1_epi32(0x010000FF), a)};
    }
    // Blue and red of blend(d, c), the other bytes zero; take and keep
    // hold the weights of c and d for both.
    static V blendLow(V d, V c, V take, V keep)
    {
        const V low = _mm_set1_epi32(0x00FF00FF);
        return _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(d, low), keep), _mm_mullo_epi16(_mm_and_si128(c, low), take)),
            8);
    }
    static V blend(V d, V c, const Weights& w)
    {
        const V low = _mm_set1_epi32(0x00FF00FF);
        const V rb = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(d, low), w.blueRedInverse),
                                        _mm_mullo_epi16(_mm_and_si128(c, low), w.blueRed)),
            8);
        const V ga = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(d, 8), w.greenAlphaInverse),
            _mm_mullo_epi16(_mm_srli_epi16(c, 8), w.greenAlpha));
        return _mm_or_si128(rb, _mm_and_si128(ga, _mm_set1_epi32(static_cast<int>(0xFF00FF00u))));
    }
};
#endif

#if defined(__AVX2__)
struct Avx2Lanes {
    using V = __m256i;
    static constexpr int N = 8;
    // Sixteen pixels at a time would find fewer of them all opaque or all clear.
    static constexpr bool pairs = false;
    struct Weights {
        V blueRed;
        V blueRedInverse;
        V greenAlpha;
        V greenAlphaInverse;
    };

    static V load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    static void store(void* p, V v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
    static V splat(std::uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static V topBytes(V c) { return _mm256_srli_epi32(c, 24); }
    static V bytes(const std::uint8_t* p)
    {
        std::uint64_t eight;
        std::memcpy(&eight, p, 8);
        return _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(eight)));
    }
    static V lookUp(const Color* palette, const std::uint8_t* i)
    {
        return _mm256_setr_epi32(static_cast<int>(palette[i[0]].value), static_cast<int>(palette[i[1]].value),
            static_cast<int>(palette[i[2]].value), static_cast<int>(palette[i[3]].value),
            static_cast<int>(palette[i[4]].value), static_cast<int>(palette[i[5]].value),
            static_cast<int>(palette[i[6]].value), static_cast<int>(palette[i[7]].value));
    }
    static V lanes(int n) { return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)); }
    static V loadPart(const void* p, int n) { return _mm256_maskload_epi32(static_cast<const int*>(p), lanes(n)); }
    static void storePart(void* p, V v, int n)
    {
        // Through the stack: a masked store is slow on some processors.
        alignas(32) std::uint32_t out[N];
        _mm256_store_si256(reinterpret_cast<__m256i*>(out), v);
        auto* b = static_cast<std::uint8_t*>(p);
        const auto size = static_cast<std::size_t>(n) * 4;
        if (size >= 16) {
            std::memcpy(b, out, 16);
            std::memcpy(b + size - 16, reinterpret_cast<const std::uint8_t*>(out) + size - 16, 16);
        } else if (size >= 8) {
            std::memcpy(b, out, 8);
            std::memcpy(b + size - 8, reinterpret_cast<const std::uint8_t*>(out) + size - 8, 8);
        } else {
            std::memcpy(b, out, 4);
        }
    }
    static V bytesPart(const std::uint8_t* p, int n)
    {
        return _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(loadFewBytes(p, n))));
    }
    static V lookUpPart(const Color* palette, const std::uint8_t* i, int n)
    {
        const auto at = [&](int k) { return k < n ? static_cast<int>(palette[i[k]].value) : 0; };
        return _mm256_setr_epi32(at(0), at(1), at(2), at(3), at(4), at(5), at(6), 0);
    }
    static V equal(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    static bool all(V mask) { return _mm256_movemask_epi8(mask) == -1; }
    static V select(V mask, V yes, V no) { return _mm256_blendv_epi8(no, yes, mask); }
    static Weights weights(V a)
    {
        // Each lane's low byte into both of its 16-bit halves.
        const V spread = _mm256_setr_epi8(0, -128, 0, -128, 4, -128, 4, -128, 8, -128, 8, -128, 12, -128, 12, -128, 0,
            -128, 0, -128, 4, -128, 4, -128, 8, -128, 8, -128, 12, -128, 12, -128);
        const V w = _mm256_shuffle_epi8(a, spread);
        return {w, _mm256_sub_epi16(_mm256_set1_epi32(0x00FF00FF), w), a,
            _mm256_sub_epi16(_mm256_set1_epi32(0x010000FF), a)};
    }
    static V blend(V d, V c, const Weights& w)
    {
        const V low = _mm256_set1_epi32(0x00FF00FF);
        const V rb = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(d, low), w.blueRedInverse),
                                           _mm256_mullo_epi16(_mm256_and_si256(c, low), w.blueRed)),
            8);
        const V ga = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(d, 8), w.greenAlphaInverse),
            _mm256_mullo_epi16(_mm256_srli_epi16(c, 8), w.greenAlpha));
        return _mm256_or_si256(rb, _mm256_and_si256(ga, _mm256_set1_epi32(static_cast<int>(0xFF00FF00u))));
    }
};
#endif

// Pixels read as 32-bit colours, the alpha in the top byte.
struct Colours32 {
    const std::uint8_t* bytes;

    std::uint32_t colour(int i) const { return load32(bytes + i * 4); }
    unsigned alpha(int i) const { return bytes[i * 4 + 3]; }
    template <typename L>
    typename L::V colours(int i) const
    {
        return L::load(bytes + i * 4);
    }
    template <typename L>
    typename L::V alphas(int i) const
    {
        return L::topBytes(L::load(bytes + i * 4));
    }
    // Copies the opaque pixels i to i + m - 1 onto the target as they are;
    // returns how many pixels it copied.
    template <typename L, int m>
    int copyOpaque(std::uint32_t* at, int i, int) const
    {
        std::memcpy(at, bytes + i * 4, m * 4);
        return m;
    }
    // The top bytes are the alphas.
    static constexpr bool alphaOnTop = true;
    // The alphas of pixels i to i + 2N - 1 in 16-bit lanes, packed by L::pack16.
    template <typename L>
    typename L::V alphas16(int i) const
    {
        return L::pack16(alphas<L>(i), alphas<L>(i + L::N));
    }
    // Pixels i to i + n - 1 (n below N), the other lanes zero.
    template <typename L>
    typename L::V coloursPart(int i, int n) const
    {
        return L::loadPart(bytes + i * 4, n);
    }
    template <typename L>
    typename L::V alphasPart(int i, int n) const
    {
        return L::topBytes(L::loadPart(bytes + i * 4, n));
    }
};

// Colours looked up in the palette by index.
struct PaletteColours {
    const std::uint8_t* indexes;
    const Color* palette;

    std::uint32_t colour(int i) const { return palette[indexes[i]].value; }
    template <typename L>
    typename L::V colours(int i) const
    {
        return L::lookUp(palette, indexes + i);
    }
    template <typename L>
    typename L::V coloursPart(int i, int n) const
    {
        return L::lookUpPart(palette, indexes + i, n);
    }
    // One look-up and store per pixel is cheaper than putting the colours
    // into a vector.
    template <int m>
    void copyInto(std::uint32_t* at, int i) const
    {
#pragma GCC unroll 16
        for (int k = 0; k < m; ++k) {
            at[k] = palette[indexes[i + k]].value;
        }
    }
};

// Colours stored as they are drawn, 4 bytes each: a palette picture's colours
// looked up once ahead.
struct StoredColours {
    const std::uint8_t* bytes;

    std::uint32_t colour(int i) const { return load32(bytes + i * 4); }
    template <typename L>
    typename L::V colours(int i) const
    {
        return L::load(bytes + i * 4);
    }
    template <typename L>
    typename L::V coloursPart(int i, int n) const
    {
        return L::loadPart(bytes + i * 4, n);
    }
    template <int m>
    void copyInto(std::uint32_t* at, int i) const
    {
        std::memcpy(at, bytes + i * 4, m * 4);
    }
};

// Pixels whose alpha lies in bytes of its own (null when the operation takes
// none), the colours from Colours.
template <typename Colours>
struct AlphaBytes {
    Colours source;
    const std::uint8_t* alphaBytes;

    std::uint32_t colour(int i) const { return source.colour(i); }
    unsigned alpha(int i) const { return alphaBytes[i]; }
    template <typename L>
    typename L::V colours(int i) const
    {
        return source.template colours<L>(i);
    }
    template <typename L>
    typename L::V alphas(int i) const
    {
        return L::bytes(alphaBytes + i);
    }
    // The colours' top bytes are not their alphas.
    static constexpr bool alphaOnTop = false;
    template <typename L>
    typename L::V alphas16(int i) const
    {
        return L::bytes16(alphaBytes + i);
    }
    // The same, and then the following whole blocks of 16 of the n pixels
    // while they are opaque too.
    template <typename L, int m>
    int copyOpaque(std::uint32_t* at, int i, int n) const
    {
        source.template copyInto<m>(at, i);
        int k = m;
        const int last = n - i - 16;
        while (k <= last && L::opaque16(alphaBytes + i + k)) {
            source.template copyInto<16>(at + k, i + k);
            k += 16;
        }
        return k;
    }
    template <typename L>
    typename L::V coloursPart(int i, int n) const
    {
        return source.template coloursPart<L>(i, n);
    }
    template <typename L>
    typename L::V alphasPart(int i, int n) const
    {
        return L::bytesPart(alphaBytes + i, n);
    }
};

// The operation on N pixels at a time, or on the first n lanes of a vector
// for the last few pixels of a span (the other lanes neither read nor written).
template <typename L, Op op>
struct VectorStep {
    using V = typename L::V;

    explicit VectorStep(const SpanContext& context)
        : ff(L::splat(255)), zero(L::splat(0)), opacity(L::weights(L::splat(context.opacity)))
    {
    }

    template <bool whole, typename Pixels>
    void apply(std::uint32_t* at, const Pixels& pixels, int i, int n) const
    {
        const auto colours = [&] {
            if constexpr (whole) {
                return pixels.template colours<L>(i);
            } else {
                return pixels.template coloursPart<L>(i, n);
            }
        };
        const auto alphas = [&] {
            if constexpr (whole) {
                return pixels.template alphas<L>(i);
            } else {
                return pixels.template alphasPart<L>(i, n);
            }
        };
        const auto target = [&] {
            if constexpr (whole) {
                return L::load(at);
            } else {
                return L::loadPart(at, n);
            }
        };
        const auto store = [&](V v) {
            if constexpr (whole) {
                L::store(at, v);
            } else {
                L::storePart(at, v, n);
            }
        };
        if constexpr (op == Op::copy) {
            store(colours());
        } else if constexpr (op == Op::alpha || op == Op::alphaSkippingZero) {
            const V a = alphas();
            const V opaque = L::equal(a, ff);
            if (whole && L::all(opaque)) {
                store(colours());
                return;
            }
            V clear = zero;
            if constexpr (op == Op::alphaSkippingZero) {
                clear = L::equal(a, zero);
                if (L::all(clear)) {
                    return;
                }
            }
            const V c = colours();
            const V d = target();
            V out = L::select(opaque, c, L::blend(d, c, L::weights(a)));
            if constexpr (op == Op::alphaSkippingZero) {
                out = L::select(clear, d, out);
            }
            store(out);
        } else if constexpr (op == Op::opacity) {
            store(L::blend(target(), colours(), opacity));
        } else {
            const V clear = L::equal(alphas(), zero);
            if (L::all(clear)) {
                return;
            }
            const V d = target();
            store(L::select(clear, d, L::blend(d, colours(), opacity)));
        }
    }

    V ff;
    V zero;
    typename L::Weights opacity;
};

// The alpha operations on 2N pixels at a time, the weights taken from their
// alphas in 16-bit lanes. Pixels that are copied or left untouched take the
// weights that make the blend exact: 256 for c and 0 for d where a = 255,
// 0 and 256 where a = 0 is skipped; so no lane needs a select.
//
// Run-length sprites (Op::alpha) blend each half of N pixels on its own, so
// that a half all opaque is just its colours: a sprite's rim is often
// narrower than a pair. Raw pictures (alphaSkippingZero), such as a frame of
// varied alpha, blend both halves at once: blue and red N pixels to a vector
// (L::blendLow), green and the top byte 2N pixels to a vector, from the high
// bytes of c and d packed (L::packHigh). That takes six multiplies for 2N
// pixels rather than eight, and the top byte (d's, or c's where a = 255)
// needs no weights.
template <typename L, Op op>
struct PairStep {
    using V = typename L::V;
    static constexpr bool skipping = op == Op::alphaSkippingZero;
    // Two mask bits per pixel: the first N pixels in the low half.
    static constexpr int half = (1 << 2 * L::N) - 1;

    PairStep()
        : ff(L::splat16(255)), zero(L::splat16(0)), top(L::splat16(256)), lowByte(L::splat16(0x00FF)),
          highByte(L::splat16(0xFF00)), takeTopMask(L::splat(0x0100FFFFu))
    {
    }

    // Pixels i to i + 2N - 1 of n, and any that copyOpaque takes on with
    // them; returns how many pixels it drew.
    template <typename Pixels>
    int apply(std::uint32_t* at, const Pixels& pixels, int i, int n) const
    {
        if constexpr (skipping) {
            return bothHalves(at, pixels, i, n);
        } else {
            return byHalves(at, pixels, i, n);
        }
    }

    template <typename Pixels>
    int byHalves(std::uint32_t* at, const Pixels& pixels, int i, int n) const
    {
        const V a = pixels.template alphas16<L>(i);
        const V opaque = L::equal16(a, ff);
        const int opaqueBits = L::bits(opaque);
        if (opaqueBits == (half << 2 * L::N | half)) {
            return pixels.template copyOpaque<L, 2 * L::N>(at, i, n);
        }
        const V keep = L::sub16(ff, a);
        // take is 256 just where the pixel is opaque, so its bit 8 is c's weight for the top byte.
        const V take = L::sub16(a, opaque);
        const V keepTop = L::butNot(opaque, top);
        const V c0 = pixels.template colours<L>(i);
        if ((opaqueBits & half) == half) {
            L::store(at, c0);
        } else {
            const V take0 = L::low16(take, take);
            L::store(at, L::blend(L::load(at), c0,
                             {take0, L::low16(keep, keep), L::both(take0, takeTopMask), L::low16(keep, keepTop)}));
        }
        const V c1 = pixels.template colours<L>(i + L::N);
        if (opaqueBits >> 2 * L::N == half) {
            L::store(at + L::N, c1);
        } else {
            const V take1 = L::high16(take, take);
            L::store(at + L::N, L::blend(L::load(at + L::N), c1,
                                    {take1, L::high16(keep, keep), L::both(take1, takeTopMask), L::high16(keep, keepTop)}));
        }
        return 2 * L::N;
    }

    template <typename Pixels>
    int bothHalves(std::uint32_t* at, const Pixels& pixels, int i, int n) const
    {
        // Each pixel's green in the low byte of its 16-bit lane, its top
        // byte in the high byte; loaded ahead only where they hold the alpha.
        struct Colours {
            V c0;
            V c1;
            V high;
        };
        const auto colours = [&] {
            const V c0 = pixels.template colours<L>(i);
            const V c1 = pixels.template colours<L>(i + L::N);
            return Colours{c0, c1, L::packHigh(c0, c1)};
        };
        Colours c{};
        if constexpr (Pixels::alphaOnTop) {
            c = colours();
        }
        const V a = Pixels::alphaOnTop ? L::highBytes16(c.high) : pixels.template alphas16<L>(i);
        const V opaque = L::equal16(a, ff);
        if (L::all(opaque)) {
            return pixels.template copyOpaque<L, 2 * L::N>(at, i, n);
        }
        const V clear = L::equal16(a, zero);
        if (L::all(clear)) {
            return 2 * L::N;
        }
        const V keep = L::sub16(L::sub16(ff, a), clear);
        const V take = L::sub16(a, opaque);
        if constexpr (!Pixels::alphaOnTop) {
            c = colours();
        }
        const V d0 = L::load(at);
        const V d1 = L::load(at + L::N);
        const V dHigh = L::packHigh(d0, d1);
        const V green = L::both(
            L::add16(L::mul16(L::both(dHigh, lowByte), keep), L::mul16(L::both(c.high, lowByte), take)), highByte);
        // Where the top byte is the alpha, an opaque pixel's is 255, which
        // the mask ors in; otherwise c's is chosen.
        const V tops = Pixels::alphaOnTop ? L::either(dHigh, opaque) : L::select(opaque, c.high, dHigh);
        const V top16 = L::both(tops, highByte);
        L::store(at, L::either(L::blendLow(d0, c.c0, L::low16(take, take), L::low16(keep, keep)),
                         L::low16(green, top16)));
        L::store(at + L::N, L::either(L::blendLow(d1, c.c1, L::high16(take, take), L::high16(keep, keep)),
                                L::high16(green, top16)));
        return 2 * L::N;
    }

    V ff;
    V zero;
    V top;
    V lowByte;
    V highByte;
    V takeTopMask;
};

// Applies the operation to n pixels: the alpha operations 2N at a time
// first, then N at a time and the rest as one part vector; without lanes,
// one pixel at a time through the product table. Always inlined, so that a
// row walk drawing run after run keeps its constants in registers.
template <typename L, Op op, typename Pixels>
[[gnu::always_inline]] inline void applySpan(const SpanContext& context, std::uint32_t* dst, const Pixels& pixels, int n)
{
    if constexpr (std::is_same_v<L, void>) {
        for (int i = 0; i < n; ++i) {
            const bool needsAlpha = op != Op::copy && op != Op::opacity;
            applyPixel<op>(context, dst[i], pixels.colour(i), needsAlpha ? pixels.alpha(i) : 255);
        }
    } else {
        const VectorStep<L, op> step(context);
        int i = 0;
        if constexpr (L::pairs && (op == Op::alpha || op == Op::alphaSkippingZero)) {
            const PairStep<L, op> pair;
#pragma GCC unroll 2
            while (i + 2 * L::N <= n) {
                i += pair.apply(dst + i, pixels, i, n);
            }
            // Fewer than 2N left: at most one whole vector.
            if (i + L::N <= n) {
                step.template apply<true>(dst + i, pixels, i, L::N);
                i += L::N;
            }
        } else {
#pragma GCC unroll 2
            for (; i + L::N <= n; i += L::N) {
                step.template apply<true>(dst + i, pixels, i, L::N);
            }
        }
        if (i < n) {
            step.template apply<false>(dst + i, pixels, i, n - i);
        }
    }
}

template <typename L, Op op>
void span32(const SpanContext& context, std::uint32_t* dst, const std::uint8_t* colours, int n)
{
    if constexpr (op == Op::copy) {
        std::memcpy(dst, colours, static_cast<std::size_t>(n) * 4);
    } else {
        applySpan<L, op>(context, dst, Colours32{colours}, n);
    }
}

template <typename L, Op op>
void span8(const SpanContext& context, std::uint32_t* dst, const std::uint8_t* indexes, const std::uint8_t* alphas,
    int n)
{
    applySpan<L, op>(context, dst, AlphaBytes<PaletteColours>{{indexes, context.palette}, alphas}, n);
}

template <typename L, Op op>
void spanStored(const SpanContext& context, std::uint32_t* dst, const std::uint8_t* colours,
    const std::uint8_t* alphas, int n)
{
    if constexpr (op == Op::copy) {
        std::memcpy(dst, colours, static_cast<std::size_t>(n) * 4);
    } else {
        applySpan<L, op>(context, dst, AlphaBytes<StoredColours>{{colours}, alphas}, n);
    }
}

// Pixels8 drawn by the kernel of op directly rather than through the job. A
// pixel's alpha and stored colour lie at fixed distances from it (its offset
// in the stored colours times four), taken as address arithmetic once per
// picture rather than as an offset per run.
template <typename L, Op op, bool withAlpha>
struct DirectStored : Pixels8<withAlpha> {
    DirectStored(const Color* colourTable, const std::uint8_t* data, const std::uint8_t* alphas,
        const std::uint8_t* colours)
        : Pixels8<withAlpha>{colourTable, data, alphas, colours},
          alphaShift(reinterpret_cast<std::uintptr_t>(alphas) - reinterpret_cast<std::uintptr_t>(data)),
          storedShift(reinterpret_cast<std::uintptr_t>(colours) - 4 * reinterpret_cast<std::uintptr_t>(data))
    {
    }
    void draw(const Job& job, std::uint32_t* dst, const std::uint8_t* p, const std::uint8_t*, int n) const
    {
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        const auto* alphas = withAlpha ? reinterpret_cast<const std::uint8_t*>(at + alphaShift) : nullptr;
        spanStored<L, op>(job.context, dst, reinterpret_cast<const std::uint8_t*>(4 * at + storedShift), alphas, n);
    }

    std::uintptr_t alphaShift;
    std::uintptr_t storedShift;
};

template <typename L, Op op>
void storedRuns(const Job& job, const std::uint8_t* data, bool wide, const std::uint8_t* alphas,
    const std::uint8_t* colours)
{
    constexpr bool withAlpha = op == Op::alpha || op == Op::alphaSkippingZero;
    const DirectStored<L, op, withAlpha> pixels(job.context.palette, data, alphas, colours);
    if (wide) {
        drawUnscaled(job, RunLengthRows<1, true>{data, job.sourceWidth}, pixels);
    } else {
        drawUnscaled(job, RunLengthRows<1, false>{data, job.sourceWidth}, pixels);
    }
}

// The table of one lane width.
template <typename L>
constexpr SpanKernels kernelsOf(const char* name)
{
    return {name,
        {span32<L, Op::copy>, span32<L, Op::alphaSkippingZero>, span32<L, Op::alpha>, span32<L, Op::opacity>,
            span32<L, Op::opacitySkippingZero>},
        {span8<L, Op::copy>, span8<L, Op::alphaSkippingZero>, span8<L, Op::alpha>, span8<L, Op::opacity>,
            span8<L, Op::opacitySkippingZero>},
        {spanStored<L, Op::copy>, spanStored<L, Op::alphaSkippingZero>, spanStored<L, Op::alpha>,
            spanStored<L, Op::opacity>, spanStored<L, Op::opacitySkippingZero>},
        {storedRuns<L, Op::copy>, nullptr, storedRuns<L, Op::alpha>, storedRuns<L, Op::opacity>, nullptr}};
}

} // namespace
} // namespace Ombrel::Blitting
