#pragma once
// The comparison of captured pictures with the goldens of a test program.
#include <platform/headless/display.h>
#include <platform/headless/png.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

// Compares a picture with golden/NAME.png (ZIB_GOLDEN_DIR), the alpha aside,
// after writing it as NAME.png into the build folder (ZIB_FRAME_DIR) for a look.
// With ZIB_UPDATE_GOLDENS=1 the golden is rewritten instead.
inline void expectPictureMatchesGolden(const plat::headless::Picture& actual, const std::string& name)
{
    std::string error;
    EXPECT_TRUE(plat::headless::writePng(std::string(ZIB_FRAME_DIR) + "/" + name + ".png", actual, error)) << error;

    const std::string golden = std::string(ZIB_GOLDEN_DIR) + "/" + name + ".png";
    const char* update = std::getenv("ZIB_UPDATE_GOLDENS");
    if (update != nullptr && std::string_view(update) == "1") {
        ASSERT_TRUE(plat::headless::writePng(golden, actual, error)) << error;
        return;
    }
    plat::headless::Picture expected;
    ASSERT_TRUE(plat::headless::readPng(golden, expected, error)) << error << " (ZIB_UPDATE_GOLDENS=1 writes it)";
    ASSERT_EQ(expected.width, actual.width);
    ASSERT_EQ(expected.height, actual.height);
    int differing = 0;
    std::string first;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * actual.width + x;
            const std::uint32_t want = expected.pixels[i] | 0xFF000000u;
            const std::uint32_t got = actual.pixels[i] | 0xFF000000u;
            if (want != got && differing++ == 0) {
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(got) +
                        " instead of " + std::to_string(want);
            }
        }
    }
    EXPECT_EQ(differing, 0) << name << ": first at " << first;
}

// The same for a presented frame.
inline void expectFrameMatchesGolden(const plat::headless::Frame& frame, const std::string& name)
{
    ASSERT_FALSE(frame.empty()) << "no frame was presented";
    expectPictureMatchesGolden(plat::headless::Picture{frame.width, frame.height, frame.colours()}, name);
}
