/*
 * Builds a Windows bitmap in memory from a short description and a callback that gives the colour
 * at each point. writeTestBitmap lays down the headers, the palette and then the rows in file
 * order, while put16 and put32 keep the numbers little-endian on whatever machine runs it. The
 * caller fills in a TestBitmap first and decides what to do with the returned bytes.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Small Windows bitmap files for the tests: 24 bits per pixel, or 8 bits through a
// palette of the given colours (16 bits: the raw 5-5-5 value), bottom-up (or top-down with topDown).
struct TestBitmap {
    int width = 0;
    int height = 0;
    int bitCount = 24;
    bool topDown = false;
    std::vector<std::uint32_t> palette;     // 0xRRGGBB, for 1, 4 and 8 bits
    // The pixel at (x, y): a colour 0xRRGGBB, or a palette index.
    std::uint32_t (*pixel)(int x, int y) = nullptr;
};

inline void put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

inline std::vector<std::uint8_t> writeTestBitmap(const TestBitmap& bitmap)
{
    // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 is
    // 4 units, so 16 bytes for 15 bytes of colour.
    const std::uint32_t stride = static_cast<std::uint32_t>((bitmap.width * bitmap.bitCount + 31) / 32 * 4);
    const std::uint32_t paletteBytes = static_cast<std::uint32_t>(bitmap.palette.size() * 4);
    const std::uint32_t offset = 14 + 40 + paletteBytes;
    const std::uint32_t imageBytes = stride * static_cast<std::uint32_t>(bitmap.height);
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + imageBytes);
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(bitmap.width));
    // A negative height is how the format marks rows stored from the top; the row loop below has
    // to follow the same flag.
    put32(out, static_cast<std::uint32_t>(bitmap.topDown ? -bitmap.height : bitmap.height));
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(bitmap.bitCount));
    put32(out, 0);
    put32(out, imageBytes);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, static_cast<std::uint32_t>(bitmap.palette.size()));
    put32(out, 0);
    for (const std::uint32_t colour : bitmap.palette) {
        put32(out, colour & 0xFFFFFF);
    }
    for (int row = 0; row < bitmap.height; ++row) {
        const int y = bitmap.topDown ? row : bitmap.height - 1 - row;
        std::vector<std::uint8_t> line(stride, 0);
        for (int x = 0; x < bitmap.width; ++x) {
            // pixel is called without a check, so it must be set unless width or height is 0.
            const std::uint32_t p = bitmap.pixel(x, y);
            if (bitmap.bitCount == 24) {
                line[static_cast<std::size_t>(x * 3)] = static_cast<std::uint8_t>(p);
                line[static_cast<std::size_t>(x * 3 + 1)] = static_cast<std::uint8_t>(p >> 8);
                line[static_cast<std::size_t>(x * 3 + 2)] = static_cast<std::uint8_t>(p >> 16);
            } else if (bitmap.bitCount == 16) {
                line[static_cast<std::size_t>(x * 2)] = static_cast<std::uint8_t>(p);
                line[static_cast<std::size_t>(x * 2 + 1)] = static_cast<std::uint8_t>(p >> 8);
            } else if (bitmap.bitCount == 32) {
                for (int i = 0; i < 4; ++i) {
                    line[static_cast<std::size_t>(x * 4 + i)] = static_cast<std::uint8_t>(p >> (8 * i));
                }
            } else {
                // Pixels below 8 bits share a byte, the leftmost in the highest bits. With 4 bits,
                // x = 1 gives bit 4 and shift 0, the low half. p must fit in bitCount bits, or it
                // can spill into a neighbour.
                const int bit = x * bitmap.bitCount;
                const int shift = 8 - bitmap.bitCount - bit % 8;
                line[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(p << shift);
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}
