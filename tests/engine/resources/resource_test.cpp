/*
 * Checks how pictures, palettes and alpha maps are read from binary records, and how an alpha map
 * is merged into its picture. The records are built in memory by the Assets writers or by hand,
 * copied into a resource's own block and parsed there; the tests then look at the resulting fields
 * and pixels, or at the text of the fatal error. A record starts with its total length, has a head
 * of 44 bytes before the type's own fields, and stores offsets that count from byte 4. The merge
 * tests parse picture and alpha map separately, link them through the alpha map's pixelmap pointer
 * and only then call mergeAlpha.
 */
#include "engine/resources/alpha.h"
#include "engine/resources/palette.h"
#include "engine/resources/pixelmap.h"
#include "engine/resources/resource.h"
#include "tests/engine/files/temp_tree.h"
#include "tools/assetwriters/asset_writers.h"

#include <platform/headless/backend.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Assets::Bytes;
using Assets::Coding;
using Assets::Plane;

// A resource of type T holding exactly these bytes as its block, parsed.
template <typename T>
std::unique_ptr<T> parsed(const Bytes& bytes, const char* name = "x")
{
    auto resource = std::make_unique<T>(name);
    if (!bytes.empty()) {
        // The bytes go into a block that belongs to the resource, so the caller's record need not
        // outlive this call.
        std::memcpy(resource->allocate(static_cast<int>(bytes.size())), bytes.data(), bytes.size());
    } else {
        // An empty vector may have a null data pointer, which memcpy must not be given even for 0
        // bytes. The block is still allocated, so that parse meets one of length 0 and can reject
        // it.
        resource->allocate(0);
    }
    // Without an argument, parse works on the block already in place; the overload that takes a
    // pointer makes the copy itself.
    resource->parse();
    return resource;
}

class ResourceTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so a test does not see debug output left in
    // the backend by another one.
    plat::headless::Backend backend;
};

