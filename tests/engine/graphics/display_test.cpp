/*
 * Runs the display's start, locking and presenting against a headless backend, and checks the
 * pixel conversions on their own. Drawing is done in 32-bit pixels on mainTarget. On a 32-bit
 * display that is the back buffer itself, copied when presented; at 16 or 24 bits it is a separate
 * render target, converted into the primary surface at its pitch. Failures are planted with
 * failNext(), and the counts of locks, unlocks and presents show how far a frame got. Tests with a
 * backend for each case stop the display before that backend goes away.
 */
#include "engine/graphics/pixel_format.h"
#include "graphics_fixture.h"

namespace {

using plat::DisplayResult;
using plat::headless::DisplayCall;

// Fills the render target with one colour per column band, then presents it.
class DisplayTest : public GraphicsTest {
protected:
    void paint(const std::vector<std::uint32_t>& bands)
    {
        Ombrel::currentTarget = &Ombrel::mainTarget;
        Ombrel::acquireTarget();
        ASSERT_NE(Ombrel::mainTarget.pixels, nullptr);
        const int w = Ombrel::mainTarget.width;
        for (int py = 0; py < Ombrel::mainTarget.height; ++py) {
            for (int px = 0; px < w; ++px) {
                // Multiplying before dividing spreads the bands evenly: with four bands on 64
                // columns, column 16 gives 16 * 4 / 64 = 1. Rows of the target are taken to follow
                // each other without gaps.
                Ombrel::mainTarget.pixels[py * w + px] = bands[static_cast<std::size_t>(px) * bands.size() / w];
            }
        }
        Ombrel::releaseTarget();
    }
};

TEST_F(DisplayTest, ADeepestModeOf32BitsDrawsStraightIntoTheBackBufferAndPresentsByCopy)
{
    // The deepest mode stands in the middle of the list, so neither taking the first nor the last
    // entry would pass.
    start({16, 32, 24});
    EXPECT_EQ(Ombrel::displayDepth, 32u);
    EXPECT_EQ(display().mode().bitsPerPixel, 32);
    EXPECT_EQ(display().mode().width, 64);
    EXPECT_TRUE(display().isFullScreen());
    EXPECT_EQ(Ombrel::renderTarget, nullptr);
    ASSERT_NE(Ombrel::backBuffer, nullptr);
    EXPECT_EQ(Ombrel::mainTarget.surface, Ombrel::backBuffer);
    EXPECT_EQ(Ombrel::currentTarget, &Ombrel::mainTarget);

    // The top byte is not 0xFF on purpose: it must come through unchanged, since a 32-bit frame is
    // copied and not converted.
    paint({0x12345678u});
    // Only copies made from here on are of interest, so the count is compared with this value and
    // not with zero.
    const int copies = counts().copies;
    Ombrel::presentFrame();
    EXPECT_EQ(counts().copies, copies + 1);
    EXPECT_EQ(counts().verticalBlanks, 1);
    EXPECT_EQ(display().lastFrame().native(63, 47), 0x12345678u);
}

TEST_F(DisplayTest, TheStartClearsTheBackBuffer)
{
    start({24});
    plat::LockedPixels pixels;
    ASSERT_EQ(Ombrel::backBuffer->lock(pixels), DisplayResult::Ok);
    const auto* bytes = static_cast<const std::uint8_t*>(pixels.bits);
    // The pitch is in bytes and may be larger than a row of pixels, so this checks any padding as
    // well.
    EXPECT_EQ(std::count(bytes, bytes + pixels.pitch * 48, 0), pixels.pitch * 48);
    Ombrel::backBuffer->unlock();
    EXPECT_NE(Ombrel::renderTarget, nullptr);
    EXPECT_EQ(Ombrel::mainTarget.surface, Ombrel::renderTarget);
}

TEST_F(DisplayTest, SixteenBitLayoutsTurnPureColoursIntoTheirMasks)
{
    struct Case {
        const char* name;
        std::uint32_t red, green, blue;   // the display's masks
        int kind;
        int padding;                      // bytes after each primary row
        std::uint32_t shownRed, shownGreen, shownBlue, shownGrey;
    };
    // The grey 0x80 shows how each channel is cut to its width. In 5-6-5 it becomes 16, 32 and 16,
    // which is 0x8000 | 0x0400 | 0x0010 = 0x8410; in 5-5-5 it is 16 three times, or 0x4210. The
    // last two layouts fit neither fixed format and go by their masks alone.
    const Case cases[] = {
        {"5-6-5", 0xF800, 0x07E0, 0x001F, Ombrel::format565, 0, 0xF800, 0x07E0, 0x001F, 0x8410},
        {"5-5-5", 0x7C00, 0x03E0, 0x001F, Ombrel::format555, 0, 0x7C00, 0x03E0, 0x001F, 0x4210},
        {"5-6-5 with rows apart", 0xF800, 0x07E0, 0x001F, Ombrel::format565, 6, 0xF800, 0x07E0, 0x001F, 0x8410},
        {"5-5-5 with rows apart", 0x7C00, 0x03E0, 0x001F, Ombrel::format555, 2, 0x7C00, 0x03E0, 0x001F, 0x4210},
        {"4-4-4", 0x0F00, 0x00F0, 0x000F, Ombrel::formatOther, 0, 0x0F00, 0x00F0, 0x000F, 0x0888},
        {"blue on top", 0x001F, 0x07E0, 0xF800, Ombrel::formatOther, 0, 0x001F, 0x07E0, 0xF800, 0x8410},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::headless::Backend fresh;
        fresh.display.modeList = {{64, 48, 16}};
        fresh.display.redMask16 = c.red;
        fresh.display.greenMask16 = c.green;
        fresh.display.blueMask16 = c.blue;
        // Padding makes the primary's rows longer than their pixels. The conversion has to step by
        // the pitch, or row 47 would be 47 * 6 = 282 bytes off in the case with 6 bytes.
        fresh.display.primaryPadding = c.padding;
        Ombrel::startDisplay();
        EXPECT_EQ(Ombrel::pixelLayout16.pixelFormatKind, c.kind);
        paint({0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF808080u});
        Ombrel::presentFrame();
        const plat::headless::Frame& frame = fresh.display.lastFrame();
        for (int row : {0, 47}) {
            // The four bands are 16 columns wide, so columns 0, 16 and 32 are the first of theirs
            // and 63 is the last of the fourth.
            EXPECT_EQ(frame.native(0, row), c.shownRed);
            EXPECT_EQ(frame.native(16, row), c.shownGreen);
            EXPECT_EQ(frame.native(32, row), c.shownBlue);
            EXPECT_EQ(frame.native(63, row), c.shownGrey);
        }
        // The backend ends with this round of the loop, so the display must let go of it first.
        Ombrel::stopDisplay();
    }
}

TEST_F(DisplayTest, TwentyFourBitsWriteBlueGreenRedAtThePrimarysPitch)
{
    // The padding has to be set before the start, which creates the primary surface.
    display().primaryPadding = 5;
    start({24});
    paint({0xAA112233u, 0x00445566u});
    Ombrel::presentFrame();
    const plat::headless::Frame& frame = display().lastFrame();
    ASSERT_EQ(frame.pitch, 64 * 3 + 5);
    for (int row : {0, 1, 47}) {
        const std::uint8_t* line = frame.bytes.data() + row * frame.pitch;
        // 0xAA112233 is stored as 33 22 11, lowest byte first, and its top byte is dropped. Column
        // 63 begins at byte 189, and byte 192 is the first of the padding.
        EXPECT_EQ(line[0], 0x33);
        EXPECT_EQ(line[1], 0x22);
        EXPECT_EQ(line[2], 0x11);
        EXPECT_EQ(line[63 * 3], 0x66);
        EXPECT_EQ(line[63 * 3 + 1], 0x55);
        EXPECT_EQ(line[63 * 3 + 2], 0x44);
        EXPECT_EQ(line[64 * 3], 0) << "the padding stays untouched";
    }
}

TEST_F(DisplayTest, ASurfaceLostDuringALockIsRestoredAndTheFrameStillPresented)
{
    struct Case {
        const char* name;
        int depth;
        int locksFirst;   // locks of the frame that go through before the lost one
    };
    const Case cases[] = {
        {"the frame's lock on a 32-bit display", 32, 0},
        {"the frame's lock on a 16-bit display", 16, 0},
        {"the present's lock of the render target", 16, 1},
        {"the present's lock of the primary", 24, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::headless::Backend fresh;
        fresh.display.modeList = {{64, 48, c.depth}};
        Ombrel::startDisplay();
        Ombrel::Screen screen;
        Probe background("background", 0, 64, 48);
        background.fill = 0xFFFF0000u;
        screen.layer(0)->add(&background);
        screen.activate();
        // One lock fails after locksFirst others have gone through. On a 24-bit display the frame
        // takes the first lock, the present takes the second on the render target and the third on
        // the primary, so 2 hits the primary.
        fresh.display.failNext(DisplayCall::Lock, DisplayResult::SurfaceLost, 1, c.locksFirst);
        Ombrel::renderFrame();
        EXPECT_EQ(fresh.display.counts().restores, 1);
        EXPECT_EQ(fresh.display.counts().presents, 1);
        EXPECT_EQ(fresh.display.lastFrame().colour(10, 10), 0xFFFF0000u);
        // A failed lock is counted but has no unlock. A difference of exactly one therefore means
        // that each lock that succeeded was released.
        EXPECT_EQ(fresh.display.counts().locks, fresh.display.counts().unlocks + 1) << "the lost lock";
        EXPECT_EQ(fresh.debugText().find("Screen thread locked"), std::string::npos);
        Ombrel::stopDisplay();
    }
}

TEST_F(DisplayTest, AFailureOtherThanALossIsGivenUpAndNothingIsPresented)
{
    start({16});
    paint({0xFFFF0000u});
    // Busy is not a loss, so there is no restore and no second try; the frame is dropped and the
    // reason logged.
    display().failNext(DisplayCall::Lock, DisplayResult::Busy);
    Ombrel::presentFrame();
    EXPECT_TRUE(logged("Screen thread locked by another process."));
    EXPECT_EQ(counts().presents, 0);
    EXPECT_EQ(counts().locks, counts().unlocks + 1) << "nothing stays locked";

    // The lock of the render target goes through and that of the primary fails. The difference
    // grows to 2, one for each failed lock; a render target left locked would make it 3.
    display().failNext(DisplayCall::Lock, DisplayResult::Failed, 1, 1);
    Ombrel::presentFrame();
    EXPECT_EQ(counts().presents, 0);
    EXPECT_EQ(counts().locks, counts().unlocks + 2) << "the render target is unlocked again";

    // Nothing is painted again: the picture is still in the render target, and the next present
    // shows it.
    Ombrel::presentFrame();
    EXPECT_EQ(counts().presents, 1);
    EXPECT_EQ(shown(0, 0), 0xFFFF0000u);
}

TEST_F(DisplayTest, ASurfaceThatStaysLostIsGivenUpAfterAFewRestores)
{
    start({32});
    // A count of -1 makes the failure last until it is replaced.
    display().failNext(DisplayCall::Lock, DisplayResult::SurfaceLost, -1);
    Ombrel::renderFrame();
    // One first try and eight more after restores. The number is bounded so that a surface that
    // never comes back cannot hang the frame.
    EXPECT_EQ(counts().locks, 1 + 8);
    EXPECT_TRUE(logged("Screen thread locked by another process."));
    EXPECT_EQ(Ombrel::mainTarget.pixels, nullptr);
    // A count of 0 ends the lasting failure, so the next lock succeeds.
    display().failNext(DisplayCall::Lock, DisplayResult::Ok, 0);
    Ombrel::renderFrame();
    // The failed frame counts too: at 32 bits presenting is a copy that needs no lock, so it went
    // ahead although nothing could be drawn.
    EXPECT_EQ(counts().presents, 2);
}

TEST_F(DisplayTest, AVerticalBlankWaitThatKeepsFailingIsTriedThreeTimes)
{
    start({32});
    display().failNext(DisplayCall::VerticalBlank, DisplayResult::Unsupported, -1);
    Ombrel::presentFrame();
    EXPECT_EQ(counts().verticalBlanks, 3);
    // Giving up the wait does not give up the frame, which is still presented once.
    EXPECT_EQ(counts().presents, 1);
}

TEST_F(DisplayTest, TheStartsFatalErrors)
{
    struct Case {
        const char* name;
        std::vector<int> depths;
        int desktop;
        DisplayCall failing;
        DisplayResult result;
        const char* fatal;
    };
    // In the rows with Ok no call fails; the error comes from the mode list or from the desktop's
    // depth. Depths of 8 and 15 are both under the minimum of 16. The depth named in the last two
    // messages is the deepest one listed.
    const Case cases[] = {
        {"no mode of 16 bits or more", {8, 15}, 0, DisplayCall::Open, DisplayResult::Ok,
         "Display must support 16 bit or higher."},
        {"no modes at all", {}, 0, DisplayCall::Open, DisplayResult::Ok, "Display must support 16 bit or higher."},
        {"the desktop stays at another depth", {16, 32}, 16, DisplayCall::Open, DisplayResult::Ok,
         "Please set screen mode to 32 bit."},
        {"the mode set needs the exclusive mode", {16, 24}, 0, DisplayCall::SetMode, DisplayResult::NotExclusive,
         "Please use Display Settings in the Control Panel to change your color setting to 24 bit."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::headless::Backend fresh;
        // The backend starts with modes of its own, which would hide the case of an empty list.
        fresh.display.modeList.clear();
        for (int depth : c.depths) {
            fresh.display.modeList.push_back({64, 48, depth});
        }
        fresh.display.desktopDepth = c.desktop;
        fresh.display.failNext(c.failing, c.result);
        EXPECT_EQ(fatalText([] { Ombrel::startDisplay(); }), c.fatal);
        // The start ended part of the way through, so stopping has to cope with whatever had been
        // set up by then.
        Ombrel::stopDisplay();
    }
}

TEST_F(DisplayTest, OtherFailuresOfTheStartAreReportedAndLeaveNothingToDrawOn)
{
    struct Case {
        const char* name;
        DisplayCall failing;
        DisplayResult result;
        const char* line;
    };
    // These failures do not end the program. The line logged names the step that failed, followed
    // by the text of its result, and the start returns without a surface.
    const Case cases[] = {
        {"no display", DisplayCall::Open, DisplayResult::NoDevice, "Abort IID_IDirectDraw4:\nNo display is available."},
        {"no full screen", DisplayCall::FullScreen, DisplayResult::Failed,
         "Abort SetCooperativeLevel:\nThe display failed to carry out the operation."},
        {"no such mode", DisplayCall::SetMode, DisplayResult::InvalidMode,
         "Abort SetDisplayMode:\nThe display mode asked for is not supported."},
        {"no primary", DisplayCall::CreatePrimary, DisplayResult::OutOfMemory,
         "Abort CreateSurface primary:\nThere is not enough memory to carry out the operation."},
        {"no back buffer", DisplayCall::CreateSurface, DisplayResult::OutOfMemory,
         "Abort CreateSurface secondary:\nThere is not enough memory to carry out the operation."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::headless::Backend fresh;
        fresh.display.modeList = {{64, 48, 32}};
        fresh.display.failNext(c.failing, c.result);
        Ombrel::startDisplay();
        EXPECT_NE(fresh.debugText().find(c.line), std::string::npos) << fresh.debugText();
        EXPECT_EQ(Ombrel::mainTarget.surface, nullptr);
        Ombrel::Screen screen;
        Probe probe("probe");
        screen.layer(0)->add(&probe);
        screen.activate();
        // A whole frame with something to draw is run, because drawing and presenting both have to
        // notice that there is no surface.
        Ombrel::renderFrame();
        EXPECT_EQ(fresh.display.counts().presents, 0);
        Ombrel::stopDisplay();
        EXPECT_FALSE(fresh.display.isOpen());
    }
}

TEST_F(DisplayTest, TheRenderTargetOfA16BitDisplayIsReportedWithItsSize)
{
    display().modeList = {{64, 48, 16}};
    // The first surface created after the primary is the back buffer, which is let through; the
    // second is the render target, and that one fails.
    display().failNext(DisplayCall::CreateSurface, DisplayResult::OutOfMemory, 1, 1);
    Ombrel::startDisplay();
    EXPECT_TRUE(logged("Abort CreateSurface width=64 height=48:\nThere is not enough memory to carry out the operation."));
    EXPECT_EQ(Ombrel::renderTarget, nullptr);
}

TEST(DisplayTextTest, ResultsHaveTextsAndOtherValuesAreUnknownErrors)
{
    struct Case {
        const char* name;
        int result;
        const char* text;
    };
    // The number in an unknown error is the low 16 bits of the value: 0x10001 and 0x88760001 both
    // give 1, and -1 gives 65535.
    const Case cases[] = {
        {"success", 0, "Success"},
        {"surface lost", static_cast<int>(DisplayResult::SurfaceLost),
         "Access to the surface is refused because the surface memory is gone.Call the IDirectDrawSurface4::Restore "
         "method on this surface to restore the memory associated with it."},
        {"not exclusive", static_cast<int>(DisplayResult::NotExclusive),
         "The operation requires the application to have exclusive mode, but the application does not have "
         "exclusive mode."},
        {"busy", static_cast<int>(DisplayResult::Busy),
         "Access to the surface is refused because the surface is locked already."},
        {"low 16 bits 1", 0x10001, "Unknown error 1"},
        {"a failure code", static_cast<int>(0x88760001u), "Unknown error 1"},
        {"negative", -1, "Unknown error 65535"},
        {"past the last", 9, "Unknown error 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(Ombrel::directDrawErrorText(c.result).chars(), c.text);
    }
}

TEST(PixelFormatTest, MaskTopBitFindsTheTopAndTheRunBelowIt)
{
    struct Case {
        const char* name;
        std::uint32_t mask;
        int top, bits;
    };
    // Only the low 16 bits are searched, so 0x10000 counts as empty and gives -1 with no bits. In
    // 0xF0F0 the run starts at bit 15 and ends at the gap after 4 bits; the lower group is
    // ignored.
    const Case cases[] = {
        {"5-6-5 red", 0xF800, 15, 5},   {"5-6-5 green", 0x07E0, 10, 6}, {"blue", 0x001F, 4, 5},
        {"5-5-5 red", 0x7C00, 14, 5},   {"one bit", 0x0001, 0, 1},      {"empty", 0, -1, 0},
        {"above 16 bits only", 0x10000, -1, 0}, {"a gap ends the run", 0xF0F0, 15, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The odd starting value shows that the count is written even for an empty mask, where 0
        // is expected.
        int bits = -5;
        EXPECT_EQ(Ombrel::maskTopBit(c.mask, bits), c.top);
        EXPECT_EQ(bits, c.bits);
    }
    // Empty masks convert to nothing, whatever the shifts.
    EXPECT_EQ(Ombrel::toLayout16(0xFFFFFFFFu, Ombrel::pixelLayout16Of(0, 0, 0)), 0);
    // With only a red mask, white keeps its red bits and the channels without a mask add nothing.
    EXPECT_EQ(Ombrel::toLayout16(0xFFFFFFFFu, Ombrel::pixelLayout16Of(0xF800, 0, 0)), 0xF800);
}

TEST(PixelFormatTest, TheFrameConversionsGiveThePerPixelFormForEveryColour)
{
    // There is one entry for each 24-bit colour, about 16.8 million, so the fast conversions are
    // compared over their whole input range.
    std::vector<std::uint32_t> colours(1u << 24);
    for (std::uint32_t c = 0; c < colours.size(); ++c) {
        // The top byte is filled with changing bits, because the conversions must give the same
        // result whatever it holds.
        colours[c] = c | (c * 0x9E3779B9u & 0xFF000000u);
    }
    std::vector<std::uint16_t> converted(colours.size());
    Ombrel::convertTo565(colours.data(), converted.data(), colours.size());
    // Mismatches are added up and checked once, since an expectation for each colour would be slow
    // and could flood the output.
    std::size_t wrong565 = 0;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        wrong565 += converted[i] != Ombrel::to565(colours[i]) ? 1 : 0;
    }
    Ombrel::convertTo555(colours.data(), converted.data(), colours.size());
    std::size_t wrong555 = 0;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        wrong555 += converted[i] != Ombrel::to555(colours[i]) ? 1 : 0;
    }
    EXPECT_EQ(wrong565, 0u);
    EXPECT_EQ(wrong555, 0u);
}

TEST(PixelFormatTest, ConversionsOfAnyLengthMatchThePerPixelForm)
{
    std::vector<std::uint32_t> source(37);
    for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = 0x9E3779B9u * static_cast<std::uint32_t>(i + 1);
    }
    // The lengths cover nothing at all, one less and one more than 4, and 37, which leaves a
    // remainder of one after nine groups of four.
    for (std::size_t count : {0u, 1u, 3u, 4u, 5u, 37u}) {
        SCOPED_TRACE(count);
        // Each buffer has one element more than is converted. Its marker value must survive, which
        // shows that nothing is written past the count.
        std::vector<std::uint16_t> p565(count + 1, 0xBEEF), p555(count + 1, 0xBEEF);
        std::vector<std::uint8_t> p24(3 * count + 1, 0xEE);
        Ombrel::convertTo565(source.data(), p565.data(), count);
        Ombrel::convertTo555(source.data(), p555.data(), count);
        Ombrel::convertTo24(source.data(), p24.data(), count);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(p565[i], Ombrel::to565(source[i]));
            EXPECT_EQ(p555[i], Ombrel::to555(source[i]));
            // The three bytes are put together again with the first as the lowest, which must give
            // the source colour without its top byte.
            EXPECT_EQ(p24[3 * i] | p24[3 * i + 1] << 8 | p24[3 * i + 2] << 16, static_cast<int>(source[i] & 0xFFFFFF));
        }
        EXPECT_EQ(p565[count], 0xBEEF);
        EXPECT_EQ(p555[count], 0xBEEF);
        EXPECT_EQ(p24[3 * count], 0xEE);
    }
}

} // namespace
