#include "engine/graphics/pixel_format.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Ombrel {
namespace {

std::uint32_t shiftRight(std::uint32_t c, int shift)
{
    if (shift >= 32 || shift <= -32) {
        return 0;
    }
    return shift >= 0 ? c >> shift : c << -shift;
}

} // namespace

int maskTopBit(std::uint32_t mask, int& bits)
{
    bits = 0;
    int top = 15;
    while (top >= 0 && (mask & (1u << top)) == 0) {
        --top;
    }
    for (int bit = top; bit >= 0 && (mask & (1u << bit)) != 0; --bit) {
        ++bits;
    }
    return top;
}

PixelLayout16 pixelLayout16Of(std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask)
{
    PixelLayout16 layout;
    layout.redMask = redMask;
    layout.greenMask = greenMask;
    layout.blueMask = blueMask;
    layout.redTop = maskTopBit(redMask, layout.redBits);
    layout.greenTop = maskTopBit(greenMask, layout.greenBits);
    layout.blueTop = maskTopBit(blueMask, layout.blueBits);
    layout.redShift = 23 - layout.redTop;
    layout.greenShift = 15 - layout.greenTop;
    layout.blueShift = 7 - layout.blueTop;
    if (layout.redTop == 15 && layout.greenTop == 10 && layout.blueTop == 4 && redMask == 0xF800 &&
        greenMask == 0x07E0 && blueMask == 0x001F) {
        layout.pixelFormatKind = format565;
    } else if (layout.redTop == 14 && layout.greenTop == 9 && layout.blueTop == 4 && redMask == 0x7C00 &&
               greenMask == 0x03E0 && blueMask == 0x001F) {
        layout.pixelFormatKind = format555;
    } else {
        layout.pixelFormatKind = formatOther;
    }
    return layout;
}

std::uint16_t toLayout16(std::uint32_t c, const PixelLayout16& layout)
{
    return static_cast<std::uint16_t>((shiftRight(c, layout.redShift) & layout.redMask) |
                                      (shiftRight(c, layout.greenShift) & layout.greenMask) |
                                      (shiftRight(c, layout.blueShift) & layout.blueMask));
}

namespace {

// The 5-6-5 and 5-5-5 conversions, eight pixels a step: red's and blue's top
// five bits are moved by one multiply-add of the pixel's 16-bit halves, green's
// top bits are added where they lie, and one shift puts all three in place
// (vector shifts are the scarce kind). The signed pack to 16 bits keeps the
// bits of values biased by 0x8000.
template <int redShift, std::uint32_t redMask, int greenShift, std::uint32_t greenMask>
void convertTo16(const std::uint32_t* src, std::uint16_t* dst, std::size_t count)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // Green's top bits stay where they are, so everything lies greenShift bits higher than its place.
    constexpr int placed = greenShift;
    const __m128i redAndBlue = _mm_set1_epi32(0x00F800F8);
    const __m128i green = _mm_set1_epi32(static_cast<int>(greenMask << greenShift));
    // Red's five bits come as the high half's bits 3 to 7, blue's as the low half's.
    const __m128i scales =
        _mm_set1_epi32(static_cast<int>((1u << (16 - redShift + placed)) << 16 | (1u << (placed - 3))));
    const __m128i bias = _mm_set1_epi32(0x8000);
    const __m128i unbias = _mm_set1_epi16(static_cast<short>(0x8000));
    const auto four = [&](const std::uint32_t* p) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i moved = _mm_add_epi32(_mm_madd_epi16(_mm_and_si128(c, redAndBlue), scales),
                                            _mm_and_si128(c, green));
        return _mm_sub_epi32(_mm_srli_epi32(moved, placed), bias);
    };
    for (; i + 8 <= count; i += 8) {
        const __m128i pixels = _mm_xor_si128(_mm_packs_epi32(four(src + i), four(src + i + 4)), unbias);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), pixels);
    }
#endif
    for (; i < count; ++i) {
        const std::uint32_t c = src[i];
        dst[i] = static_cast<std::uint16_t>(((c >> redShift) & redMask) | ((c >> greenShift) & greenMask) |
                                            ((c >> 3) & 0x1F));
    }
}

} // namespace

void convertTo565(const std::uint32_t* src, std::uint16_t* dst, std::size_t count)
{
    convertTo16<8, 0xF800, 5, 0x07E0>(src, dst, count);
}

void convertTo555(const std::uint32_t* src, std::uint16_t* dst, std::size_t count)
{
    convertTo16<9, 0x7C00, 6, 0x03E0>(src, dst, count);
}

void convertToLayout16(const std::uint32_t* src, std::uint16_t* dst, std::size_t count, const PixelLayout16& layout)
{
    for (std::size_t i = 0; i < count; ++i) {
        dst[i] = toLayout16(src[i], layout);
    }
}

void convertTo24(const std::uint32_t* src, std::uint8_t* dst, std::size_t count)
{
    // Four pixels make three words.
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4, dst += 12) {
        const std::uint32_t a = src[i] & 0xFFFFFF;
        const std::uint32_t b = src[i + 1] & 0xFFFFFF;
        const std::uint32_t c = src[i + 2] & 0xFFFFFF;
        const std::uint32_t d = src[i + 3] & 0xFFFFFF;
        const std::uint32_t first = a | b << 24;
        const std::uint32_t second = b >> 8 | c << 16;
        const std::uint32_t third = c >> 16 | d << 8;
        std::memcpy(dst, &first, 4);
        std::memcpy(dst + 4, &second, 4);
        std::memcpy(dst + 8, &third, 4);
    }
    for (; i < count; ++i, dst += 3) {
        dst[0] = static_cast<std::uint8_t>(src[i]);
        dst[1] = static_cast<std::uint8_t>(src[i] >> 8);
        dst[2] = static_cast<std::uint8_t>(src[i] >> 16);
    }
}

} // namespace Ombrel
