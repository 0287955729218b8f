// The span kernels for processors with AVX2; built with -mavx2 and used only
// where the processor reports AVX2.
#include "engine/blitter/span_kernel_impl.h"

namespace Ombrel::Blitting {
namespace {
const SpanKernels avx2Table = kernelsOf<Avx2Lanes>("avx2");
}
const SpanKernels* const avx2Kernels = &avx2Table;
} // namespace Ombrel::Blitting
