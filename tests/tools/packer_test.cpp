/*
 * Tests the packer from PNG input to archive and back. The tests write small PNGs into a temporary
 * folder, call the packer in-process through the fixture, then let the engine parse the result and
 * compare its pixels, flags and names with what went in. The fixture keeps the folder and the two
 * output streams that hold what the latest packer call wrote. Only the last test starts the built
 * program. Without ZIB_HAVE_PACKER the whole file compiles to nothing.
 */
#ifdef ZIB_HAVE_PACKER
#include "decode.h"

#include "engine/resources/alpha.h"
#include "engine/resources/palette.h"
#include "tools/packer/packer.h"
#include "tools/packer/png_input.h"
#include "tests/support/temp_folder.h"

#include <platform/headless/backend.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using Assets::Bytes;

// The fixture has the same name as the packer's namespace and hides it here, so calls into the
// packer need the leading :: to compile.
class Packer : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = tempFolder.path();
    }

    std::string at(const std::string& name) const { return (folder / name).string(); }

    // Runs the packer; the exit status, with what it wrote kept.
    int pack(std::vector<std::string> arguments)
    {
        // Both streams are emptied first, so a check after several calls sees only the text of the
        // last one.
        out.str("");
        err.str("");
        return ::Packer::run(arguments, out, err);
    }

    static Bytes contents(const std::string& path)
    {
        // Binary mode keeps the record bytes unchanged. A file that cannot be opened gives an
        // empty result, not an error.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    plat::headless::Backend backend;
    ZibTest::TempFolder tempFolder{"pack"};    // goes with the fixture
    std::filesystem::path folder;
    std::ostringstream out;
    std::ostringstream err;
};

// 4 × 2: a transparent pixel, a half-transparent one and opaque ones.
const std::vector<std::uint32_t> colourPixels = {
    0x00000000, 0x80FF0000, 0xFF00FF00, 0xFF0000FF, 0xFF101010, 0xFF202020, 0x00000000, 0xFF303030};

TEST_F(Packer, ColourPngsBecome32BitPictures)
{
    ::Packer::writeColourPng(at("ga20_100.png"), 4, 2, colourPixels);
    ASSERT_EQ(pack({"-o", at("a.wad"), "--x", "-20", "--y", "15", "--depth", "3", at("ga20_100.png")}), 0)
        << err.str();
    Loaded loaded(contents(at("a.wad")));
    // get() throws on an index past the end, so the count is checked first. One record also means
    // that the alpha of a 32-bit picture stays in its pixels.
    ASSERT_EQ(loaded.load.resources.size(), 1u);
    auto* map = loaded.get<Ombrel::Pixelmap>(0);
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->name(), "ga20_100");
    EXPECT_EQ(map->bitsPerPixel, 32);
    EXPECT_EQ(map->kind(), Ombrel::codingRunLength);
    EXPECT_TRUE(map->hasAlpha());
    EXPECT_EQ(map->x, -20);
    EXPECT_EQ(map->y, 15);
    EXPECT_EQ(map->depth, 3);
    const Assets::Plane plane = Assets::Plane::colours(4, 2, colourPixels);
    EXPECT_EQ(decode(*map), expected(plane, Assets::Coding::runLength));
}

