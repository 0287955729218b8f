// Placement, clipping, scaling, turning and the per-pixel operations of the
// blitter on tiny pictures and small targets.
#include "engine/blitter/blit32.h"
#include "tests/engine/blitter/picture_fixture.h"
#include "tests/engine/blitter/reference_blitter.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace BlitTest;

// Runs blits through Ombrel::setBlitSource and checks the target memory afterwards. Most tests
// take the same path: a Description of pixels is coded into Resources by make, source() turns
// these into a BlitSource, the test changes its size, rotation or opacity, and the blit is drawn
// on a Target prefilled with one colour. Expected pixels come from worked tables, from a second
// draw that must agree, or from the reference blitter. The fill colour doubles as the mark for
// "not drawn", so test pictures must not produce it. The last test stays with the parser and
// expects it to throw.
constexpr std::uint32_t background = 0x80204060;

// Pixel (x, y) of the picture is 0xFF00yyxx, so a target pixel names its source.
Description numbered(int width, int height)
{
    // Filled row by row from the top, which is the order the expected pixel lists below rely on. A
    // pixel names its source uniquely only while the width is at most 256 or the height is 1:
    // column 256 of row 0 gives the same value as column 0 of row 1.
    std::vector<std::uint32_t> values;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            values.push_back(0xFF000000u | static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x));
        }
    }
    return solid(width, height, 32, values);
}

Resources numberedPicture(int width, int height, int kind = raw)
{
    // The kind picks how the same pixels are coded, so one table of expectations can be run
    // against raw and both run-length forms.
    Make m;
    m.kind = kind;
    return make(numbered(width, height), m);
}

// The bounding box of the target pixels that differ from the background.
struct Box {
    // The defaults are what drawnBox gives for an untouched target, so a test for "nothing drawn"
    // needs to look at the width alone.
    int left = -1;
    int top = -1;
    int width = 0;
    int height = 0;
};

