#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat::movie {

enum class VideoCodec {
    animation,  // QuickTime Animation (run lengths of 24-bit pixels): frames come back exactly
    photoJpeg,  // Motion JPEG in 4:2:0, decoded through YUV: close to the pictures, not exact
};

// A small movie for tests and fuzz seeds, made in memory.
struct TestMovie {
    int width = 64;
    int height = 48;
    int frameMs = 100;                              // every frame lasts as long
    std::vector<std::vector<std::uint32_t>> frames; // 0xAARRGGBB, rows top to bottom, width × height each
    VideoCodec codec = VideoCodec::animation;
    // 16-bit PCM, channels interleaved; no sound track when empty.
    int sampleRate = 44100;
    int channels = 1;
    std::vector<std::int16_t> samples;
};

// The bytes of the movie as a QuickTime file; empty with error set on failure.
std::vector<unsigned char> testMovieBytes(const TestMovie& movie, std::string& error);
// Writes them to path, replacing it whole; false with error set on failure.
bool writeTestMovie(const std::string& path, const TestMovie& movie, std::string& error);

// A frame of one colour, and a sine tone of the given frequency and length.
std::vector<std::uint32_t> solidFrame(int width, int height, std::uint32_t colour);
std::vector<std::int16_t> tone(int sampleRate, int channels, int hertz, int ms, int amplitude = 8000);

} // namespace plat::movie