TEST_F(Packer, CodingAndAlphaChoices)
{
    const std::vector<std::uint32_t> opaque = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
    ::Packer::writeColourPng(at("opaque.png"), 2, 2, opaque);
    ::Packer::writeColourPng(at("holes.png"), 4, 2, colourPixels);
    // One drawn pixel and then a gap of 599, more than the 255 a single count byte can hold.
    std::vector<std::uint32_t> wide(600, 0);
    wide[0] = 0xFF000001;
    ::Packer::writeColourPng(at("wide.png"), 600, 1, wide);
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* png;
        // Compared with the whole coding field: the coding number, plus 0x10 when the alpha flag
        // is set. A run-length picture with the flag is 1 | 0x10, or 17. wide.png expects a plain
        // 2, since its pixels are either fully opaque or fully transparent.
        int coding;
    };
    const Case cases[] = {
        {"opaque pictures are raw", {}, "opaque.png", 0},
        {"pictures with holes are run-length", {}, "holes.png", 1 | 0x10},
        {"a gap past 255 takes 16-bit counts", {}, "wide.png", 2},
        {"the coding asked for", {"--coding", "rle16"}, "opaque.png", 2},
        {"marker pictures", {"--coding", "marker"}, "holes.png", 3 | 0x10},
        {"no alpha flag", {"--alpha", "none"}, "holes.png", 1},
        {"alpha flag asked for", {"--alpha", "flag"}, "opaque.png", 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"-o", at("out.wad"), at(c.png)});
        // Every case writes the same out.wad, so a failed pack must end the test here; otherwise
        // the archive of the case before would be read.
        ASSERT_EQ(pack(arguments), 0) << err.str();
        Loaded loaded(contents(at("out.wad")));
        EXPECT_EQ(loaded.get<Ombrel::Pixelmap>(0)->coding, c.coding);
    }
}

TEST_F(Packer, PalettePngsBecome8BitPicturesWithTheirPalette)
{
    // Entry 0 is transparent, entry 3 half so.
    const std::vector<std::uint32_t> palette = {0x00000000, 0xFFFF0000, 0xFF00FF00, 0x800000FF};
    const std::vector<std::uint8_t> indexes = {0, 1, 2, 3, 3, 0, 1, 2};
    ::Packer::writePalettePng(at("bu20_001.png"), 4, 2, indexes, palette);
    ASSERT_EQ(pack({"--bits", "8", "-o", at("b.wad"), at("bu20_001.png")}), 0) << err.str();
    Loaded loaded(contents(at("b.wad")));
    // The picture, its palette and its alpha, in the order the lookups below rely on.
    ASSERT_EQ(loaded.load.resources.size(), 3u);
    auto* map = loaded.get<Ombrel::Pixelmap>(0);
    auto* colours = loaded.get<Ombrel::Palette>(1);
    auto* alpha = loaded.get<Ombrel::Alpha>(2);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(colours, nullptr);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(map->bitsPerPixel, 8);
    EXPECT_STREQ(map->paletteName.chars(), "bu20_001");
    EXPECT_STREQ(map->alphaName.chars(), "bu20_001");
    EXPECT_TRUE(map->hasAlpha());
    // Read back through the palette, the picture shows the PNG's colours.
    const std::vector<std::uint64_t> read = decode(*map);
    ASSERT_EQ(read.size(), indexes.size());
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        SCOPED_TRACE(i);
        // This must come before the palette lookup: notDrawn is 0x100000000 and would index far
        // outside the colours.
        if (indexes[i] == 0) {
            EXPECT_EQ(read[i], notDrawn);
            continue;
        }
        // Colours are compared, not indexes, so the packer may renumber the entries. Index 3 is
        // 0x800000FF in the PNG: its palette colour must be 0x0000FF with a top byte of 0xFF, so
        // the half transparency is not kept in the palette.
        EXPECT_EQ(colours->colours[read[i]].value & 0xFFFFFF, palette[indexes[i]] & 0xFFFFFF);
        EXPECT_EQ(colours->colours[read[i]].value >> 24, 0xFFu);
    }
    EXPECT_GE(alpha->dataSize, map->dataSize);
}

TEST_F(Packer, AlphaMapsMergeIntoTheirPicture)
{
    ::Packer::writeColourPng(at("fx.png"), 4, 2, colourPixels);
    ASSERT_EQ(pack({"--alpha", "alf", "-o", at("fx.wad"), at("fx.png")}), 0) << err.str();
    Loaded loaded(contents(at("fx.wad")));
    auto* map = loaded.get<Ombrel::Pixelmap>(0);
    auto* alpha = loaded.get<Ombrel::Alpha>(1);
    ASSERT_NE(alpha, nullptr);
    EXPECT_STREQ(map->alphaName.chars(), "fx");
    // mergeAlpha is given only the alpha, so the picture it belongs to is linked by hand first.
    alpha->pixelmap = map;
    Ombrel::mergeAlpha(alpha);
    // After the merge the picture must equal one packed with its alpha in the pixels, including
    // the half-transparent 0x80FF0000.
    EXPECT_EQ(decode(*map), expected(Assets::Plane::colours(4, 2, colourPixels), Assets::Coding::runLength));
    EXPECT_EQ(backend.debugText(), "");
}

