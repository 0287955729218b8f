// Texts, fonts and rectangles laid out and drawn with the synthetic fonts of
// exact metrics (a font of line height H advances H / 2 per character and draws
// each character as a box H / 2 - 1 wide and H - H / 4 high from the top of its line).
#include "engine/graphics/font.h"
#include "engine/graphics/rectangle.h"
#include "engine/graphics/text.h"
#include "text_fixture.h"

#include <platform/services.h>

#include <climits>
#include <tuple>
#include <utility>

namespace {

using Ombrel::Font;
using Ombrel::Rectangle;
using Ombrel::Text;

// Built before any platform is installed, as the game's static fonts are.
Font earlyFont("Arial", 26);

// The top byte is 0xFF here and 0 in what a text writes, so an inked pixel differs from the
// background in that byte whatever its colour.
constexpr std::uint32_t background = 0xFF102030u;
constexpr std::uint32_t white = 0xFFFFFFFFu;
// What a text or box pixel of white becomes: the colour with the top byte 0.
constexpr std::uint32_t inked = 0x00FFFFFFu;

// The headless backend with the synthetic fonts from the start.
struct BoxFontBackend : plat::headless::Backend {
    // The base is complete when this runs, and fonts opened afterwards get the box metrics that
    // the expected numbers rest on.
    BoxFontBackend() { boxFonts = true; }
};

class TextTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: small must follow backend, so that
    // it is made with the box fonts switched on and is gone before the backend is.
    BoxFontBackend backend;
    // 6 points: line height 8, advance 4, boxes 3 × 6.
    Font small{"Box", 6};
};

TEST_F(TextTest, MulDivRoundsHalvesAwayFromZero)
{
    struct Case {
        const char* name;
        int number, numerator, denominator, result;
    };
    const Case cases[] = {
        {"10 points at 96 dpi", 10, 96, 72, 13},
        {"26 points at 96 dpi", 26, 96, 72, 35},
        {"an exact quotient", 6, 96, 72, 8},
        {"a half rounds up", 3, 1, 2, 2},
        {"a negative half rounds down", -3, 1, 2, -2},
        {"a negative denominator", 3, 1, -2, -2},
        {"no denominator", 5, 5, 0, -1},
        {"a result beyond int", INT_MAX, 4, 2, -1},
        {"a product beyond int that divides back", INT_MAX, 4, 4, INT_MAX},
    };
    for (const Case& c : cases) {
        // The trace puts the row's name into a failure message; without it a failure would show
        // just the shared line of the loop.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ombrel::mulDiv(c.number, c.numerator, c.denominator), c.result);
    }
}

TEST_F(TextTest, FontsTakeTheStockFixedFontOrTheirFaceAtTheEmHeightOfTheirPoints)
{
    // With no face name and no size of its own, the default font resolves to the platform's stock
    // fixed font and keeps a pixelHeight of 0.
    EXPECT_EQ(Ombrel::defaultFont.face(), plat::text().stockFixedFont().get());
    EXPECT_EQ(Ombrel::defaultFont.pixelHeight, 0);
    EXPECT_STREQ(Ombrel::defaultFont.className(), "Font");

    // 26 × 96 / 72 = 34.67 rounds to 35, the same sum as in the mulDiv test. pixelHeight holds it
    // negated, while the metrics of the face give it as a positive height.
    Font arial("Arial", 26);
    EXPECT_EQ(arial.pixelHeight, -35);
    ASSERT_NE(arial.face(), nullptr);
    EXPECT_EQ(arial.face()->metrics().height, 35);

    // A font built before the platform opens its face at its first use.
    EXPECT_EQ(earlyFont.pixelHeight, -35);
    // An assertion rather than an expectation, because the next line dereferences the face.
    ASSERT_NE(earlyFont.face(), nullptr);
    EXPECT_EQ(earlyFont.face()->metrics().height, 35);

    // A face at size 0 is a face at the default height; changing the size and
    // making the handle again gives the new size.
    Font unsized("Arial", 0);
    // The default font has a pixelHeight of 0 too, so it is the handle that tells a named face at
    // the default height from the stock font.
    EXPECT_EQ(unsized.pixelHeight, 0);
    EXPECT_NE(unsized.handle, plat::text().stockFixedFont());
    // pointSize is a plain field: pixelHeight and the face follow it when createHandle() runs,
    // here to 12 × 96 / 72 = 16.
    unsized.pointSize = 12;
    unsized.createHandle();
    EXPECT_EQ(unsized.pixelHeight, -16);
    EXPECT_EQ(unsized.face()->metrics().height, 16);

    // A clone is an empty font without a handle; texts in it use the stock fixed font.
    Kestrum::Object* copy = arial.clone();
    // clone() returns a new object through the base pointer, which the caller must delete. The
    // cast relies on a Font cloning to a Font.
    auto* empty = static_cast<Font*>(copy);
    EXPECT_EQ(empty->handle, nullptr);
    EXPECT_EQ(empty->faceName.length(), 0);
    EXPECT_EQ(empty->face(), plat::text().stockFixedFont().get());
    delete copy;
}

