/*
 * Builds pictures, palettes, alpha maps and whole archives with the Assets writers and checks them
 * from two sides. Written bytes go into Loaded, the engine's own object comes back through get<>()
 * by its position, and its fields and decoded pixels are compared with the input. The encoder's
 * output is also compared with byte streams spelled out by hand, so a mistake shared by writer and
 * reader cannot cancel itself out. Input a writer cannot store must throw std::invalid_argument,
 * and a file that cannot be written std::runtime_error.
 */
#include "decode.h"

#include "engine/resources/alpha.h"
#include "engine/resources/palette.h"
#include "tests/support/temp_folder.h"

#include <platform/headless/backend.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

using Assets::Bytes;
using Assets::Coding;
using Assets::Plane;

class Writers : public ::testing::Test {
protected:
    // The tests never name this member; it keeps a headless backend in place while each of them
    // runs, loads included.
    plat::headless::Backend backend;
};

Plane wideGap()
{
    // Of the 302 pixels just the first and the last are drawn, which leaves a gap of exactly 300
    // between them. That is more than a one-byte skip can count, so plain run-length must refuse
    // this plane.
    std::vector<std::uint32_t> pixels(302, 0);
    pixels.front() = 0xFF112233;
    pixels.back() = 0xFF445566;
    return Plane::colours(302, 1, pixels);
}

// The transparent index is 0 and every pixel is 9, so each of the two rows is one unbroken run of
// 300. Unlike a long gap, a long run can be split and still fits one-byte counts.
Plane longRun() { return Plane::indexed(300, 2, std::vector<std::uint32_t>(600, 9), 0); }

TEST_F(Writers, PicturesReadBackThroughTheEngine)
{
    // The rows cover three shapes: gaps at both ends around a run of 2, a full row without a gap,
    // and a row that is nothing but gap.
    const Plane indexed = Plane::indexed(4, 3, {0, 1, 2, 0, 3, 3, 3, 3, 0, 0, 0, 0}, 0);
    const Plane opaque8 = Plane::indexed(3, 2, {5, 6, 7, 8, 9, 10});
    const Plane colours = Plane::colours(3, 2, {0, 0x80FF0000, 0xFF00FF00, 0xFF0000FF, 0, 0x01020304});
    const Plane empty = Plane::colours(0, 0, {});
    // Here the transparent index is 4, which shows that gaps follow the plane's own index and not
    // the value 0.
    const Plane allGone = Plane::indexed(5, 2, std::vector<std::uint32_t>(10, 4), 4);
    struct Case {
        const char* name;
        Plane plane;
        Coding coding;
        int storedCoding;    // -1: the writer refuses
    };
    const Case cases[] = {
        {"8-bit raw", indexed, Coding::raw, 0},
        {"8-bit run-length", indexed, Coding::runLength, 1},
        {"8-bit run-length 16", indexed, Coding::runLength16, 2},
        {"8-bit marker", indexed, Coding::marker, 3},
        {"8-bit automatic", indexed, Coding::automatic, 1},
        {"8-bit opaque run-length", opaque8, Coding::runLength, 1},
        {"32-bit raw", colours, Coding::raw, 0},
        {"32-bit run-length", colours, Coding::runLength, 1},
        {"32-bit run-length 16", colours, Coding::runLength16, 2},
        {"32-bit marker", colours, Coding::marker, 3},
        {"a gap of 300 needs 16-bit counts", wideGap(), Coding::runLength, -1},
        {"automatic chooses 16-bit counts for it", wideGap(), Coding::automatic, 2},
        {"a run of 300 splits in one-byte counts", longRun(), Coding::runLength, 1},
        {"a run of 300 in 16-bit counts", longRun(), Coding::runLength16, 2},
        {"a transparent picture", allGone, Coding::runLength, 1},
        {"a transparent marker picture", allGone, Coding::marker, 3},
        {"no pixels", empty, Coding::runLength, 1},
        {"no pixels, marker", empty, Coding::marker, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Assets::PixelmapOptions options;
        options.coding = c.coding;
        options.x = 3;
        options.y = -4;
        options.depth = 20;
        // Coding::automatic has no stored number of its own: the table expects 1 for the small
        // picture and 2 for the gap of 300, where one-byte counts do not suffice.
        if (c.storedCoding < 0) {
            EXPECT_THROW(Assets::pixelmapRecord("pic", c.plane, options), std::invalid_argument);
            continue;
        }
        Loaded loaded(Assets::pixelmapRecord("pic", c.plane, options));
        auto* map = loaded.get<Ombrel::Pixelmap>(0);
        ASSERT_NE(map, nullptr);
        EXPECT_STREQ(map->name(), "pic");
        EXPECT_EQ(map->coding, c.storedCoding);
        EXPECT_EQ(map->bitsPerPixel, c.plane.bitsPerPixel);
        EXPECT_EQ(map->x, 3);
        EXPECT_EQ(map->y, -4);
        EXPECT_EQ(map->depth, 20);
        // What is read back depends on the coding really stored, not on the one asked for, so
        // automatic cannot be passed on here. The cast relies on Coding numbering raw, runLength,
        // runLength16 and marker from 0 to 3, as the stored field does.
        const Coding read = static_cast<Coding>(c.storedCoding);
        EXPECT_EQ(decode(*map), expected(c.plane, read));
    }
}

TEST_F(Writers, CountBytes)
{
    struct Case {
        const char* name;
        Plane plane;
        Coding coding;
        Bytes stream;
    };
    // Makes a single row of skip transparent pixels followed by run pixels of value 7.
    const auto row = [](int skip, int run) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(skip), 0);
        pixels.insert(pixels.end(), static_cast<std::size_t>(run), 7);
        return Plane::indexed(skip + run, 1, pixels, 0);
    };
    // Appends the pixel bytes to the count bytes: with({3, 7}, 7) is a skip of 3, a run count of
    // 7, then seven pixels that happen to have the value 7 too.
    const auto with = [](Bytes head, std::size_t pixels) {
        head.insert(head.end(), pixels, 7);
        return head;
    };
    // 300 splits into 255 + 45. The second part needs its own skip byte, 0, because counts come in
    // pairs of skip and run; the stream is 2 + 255 + 2 + 45 = 304 bytes long.
    Bytes run300 = with({0, 255}, 255);
    run300.insert(run300.end(), {0, 45});
    run300.insert(run300.end(), 45, 7);
    // In 16-bit counts a byte of 255 announces a two-byte count, low byte first: 300 is 0x012C and
    // becomes 255, 0x2C, 0x01. A skip of 255 therefore needs the long form as well, while 254
    // still fits one byte.
    const Case cases[] = {
        {"a skip of 10 ends the row without a run byte", row(10, 0), Coding::runLength, {10}},
        {"skip 3, run 7", row(3, 7), Coding::runLength, with({3, 7}, 7)},
        {"a skip of 300 in 16-bit counts", row(300, 0), Coding::runLength16, {255, 0x2C, 0x01}},
        {"a skip of 254 takes one byte", row(254, 0), Coding::runLength16, {254}},
        {"a skip of 255 takes three", row(255, 0), Coding::runLength16, {255, 0xFF, 0x00}},
        {"a run of 300 goes on after a skip of 0", row(0, 300), Coding::runLength, run300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Assets::encodePixels(c.plane, c.coding), c.stream);
    }
}