Box drawnBox(const Target& t)
{
    // The minimums start past the far edges and the maximums before the near ones, so the first
    // differing pixel sets all four.
    int x0 = t.width;
    int y0 = t.height;
    int x1 = -1;
    int y1 = -1;
    for (int y = 0; y < t.height; ++y) {
        for (int x = 0; x < t.width; ++x) {
            // A pixel drawn in exactly the background colour would go unseen. Numbered pictures
            // copied unblended cannot do this: their top byte is 0xFF, the background's is 0x80.
            if (t.at(x, y) != background) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) {
        return {};
    }
    // The maximums are inclusive, hence the + 1: columns 270 to 369 give a width of 100.
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Draws the blit on the background with the blitter and with the reference
// blitter, expects the same pixels, and gives the blitter's target.
Target drawnLikeTheReference(const Ombrel::BlitSource& s, int width, int height)
{
    // Both targets start from the same background, so the comparison also catches a pixel that
    // only one of the two blitters leaves alone.
    Target expected(width, height, background);
    referenceBlit(s, expected.view());
    Target t(width, height, background);
    Ombrel::setBlitSource(s, t.view());
    // A mismatch does not end the test, so the target is still returned and the caller's own check
    // on it runs as well.
    EXPECT_EQ(t.pixels, expected.pixels);
    return t;
}

void expectDrawnBox(const Target& t, const Box& expected)
{
    // The four sides are compared one by one, so a failure tells a wrong position from a wrong
    // size.
    const Box box = drawnBox(t);
    EXPECT_EQ(box.left, expected.left);
    EXPECT_EQ(box.top, expected.top);
    EXPECT_EQ(box.width, expected.width);
    EXPECT_EQ(box.height, expected.height);
}

TEST(Blit32, PlacesThePictureByItsCentre)
{
    // The box follows from (target - picture) / 2 + offset on each axis. For 101 columns on 640
    // that is 539 / 2 = 269, and for the moved picture 270 - 30 = 240 and 215 + 12 = 227.
    struct Case {
        const char* name;
        int targetWidth;
        int targetHeight;
        int width;
        int height;
        int x;
        int y;
        Box box;
    };
    const Case cases[] = {
        {"100 x 50 at the centre of 640 x 480", 640, 480, 100, 50, 0, 0, {270, 215, 100, 50}},
        {"101 wide: the halving rounds down", 640, 480, 101, 50, 0, 0, {269, 215, 101, 50}},
        {"moved by its offsets", 640, 480, 100, 50, -30, 12, {240, 227, 100, 50}},
        {"at the left edge exactly", 16, 12, 4, 2, -6, 0, {0, 5, 4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Resources r = numberedPicture(c.width, c.height);
        Target t(c.targetWidth, c.targetHeight, background);
        Ombrel::setBlitSource(r.source(c.x, c.y), t.view());
        expectDrawnBox(t, c.box);
    }
}

// Centring rounds toward zero: a picture wider than the target by an odd
// amount hangs over the right edge by the extra pixel, not the left.
TEST(Blit32, PicturesWiderThanTheTargetRoundTheirCentringTowardZero)
{
    struct Case {
        int width;
        std::uint32_t atColumn0;    // the source column shown at target column 0
    };
    // The start column is (16 - width) / 2 in integer division. Width 17 gives -1 / 2 = 0, so
    // column 0 still shows; 19 gives -3 / 2 = -1 and 21 gives -5 / 2 = -2. Rounding down instead
    // would fail the cases 17, 19 and 21.
    const Case cases[] = {{15, 0}, {16, 0}, {17, 0}, {18, 1}, {19, 1}, {21, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const Resources r = numberedPicture(c.width, 1);
        Target t(16, 1, background);
        Ombrel::setBlitSource(r.source(), t.view());
        EXPECT_EQ(t.at(0, 0), 0xFF000000u | c.atColumn0);
    }
}

// The picture 20 x 20 on 16 x 12 starts at (-2, -4) when centred.
TEST(Blit32, ClippingShowsTheSourcePixelsThatLieOnTheTarget)
{
    struct Case {
        const char* name;
        int x;
        int y;
        int targetX;    // a target pixel and the source pixel it must show
        int targetY;
        int sourceX;
        int sourceY;
    };
    // Each pair comes from adding the offset to the centred start. With x = -8 the picture starts
    // at -2 - 8 = -10, so target column 0 shows source column 10; with x = 8 it starts at 6, so
    // target column 15 shows 15 - 6 = 9.
    const Case cases[] = {
        {"10 past the left edge: column 10 at target column 0", -8, 4, 0, 0, 10, 0},
        {"10 past the right edge: column 9 at target column 15", 8, 4, 15, 0, 9, 0},
        {"10 past the top: row 10 at target row 0", 0, -6, 0, 0, 2, 10},
        {"10 past the bottom: row 9 at target row 11", 0, 6, 0, 11, 2, 9},
    };
    // Run-length rows have to be walked to reach a clipped column or row, where raw ones can be
    // indexed, so each coding gets all four clips.
    for (const int kind : {raw, runLength, runLength16}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", coding " + std::to_string(kind));
            const Resources r = numberedPicture(20, 20, kind);
            Target t(16, 12, background);
            Ombrel::setBlitSource(r.source(c.x, c.y), t.view());
            EXPECT_EQ(t.at(c.targetX, c.targetY),
                0xFF000000u | static_cast<std::uint32_t>(c.sourceY) << 8 | static_cast<std::uint32_t>(c.sourceX));
        }
    }
}

// A run-length picture clipped by 3 columns shows exactly columns 3 and up.
TEST(Blit32, RunLengthClippedLeftShowsTheColumnsFromTheClipOn)
{
    Description d = numbered(8, 1);
    // The clip at 3 falls inside the first run, columns 1 to 3: two of its pixels must be passed
    // over and the third drawn at target column 0. The gap at column 4 then checks that the
    // position is still right after the split run.
    d.drawn = {0, 1, 1, 1, 0, 1, 1, 1};
    Make m;
    m.kind = runLength;
    const Resources r = make(d, m);
    Target t(8, 1, background);
    Ombrel::setBlitSource(r.source(-3, 0), t.view());
    const std::vector<std::uint32_t> expected = {0xFF000003, background, 0xFF000005, 0xFF000006, 0xFF000007,
        background, background, background};
    EXPECT_EQ(t.pixels, expected);
}

// Column i of a picture drawn n wide from m columns takes (0x8000 + i × s) >> 16.
TEST(Blit32, ScalingMapsColumnsWithBothEndsExact)
{
    struct Case {
        int drawn;
        int source;
        std::vector<int> columns;   // all drawn columns, or empty: only the ends are checked
    };
    // For 2 columns drawn 4 wide the step is 65536 / 3 = 0x5555. Column 1 gives 0x8000 + 0x5555 =
    // 0xD555, source 0; column 2 gives 0x12AAA, source 1; column 3 gives 0x17FFF, still source 1.
    // The 0x8000 is the half that rounds to the nearest column.
    const Case cases[] = {
        {4, 2, {0, 0, 1, 1}},
        {2, 4, {0, 3}},
        {3, 3, {0, 1, 2}},
        {1, 5, {0}},
        {5, 1, {0, 0, 0, 0, 0}},
        {7, 3, {0, 0, 1, 1, 1, 2, 2}},
        {640, 3, {}},
        {3, 640, {0, 320, 639}},
        {639, 640, {}},
        {641, 640, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " columns drawn " + std::to_string(c.drawn) + " wide");
        const Resources r = numberedPicture(c.source, 1, raw);
        Target t(c.drawn, 1, background);
        Ombrel::BlitSource s = r.source();
        // Only the drawn width changes; the pixel map keeps its own, and the difference between
        // the two is what asks for scaling.
        s.width = c.drawn;
        Ombrel::setBlitSource(s, t.view());
        // Sixteen bits are kept because the sources here run to 640 columns, past what the low
        // byte holds. With a single row the upper of the two bytes carries no row number.
        const auto column = [&](int i) { return static_cast<int>(t.at(i, 0) & 0xFFFF); };
        EXPECT_EQ(column(0), 0);
        // A single drawn column cannot be both ends. It shows source column 0, as the case of 5
        // columns drawn 1 wide expects.
        if (c.drawn > 1) {
            EXPECT_EQ(column(c.drawn - 1), c.source - 1);
        }
        for (std::size_t i = 0; i < c.columns.size(); ++i) {
            EXPECT_EQ(column(static_cast<int>(i)), c.columns[i]) << "column " << i;
        }
    }
    // The arguments are the drawn size, then the source size. The step is ((source - 1) << 16) /
    // (drawn - 1), so a drawn size of 1 needs its own answer, 0, to avoid dividing by zero.
    EXPECT_EQ(Ombrel::Blit32::scaleStep(4, 2), 0x5555);
    EXPECT_EQ(Ombrel::Blit32::scaleStep(1, 9), 0);
    EXPECT_EQ(Ombrel::Blit32::scaleStep(9, 1), 0);
}

TEST(Blit32, QuarterTurnsMovePixelsClockwise)
{
    // The 3 x 2 picture  a b c  turned.
    //                    d e f
    const std::uint32_t a = 0xFF000000, b = 0xFF000001, c = 0xFF000002;
    const std::uint32_t d = 0xFF000100, e = 0xFF000101, f = 0xFF000102;
    struct Case {
        int rotation;
        int width;
        int height;
        std::vector<std::uint32_t> pixels;
    };
    // After 90 degrees the left column, read from the bottom up, becomes the top row: d a, then e
    // b, then f c. The target has exactly the turned size, so no background may remain.
    const Case cases[] = {
        {90, 2, 3, {d, a, e, b, f, c}},
        {180, 3, 2, {f, e, d, c, b, a}},
        {270, 2, 3, {c, f, b, e, a, d}},
    };
    for (const int kind : {raw, runLength, runLength16}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::to_string(k.rotation) + ", coding " + std::to_string(kind));
            const Resources r = numberedPicture(3, 2, kind);
            Target t(k.width, k.height, background);
            Ombrel::BlitSource s = r.source();
            s.rotation = k.rotation;
            Ombrel::setBlitSource(s, t.view());
            EXPECT_EQ(t.pixels, k.pixels);
        }
    }
}

TEST(Blit32, ATurnedPictureCoversItsTurnedSize)
{
    const Resources r = numberedPicture(30, 10);
    struct Case {
        int rotation;
        Box box;
    };
    // The source keeps its unturned 30 x 10 and the centring uses the turned size: at 90 degrees
    // (40 - 10) / 2 = 15 and (40 - 30) / 2 = 5.
    const Case cases[] = {{90, {15, 5, 10, 30}}, {180, {5, 15, 30, 10}}, {270, {15, 5, 10, 30}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        Target t(40, 40, background);
        Ombrel::BlitSource s = r.source();
        s.rotation = c.rotation;
        Ombrel::setBlitSource(s, t.view());
        expectDrawnBox(t, c.box);
    }
}

TEST(Blit32, DrawsNothingForPicturesItCannotDraw)
{
    const Resources picture = numberedPicture(4, 3);
    Make marker;
    marker.kind = runLength;
    Resources markerPicture = make(numbered(4, 3), marker);
    // The coding is changed after parsing, on a pixel map that is otherwise valid, so it is the
    // blitter itself that meets the unknown value.
    markerPicture.pixelmap->coding = 3;
    Make indexed;
    indexed.palette = {0xFF112233};
    const Resources noPalette = make(solid(2, 2, 8, {0, 0, 0, 0}), indexed);
    struct Case {
        const char* name;
        // A function rather than a ready source, so that each case changes its own fresh copy and
        // leaves the shared resources as they were.
        std::function<Ombrel::BlitSource()> source;
    };
    // Centred, the 4 x 3 picture starts at (1, 1) on the 6 x 5 target, so x = -10 puts it at -9 to
    // -6 and y = 8 at row 9. The far offsets lie some 647 from the ends of the int range, which
    // leaves room for adding the start and the size.
    const Case cases[] = {
        {"turned 45 degrees", [&] { auto s = picture.source(); s.rotation = 45; return s; }},
        {"turned -90 degrees", [&] { auto s = picture.source(); s.rotation = -90; return s; }},
        {"turned 360 degrees", [&] { auto s = picture.source(); s.rotation = 360; return s; }},
        {"coding 3", [&] { return markerPicture.source(); }},
        {"coding 3 turned", [&] { auto s = markerPicture.source(); s.rotation = 90; return s; }},
        {"8-bit without a palette", [&] { auto s = noPalette.source(); s.palette = nullptr; return s; }},
        {"no pixel map", [&] { auto s = picture.source(); s.pixelmap = nullptr; return s; }},
        {"width 0", [&] { auto s = picture.source(); s.width = 0; return s; }},
        {"height 0", [&] { auto s = picture.source(); s.height = 0; return s; }},
        {"negative width", [&] { auto s = picture.source(); s.width = -5; return s; }},
        {"wholly off the left", [&] { return picture.source(-10, 0); }},
        {"wholly off the bottom", [&] { return picture.source(0, 8); }},
        {"far off, no overflow", [&] { return picture.source(2147483000, -2147483000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target t(6, 5, background);
        Ombrel::setBlitSource(c.source(), t.view());
        EXPECT_EQ(drawnBox(t).width, 0);
    }
}

// One 32-bit pixel drawn over one target pixel.
struct PixelCase {
    const char* name;
    std::uint32_t source;
    std::uint32_t target;
    bool alphaFlag;
    int kind;
    int drawnWidth;          // 1: unscaled, 2: scaled
    // At 0 the pixel's own alpha decides, where the flag is set; any other value here is one
    // weight for the whole picture. It is narrowed to 8 bits before drawing, so keep it within
    // 255.
    unsigned opacity;
    std::uint32_t expected;  // in target column 0
};

TEST(Blit32, PerPixelOperations)
{
    // A blended byte is (source × a + target × (255 - a)) >> 8. Red at 128 over blue gives 255 ×
    // 128 >> 8 = 127 for red and 255 × 127 >> 8 = 126 for blue. The weights add up to 255 but the
    // shift divides by 256, which is why even full weight loses one: 255 × 255 >> 8 = 254.
    const PixelCase cases[] = {
        {"alpha 0 leaves the target as it was", 0x00FFFFFF, 0x11223344, true, raw, 1, 0, 0x11223344},
        {"alpha 255 is copied whole", 0xFF102030, 0x11223344, true, raw, 1, 0, 0xFF102030},
        {"red at 128 over blue: 126, 0, 127, top byte kept", 0x80FF0000, 0x000000FF, true, raw, 1, 0, 0x007F007E},
        {"scaled, alpha 0 darkens each byte v to (255 v) >> 8", 0x00000000, 0x7F01FF80, true, raw, 2, 0,
            0x7F00FE7F},
        {"run-length, alpha 0 darkens too", 0x00000000, 0x7F01FF80, true, runLength, 1, 0, 0x7F00FE7F},
        {"alpha 254 gives c - 1 for c = 255 over 0", 0xFEFFFFFF, 0x00000000, true, raw, 1, 0, 0x00FDFDFD},
        {"without the flag alpha is copied too", 0x00102030, 0x11223344, false, raw, 1, 0, 0x00102030},
        {"opacity 128 ignores the pixel's alpha", 0x00FF0000, 0x000000FF, true, raw, 1, 128, 0x007F007E},
        {"opacity 255 is weight 255, not a copy", 0xFFFFFFFF, 0x12000000, false, raw, 1, 255, 0x12FEFEFE},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Make m;
        m.kind = c.kind;
        m.alphaFlag = c.alphaFlag;
        const Resources r = make(solid(1, 1, 32, {c.source}), m);
        Target t(c.drawnWidth, 1, c.target);
        Ombrel::BlitSource s = r.source();
        s.width = c.drawnWidth;
        s.opacity = static_cast<std::uint8_t>(c.opacity);
        Ombrel::setBlitSource(s, t.view());
        EXPECT_EQ(t.at(0, 0), c.expected);
    }
}

// A row of width 5 coded skip 2, run 3 with the indexes 5, 6, 7.
TEST(Blit32, EightBitRunLengthRowWritesItsRunThroughThePalette)
{
    std::vector<std::uint32_t> palette(8);
    for (int i = 0; i < 8; ++i) {
        palette[static_cast<std::size_t>(i)] = 0xFF000000u | static_cast<std::uint32_t>(i) * 0x111111u;
    }
    Resources r;
    // The record is written out by hand instead of through make, so the test fixes the byte layout
    // itself: skip count, run count, then one index per pixel of the run.
    r.pixelmap = parsed<Ombrel::Pixelmap>(pictureRecord(5, 1, 8, runLength, {2, 3, 5, 6, 7}), "row");
    r.palette = parsed<Ombrel::Palette>(Assets::paletteRecord("row", palette, false), "row");
    Target t(5, 1, background);
    Ombrel::setBlitSource(r.source(), t.view());
    const std::vector<std::uint32_t> expected = {background, background, palette[5], palette[6], palette[7]};
    EXPECT_EQ(t.pixels, expected);
}

// An image with opacity and an alpha map is blended at the opacity everywhere.
TEST(Blit32, OpacityIgnoresTheAlphaMap)
{
    Description d = solid(4, 1, 8, {1, 1, 1, 1});
    // If the map were used, the four columns would come out different; at opacity 128 red over
    // blue gives 0x007F007E in all of them.
    d.opacity = {0, 60, 200, 255};
    for (const int kind : {raw, runLength, runLength16}) {
        SCOPED_TRACE(kind);
        Make m;
        m.kind = kind;
        m.alphaFlag = true;
        m.alphaMap = true;
        m.palette = {0xFF000000, 0xFFFF0000};
        const Resources r = make(d, m);
        Target t(4, 1, 0x000000FF);
        Ombrel::BlitSource s = r.source();
        s.opacity = 128;
        Ombrel::setBlitSource(s, t.view());
        EXPECT_EQ(t.pixels, std::vector<std::uint32_t>(4, 0x007F007E));
    }
}

// Past 32767 drawn columns the column map still covers every visible column,
// and past 65536 the far end stays on the last source column.
TEST(Blit32, VeryWideScalesDrawTheirVisibleColumns)
{
    struct Case {
        const char* name;
        int sourceWidth;
        int drawnWidth;
        int x;              // offset: which part of the drawn width lies on the target
    };
    // The offsets bring one end of the picture onto the 16 columns. 40000 wide starts at (16 -
    // 40000) / 2 = -19992, so +19992 shows drawn columns 0 to 15 and -19992 shows 39984 to 39999.
    const Case cases[] = {
        {"40000 drawn, left end", 7, 40000, 19992, },
        {"40000 drawn, right end", 7, 40000, -19992},
        {"100000 drawn from 1000, right end", 1000, 100000, -49992},
        {"66166 drawn from 1000, right end", 1000, 66166, -33075},
        {"66166 drawn from 1000, the middle", 1000, 66166, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Resources r = numberedPicture(c.sourceWidth, 2);
        Ombrel::BlitSource s = r.source(c.x, 0);
        s.width = c.drawnWidth;
        // Agreement with the reference alone would also hold if both drew nothing; a width of 16
        // shows that the drawing reaches both edges of the target.
        EXPECT_EQ(drawnBox(drawnLikeTheReference(s, 16, 2)).width, 16);
    }
    // The step of 40000 source columns needs more than 32 bits before the division.
    const std::int64_t step = Ombrel::Blit32::scaleStep(20000, 40000);
    // Here 39999 << 16 is 2621374464, past the signed 32-bit limit, and the step comes to 131075.
    // The product 19999 × 131075 passes that limit too, so step is held in 64 bits.
    EXPECT_EQ((0x8000 + 19999 * step) >> 16, 39999);
}

// Source sizes past 32768 overflow 32-bit arithmetic in (m - 1) << 16 and in r × s.
TEST(Blit32, LargeSourcesScaleWithoutOverflow)
{
    struct Case {
        const char* name;
        int width;
        int height;
        int drawnWidth;
        int drawnHeight;
        int x;
        int y;
    };
    const Case cases[] = {
        {"40000 columns drawn 20000 wide, right end", 40000, 1, 20000, 1, -9992, 0},
        {"40000 rows drawn 20000 high, bottom end", 1, 40000, 1, 20000, 0, -9994},
        {"40000 rows drawn 3 high", 1, 40000, 1, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> values(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The indexes repeat every 251 pixels. As 251 is an odd prime, a position wrong by a
            // power of two lands on a different index and so shows in the comparison.
            values[i] = static_cast<std::uint32_t>(i % 251);
        }
        Make m;
        m.palette.resize(256);
        for (std::size_t i = 0; i < 256; ++i) {
            m.palette[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x010203u);
        }
        const Resources r = make(solid(c.width, c.height, 8, values), m);
        Ombrel::BlitSource s = r.source(c.x, c.y);
        s.width = c.drawnWidth;
        s.height = c.drawnHeight;
        // The row cases are one column wide, so being above zero is the most that can be asked of
        // all the cases.
        EXPECT_GT(drawnBox(drawnLikeTheReference(s, 16, 12)).width, 0);
    }
}

// An 8-bit picture flagged for alpha without a usable alpha map is drawn
// opaque, by every loop: copied through the palette.
TEST(Blit32, EightBitAlphaFlagWithoutAlphaMapDrawsOpaque)
{
    Description d = solid(5, 3, 8, {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3});
    // The gaps let the run-length cases also show that skipped pixels stay skipped when the flag
    // is set.
    d.drawn = {1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1};
    struct Case {
        const char* name;
        int kind;
        bool shortMap;      // an alpha map shorter than the pixel stream
        int drawnWidth;
        int rotation;
    };
    const Case cases[] = {
        {"raw", raw, false, 5, 0},
        {"raw, scaled", raw, false, 9, 0},
        {"raw, turned", raw, false, 5, 90},
        {"run-length", runLength, false, 5, 0},
        {"run-length 16, scaled", runLength16, false, 8, 0},
        {"run-length, turned", runLength, false, 5, 180},
        {"raw with an alpha map too short", raw, true, 5, 0},
        {"run-length with an alpha map too short", runLength, true, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make m;
        m.kind = c.kind;
        m.alphaFlag = true;
        // The third entry has a top byte of 0x7F: drawn opaque it must arrive unchanged, whereas
        // blending by that byte would mix in the background.
        m.palette = {0xFF000000, 0xFF0000FF, 0x7F00FF00, 0xFFFF0000};
        Resources r = make(d, m);
        if (c.shortMap) {
            // Three bytes of map stand against 15 pixels, so reading it alongside the pixel stream
            // would run past its end.
            r.alpha = parsed<Ombrel::Alpha>(alphaMapRecord(5, 3, c.kind, {0, 0, 0}), "short");
        }
        Ombrel::BlitSource s = r.source();
        s.width = c.drawnWidth;
        s.rotation = c.rotation;
        Target t(12, 8, background);
        Ombrel::setBlitSource(s, t.view());
        // The same picture without the flag.
        m.alphaFlag = false;
        const Resources plain = make(d, m);
        Ombrel::BlitSource p = plain.source();
        p.width = c.drawnWidth;
        p.rotation = c.rotation;
        Target expected(12, 8, background);
        Ombrel::setBlitSource(p, expected.view());
        EXPECT_EQ(t.pixels, expected.pixels);
        // Guards against two empty targets passing as equal.
        EXPECT_GT(drawnBox(t).width, 0);
    }
}

// Turned run-length pictures drawn with opacity leave their skipped pixels
// untouched, as unturned ones do; raw ones blend every pixel.
TEST(Blit32, TurnedPicturesWithOpacityLeaveGapsUntouched)
{
    Description d = numbered(3, 2);
    d.drawn = {1, 0, 1, 0, 1, 1};
    struct Case {
        const char* name;
        int kind;
        bool alphaFlag;
        int rotation;
    };
    const Case cases[] = {
        {"run-length turned 90", runLength, false, 90},
        {"run-length with alpha turned 180", runLength, true, 180},
        {"run-length 16 turned 270", runLength16, false, 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make m;
        m.kind = c.kind;
        m.alphaFlag = c.alphaFlag;
        const Resources r = make(d, m);
        Ombrel::BlitSource s = r.source();
        s.rotation = c.rotation;
        s.opacity = 100;
        Target t(4, 4, background);
        Ombrel::setBlitSource(s, t.view());
        int untouched = 0;
        for (const std::uint32_t v : t.pixels) {
            // Counting by colour works because a blended pixel cannot match the background: its
            // low byte becomes (at most 2 × 100 + 96 × 155) >> 8 = 58, not 96.
            untouched += v == background ? 1 : 0;
        }
        // 16 target pixels, 6 under the picture of which 2 are gaps.
        EXPECT_EQ(untouched, 16 - 4);
    }
}

// A run-length row that does not add up to the width, or pixel data shorter
// than the rows need, is refused when its record is parsed: such a picture
// never reaches the blitter.
TEST(Blit32, CorruptRowsAreRefusedBeforeTheyCanBeDrawn)
{
    struct Case {
        const char* name;
        int width;
        int height;
        int bits;
        int coding;
        Bytes stream;
    };
    // Worked through: skip 1 and run 5 make 6 in a width of 4; a 32-bit run of 2 needs 8 bytes and
    // finds 6; 4 x 4 pixels of 4 bytes need 64, not 60. In the 16-bit form 255 announces a
    // two-byte count, low byte first, so 0x2D, 0x01 is 301, one past the width of 300.
    const Case cases[] = {
        {"a run passes the width", 4, 1, 8, runLength, {1, 5, 1, 2, 3, 4, 5}},
        {"a run passes the width in a later row", 2, 2, 8, runLength, {0, 2, 1, 1, 1, 2, 9, 9}},
        {"a run's pixels end early", 4, 1, 32, runLength, {0, 2, 1, 2, 3, 4, 5, 6}},
        {"the rows end early", 4, 3, 8, runLength, {4, 4}},
        {"a 16-bit count cut short", 300, 1, 8, runLength16, {255, 0x2C}},
        {"a 16-bit run passes the width", 300, 1, 8, runLength16, {0, 255, 0x2D, 0x01}},
        {"raw data short of the rows", 4, 4, 32, raw, Bytes(60, 0xFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes record = pictureRecord(c.width, c.height, c.bits, c.coding, c.stream);
        // The throw has to come from parsing, so no target or blit is set up here.
        EXPECT_THROW(parsed<Ombrel::Pixelmap>(record, "bad"), std::runtime_error);
    }
}

} // namespace
