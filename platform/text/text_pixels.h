#pragma once
#include "platform/text.h"

#include <algorithm>
#include <cstdint>

namespace plat::text_pixels {

// The largest font size in pixels; larger requests are held to it.
inline constexpr int maxFontPixels = 2048;

// |height| held within 1..maxFontPixels.
inline int sizeInRange(int height)
{
    const long long size = height < 0 ? -static_cast<long long>(height) : height;
    return static_cast<int>(std::clamp(size, 1LL, static_cast<long long>(maxFontPixels)));
}

// A text pixel of the given coverage (1..255): full coverage takes the colour,
// partial coverage the engine's blend ((255 - w) * old + w * new) >> 8 per colour
// byte. The top byte becomes 0, as GDI leaves it on a 32-bit surface.
inline std::uint32_t put(std::uint32_t old, std::uint32_t colour, unsigned coverage)
{
    if (coverage >= 255) {
        return colour & 0x00FFFFFFu;
    }
    std::uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t d = old >> shift & 0xFFu;
        const std::uint32_t s = colour >> shift & 0xFFu;
        result |= ((d * (255 - coverage) + s * coverage) >> 8) << shift;
    }
    return result;
}

// The part of a block that lies on the view: columns x0..x1 and rows y0..y1,
// ends excluded; false when nothing does.
struct Clip {
    long long x0, y0, x1, y1;
};

inline bool clip(const PixelView& view, long long left, long long top, long long width, long long rows, Clip& c)
{
    c.x0 = std::max(left, 0LL);
    c.y0 = std::max(top, 0LL);
    c.x1 = std::min(left + width, static_cast<long long>(view.width));
    c.y1 = std::min(top + rows, static_cast<long long>(view.height));
    return view.pixels != nullptr && c.x0 < c.x1 && c.y0 < c.y1;
}

// Puts a block of coverage bytes (rows of `pitch` bytes) with its top left corner
// at (left, top) of the view, cut to the view; coverage 0 leaves a pixel alone.
inline void drawCoverage(const PixelView& view, long long left, long long top, int width, int rows,
                         const std::uint8_t* coverage, int pitch, std::uint32_t colour)
{
    Clip c{};
    if (!clip(view, left, top, width, rows, c)) {
        return;
    }
    for (long long y = c.y0; y < c.y1; ++y) {
        std::uint32_t* row = view.pixels + y * view.pitch;
        const std::uint8_t* source = coverage + (y - top) * pitch;
        for (long long x = c.x0; x < c.x1; ++x) {
            const std::uint8_t value = source[x - left];
            if (value != 0) {
                row[x] = put(row[x], colour, value);
            }
        }
    }
}

// A fully covered block, cut to the view.
inline void fillBlock(const PixelView& view, long long left, long long top, long long width, long long rows,
                      std::uint32_t colour)
{
    Clip c{};
    if (!clip(view, left, top, width, rows, c)) {
        return;
    }
    for (long long y = c.y0; y < c.y1; ++y) {
        std::uint32_t* row = view.pixels + y * view.pitch;
        std::fill(row + c.x0, row + c.x1, colour & 0x00FFFFFFu);
    }
}

} // namespace plat::text_pixels