TEST_F(Packer, LooseRecordsGoIntoAFolderAndBackIntoAnArchive)
{
    ::Packer::writeColourPng(at("one.png"), 4, 2, colourPixels);
    ::Packer::writeColourPng(at("two.png"), 4, 2, colourPixels);
    // An output without .wad is a folder that gets one .sp5 file per picture.
    ASSERT_EQ(pack({"-o", at("loose"), at("one.png"), at("two.png")}), 0) << err.str();
    EXPECT_TRUE(std::filesystem::exists(at("loose/one.sp5")));
    ASSERT_EQ(pack({"-o", at("both.wad"), at("loose/one.sp5"), at("loose/two.sp5")}), 0) << err.str();
    // An archive is its records end to end with nothing added. Doubling the first works because
    // both have the same pixels and names of three letters.
    EXPECT_EQ(contents(at("both.wad")).size(), contents(at("loose/one.sp5")).size() * 2);
    EXPECT_EQ(out.str(), "zibpack: 2 records, " + std::to_string(contents(at("both.wad")).size()) + " bytes, in "
                             + at("both.wad") + "\n");
}

TEST_F(Packer, BadArgumentsAndInputs)
{
    ::Packer::writeColourPng(at("rgb.png"), 1, 1, {0xFF000000});
    // The unnamed streams close at the end of their statements, so the text is on disk before the
    // packer reads it.
    std::ofstream(at("junk.sp5")) << "not a record";
    std::ofstream(at("junk.png")) << "not a png";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        // 2 when the command line itself is refused, 1 when the work on the inputs fails.
        int status;
        std::string message;   // the start of what goes to standard error
    };
    const Case cases[] = {
        {"no input", {}, 2, "zibpack: no input"},
        {"unknown option", {"--fast", at("rgb.png")}, 2, "zibpack: unknown option --fast"},
        {"bad bits", {"--bits", "16", at("rgb.png")}, 2, "zibpack: --bits is 8 or 32"},
        {"bad number", {"--x", "ten", at("rgb.png")}, 2, "zibpack: --x needs a number, not \"ten\""},
        {"a name for two pictures", {"--name", "n", at("rgb.png"), at("rgb.png")}, 2,
            "zibpack: --name needs exactly one PNG"},
        {"8 bits need a palette", {"--bits", "8", at("rgb.png")}, 1,
            "zibpack: " + at("rgb.png") + ": 8-bit pictures need a palette PNG"},
        {"not a PNG", {at("junk.png")}, 1, "zibpack: " + at("junk.png") + ": "},
        {"not a record", {at("junk.sp5")}, 1, "zibpack: " + at("junk.sp5") + ": not a resource record"},
        {"a missing file", {at("none.sp5")}, 1, "zibpack: " + at("none.sp5") + ": cannot be opened"},
        {"two records of one name", {"-o", at("x.wad"), at("rgb.png"), at("rgb.png")}, 1,
            "zibpack: two records are named rgb.sp5"},
        {"a name too long", {"--name", std::string(36, 'n'), at("rgb.png")}, 1, "zibpack: " + at("rgb.png") + ": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pack(c.arguments), c.status);
        // Only the start is compared, so a case can stop after the file name and leave the rest of
        // the wording open.
        EXPECT_EQ(err.str().substr(0, c.message.size()), c.message);
    }
    // Only the case with two equal names writes to x.wad, and its failure must leave no archive
    // behind.
    EXPECT_FALSE(std::filesystem::exists(at("x.wad")));
}

TEST_F(Packer, TheProgramTellsItsUsage)
{
    // Runs through the shell to send standard output to a file, which must then hold the usage
    // text exactly, with exit status 0.
    const std::string command = std::string(ZIBPACK_PATH) + " --help > " + at("help.txt");
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Bytes text = contents(at("help.txt"));
    EXPECT_EQ(std::string(text.begin(), text.end()), ::Packer::usage);
}

} // namespace
#endif
