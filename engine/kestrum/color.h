#pragma once
#include <bit>
#include <cstdint>

// A colour as the word 0xAARRGGBB; in memory its bytes lie blue, green, red,
// alpha, the order of the engine's 32-bit pixels.
struct Color {
    constexpr Color() = default;
    constexpr explicit Color(std::uint32_t argb) : value(argb) {}
    constexpr Color(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
        : value(static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16
                | static_cast<std::uint32_t>(g) << 8 | b)
    {
    }

    constexpr std::uint8_t red() const { return static_cast<std::uint8_t>(value >> 16); }
    constexpr std::uint8_t green() const { return static_cast<std::uint8_t>(value >> 8); }
    constexpr std::uint8_t blue() const { return static_cast<std::uint8_t>(value); }
    constexpr std::uint8_t alpha() const { return static_cast<std::uint8_t>(value >> 24); }

    friend constexpr bool operator==(Color, Color) = default;

    std::uint32_t value = 0;
};

static_assert(sizeof(Color) == 4);
static_assert(std::endian::native == std::endian::little,
    "pixels are stored as little-endian 0xAARRGGBB words");
