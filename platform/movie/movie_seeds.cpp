// Writes the seed corpus of the movie fuzz target: small QuickTime movies made by
// the test-movie writer, one of them cut short on purpose.
//   zib_movie_seeds FOLDER
#include "platform/movie_writer.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using plat::movie::TestMovie;

// Frames of a square moving over a background.
std::vector<std::vector<std::uint32_t>> pictures(int width, int height, int count)
{
    std::vector<std::vector<std::uint32_t>> frames;
    for (int f = 0; f < count; ++f) {
        std::vector<std::uint32_t> frame = plat::movie::solidFrame(width, height, 0xFF204080u);
        for (int y = 0; y < height / 2; ++y) {
            for (int x = 0; x < width / 2; ++x) {
                // The column wraps at the right edge, so the index stays in its row whatever the
                // frame number; at width 7, frame 5 paints columns 5, 6 and 0.
                frame[static_cast<std::size_t>(y * width + (x + f) % width)] = 0xFFFFC000u;
            }
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

// The rate and channel count must be in range even for a silent movie, because the writer checks
// them and divides by them either way. Zero frames or zero ms leaves that stream out of the file.
TestMovie movie(int width, int height, int frames, plat::movie::VideoCodec codec, int rate, int channels, int ms)
{
    TestMovie m;
    m.width = width;
    m.height = height;
    m.frameMs = 40;
    m.frames = pictures(width, height, frames);
    m.codec = codec;
    m.sampleRate = rate;
    m.channels = channels;
    m.samples = ms > 0 ? plat::movie::tone(rate, channels, 440, ms) : std::vector<std::int16_t>{};
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: zib_movie_seeds FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    using plat::movie::VideoCodec;

    // The 100 ms sound at 8000 Hz has 800 samples, which fit in one packet of the writer; the 60
    // ms one at 11025 Hz has 661 per channel.
    const struct {
        const char* name;
        TestMovie movie;
        std::size_t keep;   // bytes kept, 0 for all
    } seeds[] = {
        {"animation_sound.mov", movie(16, 12, 3, VideoCodec::animation, 8000, 1, 100), 0},
        {"jpeg.mov", movie(16, 16, 2, VideoCodec::photoJpeg, 8000, 1, 0), 0},
        {"stereo_sound_only.mov", movie(16, 12, 0, VideoCodec::animation, 11025, 2, 60), 0},
        {"odd_size.mov", movie(7, 5, 2, VideoCodec::animation, 8000, 1, 0), 0},
        {"cut_short.mov", movie(16, 12, 3, VideoCodec::animation, 8000, 1, 100), 600},
    };
    // The first failure ends the run with code 1; files already written stay.
    for (const auto& seed : seeds) {
        std::string error;
        std::vector<unsigned char> bytes = plat::movie::testMovieBytes(seed.movie, error);
        // An empty result is how testMovieBytes reports failure, with the reason in error.
        if (bytes.empty()) {
            std::cerr << "zib_movie_seeds: " << seed.name << ": " << error << "\n";
            return 1;
        }
        // The size test keeps resize from padding a file shorter than keep with zeros.
        if (seed.keep != 0 && seed.keep < bytes.size()) {
            bytes.resize(seed.keep);
        }
        std::ofstream out(folder / seed.name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A failed open shows here too, since the stream is then already in its failed state.
        if (!out) {
            std::cerr << "zib_movie_seeds: cannot write " << (folder / seed.name).string() << "\n";
            return 1;
        }
    }
    std::cout << "zib_movie_seeds: " << std::size(seeds) << " seeds in " << folder.string() << "\n";
    return 0;
}
