#pragma once
// Movie files for tests, in the test movie format the platform's player reads;
// a program using these links zib_platform_movie_writer.
#include <platform/movie_writer.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ZibTest {

// A test movie of one solid frame per colour (its default size and rate).
inline plat::movie::TestMovie solidMovie(const std::vector<std::uint32_t>& colours)
{
    plat::movie::TestMovie m;
    for (const std::uint32_t colour : colours) {
        m.frames.push_back(plat::movie::solidFrame(m.width, m.height, colour));
    }
    return m;
}

// Writes the movie as the file, making its folders.
inline void writeMovie(const std::filesystem::path& file, const plat::movie::TestMovie& m)
{
    std::filesystem::create_directories(file.parent_path());
    std::string error;
    ASSERT_TRUE(plat::movie::writeTestMovie(file.string(), m, error)) << error;
}

} // namespace ZibTest