TEST_F(Writers, PalettesReadBackOpaque)
{
    // 300 colours are more than one byte can count or index.
    std::vector<std::uint32_t> many(300);
    for (std::size_t i = 0; i < many.size(); ++i) {
        many[i] = static_cast<std::uint32_t>(i);
    }
    Loaded loaded(Assets::WadWriter()
                      .add(Assets::paletteRecord("few", {0x00102030, 0x7F405060}))
                      .add(Assets::paletteRecord("many", many))
                      .add(Assets::paletteRecord("asGiven", {0x00102030}, false))
                      .bytes());
    auto* few = loaded.get<Ombrel::Palette>(0);
    ASSERT_NE(few, nullptr);
    EXPECT_EQ(few->count, 2);
    // The top byte is replaced by 0xFF whatever it held, 0x00 or 0x7F, unless the last argument is
    // false, as for "asGiven".
    EXPECT_EQ(few->colours[0].value, 0xFF102030u);
    EXPECT_EQ(few->colours[1].value, 0xFF405060u);
    auto* all = loaded.get<Ombrel::Palette>(1);
    EXPECT_EQ(all->count, 300);
    EXPECT_EQ(all->colours[255].value, 0xFF0000FFu);
    EXPECT_EQ(loaded.get<Ombrel::Palette>(2)->colours[0].value, 0x00102030u);
}

TEST_F(Writers, AlphaMapsInTheirOwnCoding)
{
    const std::vector<std::uint8_t> opacity = {0, 10, 20, 0, 0, 255};
    for (const Coding coding : {Coding::raw, Coding::runLength, Coding::runLength16, Coding::automatic}) {
        SCOPED_TRACE(static_cast<int>(coding));
        Loaded loaded(Assets::alphaRecord("a", 3, 2, opacity, coding));
        auto* alpha = loaded.get<Ombrel::Alpha>(0);
        ASSERT_NE(alpha, nullptr);
        EXPECT_EQ(alpha->width, 3);
        EXPECT_EQ(alpha->height, 2);
        // Decoded as a picture of one byte per pixel; the gaps are zero alpha.
        std::vector<std::uint64_t> want(opacity.begin(), opacity.end());
        // Raw coding stores a zero as an ordinary byte, but the run-length codings skip it, so
        // those zeros come back as not drawn.
        if (coding != Coding::raw) {
            for (std::uint64_t& v : want) {
                v = v == 0 ? notDrawn : v;
            }
        }
        EXPECT_EQ(decode(*alpha), want);
    }
    EXPECT_THROW(Assets::alphaRecord("a", 3, 2, opacity, Coding::marker), std::invalid_argument);
}

