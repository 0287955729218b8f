/*
 * Checks the geometry and colour order of a graphic without starting a display. The tests build
 * Probes of a given size, change them through their public calls and compare the numbers that come
 * out, mostly where rounding, an edge or a limit decides. On a layer, a graphic's x and y are
 * relative to its Screen, so probes meant for a moved Screen are created at absolute positions and
 * converted when they are added.
 */
#include "graphics_fixture.h"

#include <climits>
#include <cmath>

namespace {

using Ombrel::Screen;

TEST(GraphicTest, BoundingBoxIsPlacedByTheCentreAndRoundsOddSizesDown)
{
    struct Case {
        const char* name;
        int w, h, x, y;
        int screenX, screenY;     // the owning Screen's position; no layer when both 0
        int left, top, right, bottom;
    };
    // The left edge is x - w / 2 in integers and the right edge is left + w: a width of 101 at 0
    // gives -50 and 51, a width of 1 at 5 gives 5 and 6.
    const Case cases[] = {
        {"even size at the origin", 100, 50, 0, 0, 0, 0, -50, -25, 50, 25},
        {"odd size: one pixel more on the right and bottom", 101, 51, 0, 0, 0, 0, -50, -25, 51, 26},
        {"one pixel", 1, 1, 5, -5, 0, 0, 5, -5, 6, -4},
        {"empty", 0, 0, 3, 4, 0, 0, 3, 4, 3, 4},
        {"in a Screen at (10, 20)", 100, 50, 0, 0, 10, 20, -40, -5, 60, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen(c.screenX, c.screenY);
        Probe probe("p", 0, c.w, c.h, c.x + c.screenX, c.y + c.screenY);
        if (c.screenX != 0 || c.screenY != 0) {
            // Adding makes the position relative while the box stays absolute: created at 10 in a
            // Screen at 10, the probe reads x = 0 and its left edge is 10 - 50 = -40.
            screen.layer(0)->add(&probe);
            EXPECT_EQ(probe.x, c.x);
            EXPECT_EQ(probe.y, c.y);
        }
        EXPECT_EQ(probe.left(), c.left);
        EXPECT_EQ(probe.top(), c.top);
        EXPECT_EQ(probe.right(), c.right);
        EXPECT_EQ(probe.bottom(), c.bottom);
        EXPECT_EQ(probe.right() - probe.left(), c.w);
    }
}

TEST(GraphicTest, HitTestTakesTheClosedBoxTurnedForQuarterTurnsAndTheHitMode)
{
    struct Case {
        const char* name;
        int w, h, rotation, hitMode;
        bool visible, needsVisible;
        int screenX;
        int px, py;
        bool hit;
    };
    // Both edges count as hit: a width of 100 takes -50 to 50. A quarter turn swaps the sides, so
    // 100 by 20 becomes 20 by 100 and holds (5, 40) but not (40, 5).
    const Case cases[] = {
        {"centre", 100, 50, 0, -1, true, false, 0, 0, 0, true},
        {"right edge", 100, 50, 0, -1, true, false, 0, 50, 0, true},
        {"one past the right edge", 100, 50, 0, -1, true, false, 0, 51, 0, false},
        {"left edge", 100, 50, 0, -1, true, false, 0, -50, 0, true},
        {"one past the left edge", 100, 50, 0, -1, true, false, 0, -51, 0, false},
        {"bottom edge", 100, 50, 0, -1, true, false, 0, 0, 25, true},
        {"one past the bottom edge", 100, 50, 0, -1, true, false, 0, 0, 26, false},
        {"odd width: the right edge is one further", 101, 51, 0, -1, true, false, 0, 51, 26, true},
        {"odd width: but the left edge is not", 101, 51, 0, -1, true, false, 0, -51, 0, false},
        {"hit mode 0 is never hit", 100, 50, 0, 0, true, false, 0, 0, 0, false},
        {"a mask mode without a mask tests the box", 100, 50, 0, 3, true, false, 0, 50, 25, true},
        {"hidden is hit while visibility is not needed", 100, 50, 0, -1, false, false, 0, 0, 0, true},
        {"hidden is not hit when visibility is needed", 100, 50, 0, -1, false, true, 0, 0, 0, false},
        {"rotation 90 turns the box: (5, 40)", 100, 20, 90, -1, true, false, 0, 5, 40, true},
        {"rotation 90 turns the box: not (40, 5)", 100, 20, 90, -1, true, false, 0, 40, 5, false},
        {"rotation 270 turns it too", 100, 20, 270, -1, true, false, 0, 5, 40, true},
        {"rotation 180 does not", 100, 20, 180, -1, true, false, 0, 40, 5, true},
        {"the box moves with its Screen", 100, 50, 0, -1, true, false, 30, 80, 0, true},
        {"and its left edge too", 100, 50, 0, -1, true, false, 30, -21, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen(c.screenX, 0);
        Probe probe("p", 0, c.w, c.h, c.screenX, 0);
        if (c.screenX != 0) {
            screen.layer(0)->add(&probe);
        }
        probe.rotation = c.rotation;
        // Mode -1 tests the box and 0 refuses the point; 3 asks for a mask, which a Probe lacks,
        // and falls back to the box.
        probe.setHitMode(c.hitMode, c.needsVisible);
        probe.visible = c.visible;
        EXPECT_EQ(probe.hitTest(c.px, c.py), c.hit);
    }
}

TEST(GraphicTest, LoadRebuildsTheHitModeAndClearsNeedsVisible)
{
    Probe probe("p", 0, 10, 10);
    probe.setHitMode(-1, true);
    probe.visible = false;
    EXPECT_FALSE(probe.hitTest(0, 0));
    // Loading drops the needs-visible flag, so the probe, still hidden, is hit again; a caller
    // that wants the flag has to set it after load().
    probe.load();
    EXPECT_FALSE(probe.hitNeedsVisible);
    EXPECT_EQ(probe.hitMode, -1);
    EXPECT_TRUE(probe.hitTest(0, 0));
}

TEST(GraphicTest, ScaleMultipliesTheNaturalSizeAndOneHundredGivesItBack)
{
    struct Case {
        const char* name;
        int naturalW, naturalH;
        double percent;
        int w, h;
    };
    // 101 at 50 percent is 50.5 and becomes 51; 100 at 33.3 becomes 33. Results beyond int stop at
    // INT_MAX.
    const Case cases[] = {
        {"half of an odd size rounds half up", 101, 51, 50.0, 51, 26},
        {"double", 101, 51, 200.0, 202, 102},
        {"a third", 100, 10, 33.3, 33, 3},
        {"zero", 101, 51, 0.0, 0, 0},
        {"infinite is held within int", 10, 10, INFINITY, INT_MAX, INT_MAX},
        {"not a number gives 0", 10, 10, NAN, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe probe("p", 0, c.naturalW, c.naturalH);
        const double set = probe.setBaseScale(c.percent);
        // NaN is not equal to itself, so comparing it would fail whatever was returned.
        if (!std::isnan(c.percent)) {
            EXPECT_EQ(set, c.percent);
        }
        EXPECT_EQ(probe.width, c.w);
        EXPECT_EQ(probe.height, c.h);
        // 100 brings back the natural size even from a width of 0, so that size is kept apart from
        // width and height; baseScale keeps the earlier percent.
        probe.setScale(100.0);
        EXPECT_EQ(probe.width, c.naturalW);
        EXPECT_EQ(probe.height, c.naturalH);
        EXPECT_EQ(probe.scale, 100.0);
        if (!std::isnan(c.percent)) {
            EXPECT_EQ(probe.baseScale, c.percent);
        }
    }
}

TEST(GraphicTest, ScaleToFitTakesTheSmallerQuotientAndSkipsEmptyAxes)
{
    struct Case {
        const char* name;
        int naturalW, naturalH, fitW, fitH;
        double scale;
        int w, h;
    };
    // For 100 by 50 into 25 by 100 the quotients are 0.25 and 2; the smaller wins, and 50 * 0.25 =
    // 12.5 rounds to 13. An axis of natural size 0 is skipped, as it would mean dividing by zero.
    const Case cases[] = {
        {"the height limits", 100, 50, 100, 25, 50.0, 50, 25},
        {"the width limits", 100, 50, 25, 100, 25.0, 25, 13},
        {"no width: the height alone", 0, 10, 50, 5, 50.0, 0, 5},
        {"no size at all: unchanged", 0, 0, 50, 5, 100.0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe probe("p", 0, c.naturalW, c.naturalH);
        probe.scaleToFit(c.fitW, c.fitH);
        EXPECT_EQ(probe.scale, c.scale);
        EXPECT_EQ(probe.width, c.w);
        EXPECT_EQ(probe.height, c.h);
    }
}

TEST(GraphicTest, MoveTowardStepsAtLeastAPixelAndNeverOvershoots)
{
    struct Case {
        const char* name;
        int x, y, tx, ty;
        double percent;
        int endX, endY, returned;
    };
    // From -5 to 0 at 50 percent the step is 2.5: the position -2.5 is cut to -2, and the length
    // returned is 2. At 1e300 percent the limit is the int range, not the target, so x ends at
    // INT_MAX.
    const Case cases[] = {
        {"one pixel at 10 percent moves one pixel", 0, 0, 1, 0, 10.0, 1, 0, 1},
        {"no distance moves nothing", 7, 7, 7, 7, 10.0, 7, 7, 0},
        {"a tenth of the way", 0, 0, 100, -50, 10.0, 10, -5, 11},
        {"all the way", 0, 0, 3, -4, 100.0, 3, -4, 5},
        {"below a pixel becomes a pixel on each axis", 5, 5, 4, 6, 50.0, 4, 6, 1},
        {"the new position is truncated toward zero", -5, 0, 0, 0, 50.0, -2, 0, 2},
        {"a huge percent is held within int", 0, 0, 1, 0, 1e300, INT_MAX, 0, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe probe("p", 0, 10, 10, c.x, c.y);
        EXPECT_EQ(probe.moveToward(c.tx, c.ty, c.percent), c.returned);
        EXPECT_EQ(probe.x, c.endX);
        EXPECT_EQ(probe.y, c.endY);
    }
}

TEST(GraphicTest, ColorRefSwapsRedAndBlue)
{
    Probe probe("p");
    probe.colour = 0x80112233u;
    // Only the bytes 0x11 and 0x33 trade places; the middle byte and the top byte 0x80 stay where
    // they are.
    EXPECT_EQ(probe.toColorRef(), 0x80332211u);
}

} // namespace
