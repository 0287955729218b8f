/*
 * Feeds small in-memory bitmaps to the launcher's reader and compares the decoded pixels with
 * colours worked out here. For most tests a pixel function and a palette describe the image and
 * the test writer turns them into file bytes; damaged files are a good one with a byte changed or
 * its end cut off. Decoded pixels are expected as 0xAARRGGBB with alpha 255, in rows without
 * padding.
 */
#include "launcher/bitmap_file.h"

#include "bmp_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Red depends on x alone, green on y alone and blue on both, so swapped channels or axes show up:
// at 12,6 they are 192, 48 and 18.
std::uint32_t gradient(int x, int y) { return static_cast<std::uint32_t>(x * 16 << 16 | y * 8 << 8 | (x + y)); }
std::uint32_t index2(int x, int y) { return static_cast<std::uint32_t>((x + y) % 2); }
std::uint32_t index16(int x, int y) { return static_cast<std::uint32_t>((x * 3 + y) % 16); }
std::uint32_t index256(int x, int y) { return static_cast<std::uint32_t>((x * 7 + y * 13) % 256); }
std::uint32_t raw555(int x, int y) { return static_cast<std::uint32_t>(x << 10 | y << 5 | 31); }

// Needs n of at least 2 because of the division by n - 1. Green falls as red rises, so a wrong
// channel order is noticed: greys(4) has red 0, 85, 170, 255 against green 255, 170, 85, 0.
std::vector<std::uint32_t> greys(int n)
{
    std::vector<std::uint32_t> palette;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t v = static_cast<std::uint32_t>(i * 255 / (n - 1));
        palette.push_back(v << 16 | (255 - v) << 8 | v / 2);
    }
    return palette;
}

// Scales 0..31 to 0..255, rounded to nearest: 3 gives 780 / 31 = 25, where repeating the top bits
// would give 24.
std::uint32_t expand5(std::uint32_t v) { return (v * 255 + 15) / 31; }

TEST(BitmapFile, ReadsEveryUncompressedDepth)
{
    struct Case {
        const char* name;
        int bitCount;
        bool topDown;
        // Yields a palette index up to 8 bits, raw 5-5-5 bits at 16 and 0xRRGGBB above; the
        // comparison below converts the first two.
        std::uint32_t (*pixel)(int, int);
        int paletteSize;
    };
    const Case cases[] = {
        {"1 bit", 1, false, index2, 2},       {"4 bits", 4, false, index16, 16},
        {"8 bits", 8, false, index256, 256},  {"16 bits 5-5-5", 16, false, raw555, 0},
        {"24 bits", 24, false, gradient, 0},  {"24 bits top-down", 24, true, gradient, 0},
        {"32 bits", 32, false, gradient, 0},  {"8 bits top-down", 8, true, index256, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestBitmap bitmap;
        // Odd widths exercise the row padding.
        bitmap.width = 13;
        bitmap.height = 7;
        bitmap.bitCount = c.bitCount;
        bitmap.topDown = c.topDown;
        bitmap.pixel = c.pixel;
        if (c.paletteSize != 0) {
            bitmap.palette = greys(c.paletteSize);
        }
        const std::vector<std::uint8_t> bytes = writeTestBitmap(bitmap);
        plat::DialogPicture picture;
        std::string error;
        ASSERT_TRUE(readBitmapFile(bytes.data(), bytes.size(), picture, error)) << error;
        ASSERT_EQ(picture.width, 13);
        ASSERT_EQ(picture.height, 7);
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 13; ++x) {
                std::uint32_t want = c.pixel(x, y);
                if (c.paletteSize != 0) {
                    want = bitmap.palette[want];
                } else if (c.bitCount == 16) {
                    want = expand5(want >> 10 & 31) << 16 | expand5(want >> 5 & 31) << 8 | expand5(want & 31);
                }
                ASSERT_EQ(picture.pixels[static_cast<std::size_t>(y * 13 + x)], 0xFF000000 | (want & 0xFFFFFF))
                    << x << "," << y;
            }
        }
    }
}