TEST_F(Writers, AnEightBitPicturesAlphaLiesBesideItsPixelStream)
{
    const Plane picture = Plane::indexed(5, 2, {0, 1, 2, 0, 3, 4, 4, 0, 0, 5}, 0);
    const std::vector<std::uint8_t> opacity = {0, 11, 12, 0, 13, 14, 15, 0, 0, 16};
    for (const Coding coding : {Coding::raw, Coding::runLength, Coding::runLength16}) {
        SCOPED_TRACE(static_cast<int>(coding));
        Assets::PixelmapOptions options;
        options.coding = coding;
        options.alphaFlag = true;
        options.alpha = "pic";
        Loaded loaded(Assets::WadWriter()
                          .add(Assets::pixelmapRecord("pic", picture, options))
                          .add(Assets::parallelAlphaRecord("pic", picture, coding, opacity))
                          .bytes());
        auto* map = loaded.get<Ombrel::Pixelmap>(0);
        auto* alpha = loaded.get<Ombrel::Alpha>(1);
        ASSERT_NE(alpha, nullptr);
        EXPECT_TRUE(map->hasAlpha());
        EXPECT_STREQ(map->alphaName.chars(), "pic");
        // The loop below reads the alpha data at every position of the pixel stream, so the alpha
        // data must be at least as long.
        ASSERT_GE(alpha->dataSize, map->dataSize);
        // Where the pixel stream holds the index of pixel i, the alpha bytes hold its opacity.
        const Bytes pixels = Assets::encodePixels(picture, coding);
        // Each drawn pixel i is renumbered to 200 + i and gaps stay 0, so both planes encode to
        // the same layout. For the first row in run-length the pixels give 1, 2, [1, 2], 1, 1, [3]
        // and the markers 1, 2, [201, 202], 1, 1, [204]; the alpha bytes must then be 1, 2, [11,
        // 12], 1, 1, [13].
        Plane marked = picture;
        for (std::size_t i = 0; i < marked.pixels.size(); ++i) {
            marked.pixels[i] = picture.pixels[i] == 0 ? 0 : 200 + static_cast<std::uint32_t>(i);
        }
        const Bytes markers = Assets::encodePixels(marked, coding);
        for (std::size_t at = 0; at < pixels.size(); ++at) {
            // Counts in this picture are at most 5 and its indices too, so a byte of 200 or more
            // can only be a marker, and subtracting 200 gives the pixel's number.
            if (markers[at] >= 200 && markers[at] != pixels[at]) {
                EXPECT_EQ(alpha->data[at], opacity[markers[at] - 200]) << "at " << at;
            } else {
                EXPECT_EQ(alpha->data[at], pixels[at]) << "count byte at " << at;
            }
        }
    }
}

TEST_F(Writers, ArchivesAndTheirLimits)
{
    const Bytes archive = Assets::WadWriter()
                              .add(Assets::paletteRecord("pal", {1}))
                              .add(Assets::pixelmapRecord("pic", Plane::indexed(1, 1, {0})))
                              .trailing({1, 2, 3, 4})
                              .bytes();
    Loaded loaded(archive);
    // The four trailing bytes must not turn up as a third resource.
    ASSERT_EQ(loaded.load.resources.size(), 2u);
    EXPECT_STREQ(loaded.load.resources[0]->type(), "plt");
    EXPECT_STREQ(loaded.load.resources[1]->type(), "sp5");
    // Four trailing bytes are accepted above, five are too many.
    EXPECT_THROW(Assets::WadWriter().trailing({1, 2, 3, 4, 5}), std::invalid_argument);
    // The limit applies to the name with its extension: 36 + 4 = 40 characters are refused, 35 + 4
    // = 39 still fit.
    EXPECT_THROW(Assets::record(std::string(36, 'x') + ".sp5", {}), std::invalid_argument);
    EXPECT_NO_THROW(Assets::record(std::string(35, 'x') + ".sp5", {}));

    // A single record file reads as a loner archive.
    const Bytes one = Assets::pixelmapRecord("pic", Plane::indexed(2, 1, {3, 4}));
    Loaded loner(one, Ombrel::RasLoad::resourceFile, "pic.sp5");
    ASSERT_EQ(loner.load.resources.size(), 1u);
    EXPECT_EQ(loner.get<Ombrel::Pixelmap>(0)->width, 2);
}

TEST_F(Writers, FilesAreReplacedWhole)
{
    const ZibTest::TempFolder folder("writers");
    const std::string path = (folder / "a.wad").string();
    Assets::writeFile(path, {1, 2, 3});
    // The second content is shorter on purpose: a write over the old bytes without cutting the
    // file would leave the 3 at the end.
    Assets::writeFile(path, {4, 5});
    std::ifstream in(path, std::ios::binary);
    // The parentheses around Bytes{4, 5} keep the macro from splitting its arguments at the comma
    // within the braces.
    EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), (Bytes{4, 5}));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    // The parent folder is not created on the way; its absence is an error.
    EXPECT_THROW(Assets::writeFile((folder / "missing" / "a.wad").string(), {1}), std::runtime_error);
}

} // namespace