TEST_F(ResourceTest, FactoriesCreateByTypeInAnyCase)
{
    struct Case {
        const char* type;
        // Null marks a type for which the factory must return null, here the unknown wv6 and the
        // empty string.
        const char* className;
    };
    const Case cases[] = {{"sp5", "Pixelmap"}, {"PLT", "Palette"}, {"Alf", "Alpha"}, {"wv6", nullptr}, {"", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<Ombrel::Resource> resource(Ombrel::createResource(c.type, "bg20_100"));
        if (c.className == nullptr) {
            EXPECT_EQ(resource, nullptr);
            continue;
        }
        ASSERT_NE(resource, nullptr);
        EXPECT_STREQ(resource->className(), c.className);
        EXPECT_STREQ(resource->name(), "bg20_100");
        // A new resource starts without references, so in this test the unique_ptr alone decides
        // when it is deleted.
        EXPECT_EQ(resource->refCount(), 0);
    }
}

TEST_F(ResourceTest, AllocateKeepsAZeroAfterTheBlockAndParseCopiesARecord)
{
    const Bytes record = Assets::paletteRecord("pal", {0x112233});
    Ombrel::Palette palette("pal");
    palette.parse(record.data());
    // Different addresses show that the record was copied: the palette does not go on reading the
    // caller's buffer.
    ASSERT_NE(palette.block, record.data());
    EXPECT_EQ(palette.blockLength, static_cast<int>(record.size()));
    EXPECT_EQ(palette.dataLength(), static_cast<int>(record.size()));
    // This index is one past the record's last byte. The extra zero there ends a string that runs
    // right up to the end of the block.
    EXPECT_EQ(palette.block[record.size()], 0);
    EXPECT_EQ(palette.count, 1);
    // The colour is given as 0x112233 and comes back with its top byte set to FF, that is, fully
    // opaque.
    EXPECT_EQ(palette.colours[0].value, 0xFF112233u);
}

TEST_F(ResourceTest, PixelmapFieldsAndNames)
{
    const Plane plane = Plane::indexed(3, 2, {1, 2, 3, 4, 5, 6});
    struct Case {
        const char* name;
        Assets::PixelmapOptions options;
        const char* palette;
        const char* alpha;
    };
    // Every number differs from the others, so two fields read in the wrong order would show. The
    // negative x also shows that positions are signed.
    Assets::PixelmapOptions both;
    both.x = -12;
    both.y = 40;
    both.depth = 7;
    both.coding = Coding::raw;
    both.alphaFlag = true;
    both.palette = "ga20_pal";
    both.alpha = "ga20_100";
    // No names are set here, and the record then carries 0 as both name offsets. The parser must
    // take 0 as "no name" and not as a place in the record.
    Assets::PixelmapOptions none;
    none.coding = Coding::raw;
    const Case cases[] = {
        {"palette and alpha names lose their extension", both, "ga20_pal", "ga20_100"},
        {"offset 0 gives empty names", none, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = parsed<Ombrel::Pixelmap>(Assets::pixelmapRecord("ga20_100", plane, c.options));
        EXPECT_EQ(map->x, c.options.x);
        EXPECT_EQ(map->y, c.options.y);
        EXPECT_EQ(map->depth, c.options.depth);
        EXPECT_EQ(map->width, 3);
        EXPECT_EQ(map->height, 2);
        EXPECT_EQ(map->bitsPerPixel, 8);
        EXPECT_EQ(map->hasAlpha(), c.options.alphaFlag);
        EXPECT_STREQ(map->paletteName.chars(), c.palette);
        EXPECT_STREQ(map->alphaName.chars(), c.alpha);
        // 3x2 pixels of one byte each take 6 bytes: rows follow each other without padding.
        EXPECT_EQ(map->dataSize, 6u);
        EXPECT_EQ(std::vector<std::uint8_t>(map->data, map->data + 6), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
    }
}

TEST_F(ResourceTest, PaletteTableIsPaddedTo256)
{
    auto palette = parsed<Ombrel::Palette>(Assets::paletteRecord("pal", {0xFF0000, 0x00FF00}));
    EXPECT_EQ(palette->count, 2);
    EXPECT_EQ(palette->colours[1].value, 0xFF00FF00u);
    // The record holds two colours, yet indexes 2 to 255 can be read too, so every 8-bit pixel
    // value has an entry. The filler is 0 including its top byte, unlike the stored colours, whose
    // top byte is FF.
    EXPECT_EQ(palette->colours[2].value, 0u);
    EXPECT_EQ(palette->colours[255].value, 0u);
}

// Hand-made streams: the row ends exactly where its counts reach the width.
TEST_F(ResourceTest, RunLengthRowsEndWhereTheCountsReachTheWidth)
{
    struct Case {
        const char* name;
        int coding;
        int width;
        // Coding 2 differs from coding 1 in its counts: a byte of 255 announces a 16-bit count,
        // low byte first, so 255, 0x2C, 0x01 is 300, while 254 still fits in one byte. In coding 3
        // the first byte names the marker. After the 9, the pixels 1 and 2 fill two columns, and
        // the item 9, 9, 3 covers the other three of the width 5.
        Bytes stream;
        std::size_t length;   // 0: malformed
    };
    // In codings 1 and 2 a row alternates a skip count with a run count, each run followed by its
    // pixels, until the columns add up to the width. With width 10, a skip of 3 and a run of 7
    // fill the row and take 2 + 7 = 9 bytes. A skip of 10 fills it alone, so no run count follows.
    // A skip of 12 is accepted as the end of the row, but a skip of 3 and a run of 8 reach column
    // 11 and are malformed, since a run has pixels to draw there.
    const Case cases[] = {
        {"skip 10 has no run byte", 1, 10, {10}, 1},
        {"skip 3, run 7 and seven pixels", 1, 10, {3, 7, 1, 2, 3, 4, 5, 6, 7}, 9},
        {"skip 0, run 10", 1, 10, {0, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 12},
        {"a skip past the width ends the row", 1, 10, {12}, 1},
        {"a run past the width", 1, 10, {3, 8, 1, 2, 3, 4, 5, 6, 7, 8}, 0},
        {"a run missing its pixels", 1, 10, {3, 7, 1, 2}, 0},
        {"a row without its counts", 1, 10, {}, 0},
        {"16-bit count 300", 2, 300, {255, 0x2C, 0x01}, 3},
        {"16-bit count 254 takes one byte", 2, 254, {254}, 1},
        {"16-bit count cut short", 2, 300, {255, 0x2C}, 0},
        {"marker: single pixels and a transparent item", 3, 5, {9, 1, 2, 9, 9, 3}, 6},
        {"marker: an item cut short", 3, 5, {9, 1, 9, 9}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The body begins after the head, so each field is placed at its offset in the record less
        // 44. The fields end at byte 132, and those not set below stay 0, among them both name
        // offsets.
        Bytes body(132 - 44, 0);
        Assets::setInt(body, 100 - 44, c.width);
        // With a height of 1 the whole stream is one row, so dataSize can be compared directly
        // with the length of that row.
        Assets::setInt(body, 104 - 44, 1);
        Assets::setInt(body, 112 - 44, 8);
        Assets::setInt(body, 116 - 44, c.coding);
        // An offset of 128 counted from byte 4 is byte 132, exactly where the stream is appended.
        Assets::setInt(body, 128 - 44, 128);
        body.insert(body.end(), c.stream.begin(), c.stream.end());
        const Bytes record = Assets::record("row.sp5", body);
        // The end of the message depends on what is wrong with the stream, so only its common
        // start is looked for here. The next test compares whole messages.
        if (c.length == 0) {
            EXPECT_NE(fatalText([&] { parsed<Ombrel::Pixelmap>(record, "row"); }).find("Resource row.sp5 is corrupt"),
                std::string::npos);
        } else {
            EXPECT_EQ(parsed<Ombrel::Pixelmap>(record, "row")->dataSize, c.length);
        }
    }
}

TEST_F(ResourceTest, CorruptRecordsAreRejectedNamingTheProblem)
{
    const Plane raw8 = Plane::indexed(4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    Assets::PixelmapOptions rawOptions;
    rawOptions.coding = Coding::raw;
    rawOptions.palette = "pal";
    // 148 bytes: 132 of fields, 8 for "pal.plt" with its zero, and the 8 pixels last. Cutting a
    // single byte off the end therefore already costs a pixel.
    const Bytes sp5 = Assets::pixelmapRecord("pic", raw8, rawOptions);
    const Plane gappy = Plane::colours(4, 1, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004});
    Assets::PixelmapOptions rle;
    rle.coding = Coding::runLength;
    // The four colours are all opaque and form one run. Setting the width to 3 makes that run too
    // long, and dropping the last byte of the record cuts its last pixel short.
    const Bytes rle32 = Assets::pixelmapRecord("pic", gappy, rle);
    // 124 bytes of fields and 3 colours of 4 bytes make 136; a count of 4 would need 140.
    const Bytes plt = Assets::paletteRecord("pic", {1, 2, 3});
    const Bytes alf = Assets::alphaRecord("pic", 2, 2, {0, 1, 2, 3});

    // The record is taken by value, so each case changes its own copy and the good records stay
    // usable for the cases after it.
    const auto with = [](Bytes bytes, std::size_t at, std::int32_t value) {
        Assets::setInt(bytes, at, value);
        return bytes;
    };
    // The length at byte 0 is lowered together with the size. Otherwise the record would fail for
    // claiming more bytes than were read, and the check on its pixel data would not be reached.
    const auto cut = [](Bytes bytes, std::size_t keep) {
        bytes.resize(keep);
        Assets::setInt(bytes, 0, static_cast<std::int32_t>(keep));
        return bytes;
    };
    struct Case {
        const char* name;
        // The lambdas capture the records above by reference and run only in the loop below, while
        // those records still exist.
        std::function<void()> parse;
        const char* message;
    };
    // A name offset of 144 is refused because 4 + 144 = 148 is already the record's end, with no
    // character left to read. The data offset 145 leads to 149, one past the end. The size
    // 0x7FFFFFFF x 0x7FFFFFFF guards against overflow: in 32 bits the product would wrap to 1 and
    // seem to fit.
    const Case cases[] = {
        {"block shorter than the head", [&] { parsed<Ombrel::Pixelmap>(Bytes(10, 0), "pic"); },
            "Resource pic.sp5 is corrupt: the record is shorter than the 44 bytes of its head."},
        {"empty block", [&] { parsed<Ombrel::Palette>(Bytes(), "pic"); },
            "Resource pic.plt is corrupt: the record is shorter than the 44 bytes of its head."},
        {"length past the bytes read", [&] { parsed<Ombrel::Pixelmap>(with(sp5, 0, 1000), "pic"); },
            "Resource pic.sp5 is corrupt: the record length 1000 passes the 148 bytes read."},
        {"length below the fields", [&] { parsed<Ombrel::Pixelmap>(with(sp5, 0, 100), "pic"); },
            "Resource pic.sp5 is corrupt: the record length 100 is below the 132 bytes its fields take."},
        {"negative length", [&] { parsed<Ombrel::Alpha>(with(alf, 0, -5), "pic"); },
            "Resource pic.alf is corrupt: the record length -5 is below the 124 bytes its fields take."},
        {"16 bits per pixel", [&] { parsed<Ombrel::Pixelmap>(with(sp5, 112, 16), "pic"); },
            "Resource pic.sp5 is corrupt: 16 bits per pixel (8 or 32 expected)."},
        {"negative width", [&] { parsed<Ombrel::Pixelmap>(with(sp5, 100, -4), "pic"); },
            "Resource pic.sp5 is corrupt: the size -4x2 is negative."},
        {"palette name past the record", [&] { parsed<Ombrel::Pixelmap>(with(sp5, 120, 144), "pic"); },
            "Resource pic.sp5 is corrupt: the palette name offset 144 lies outside the record of 148 bytes."},
        {"negative alpha name offset", [&] { parsed<Ombrel::Pixelmap>(with(sp5, 124, -3), "pic"); },
            "Resource pic.sp5 is corrupt: the alpha map name offset -3 lies outside the record of 148 bytes."},
        {"data offset past the record", [&] { parsed<Ombrel::Pixelmap>(with(sp5, 128, 145), "pic"); },
            "Resource pic.sp5 is corrupt: the data offset 145 lies outside the record of 148 bytes."},
        {"raw data cut short", [&] { parsed<Ombrel::Pixelmap>(cut(sp5, 147), "pic"); },
            "Resource pic.sp5 is corrupt: 4x2 pixels of coding 0: the pixel data run past the end of the record."},
        {"raw size beyond any record", [&] { parsed<Ombrel::Pixelmap>(with(with(sp5, 100, 0x7FFFFFFF), 104, 0x7FFFFFFF), "pic"); },
            "Resource pic.sp5 is corrupt: 2147483647x2147483647 pixels of coding 0: the pixel data run past the end "
            "of the record."},
        {"run past the width", [&] { parsed<Ombrel::Pixelmap>(with(rle32, 100, 3), "pic"); },
            "Resource pic.sp5 is corrupt: row 0 of the 3x1 pixels: a run passes the width."},
        {"run-length rows cut short", [&] { parsed<Ombrel::Pixelmap>(cut(rle32, rle32.size() - 1), "pic"); },
            "Resource pic.sp5 is corrupt: row 0 of the 4x1 pixels: the pixel data run past the end of the record."},
        {"unknown coding", [&] { parsed<Ombrel::Pixelmap>(with(sp5, 116, 5), "pic"); },
            "Resource pic.sp5 is corrupt: 4x2 pixels of coding 5: the coding is unknown."},
        {"colour table past the record", [&] { parsed<Ombrel::Palette>(with(plt, 92, 200), "pic"); },
            "Resource pic.plt is corrupt: the colour table offset 200 lies outside the record of 136 bytes."},
        {"too many colours", [&] { parsed<Ombrel::Palette>(with(plt, 120, 4), "pic"); },
            "Resource pic.plt is corrupt: 4 colours do not fit in the record of 136 bytes."},
        {"negative colour count", [&] { parsed<Ombrel::Palette>(with(plt, 120, -1), "pic"); },
            "Resource pic.plt is corrupt: -1 colours do not fit in the record of 136 bytes."},
        {"alpha data past the record", [&] { parsed<Ombrel::Alpha>(with(alf, 120, 1000), "pic"); },
            "Resource pic.alf is corrupt: the data offset 1000 lies outside the record of 128 bytes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fatalText(c.parse), c.message);
    }
}

TEST_F(ResourceTest, ANameWithoutItsZeroEndsAtTheRecordEnd)
{
    // Width, height and coding stay 0. The picture has no pixels, so its data offset may be the
    // same as that of the name.
    Bytes body(132 - 44, 0);
    // The depth has to be set even for an empty picture, since only 8 or 32 bits per pixel are
    // accepted.
    Assets::setInt(body, 112 - 44, 8);
    Assets::setInt(body, 120 - 44, 128);
    Assets::setInt(body, 128 - 44, 128);
    const std::string name = "abcdefgh.plt";
    // The 12 characters are added without a closing zero and end the record at byte 144, so the
    // parser has to stop at the record's length. The name it finds there then loses its extension.
    body.insert(body.end(), name.begin(), name.end());
    auto map = parsed<Ombrel::Pixelmap>(Assets::record("pic.sp5", body), "pic");
    EXPECT_STREQ(map->paletteName.chars(), "abcdefgh");
    EXPECT_EQ(map->dataSize, 0u);
}

// 32-bit pixels of a raw picture.
std::vector<std::uint32_t> pixelsOf(const Ombrel::Pixelmap& map)
{
    // Only raw data can be read this way; run-length data have counts between the pixels. The
    // bytes are copied because data points to single bytes, which need not be aligned for 32-bit
    // reads.
    std::vector<std::uint32_t> out(map.dataSize / 4);
    std::memcpy(out.data(), map.data, out.size() * 4);
    return out;
}

TEST_F(ResourceTest, MergeAlphaWritesOnlyTheTopBytesOfDrawnPixels)
{
    const std::vector<std::uint8_t> opacity = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    const Plane opaque = Plane::colours(3, 2, {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112});
    // The zeros at indexes 1 and 3 become skipped pixels in the run-length codings. Their
    // opacities 0x20 and 0x40 must be passed over with them: 0x30 still belongs to 0xFF070809 and
    // must not slide to another pixel.
    const Plane holes = Plane::colours(3, 2, {0xFF010203, 0, 0xFF070809, 0, 0xFF0D0E0F, 0xFF101112});
    // The opacity replaces the top byte and leaves the colour alone: 0xFF010203 with 0x10 gives
    // 0x10010203.
    const std::vector<std::uint32_t> mergedOpaque = {
        0x10010203, 0x20040506, 0x30070809, 0x400A0B0C, 0x500D0E0F, 0x60101112};
    const std::vector<std::uint32_t> mergedHoles = {0x10010203, 0, 0x30070809, 0, 0x500D0E0F, 0x60101112};
    struct Case {
        const char* name;
        Plane picture;
        Coding pictureCoding;
        Coding alphaCoding;
        std::vector<std::uint32_t> expected;   // the picture after the merge; skipped pixels stay 0
    };
    const Case cases[] = {
        {"raw picture, raw alpha", opaque, Coding::raw, Coding::raw, mergedOpaque},
        {"raw picture, run-length alpha", opaque, Coding::raw, Coding::runLength, mergedOpaque},
        {"run-length picture: only run pixels", holes, Coding::runLength, Coding::raw, mergedHoles},
        {"16-bit run-length picture and alpha", holes, Coding::runLength16, Coding::runLength16, mergedHoles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Assets::PixelmapOptions options;
        options.coding = c.pictureCoding;
        options.alphaFlag = true;
        options.alpha = "pic";
        auto map = parsed<Ombrel::Pixelmap>(Assets::pixelmapRecord("pic", c.picture, options), "pic");
        auto alpha = parsed<Ombrel::Alpha>(Assets::alphaRecord("pic", 3, 2, opacity, c.alphaCoding), "pic");
        // The test makes this link by hand. The pointer does not own the picture, and alpha,
        // declared after map, is destroyed before it.
        alpha->pixelmap = map.get();
        // The expected picture is encoded like the input and compared byte for byte, so a merge
        // that wrote over a skip or run count would show as well.
        const Bytes expected = Assets::encodePixels(Plane::colours(3, 2, c.expected), c.pictureCoding);
        // The second pass tells replacing from scaling: a merge that multiplied the old top byte
        // by the opacity would give a different result each time.
        for (int pass = 1; pass <= 2; ++pass) {
            SCOPED_TRACE(pass == 1 ? "first merge" : "merging again writes the same");
            Ombrel::mergeAlpha(alpha.get());
            EXPECT_EQ(Bytes(map->data, map->data + map->dataSize), expected);
        }
    }
}

TEST_F(ResourceTest, MergeAlphaSkipsWhatDoesNotFit)
{
    const Plane opaque = Plane::colours(2, 2, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004});
    Assets::PixelmapOptions options;
    options.coding = Coding::raw;
    struct Case {
        const char* name;
        Bytes alpha;
        const char* debugLine;   // null: no line
    };
    // Three opacities are left of the four that 2x2 pixels need. The length field is lowered to
    // match, or parsing would reject the record before mergeAlpha could see it.
    Bytes truncated = Assets::alphaRecord("a", 2, 2, {1, 2, 3, 4});
    truncated.resize(truncated.size() - 1);
    Assets::setInt(truncated, 0, static_cast<std::int32_t>(truncated.size()));
    // The missing byte belongs to the second row, so the first row still decodes. The picture must
    // stay unchanged all the same: nothing may be written until the whole alpha map is known to
    // decode.
    Bytes rleRow = Assets::alphaRecord("a", 2, 2, {1, 0, 3, 4}, Coding::runLength);
    rleRow.resize(rleRow.size() - 1);
    Assets::setInt(rleRow, 0, static_cast<std::int32_t>(rleRow.size()));
    const Case cases[] = {
        {"another size", Assets::alphaRecord("a", 3, 2, {1, 2, 3, 4, 5, 6}),
            "\nmergeAlpha: alpha map a is 3x2, pixel map p 2x2; not merged\n"},
        {"raw alpha cut short", truncated, "\nmergeAlpha: alpha map a (coding 0) does not decode to 2x2; not merged\n"},
        {"run-length alpha cut short", rleRow,
            "\nmergeAlpha: alpha map a (coding 1) does not decode to 2x2; not merged\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one backend, so the line left by the case before has to go first.
        backend.debugOutput.clear();
        auto map = parsed<Ombrel::Pixelmap>(Assets::pixelmapRecord("p", opaque, options), "p");
        auto alpha = parsed<Ombrel::Alpha>(c.alpha, "a");
        alpha->pixelmap = map.get();
        Ombrel::mergeAlpha(alpha.get());
        EXPECT_EQ(pixelsOf(*map), opaque.pixels);
        EXPECT_EQ(backend.debugText(), c.debugLine);
    }
}

// An 8-bit pixel is a palette index with no top byte for an opacity; writing one would change
// which colour is shown.
TEST_F(ResourceTest, MergeAlphaLeavesEightBitPicturesAlone)
{
    const Plane indexes = Plane::indexed(2, 1, {7, 8});
    Assets::PixelmapOptions options;
    options.coding = Coding::raw;
    auto map = parsed<Ombrel::Pixelmap>(Assets::pixelmapRecord("p", indexes, options), "p");
    auto alpha = parsed<Ombrel::Alpha>(Assets::alphaRecord("a", 2, 1, {1, 2}), "a");
    alpha->pixelmap = map.get();
    Ombrel::mergeAlpha(alpha.get());
    EXPECT_EQ(map->data[0], 7);
    EXPECT_EQ(map->data[1], 8);
    // A null alpha map is accepted too, and the empty debug text below covers both calls.
    Ombrel::mergeAlpha(nullptr);
    EXPECT_EQ(backend.debugText(), "");
}

} // namespace
