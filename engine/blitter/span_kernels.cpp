/*
 * Chooses one table of span kernels for the whole process on the first call of activeKernels and
 * keeps it in a single pointer, which setActiveKernels can replace.
 */
#include "engine/blitter/span_kernel_impl.h"

namespace Ombrel::Blitting {

const SpanKernels portableKernels = kernelsOf<void>("portable");

#if defined(__SSE2__)
namespace {
const SpanKernels sse2Table = kernelsOf<Sse2Lanes>("sse2");
}
const SpanKernels* const sse2Kernels = &sse2Table;
#else
const SpanKernels* const sse2Kernels = nullptr;
#endif

#if !defined(ZIB_BLIT_AVX2)
// Defined here only in a build without the AVX2 unit, which otherwise supplies this pointer
// itself.
const SpanKernels* const avx2Kernels = nullptr;
#endif

namespace {

const SpanKernels* widest()
{
#if defined(__x86_64__) || defined(__i386__)
    if (avx2Kernels != nullptr && __builtin_cpu_supports("avx2")) {
        return avx2Kernels;
    }
#endif
#if defined(__SSE2__)
    return sse2Kernels;
#else
    return &portableKernels;
#endif
}

const SpanKernels* active = nullptr;

} // namespace

const SpanKernels& activeKernels()
{
    if (active == nullptr) {
        active = widest();
    }
    return *active;
}

void setActiveKernels(const SpanKernels& kernels) { active = &kernels; }

} // namespace Ombrel::Blitting
