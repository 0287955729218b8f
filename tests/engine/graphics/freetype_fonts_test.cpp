// The FreeType fonts of the pinned set, as the headless backend has them: sizes
// in GDI's sense, code page 1251 text, pixels that a hit mask sees, and drawing
// cut to the target.
#include "text_fixture.h"

#include <platform/services.h>

#include <algorithm>
#include <set>

namespace {

constexpr std::uint32_t background = 0xFFFF00FFu;   // the usual colour key
// One byte a letter, 12 characters in all. What follows the escapes is a comma or an exclamation
// mark: a hex digit there would be read as part of the escape.
constexpr const char* russian = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!";   // "Привет, мир!"

std::shared_ptr<plat::Font> open(const char* face, int height, int weight = 0, bool italic = false,
                                 bool underline = false)
{
    plat::FontRequest request;
    request.faceName = face;
    request.height = height;
    request.weight = weight;
    request.italic = italic;
    request.underline = underline;
    return plat::text().createFont(request);
}

// The pixels a font draws for a text on a fresh target, as a set of positions.
std::set<std::pair<int, int>> inkOf(const plat::Font& font, const char* text, std::uint32_t colour, int w = 160,
                                    int h = 48)
{
    // The target is fresh for each call and the text starts at (4, 4), so the sets of two fonts or
    // texts can be compared position by position; the margin also catches ink left of the start.
    GuardedTarget target(w, h, background);
    font.draw(target.view(), 4, 4, text, colour);
    EXPECT_TRUE(target.guardsIntact());
    std::set<std::pair<int, int>> ink;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (target.at(x, y) != background) {
                ink.insert({x, y});
            }
        }
    }
    return ink;
}

class FreetypeFontsTest : public ::testing::Test {
protected:
    plat::headless::Backend backend;
};

TEST_F(FreetypeFontsTest, HeightsAreEmHeightsWhenNegativeAndCellHeightsWhenPositive)
{
    struct Case {
        const char* name;
        const char* face;
        int height;
        int lineHeight;
    };
    // The sign picks what the number measures: -13 is an em of 13 and gives a line of 15, while 20
    // is the line itself and gives 20.
    const Case cases[] = {
        // Liberation Sans (for Arial) and Liberation Serif have lines about 1.15 em high.
        {"Arial at an em of 35", "Arial", -35, 39},
        {"Arial at an em of 13", "Arial", -13, 15},
        {"Times New Roman at an em of 16", "Times New Roman", -16, 17},
        {"a cell of 20", "Arial", 20, 20},
        {"a cell of 9", "Courier New", 9, 9},
        {"height 0 is a cell of 16", "Arial", 0, 16},
        {"an unknown face is still a font", "No Such Face", -13, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto font = open(c.face, c.height);
        ASSERT_NE(font, nullptr);
        const plat::LineMetrics metrics = font->metrics();
        EXPECT_EQ(metrics.height, c.lineHeight);
        EXPECT_EQ(metrics.ascent + metrics.descent, metrics.height);
        EXPECT_GT(metrics.ascent, metrics.descent);
        // An empty text has no width but keeps the full line height.
        EXPECT_EQ(font->measure("").height, c.lineHeight);
        EXPECT_EQ(font->measure("").width, 0);
    }
}

TEST_F(FreetypeFontsTest, TheStockFixedFontIsOneMonospaceFontWithLinesOf16)
{
    const auto stock = plat::text().stockFixedFont();
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(stock, plat::text().stockFixedFont());
    EXPECT_EQ(stock->metrics().height, 16);
    const int narrow = stock->measure("iiii").width;
    EXPECT_GT(narrow, 0);
    EXPECT_EQ(stock->measure("WWWW").width, narrow);
    // The text is 12 bytes and narrow is the width of 4 characters, hence the factor 3; a byte
    // drawn as two characters, or a Cyrillic glyph from a wider font, would break it.
    EXPECT_EQ(stock->measure(russian).width, narrow * 3);
}

TEST_F(FreetypeFontsTest, WidthsAreTheSumOfTheAdvances)
{
    const auto arial = open("Arial", -20);
    const int ab = arial->measure("ab").width;
    // Holds only while the advances are added as they are, with no kerning for the pair.
    EXPECT_EQ(ab, arial->measure("a").width + arial->measure("b").width);
    EXPECT_GT(arial->measure("WWW").width, arial->measure("iii").width) << "a proportional face";
    EXPECT_GT(open("Arial", -20, 700)->measure("Bold text").width, arial->measure("Bold text").width);
}

TEST_F(FreetypeFontsTest, RussianLettersAreDrawnFromCodePage1251)
{
    const auto arial = open("Arial", -20);
    // Each letter its own glyph: none is the missing-glyph box, and two letters differ.
    const auto missing = inkOf(*arial, "\x98", 0x000000u);
    // Byte 0x98 has no letter in code page 1251 and so gives the missing-glyph box. 0xC0, 0xC6,
    // 0xD8 and 0xFF lie in the unbroken run of letters from 0xC0 up, but 0xA8 and 0xB9 lie outside
    // it, so a single offset would not map them.
    for (const char* letter : {"\xC0", "\xC6", "\xD8", "\xFF", "\xA8", "\xB9"}) {
        // char may be signed: without the step through unsigned char, 0xC0 could be traced as -64
        // instead of 192.
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(letter[0])));
        const auto ink = inkOf(*arial, letter, 0x000000u);
        EXPECT_FALSE(ink.empty());
        EXPECT_NE(ink, missing);
    }
    EXPECT_NE(inkOf(*arial, "\xC6", 0), inkOf(*arial, "\xD8", 0));
    // A Cyrillic A looks like a Latin one.
    EXPECT_EQ(inkOf(*arial, "\xC0", 0), inkOf(*arial, "A", 0));
}

