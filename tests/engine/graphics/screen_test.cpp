/*
 * Checks how graphics are ordered in layers, layers in screens and screens in the frame, and how a
 * canvas is drawn to its own surface and copied onto the stage. The tests put Probe graphics into
 * layers, activate the screens and render a frame, then read the order of drawing from drawLog,
 * the pixels from shown() and the surface calls from counts(). Rendering goes through globals such
 * as currentTarget, targetMode and renderingSuspended, so a test that draws calls start() first
 * and puts back what it leaves changed halfway. Graphics are placed by their centre, relative to
 * the centre of a 64 × 48 stage.
 */
#include "engine/graphics/canvas.h"
#include "graphics_fixture.h"

#include <memory>

namespace {

using Ombrel::Canvas;
using Ombrel::Layer;
using Ombrel::Screen;

// The names come in list order, which is also drawing order: the last name is the graphic on top.
// The callback returns true to keep the walk going to the end of the layer.
std::vector<std::string> order(Layer& layer)
{
    std::vector<std::string> names;
    layer.forEach([&](Ombrel::Graphic* g) {
        names.emplace_back(g->name());
        return true;
    });
    return names;
}

// Walks the global list of active screens from its first node, the one of greatest depth. The cast
// relies on each payload in that list being a Screen.
std::vector<Screen*> screens()
{
    std::vector<Screen*> list;
    for (Kestrum::Node* node = Ombrel::screenList().firstChild; node != nullptr; node = node->next) {
        list.push_back(static_cast<Screen*>(node->payload));
    }
    return list;
}

// Adding gives b and e (10), then a and c (5), then d (1). Sorting again must not swap the equal
// pairs, or graphics of one depth would change places on the display.
TEST(LayerTest, AddKeepsDescendingDepthWithEqualDepthsInAddOrderAndResortKeepsThem)
{
    Screen screen;
    Layer& layer = *screen.layer(0);
    Probe a("a", 5), b("b", 10), c("c", 5), d("d", 1), e("e", 10);
    for (Probe* p : {&a, &b, &c, &d, &e}) {
        layer.add(p);
    }
    EXPECT_EQ(order(layer), (std::vector<std::string>{"b", "e", "a", "c", "d"}));
    layer.resort();
    EXPECT_EQ(order(layer), (std::vector<std::string>{"b", "e", "a", "c", "d"}));
    // setDepth moves the graphic at once, with no call to resort(): 20 is now the greatest depth,
    // so c goes to the head of the list.
    c.setDepth(20);
    EXPECT_EQ(order(layer), (std::vector<std::string>{"c", "b", "e", "a", "d"}));
    // At depth 5 d ties with a and stays after it, so it is still drawn over a.
    d.setDepth(5);
    EXPECT_EQ(order(layer), (std::vector<std::string>{"c", "b", "e", "a", "d"}));
}

TEST(LayerTest, ReinsertPutsAGraphicInFrontOfTheOthersOfItsDepth)
{
    Screen screen;
    Layer& layer = *screen.layer(0);
    Probe a("a", 5), b("b", 5), c("c", 5), d("d", 5);
    for (Probe* p : {&a, &b, &c, &d}) {
        layer.add(p);
    }
    // In front means last among equals, since later graphics are drawn over earlier ones. A
    // graphic in no layer may be reinserted too, and stays in none.
    a.reinsert();
    EXPECT_EQ(order(layer), (std::vector<std::string>{"b", "c", "d", "a"}));
    Probe loose("loose");
    loose.reinsert();
    EXPECT_EQ(loose.layer, nullptr);
}

TEST(LayerTest, AGraphicStaysInItsLayerUntilDetached)
{
    // Adding makes the position relative to the screen: 15 - 10 = 5 and 25 - 20 = 5. The second
    // add is ignored because the probe already has a layer; otherwise two layers would hold it.
    // Detaching adds the screen's position back, giving 15 and 25.
    Screen first(10, 20);
    Screen second;
    Probe probe("p", 0, 10, 10, 15, 25);
    first.layer(0)->add(&probe);
    second.layer(0)->add(&probe);
    EXPECT_EQ(probe.layer, first.layer(0));
    EXPECT_EQ(order(*second.layer(0)), std::vector<std::string>{});
    EXPECT_EQ(probe.x, 5);
    EXPECT_EQ(probe.y, 5);

    probe.detach();
    EXPECT_EQ(probe.layer, nullptr);
    EXPECT_EQ(probe.layerNode, nullptr);
    EXPECT_EQ(probe.x, 15);
    EXPECT_EQ(probe.y, 25);
    EXPECT_EQ(order(*first.layer(0)), std::vector<std::string>{});
    second.layer(0)->add(&probe);
    EXPECT_EQ(probe.layer, second.layer(0));
}

TEST(LayerTest, DestroyingALayerLeavesItsGraphicsOutOfAnyLayer)
{
    // The probes are declared outside the block so that they outlive the screen and its layer.
    // Both pointers must be null afterwards, or a later detach() or add() would reach into freed
    // memory.
    Probe a("a"), b("b"), c("c", 0, 10, 10, 7, 8);
    {
        Screen screen(1, 2);
        for (Probe* p : {&a, &b, &c}) {
            screen.layer(0)->add(p);
        }
    }
    for (Probe* p : {&a, &b, &c}) {
        EXPECT_EQ(p->layer, nullptr) << p->name();
        EXPECT_EQ(p->layerNode, nullptr) << p->name();
    }
    // The coordinates stay relative to the Screen that is gone.
    EXPECT_EQ(c.x, 6);
    EXPECT_EQ(c.y, 6);
    // Detaching a graphic that is already in no layer must do nothing.
    a.detach();
}

TEST(ScreenTest, LayerCreatesTheLayersUpToItsIndexAndANegativeIndexGivesNull)
{
    Screen screen;
    // Asking for index 3 creates layers 0 to 3, hence a count of 4. Asking again returns the same
    // layer, so pointers to it stay good, and a negative index creates nothing.
    Layer* third = screen.layer(3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(screen.layers.children.count, 4);
    EXPECT_EQ(screen.layer(-1), nullptr);
    EXPECT_EQ(screen.layers.children.count, 4);
    EXPECT_EQ(screen.layer(3), third);
    EXPECT_TRUE(screen.layer(0)->visible);
    EXPECT_EQ(screen.layer(0)->screen, &screen);
}

TEST(ScreenTest, ActivationKeepsDescendingDepthWithANewScreenOverThoseOfItsDepth)
{
    Screen tenFirst(0, 0, 10), tenSecond(0, 0, 10), twenty(0, 0, 20), zero(0, 0, 0);
    tenFirst.activate();
    zero.activate();
    tenSecond.activate();
    twenty.activate();
    EXPECT_EQ(screens(), (std::vector<Screen*>{&twenty, &tenFirst, &tenSecond, &zero}));
    // Activating a screen that is already active neither lists it twice nor moves it over
    // tenSecond.
    tenFirst.activate();
    EXPECT_EQ(screens(), (std::vector<Screen*>{&twenty, &tenFirst, &tenSecond, &zero}));
    tenFirst.deactivate();
    EXPECT_EQ(screens(), (std::vector<Screen*>{&twenty, &tenSecond, &zero}));
}

TEST_F(GraphicsTest, LoadGivesAScreenOfSizeZeroTheStageSizeAndLoadsEveryLayer)
{
    Screen screen;
    Probe a("a", 1), b("b", 2);
    screen.layer(0)->add(&a);
    screen.layer(2)->add(&b);
    // The flags are set beforehand because load() clears them, which shows that it reached both
    // graphics, with the empty layer 1 between them.
    a.hitNeedsVisible = true;
    b.hitNeedsVisible = true;
    screen.load();
    EXPECT_EQ(screen.width, 64);
    EXPECT_EQ(screen.height, 48);
    EXPECT_FALSE(a.hitNeedsVisible);
    EXPECT_FALSE(b.hitNeedsVisible);
}

TEST_F(GraphicsTest, AFrameDrawsScreensDeepestFirstThenTheCursorOnTop)
{
    // Depth decides between screens, so back (20) is drawn before front (10) although it is
    // activated later. Within front, layer 1 draws behind (50) before inFront (0), although
    // inFront was added first.
    start();
    Screen back(0, 0, 20), front(0, 0, 10);
    Probe background("background", 100, 64, 48), inFront("inFront", 0, 8, 8), behind("behind", 50, 8, 8);
    Probe hidden("hidden", 0, 8, 8), cursor("cursor", 0, 4, 4);
    background.fill = 0xFFFF0000u;
    inFront.fill = 0xFF00FF00u;
    cursor.fill = 0xFF0000FFu;
    hidden.visible = false;
    back.layer(0)->add(&background);
    front.layer(1)->add(&inFront);
    front.layer(0)->add(&hidden);
    front.layer(1)->add(&behind);
    front.activate();
    back.activate();
    Ombrel::cursorGraphic = &cursor;
    Ombrel::cursorOffsetX = 2;
    Ombrel::cursorOffsetY = -3;
    backend.pointerX = 40;
    backend.pointerY = 30;

    Ombrel::renderFrame();
    EXPECT_EQ(drawLog, (std::vector<std::string>{"background", "behind", "inFront", "cursor"}));
    // The pointer counts from the top left corner and graphics from the stage centre, so half the
    // stage is subtracted and then the offset: 40 - 32 - 2 = 6 and 30 - 24 + 3 = 9.
    EXPECT_EQ(cursor.x, 40 - 32 - 2);
    EXPECT_EQ(cursor.y, 30 - 24 + 3);
    EXPECT_EQ(counts().presents, 1);
    EXPECT_EQ(shown(0, 0), 0xFFFF0000u);
    EXPECT_EQ(shown(32, 24), 0xFF00FF00u);
    // The cursor's 4 × 4 pixels from (6 + 30, 9 + 22).
    EXPECT_EQ(shown(36, 31), 0xFF0000FFu);
    EXPECT_EQ(shown(39, 34), 0xFF0000FFu);
    EXPECT_EQ(shown(40, 34), 0xFFFF0000u);
}

TEST_F(GraphicsTest, HiddenLayersAndScreensDrawNothing)
{
    start();
    Screen shown(0, 0, 0), hiddenScreen(0, 0, 0);
    Probe inHiddenLayer("inHiddenLayer"), inHiddenScreen("inHiddenScreen"), drawn("drawn");
    shown.layer(0)->add(&inHiddenLayer);
    shown.layer(1)->add(&drawn);
    // One graphic is hidden only by its layer and the other only by its screen; both are visible
    // themselves.
    shown.layer(0)->visible = false;
    hiddenScreen.layer(0)->add(&inHiddenScreen);
    hiddenScreen.visible = false;
    shown.activate();
    hiddenScreen.activate();
    Ombrel::renderFrame();
    EXPECT_EQ(drawLog, std::vector<std::string>{"drawn"});
}

TEST_F(GraphicsTest, WhileRenderingIsSuspendedTheDisplayKeepsWhatTheMovieDrew)
{
    start();
    Screen screen;
    Probe background("background", 0, 64, 48);
    background.fill = 0xFFFF0000u;
    screen.layer(0)->add(&background);
    screen.activate();
    Ombrel::screenManager().tick();
    ASSERT_EQ(counts().presents, 1);

    // A movie writes the primary itself and presents it.
    Ombrel::renderingSuspended = 1;
    plat::LockedPixels pixels;
    ASSERT_EQ(Ombrel::primarySurface->lock(pixels), plat::DisplayResult::Ok);
    static_cast<std::uint32_t*>(pixels.bits)[0] = 0xFF0000FFu;
    Ombrel::primarySurface->unlock();
    Ombrel::directDraw->present();
    // Clearing the log leaves only what the suspended ticks might draw. They must neither draw nor
    // present, so the count stays at 2: the first tick and the movie's own present.
    drawLog.clear();

    Ombrel::screenManager().tick();
    Ombrel::screenManager().tick();
    EXPECT_EQ(drawLog, std::vector<std::string>{});
    EXPECT_EQ(counts().presents, 2);
    EXPECT_EQ(shown(0, 0), 0xFF0000FFu);

    Ombrel::renderingSuspended = 0;
    Ombrel::screenManager().tick();
    EXPECT_EQ(counts().presents, 3);
    EXPECT_EQ(shown(0, 0), 0xFFFF0000u);
}

TEST_F(GraphicsTest, OnlyAChangeOfSurfaceModeReleasesAndAcquiresTheTarget)
{
    // The expected numbers are for one frame. A frame begins with the pixels locked, even when a
    // text comes first: {2, 1} locks, unlocks for a context, then locks again, which makes 2 locks
    // and 1 context.
    struct Case {
        const char* name;
        std::vector<int> modes;
        int locks, contexts;
    };
    const Case cases[] = {
        {"pictures only: one lock for the frame", {1, 1, 1}, 1, 0},
        {"a text between two pictures", {1, 2, 1}, 2, 1},
        {"two texts between pictures", {1, 2, 2, 1}, 2, 1},
        {"a text first", {2, 1}, 2, 1},
        {"pictures between texts", {2, 1, 1, 2}, 2, 2},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen;
        // The layer keeps the address of each probe, so they are allocated singly; growing the
        // vector then moves only the pointers. They share one depth and are drawn in the order of
        // modes.
        std::vector<std::unique_ptr<Probe>> probes;
        for (int mode : c.modes) {
            probes.push_back(std::make_unique<Probe>("p"));
            probes.back()->mode = mode;
            screen.layer(0)->add(probes.back().get());
        }
        screen.activate();
        // The counters run on through all the cases, so each case compares with a copy taken
        // before its frame.
        const auto before = counts();
        Ombrel::renderFrame();
        EXPECT_EQ(counts().locks - before.locks, c.locks);
        EXPECT_EQ(counts().unlocks - before.unlocks, c.locks);
        EXPECT_EQ(counts().contexts - before.contexts, c.contexts);
        EXPECT_EQ(counts().contextReleases - before.contextReleases, c.contexts);
        EXPECT_EQ(Ombrel::targetMode, Ombrel::lockedPixels);
    }
}

TEST_F(GraphicsTest, ADrawingContextPutsTheStageOriginAtTheTargetCentre)
{
    start();
    Ombrel::targetMode = Ombrel::drawingContext;
    Ombrel::acquireTarget();
    EXPECT_NE(Ombrel::mainTarget.pixels, nullptr);
    EXPECT_EQ(Ombrel::mainTarget.viewportX, 32);
    EXPECT_EQ(Ombrel::mainTarget.viewportY, 24);
    // Releasing also returns the mode to lockedPixels, so whoever acquires the target next gets a
    // lock unless it asks for a context.
    Ombrel::releaseTarget();
    EXPECT_EQ(Ombrel::mainTarget.pixels, nullptr);
    EXPECT_EQ(Ombrel::targetMode, Ombrel::lockedPixels);
    EXPECT_EQ(counts().contextReleases, 1);
}

// A 16 × 8 canvas filled green over a red stage.
class CanvasTest : public GraphicsTest {
protected:
    // The canvas has depth 0 and the stage screen 10, so the canvas is copied over the finished
    // background. Loading the canvas is left to the tests, as one of them makes it fail.
    void SetUp() override
    {
        GraphicsTest::SetUp();
        start();
        background.fill = 0xFFFF0000u;
        inCanvas.fill = 0xFF00FF00u;
        stageScreen.layer(0)->add(&background);
        canvas.layer(0)->add(&inCanvas);
        stageScreen.activate();
        canvas.activate();
    }

    // drawLog is not cleared between frames, so this is the total since the start of the test.
    int redraws() const { return static_cast<int>(std::count(drawLog.begin(), drawLog.end(), "inCanvas")); }

    Screen stageScreen{0, 0, 10};
    Canvas canvas{0, 0, 0, 16, 8};
    Probe background{"background", 0, 64, 48};
    Probe inCanvas{"inCanvas", 0, 16, 8};
};

TEST_F(CanvasTest, ItIsCopiedToItsPlaceAndRedrawnOnlyWhenSomethingChanged)
{
    ASSERT_TRUE(canvas.load());
    Ombrel::renderFrame();
    EXPECT_EQ(redraws(), 1);
    // The centred canvas starts at 32 - 8 = 24 and 24 - 4 = 20 and covers columns 24 to 39 and
    // rows 20 to 27. The red pixels lie just outside it.
    EXPECT_EQ(shown(24, 20), 0xFF00FF00u);
    EXPECT_EQ(shown(39, 27), 0xFF00FF00u);
    EXPECT_EQ(shown(23, 20), 0xFFFF0000u);
    EXPECT_EQ(shown(40, 27), 0xFFFF0000u);
    EXPECT_EQ(shown(24, 28), 0xFFFF0000u);

    Ombrel::renderFrame();
    EXPECT_EQ(redraws(), 1);
    EXPECT_EQ(shown(24, 20), 0xFF00FF00u);

    // Setting the scale counts as a change, so the next frame draws the canvas's graphics again.
    // With redrawAlways, two unchanged frames add two more redraws.
    inCanvas.setScale(100.0);
    Ombrel::renderFrame();
    EXPECT_EQ(redraws(), 2);

    canvas.redrawAlways = true;
    Ombrel::renderFrame();
    Ombrel::renderFrame();
    EXPECT_EQ(redraws(), 4);
}

TEST_F(CanvasTest, ACanvasAtTheStageEdgeDrawsAndOnePixelFurtherIsFatal)
{
    struct Case {
        const char* name;
        int x, y;
        const char* fatal;   // null: drawn
    };
    // The message gives left, top, width and height. For x = 25 the left edge is 32 + 25 - 8 = 49,
    // and 49 + 16 = 65 passes the width of 64; x = 24 ends exactly at 64.
    const Case cases[] = {
        {"left edge", -24, 0, nullptr},
        {"one past the left edge", -25, 0, "Canvas::draw out of bounds -1 20 16 8"},
        {"right edge", 24, 0, nullptr},
        {"one past the right edge", 25, 0, "Canvas::draw out of bounds 49 20 16 8"},
        {"top edge", 0, -20, nullptr},
        {"one past the top edge", 0, -21, "Canvas::draw out of bounds 24 -1 16 8"},
        {"bottom edge", 0, 20, nullptr},
        {"one past the bottom edge", 0, 21, "Canvas::draw out of bounds 24 41 16 8"},
    };
    ASSERT_TRUE(canvas.load());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.x = c.x;
        canvas.y = c.y;
        const std::string text = fatalText([] { Ombrel::renderFrame(); });
        EXPECT_EQ(text, c.fatal != nullptr ? c.fatal : "(no fatal error)");
        // A fatal error cuts the frame short and may leave the target held, so it is released
        // before the next case.
        Ombrel::releaseTarget();
    }
    canvas.x = -24;
    canvas.y = 0;
    Ombrel::renderFrame();
    EXPECT_EQ(shown(0, 20), 0xFF00FF00u);
}

TEST_F(CanvasTest, PushMakesTheCanvasTheTargetAndPopGoesBackDownTheStack)
{
    Canvas other(0, 0, 0, 4, 4);
    ASSERT_TRUE(canvas.load());
    ASSERT_TRUE(other.load());
    EXPECT_NE(canvas.push(), nullptr);
    EXPECT_EQ(Ombrel::currentTarget, &canvas.record);
    EXPECT_NE(other.push(), nullptr);
    EXPECT_EQ(Ombrel::currentTarget, &other.record);
    Canvas::pop();
    EXPECT_EQ(Ombrel::currentTarget, &canvas.record);
    // Popping back to a canvas acquires its pixels again, so drawing into it can go on. The last
    // pop returns to the main target, with each lock matched by an unlock.
    EXPECT_NE(canvas.record.pixels, nullptr);
    Canvas::pop();
    EXPECT_EQ(Ombrel::currentTarget, &Ombrel::mainTarget);
    EXPECT_EQ(counts().locks, counts().unlocks);
    EXPECT_EQ(fatalText([] { Canvas::pop(); }), "canvas stack underflow");
}

TEST_F(CanvasTest, ACanvasWithoutASurfaceCopiesNothing)
{
    // The failure must be set up before load(), which creates the surface. The canvas stays active
    // without one, and the frame must still be presented with the background showing in its place.
    display().failNext(plat::headless::DisplayCall::CreateSurface, plat::DisplayResult::OutOfMemory);
    EXPECT_FALSE(canvas.load());
    Ombrel::renderFrame();
    EXPECT_EQ(counts().presents, 1);
    EXPECT_EQ(shown(24, 20), 0xFFFF0000u);
    EXPECT_EQ(counts().locks, counts().unlocks);
}

TEST_F(CanvasTest, ACopyThatFailsIsDoneRowByRow)
{
    ASSERT_TRUE(canvas.load());
    // A plain failure is logged and the rows are then copied one by one, so the picture is the
    // same as after a normal copy.
    display().failNext(plat::headless::DisplayCall::Copy, plat::DisplayResult::Failed);
    Ombrel::renderFrame();
    EXPECT_TRUE(logged("Screen thread locked by another process."));
    EXPECT_EQ(shown(24, 20), 0xFF00FF00u);
    EXPECT_EQ(shown(23, 20), 0xFFFF0000u);
}

TEST_F(CanvasTest, ALostCopyIsRestoredAndDoneAgain)
{
    ASSERT_TRUE(canvas.load());
    // A lost surface is treated differently from a failed copy: it is restored once and the copy
    // repeated, without the log message of the row by row path.
    display().failNext(plat::headless::DisplayCall::Copy, plat::DisplayResult::SurfaceLost);
    Ombrel::renderFrame();
    EXPECT_EQ(counts().restores, 1);
    EXPECT_FALSE(logged("Screen thread locked by another process."));
    EXPECT_EQ(shown(24, 20), 0xFF00FF00u);
}

} // namespace