// Width is the character count of the longest line times the advance, height the number of lines
// times the line height: "ab\ncd" is 2 × 8 = 16 by 2 × 16 = 32. A closing newline counts as one
// more line, so "ab\n" is 32 high as well. An empty text still gets the size of one blank, 8 × 16,
// and so never measures as 0.
TEST_F(TextTest, MeasureTakesTheWidestLineByTheLineHeightTimesTheLines)
{
    struct Case {
        const char* name;
        const char* text;
        bool smallFont;
        int width, height;
    };
    // The default font: line height 16, advance 8.
    const Case cases[] = {
        {"two lines", "ab\ncd", false, 16, 32},
        {"the wider line sets the width", "abc\nd", false, 24, 32},
        {"the wider second line", "a\nbcd", false, 24, 32},
        {"the empty text measures as a blank", "", false, 8, 16},
        {"a blank inside a line counts", "a b", false, 24, 16},
        {"a closing newline makes an empty line", "ab\n", false, 16, 32},
        {"the text's own font", "abc", true, 12, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Text text;
        // The font has to be in place before setText(), which measures with the font the text has
        // at that moment. A text given no font is measured with the default one.
        if (c.smallFont) {
            text.font = &small;
        }
        text.setText(c.text, true);
        EXPECT_EQ(text.width, c.width);
        EXPECT_EQ(text.height, c.height);
        // After a measure the natural size and the actual size agree.
        EXPECT_EQ(text.naturalWidth, c.width);
        EXPECT_EQ(text.naturalHeight, c.height);
    }
}

// The second argument decides whether the size follows the text. Without it "abcdef" keeps the 24
// pixels measured for "abc". A null text leaves the characters alone but still honours the flag,
// so the last call measures the kept six characters: 6 × 8 = 48.
TEST_F(TextTest, SetTextWithoutMeasuringKeepsTheSizeAndNullKeepsTheText)
{
    Text text;
    text.setText("abc", true);
    text.setText("abcdef", false);
    EXPECT_EQ(text.width, 24);
    EXPECT_STREQ(text.text.chars(), "abcdef");
    text.setText(nullptr, true);
    EXPECT_STREQ(text.text.chars(), "abcdef");
    EXPECT_EQ(text.width, 48);
}

// x and y name the centre, so a text that grows must move to keep its aligned edge in place. The
// move is half the change in size, cut towards zero: 10 to 15 wide gives 5 / 2 = 2, 15 to 10 gives
// -2, and 11 to 22 high gives 5. Left and top alignment add it, right and bottom alignment
// subtract it, and centring leaves the position alone.
TEST_F(TextTest, ANewMeasureKeepsTheAnchorOfTheAlignment)
{
    // 8 points: line height 11, advance 5, so "aa" is 10 and "aaa" 15 pixels wide.
    Font font("Box", 8);
    struct Case {
        const char* name;
        int horizontal, vertical;
        const char* before;
        const char* after;
        int dx, dy;
    };
    const Case cases[] = {
        {"left aligned, 10 to 15 wide", -1, 0, "aa", "aaa", 2, 0},
        {"right aligned, 10 to 15 wide", 1, 0, "aa", "aaa", -2, 0},
        {"centred, 10 to 15 wide", 0, 0, "aa", "aaa", 0, 0},
        {"left aligned, 15 to 10 wide", -1, 0, "aaa", "aa", -2, 0},
        {"top aligned, one line to two", 0, -1, "a", "a\na", 0, 5},
        {"bottom aligned, one line to two", 0, 1, "a", "a\na", 0, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Text text(40, 30);
        // Font and alignment are set before the measures, since the second setText() uses both to
        // work out the move.
        text.font = &font;
        text.horizontalAlignment = c.horizontal;
        text.verticalAlignment = c.vertical;
        text.setText(c.before, true);
        EXPECT_EQ(text.x, 40) << "the first measure of a text without a size does not move it";
        EXPECT_EQ(text.y, 30);
        // Taken after the first measure, because before it the text had no width and its left edge
        // would mean nothing here.
        const int left = text.left();
        text.setText(c.after, true);
        EXPECT_EQ(text.x, 40 + c.dx);
        EXPECT_EQ(text.y, 30 + c.dy);
        // The home position moves along with the text; if it stayed at 40, 30, the two would drift
        // apart with each new measure.
        EXPECT_EQ(text.homeX, text.x);
        EXPECT_EQ(text.homeY, text.y);
        if (c.horizontal == -1) {
            EXPECT_EQ(text.left(), left) << "the left edge stays";
        }
    }
}

// With word breaking, a line takes as many words as fit the width, the exact width included: "ab
// cd" is 5 × 4 = 20 wide and fits 20, but at 19 it breaks after "ab". A word too wide for the box
// starts on a line of its own and is cut there, so "a verylong" at 12 gives "a", "ver", "ylo",
// "ng". At least one character goes on each line, which keeps a width of 0 from looping for ever.
// Without word breaking the width is ignored.
TEST_F(TextTest, LinesBreakAtNewlinesAndWithWordBreakingBetweenWords)
{
    struct Case {
        const char* name;
        const char* text;
        bool wordBreak;
        int maxWidth;
        std::vector<std::string> lines;
    };
    // Advance 4: a line of n characters is 4n wide.
    const Case cases[] = {
        {"newlines only", "ab\ncd", false, 0, {"ab", "cd"}},
        {"a closing newline", "ab\n", false, 0, {"ab", ""}},
        {"the empty text is one empty line", "", false, 0, {""}},
        {"without word breaking a line may pass the width", "ab cd ef", false, 8, {"ab cd ef"}},
        {"a line exactly as wide as the box", "ab cd ef", true, 20, {"ab cd", "ef"}},
        {"one pixel less", "ab cd ef", true, 19, {"ab", "cd", "ef"}},
        {"the blanks at a break belong to no line", "ab   cd", true, 8, {"ab", "cd"}},
        {"blanks that open a paragraph stay", "  ab", true, 16, {"  ab"}},
        {"a word wider than the box is cut", "abcdefgh", true, 12, {"abc", "def", "gh"}},
        {"a long word after a short one", "a verylong", true, 12, {"a", "ver", "ylo", "ng"}},
        {"newlines and word breaks together", "ab\ncd ef", true, 12, {"ab", "cd", "ef"}},
        {"a box without width takes a character a line", "xy", true, 0, {"x", "y"}},
        {"an empty paragraph between two", "a\n\nb", true, 12, {"a", "", "b"}},
    };
    const plat::Font& font = *small.face();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The line breaker works on a face, not on an engine font, which is why small.face() is
        // taken above.
        Ombrel::TextLines lines(font, c.text, c.wordBreak, c.maxWidth);
        std::vector<std::string> got;
        std::string_view line;
        long long width = 0;
        // next() returns false once the lines are used up. It hands out a view and a width through
        // its arguments, so the loop copies the view into a string before the next call overwrites
        // it.
        while (lines.next(line, width)) {
            got.emplace_back(line);
            // The width covers just the characters handed out: for "ab   cd" at 8 the blanks
            // dropped at the break must not be in it, so "ab" reports 8 and not 20.
            EXPECT_EQ(width, 4 * static_cast<long long>(line.size())) << line;
        }
        EXPECT_EQ(got, c.lines);
    }
}

// The picture a text of the small font should give: a 3 × 6 box at each
// character's place, cut to the target.
std::string boxesAt(int w, int h, const std::vector<std::pair<int, int>>& glyphs)
{
    std::string expected;
    for (int y = 0; y < h; ++y) {
        // The loops visit the pixels of the target alone, so a glyph at a negative place or past
        // the far edge is cut without further tests.
        for (int x = 0; x < w; ++x) {
            bool ink = false;
            // The half-open ranges give the box 3 columns and 6 rows: a glyph at 12, 8 inks
            // columns 12 to 14 and rows 8 to 13.
            for (const auto& [gx, gy] : glyphs) {
                ink = ink || (x >= gx && x < gx + 3 && y >= gy && y < gy + 6);
            }
            expected += ink ? '#' : '.';
        }
        expected += '\n';
    }
    return expected;
}

// The target's centre (16, 12) is the origin. "ab" measures 8 × 8, so its box starts at (12, 8),
// or at (17, 5) when placed at 5, -3. Lines then align within the box: in "abc\nd", 12 wide from
// column 10, the "d" sits at 10 + (12 - 4) / 2 = 14 when centred and at 10 + 12 - 4 = 18 when
// right aligned. Vertical alignment plays no part in drawing; lines start at the top of the box.
TEST_F(TextTest, TextIsDrawnInItsBoxAtTheTopAndAlignedLineByLine)
{
    struct Case {
        const char* name;
        const char* text;
        int x, y, width, height;     // a width of 0: measured
        int horizontal, vertical;
        bool wordBreak;
        std::vector<std::pair<int, int>> glyphs;     // top left corners on the 32 × 24 target
    };
    const Case cases[] = {
        {"measured and centred", "ab", 0, 0, 0, 0, 0, 0, false, {{12, 8}, {16, 8}}},
        {"left in a wider box", "ab", 0, 0, 16, 8, -1, 0, false, {{8, 8}, {12, 8}}},
        {"right in a wider box", "ab", 0, 0, 16, 8, 1, 0, false, {{16, 8}, {20, 8}}},
        {"centred in a wider box", "ab", 0, 0, 16, 8, 0, 0, false, {{12, 8}, {16, 8}}},
        {"any other alignment is left", "ab", 0, 0, 16, 8, 2, 0, false, {{8, 8}, {12, 8}}},
        {"placed by its centre", "ab", 5, -3, 0, 0, 0, 0, false, {{17, 5}, {21, 5}}},
        {"each line centred on its own", "abc\nd", 0, 0, 0, 0, 0, 0, false, {{10, 4}, {14, 4}, {18, 4}, {14, 12}}},
        {"each line right aligned", "abc\nd", 0, 0, 0, 0, 1, 0, false, {{10, 4}, {14, 4}, {18, 4}, {18, 12}}},
        {"vertical centring does nothing", "ab", 0, 0, 8, 16, 0, 0, false, {{12, 4}, {16, 4}}},
        {"bottom alignment does nothing", "ab", 0, 0, 8, 16, 0, 1, false, {{12, 4}, {16, 4}}},
        {"words broken to the box", "ab cd ef", 0, 0, 20, 16, -1, 0, true,
         {{6, 4}, {10, 4}, {18, 4}, {22, 4}, {6, 12}, {10, 12}}},
        {"a word wider than the box cut", "abcdefgh", 0, 0, 12, 24, -1, 0, true,
         {{10, 0}, {14, 0}, {18, 0}, {10, 8}, {14, 8}, {18, 8}, {10, 16}, {14, 16}}},
        {"an ampersand is a character", "a&b", 0, 0, 0, 0, 0, 0, false, {{10, 8}, {14, 8}, {18, 8}}},
        {"an empty line keeps its place", "a\n\nb", 0, 0, 0, 0, 0, 0, false, {{14, 0}, {14, 16}}},
        {"the empty text draws nothing", "", 0, 0, 0, 0, 0, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh target for each row, so nothing drawn for one row shows in the next.
        GuardedTarget target(32, 24, background);
        // Texts are drawn through a drawing context, rectangles into locked pixels; the target has
        // to be made current in the mode that the graphic's surfaceMode() names.
        target.makeCurrent(Ombrel::drawingContext);
        Text text(c.x, c.y, 0, c.width, c.height, 0, true, white);
        text.font = &small;
        text.horizontalAlignment = c.horizontal;
        text.verticalAlignment = c.vertical;
        text.wordBreak = c.wordBreak;
        // Rows with a width keep their box and are not measured. Measuring "ab" in the 16 wide box
        // would shrink it to 8 and leave no room for the alignment to show.
        text.setText(c.text, c.width == 0);
        text.draw();
        EXPECT_EQ(target.picture({{background, '.'}, {inked, '#'}}), boxesAt(32, 24, c.glyphs));
        EXPECT_TRUE(target.guardsIntact());
    }
}

// Glyphs that cross an edge are cut by the pixel. "abc" at x = -16 starts at 16 - 16 - 6 = -6: the
// first box is gone, the second at -2 shows its last column in column 0, and the third is whole.
// At y = -12 the top is 12 - 12 - 4 = -4, so 2 of the 6 rows remain. In the far rows INT_MAX - 4
// plus half the target passes the range of int, and the picture must still be empty.
TEST_F(TextTest, TextIsCutAtEveryEdgeOfTheTarget)
{
    struct Case {
        const char* name;
        const char* text;
        int x, y;
        std::vector<std::pair<int, int>> glyphs;
    };
    const Case cases[] = {
        {"past the left edge", "abc", -16, 0, {{-6, 8}, {-2, 8}, {2, 8}}},
        {"past the right edge", "abc", 16, 0, {{26, 8}, {30, 8}, {34, 8}}},
        {"past the top edge", "ab", 0, -12, {{12, -4}, {16, -4}}},
        {"above the top edge", "ab", 0, -22, {}},
        {"past the bottom edge", "ab", 0, 12, {{12, 20}, {16, 20}}},
        {"past both sides", "abcdefghij", 0, 0,
         {{-4, 8}, {0, 8}, {4, 8}, {8, 8}, {12, 8}, {16, 8}, {20, 8}, {24, 8}, {28, 8}, {32, 8}}},
        {"far to the right", "ab", INT_MAX - 4, 0, {}},
        {"far to the left", "ab", INT_MIN + 4, 0, {}},
        {"far below", "ab", 0, INT_MAX - 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedTarget target(32, 24, background);
        target.makeCurrent(Ombrel::drawingContext);
        Text text(c.x, c.y, 0, 0, 0, 0, true, white);
        text.font = &small;
        text.setText(c.text, true);
        text.draw();
        EXPECT_EQ(target.picture({{background, '.'}, {inked, '#'}}), boxesAt(32, 24, c.glyphs));
        EXPECT_TRUE(target.guardsIntact());
    }
}

// The alpha of the frame colour is a switch and not a strength: 0 means no box, and 128 lays the
// same opaque white as 255 would. The frame width picks the shape. 0 fills the box, 1 draws its
// edge pixels, and 3 draws a band two pixels wide outside it, in columns 6, 7, 16 and 17, with the
// inside left as background.
TEST_F(TextTest, AFrameColourWithAnyAlphaLaysAnOpaqueBoxUnderTheText)
{
    struct Case {
        const char* name;
        std::uint32_t frameColour;
        int frameWidth;
        std::string picture;
    };
    // A text "ab" at (0, 0) in an 8 × 6 box: its bounding box covers columns 8 to 15 and rows 5 to 10.
    const Case cases[] = {
        {"no box for alpha 0", 0x00FF0000u, 0,
         rows({"........................", "........................", "........................",
               "........................", "........................", "........###.###.........",
               "........###.###.........", "........###.###.........", "........###.###.........",
               "........###.###.........", "........###.###.........", "........................",
               "........................", "........................", "........................",
               "........................"})},
        {"white at alpha 128, frame width 0: a filled box", 0x80FFFFFFu, 0,
         rows({"........................", "........................", "........................",
               "........................", "........................", "........########........",
               "........########........", "........########........", "........########........",
               "........########........", "........########........", "........................",
               "........................", "........................", "........................",
               "........................"})},
        {"frame width 1: an outline on the bounding box", 0xFF0000FFu, 1,
         rows({"........................", "........................", "........................",
               "........................", "........................", "........###+###+........",
               "........###.###+........", "........###.###+........", "........###.###+........",
               "........###.###+........", "........###+###+........", "........................",
               "........................", "........................", "........................",
               "........................"})},
        {"frame width 3: two pixels around the bounding box", 0xFF0000FFu, 3,
         rows({"........................", "........................", "........................",
               "......++++++++++++......", "......++++++++++++......", "......++###.###.++......",
               "......++###.###.++......", "......++###.###.++......", "......++###.###.++......",
               "......++###.###.++......", "......++###.###.++......", "......++++++++++++......",
               "......++++++++++++......", "........................", "........................",
               "........................"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedTarget target(24, 16, background);
        target.makeCurrent(Ombrel::drawingContext);
        Text text(0, 0, 0, 8, 6, 0, true, white, c.frameWidth);
        text.font = &small;
        text.frameColour = c.frameColour;
        // Without measuring, the box stays 8 × 6; a measure would make it 8 × 8, a full line
        // height, and move its edges away from those in the pictures.
        text.setText("ab", false);
        // The frame goes down first and the text over it, so the glyph at column 8 hides the left
        // edge of the outline in the second to last rows of the box.
        text.draw();
        // The text is white; a blue frame shows as '+', and where the frame is white it is '#' too.
        EXPECT_EQ(target.picture({{background, '.'}, {inked, '#'}, {0x000000FFu, '+'}}), c.picture);
        EXPECT_TRUE(target.guardsIntact());
    }
}

// The fields get distinct values where their types allow it, so that a clone that swaps or drops
// one fails the comparison. Both classes must clone to their own type, or the casts below would be
// wrong.
TEST_F(TextTest, TextsAndRectanglesDrawTheirOwnWayAndCloneEveryField)
{
    // The arguments run x, y, depth, width, height, tag, visible, colour, frameWidth, tag2,
    // rotation, hitMode and colourKey, as the comparisons with the copy show.
    Text text(3, 4, 5, 6, 7, 8, false, 0xFF123456u, 2, 9, 90, 0, 0xFF00FF00u);
    text.font = &small;
    // Written straight to the field and not through setText(), so no measure replaces the width of
    // 6 and the height of 7.
    text.text = "copy";
    text.verticalAlignment = 1;
    text.horizontalAlignment = -1;
    text.frameColour = 0x80808080u;
    text.wordBreak = true;
    text.opacity = 7;
    text.setName("label");
    Kestrum::Object* object = text.clone();
    auto* copy = static_cast<Text*>(object);
    EXPECT_STREQ(copy->className(), "Text");
    EXPECT_EQ(copy->surfaceMode(), Ombrel::drawingContext);
    EXPECT_STREQ(copy->name(), "label");
    // The copy points to the same font and does not get one of its own, so the font has to outlive
    // both texts.
    EXPECT_EQ(copy->font, &small);
    EXPECT_STREQ(copy->text.chars(), "copy");
    EXPECT_EQ(std::make_tuple(copy->x, copy->y, copy->depth, copy->width, copy->height, copy->tag, copy->visible),
              std::make_tuple(3, 4, 5, 6, 7, 8, false));
    EXPECT_EQ(std::make_tuple(copy->colour, copy->frameWidth, copy->tag2, copy->rotation, copy->hitMode,
                              copy->colourKey, copy->opacity),
              std::make_tuple(0xFF123456u, 2, 9, 90, 0, 0xFF00FF00u, std::uint8_t{7}));
    EXPECT_EQ(std::make_tuple(copy->verticalAlignment, copy->horizontalAlignment, copy->frameColour, copy->wordBreak),
              std::make_tuple(1, -1, 0x80808080u, true));
    EXPECT_EQ(copy->layer, nullptr);
    // The pointer is used again for the rectangle's clone, so the text's clone must be deleted
    // first.
    delete object;

    Rectangle rectangle(1, 2, 3, 4, 5, 6, true, 0x80FF0000u, -3);
    rectangle.scale = 50.0;
    object = rectangle.clone();
    auto* box = static_cast<Rectangle*>(object);
    EXPECT_STREQ(box->className(), "Rectangle");
    EXPECT_EQ(box->surfaceMode(), Ombrel::lockedPixels);
    EXPECT_EQ(std::make_tuple(box->x, box->y, box->depth, box->width, box->height, box->colour, box->frameWidth),
              std::make_tuple(1, 2, 3, 4, 5, 0x80FF0000u, -3));
    EXPECT_EQ(box->scale, 50.0);
    delete object;
}

// No backend here: rectangles need no fonts and write into the pixels of the target. The target
// belongs to the fixture, so the rows of one test share it and each must fill it again.
class RectangleTest : public ::testing::Test {
protected:
    // A 10 × 8 target; a graphic at (0, 0) is centred on (5, 4).
    GuardedTarget target{10, 8, background};
    // Draws one rectangle and returns the target as characters: '.' untouched, '#' the colour
    // written as it is, 'o' blended once and '2' blended twice. Telling 'o' from '2' is what
    // exposes a pixel that two bands of a frame both cover.
    std::string drawn(int x, int y, int w, int h, std::uint32_t colour, int frameWidth)
    {
        target.makeCurrent(Ombrel::lockedPixels);
        Rectangle rectangle(x, y, 0, w, h, 0, true, colour, frameWidth);
        rectangle.draw();
        // For half red over the background this is 0xFF870F17; red, for example, is (16 × 127 +
        // 255 × 128) >> 8 = 135. A second blend gives 0xFFC2070B.
        const std::uint32_t once = blend(background, colour);
        return target.picture({{background, '.'}, {colour, '#'}, {once, 'o'}, {blend(once, colour), '2'}});
    }

    // The expected blend of colour c over pixel d, worked out apart from the engine's own. The top
    // byte of d is kept, and the loop mixes the three colour bytes by the alpha of c.
    static std::uint32_t blend(std::uint32_t d, std::uint32_t c)
    {
        const std::uint32_t a = c >> 24;
        std::uint32_t result = d & 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8) {
            // The shift by 8 divides by 256 and not by 255, so results run slightly low: at alpha
            // 255 a byte of 255 would come out as 254.
            result |= (((d >> shift & 0xFFu) * (255 - a) + (c >> shift & 0xFFu) * a) >> 8) << shift;
        }
        return result;
    }
};

// A negative frame width puts the band outside the box, a positive one inside. The 2 × 2 box at
// columns 4 and 5 with -3 covers columns 1 to 8 and leaves its inside alone. Side bands run
// between the top and bottom bands, so corners blend once. In a box 3 high with frame 2 the top
// and bottom bands share the middle row, blended twice, and the sides have a height of 3 - 4 = -1
// and vanish. Odd sizes round outward: 5 wide starts at column 5 - 3 = 2.
TEST_F(RectangleTest, RectanglesFillOrFrameTheBoxThatPicturesGet)
{
    struct Case {
        const char* name;
        int x, y, w, h;
        std::uint32_t colour;
        int frameWidth;
        std::string picture;
    };
    constexpr std::uint32_t red = 0xFFFF0000u;
    constexpr std::uint32_t halfRed = 0x80FF0000u;
    const Case cases[] = {
        {"alpha 0 draws nothing", 0, 0, 4, 2, 0x00FF0000u, 0,
         rows({"..........", "..........", "..........", "..........", "..........", "..........", "..........",
               ".........."})},
        {"alpha 255, filled: an opaque block, odd sizes a pixel to the left and up", 0, 0, 5, 3, red, 0,
         rows({"..........", "..........", "..#####...", "..#####...", "..#####...", "..........", "..........",
               ".........."})},
        {"alpha 128 blends", 1, 1, 2, 2, halfRed, 0,
         rows({"..........", "..........", "..........", "..........", ".....oo...", ".....oo...", "..........",
               ".........."})},
        {"frame width -3: a band around, the inside untouched", 0, 0, 2, 2, red, -3,
         rows({".########.", ".########.", ".########.", ".###..###.", ".###..###.", ".########.", ".########.",
               ".########."})},
        {"frame width 1: an outline inside", 0, 0, 6, 4, red, 1,
         rows({"..........", "..........", "..######..", "..#....#..", "..#....#..", "..######..", "..........",
               ".........."})},
        {"frame width 2 at alpha 128: bands inside, corners blended once", 0, 0, 6, 6, halfRed, 2,
         rows({"..........", "..oooooo..", "..oooooo..", "..oo..oo..", "..oo..oo..", "..oooooo..", "..oooooo..",
               ".........."})},
        {"lower than twice the frame: top and bottom overlap, no sides", 0, 0, 6, 3, halfRed, 2,
         rows({"..........", "..........", "..oooooo..", "..222222..", "..oooooo..", "..........", "..........",
               ".........."})},
        {"past the left edge", -5, 0, 4, 2, red, 0,
         rows({"..........", "..........", "..........", "##........", "##........", "..........", "..........",
               ".........."})},
        {"past the right edge", 4, 0, 4, 2, red, 0,
         rows({"..........", "..........", "..........", ".......###", ".......###", "..........", "..........",
               ".........."})},
        {"past the top edge", 0, -4, 4, 2, red, 0,
         rows({"...####...", "..........", "..........", "..........", "..........", "..........", "..........",
               ".........."})},
        {"past the bottom edge", 0, 4, 4, 2, red, 0,
         rows({"..........", "..........", "..........", "..........", "..........", "..........", "..........",
               "...####..."})},
        {"over the whole target", 0, 0, 40, 40, red, 0,
         rows({"##########", "##########", "##########", "##########", "##########", "##########", "##########",
               "##########"})},
        {"a frame outside past every edge", 0, 0, 8, 6, red, -3,
         rows({"##########", "#........#", "#........#", "#........#", "#........#", "#........#", "#........#",
               "##########"})},
        {"far away", INT_MAX - 2, INT_MIN + 2, 8, 6, red, -3,
         rows({"..........", "..........", "..........", "..........", "..........", "..........", "..........",
               ".........."})},
        {"a negative size", 0, 0, -4, 3, red, 0,
         rows({"..........", "..........", "..........", "..........", "..........", "..........", "..........",
               ".........."})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the row before has drawn, as blending and the '.' pixels both depend on the
        // background.
        target.fill(background);
        EXPECT_EQ(drawn(c.x, c.y, c.w, c.h, c.colour, c.frameWidth), c.picture);
        EXPECT_TRUE(target.guardsIntact());
    }
}

// Below alpha 255 each colour byte becomes (old × (255 - a) + new × a) >> 8: 0x20 under white at
// 128 gives (32 × 127 + 255 × 128) >> 8 = 143, or 0x8F. At alpha 1 over black, 255 >> 8 is 0, so
// nothing shows. Alpha 255 is a plain write that replaces the top byte too.
TEST_F(RectangleTest, FillRectBlendsEachColourByteAndKeepsTheTopByteBelowFullAlpha)
{
    struct Case {
        const char* name;
        std::uint32_t before, colour, after;
    };
    const Case cases[] = {
        {"alpha 128 over a dark pixel", 0xFF204060u, 0x80FFFFFFu, 0xFF8F9FAFu},
        {"alpha 1 barely shows", 0x00000000u, 0x01FFFFFFu, 0x00000000u},
        {"alpha 254 of black keeps the top byte", 0x12FFFFFFu, 0xFE000000u, 0x12000000u},
        {"alpha 255 writes the colour with its alpha", 0x00000000u, 0xFF123456u, 0xFF123456u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target.fill(c.before);
        target.makeCurrent(Ombrel::lockedPixels);
        // The rectangle is given by its top left corner and its size, here the pixels (3, 2) and
        // (4, 2). The pixels to the right and below must keep their value, which catches a range
        // that runs one too far.
        Ombrel::fillRect(3, 2, 2, 1, c.colour);
        EXPECT_EQ(target.at(3, 2), c.after);
        EXPECT_EQ(target.at(4, 2), c.after);
        EXPECT_EQ(target.at(5, 2), c.before);
        EXPECT_EQ(target.at(3, 3), c.before);
    }
}

} // namespace