TEST_F(FreetypeFontsTest, EveryPixelDrawnDiffersFromAnOpaqueBackgroundWhateverTheColour)
{
    struct Case {
        const char* name;
        const char* face;
        int height;
        std::uint32_t colour;
    };
    // The key's own colour is the hard case: a fully covered pixel becomes 0x00FF00FF, which
    // differs from the background 0xFFFF00FF in the top byte alone and must still count as ink.
    const Case cases[] = {
        {"black on the key", "Arial", -20, 0xFF000000u},
        {"the key's own colour", "Arial", -20, background},
        {"the key's colour with alpha 0", "Arial", -20, background & 0x00FFFFFFu},
        {"a small fixed font", "monospace", 12, background},
    };
    const auto shapeOf = [](const char* face, int height) { return inkOf(*open(face, height), russian, 0xFF000000u); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ink = inkOf(*open(c.face, c.height), russian, c.colour);
        EXPECT_FALSE(ink.empty());
        EXPECT_EQ(ink, shapeOf(c.face, c.height)) << "the same pixels whatever the colour";
    }

    // Fully covered pixels take the colour itself (with the top byte 0).
    GuardedTarget target(60, 30, background);
    open("Arial", -24)->draw(target.view(), 2, 2, "I", 0xFF123456u);
    int exact = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 60; ++x) {
            exact += target.at(x, y) == 0x00123456u ? 1 : 0;
        }
    }
    EXPECT_GT(exact, 10);
}

TEST_F(FreetypeFontsTest, UnderlineAndItalicChangeThePixels)
{
    const auto plain = inkOf(*open("Arial", -20), "Text", 0);
    const auto underlined = inkOf(*open("Arial", -20, 0, false, true), "Text", 0);
    EXPECT_GT(underlined.size(), plain.size());
    // std::includes needs both ranges sorted, which sets are; the underline may add pixels but
    // must not remove one of the letters'.
    EXPECT_TRUE(std::includes(underlined.begin(), underlined.end(), plain.begin(), plain.end()));
    EXPECT_NE(inkOf(*open("Arial", -20, 0, true), "Text", 0), plain);
    // DejaVu Sans has no italic in the set: it is slanted by hand.
    EXPECT_NE(inkOf(*open("DejaVu Sans", -20, 0, true), "Text", 0), inkOf(*open("DejaVu Sans", -20), "Text", 0));
}

TEST_F(FreetypeFontsTest, DrawingIsCutAtEveryEdgeOfTheTarget)
{
    struct Case {
        const char* name;
        int x, y;
    };
    // Text about 90 × 23 pixels on a 40 × 20 target.
    const Case cases[] = {
        {"past the left edge", -30, 0}, {"past the right edge", 20, 0},    {"past the top edge", 0, -10},
        {"past the bottom edge", 0, 10}, {"past every edge", -25, -8},     {"far outside", 1 << 30, -(1 << 30)},
        {"far to the left", -(1 << 30), 0},
    };
    const auto font = open("Arial", -20, 0, true, true);
    // At x = -30 a text 90 wide covers columns -30 to 59 and so runs past both sides of the
    // 40-wide target. 1 << 30 leaves room for the text's width to be added without overflowing an
    // int.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedTarget target(40, 20, background);
        font->draw(target.view(), c.x, c.y, russian, 0);
        EXPECT_TRUE(target.guardsIntact());
    }
}

TEST_F(FreetypeFontsTest, FontsOfEitherSetOutliveTheirService)
{
    for (const plat::FontSet set : {plat::FontSet::pinned, plat::FontSet::system}) {
        SCOPED_TRACE(set == plat::FontSet::pinned ? "pinned" : "system");
        auto service = plat::makeFreetypeFonts(set);
        plat::FontRequest request;
        request.faceName = "Arial";
        request.height = -16;
        const auto font = service->createFont(request);
        const auto stock = service->stockFixedFont();
        ASSERT_NE(font, nullptr);
        ASSERT_NE(stock, nullptr);
        // After this the fonts have to keep alive on their own whatever they measure and draw
        // with; a font that only borrowed it from the service would use freed memory below.
        service.reset();
        EXPECT_GT(font->measure(russian).width, 0);
        EXPECT_FALSE(inkOf(*font, russian, 0).empty());
        EXPECT_FALSE(inkOf(*stock, russian, 0).empty());
    }
}

} // namespace
