#pragma once
#include <cstddef>
#include <cstdint>

namespace Ombrel {

// pixelFormatKind of a 16-bit display.
enum PixelFormatKind : int {
    format565 = 0,
    format555 = 1,
    formatOther = 2,
};

// The channel layout of a 16-bit display.
struct PixelLayout16 {
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    // Each mask's highest bit (-1 for an empty mask) and its run of set bits from there down.
    int redTop = -1;
    int greenTop = -1;
    int blueTop = -1;
    int redBits = 0;
    int greenBits = 0;
    int blueBits = 0;
    // The right shifts that move a 32-bit pixel's red, green and blue top bits
    // (23, 15, 7) onto the mask's; negative ones shift left.
    int redShift = 0;
    int greenShift = 0;
    int blueShift = 0;
    int pixelFormatKind = formatOther;
};

// The highest set bit among bits 15 to 0 (-1 when there is none) and, in bits,
// the number of consecutive set bits from it downwards.
int maskTopBit(std::uint32_t mask, int& bits);
PixelLayout16 pixelLayout16Of(std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask);

// A 32-bit pixel 0xAARRGGBB in a 16-bit layout.
inline std::uint16_t to565(std::uint32_t c)
{
    return static_cast<std::uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
}
inline std::uint16_t to555(std::uint32_t c)
{
    return static_cast<std::uint16_t>(((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F));
}
std::uint16_t toLayout16(std::uint32_t c, const PixelLayout16& layout);

// count pixels of a row or of a whole frame of tight rows.
void convertTo565(const std::uint32_t* src, std::uint16_t* dst, std::size_t count);
void convertTo555(const std::uint32_t* src, std::uint16_t* dst, std::size_t count);
void convertToLayout16(const std::uint32_t* src, std::uint16_t* dst, std::size_t count, const PixelLayout16& layout);
// Each pixel's bytes blue, green and red.
void convertTo24(const std::uint32_t* src, std::uint8_t* dst, std::size_t count);

} // namespace Ombrel