TEST(BitmapFile, RefusesDamageAndLeavesThePicture)
{
    TestBitmap bitmap;
    bitmap.width = 5;
    bitmap.height = 3;
    bitmap.bitCount = 8;
    bitmap.palette = greys(4);
    bitmap.pixel = [](int x, int) { return static_cast<std::uint32_t>(x % 4); };
    const std::vector<std::uint8_t> good = writeTestBitmap(bitmap);
    struct Case {
        const char* name;
        std::size_t offset;     // byte changed, or the length kept when value < 0
        int value;
    };
    // Offsets follow the BMP layout: a 14-byte file header, then the 40-byte info header, so the
    // palette starts at 54 and a cut at 60 lands in its second entry. Byte 13 is the top byte of
    // the little-endian pixel offset, so 0x40 there moves it past 1 GiB. A row's 5 pixel bytes are
    // padded to 8, so the last case loses only a padding byte and must still fail.
    const Case cases[] = {
        {"cut to the file header", 14, -1},     {"cut in the palette", 60, -1},
        {"cut in the last row", good.size() - 1, -1},
        {"unknown header size", 14, 20},        {"zero height", 22, 0},
        {"bits per pixel 7", 28, 7},            {"bit fields on 8 bits", 30, 3},
        {"RLE8", 30, 1},                        {"pixel offset past the end", 13, 0x40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = good;
        if (c.value < 0) {
            bytes.resize(c.offset);
        } else {
            bytes[c.offset] = static_cast<std::uint8_t>(c.value);
        }
        plat::DialogPicture picture;
        // Recognisable old contents, so that a reader that fills in the picture before it has
        // finished checking is caught.
        picture.width = 1;
        picture.height = 1;
        picture.pixels = {7};
        std::string error;
        EXPECT_FALSE(readBitmapFile(bytes.data(), bytes.size(), picture, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(picture.width, 1);
        EXPECT_EQ(picture.pixels, std::vector<std::uint32_t>{7});
    }
}

TEST(BitmapFile, IndexBeyondThePaletteIsBlack)
{
    TestBitmap bitmap;
    bitmap.width = 4;
    bitmap.height = 1;
    bitmap.bitCount = 8;
    bitmap.palette = {0xFFFFFF, 0x00FF00};
    // The indices are 0, 100, 200 and 44 (300 % 256); only the first lies within the two-entry
    // palette, and the others must not make the read fail.
    bitmap.pixel = [](int x, int) { return static_cast<std::uint32_t>(x * 100 % 256); };
    const std::vector<std::uint8_t> bytes = writeTestBitmap(bitmap);
    plat::DialogPicture picture;
    std::string error;
    ASSERT_TRUE(readBitmapFile(bytes.data(), bytes.size(), picture, error)) << error;
    EXPECT_EQ(picture.pixels, (std::vector<std::uint32_t>{0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000}));
}

TEST(BitmapFile, ReadsCoreHeadersAndBitFields)
{
    // A 2 × 1 picture with the old 12-byte header and a 3-byte palette.
    std::vector<std::uint8_t> core = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0, 12, 0, 0, 0,
                                      2, 0, 1, 0, 1, 0, 1, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    // The top bit is the leftmost pixel, so 0x40 means index 0, then 1; three zero bytes pad the
    // row to four. Palette entries are stored blue, green, red, hence 0x302010 from 10 20 30.
    core.insert(core.end(), {0x40, 0, 0, 0});
    plat::DialogPicture picture;
    std::string error;
    ASSERT_TRUE(readBitmapFile(core.data(), core.size(), picture, error)) << error;
    EXPECT_EQ(picture.pixels, (std::vector<std::uint32_t>{0xFF302010, 0xFF605040}));

    // 16 bits 5-6-5 through masks after the 40-byte header.
    std::vector<std::uint8_t> masked = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 66, 0, 0, 0};
    // The pixel offset of 66 set above is 14 + 40 plus the three 4-byte masks.
    put32(masked, 40);
    put32(masked, 1);
    put32(masked, 1);
    put16(masked, 1);
    put16(masked, 16);
    put32(masked, 3);
    for (int i = 0; i < 5; ++i) {
        put32(masked, 0);
    }
    put32(masked, 0xF800);
    put32(masked, 0x07E0);
    put32(masked, 0x001F);
    put32(masked, 0x07E0);  // pure green, then padding
    ASSERT_TRUE(readBitmapFile(masked.data(), masked.size(), picture, error)) << error;
    EXPECT_EQ(picture.pixels, std::vector<std::uint32_t>{0xFF00FF00});
    // A mask with a gap is refused.
    masked[54] = 0x01;
    // The red mask at byte 54 is now 0xF801: bits 11 to 15 and a lone bit 0.
    masked[55] = 0xF8;
    EXPECT_FALSE(readBitmapFile(masked.data(), masked.size(), picture, error));
}

} // namespace
