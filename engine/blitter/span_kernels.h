#pragma once
// The kernels that apply one per-pixel operation to a stretch of pixels lying
// side by side on the target. Private to engine/blitter.
#include "engine/kestrum/color.h"

#include <cstdint>

namespace Ombrel::Blitting {

// What a drawn pixel does to the target pixel d under it, c being its colour
// and a its alpha. blend(w) sets each of d's colour bytes to
// ((255 - w) × d + w × c) >> 8 and keeps d's top byte.
enum class Op {
    copy,                   // d := c, all four bytes
    alphaSkippingZero,      // a = 0: untouched; a = 255: copy; else blend(a)
    alpha,                  // a = 255: copy; else blend(a), also for a = 0
    opacity,                // blend(opacity)
    opacitySkippingZero,    // a = 0: untouched; else blend(opacity)
};
constexpr int opCount = 5;

using ProductTable = int[256][256];

struct SpanContext {
    const ProductTable* products = nullptr;
    unsigned opacity = 0;
    const Color* palette = nullptr;
};

// n 32-bit colours (4 bytes each, unaligned), each pixel's alpha its top byte.
using Span32 = void (*)(const SpanContext& context, std::uint32_t* dst, const std::uint8_t* colours, int n);
// n palette indexes; the alpha operations take pixel i's alpha from alphas[i].
using Span8 = void (*)(const SpanContext& context, std::uint32_t* dst, const std::uint8_t* indexes,
    const std::uint8_t* alphas, int n);
// The same with the palette's colours looked up ahead: n colours of 4 bytes
// each (unaligned), drawn as span8 draws them, alpha from alphas[i].
using SpanStored = void (*)(const SpanContext& context, std::uint32_t* dst, const std::uint8_t* colours,
    const std::uint8_t* alphas, int n);

struct Job;
// The rows of an 8-bit run-length picture (16-bit counts when wide) drawn
// unscaled as the job places them, from the colours looked up ahead and the
// alpha stream: the row walk and the kernel in one, with no call per run.
using StoredRuns = void (*)(const Job& job, const std::uint8_t* data, bool wide, const std::uint8_t* alphas,
    const std::uint8_t* colours);

struct SpanKernels {
    const char* name;
    Span32 span32[opCount];
    Span8 span8[opCount];
    SpanStored spanStored[opCount];
    // Null for the operations a run-length picture drawn unscaled never takes.
    StoredRuns storedRuns[opCount];
};

// Plain C++, one pixel at a time through the product table.
extern const SpanKernels portableKernels;
// Four pixels at a time in 16-bit lanes, the alpha operations eight; null
// where the build has no SSE2.
extern const SpanKernels* const sse2Kernels;
// Eight pixels at a time; null where the build has no AVX2 kernels.
extern const SpanKernels* const avx2Kernels;

// The kernels in use: the widest the processor runs, unless chosen otherwise.
const SpanKernels& activeKernels();
void setActiveKernels(const SpanKernels& kernels);

} // namespace Ombrel::Blitting
