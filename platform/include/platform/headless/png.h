#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat::headless {

// An opaque picture: colours 0xAARRGGBB, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Writes the picture as an 8-bit RGB PNG file (the alpha bytes are dropped);
// false with error set on failure.
bool writePng(const std::string& path, const Picture& picture, std::string& error);
// Reads any PNG file; its pixels come as 0xAARRGGBB. False with error set on failure.
bool readPng(const std::string& path, Picture& picture, std::string& error);

} // namespace plat::headless
