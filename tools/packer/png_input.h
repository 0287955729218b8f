#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Packer {

// A PNG image as the packer needs it.
struct PngImage {
    int width = 0;
    int height = 0;
    // Colour images: 0xAARRGGBB per pixel. Palette images read as indexes:
    // one index per pixel, the palette's colours and each entry's alpha.
    std::vector<std::uint32_t> pixels;
    bool indexed = false;
    std::vector<std::uint32_t> palette;
    std::vector<std::uint8_t> paletteAlpha;
};

// Reads any PNG as 32-bit colours. Throws std::runtime_error naming the file.
PngImage readColourPng(const std::string& path);
// Reads a palette PNG as indexes and its palette. Throws std::runtime_error
// naming the file, also when it has no palette.
PngImage readPalettePng(const std::string& path);
// Writes 32-bit colours as an RGBA PNG (for tests and examples).
void writeColourPng(const std::string& path, int width, int height, const std::vector<std::uint32_t>& argb);
// Writes indexes with a palette (alpha per entry) as a palette PNG.
void writePalettePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& indexes,
    const std::vector<std::uint32_t>& palette);

} // namespace Packer
