/*
 * Drives the headless display through its surfaces, modes and presented frames, and turns those
 * frames into colours and PNG files. Small helpers take a surface's lock for one fill or one read
 * and release it, so a test may call them only while it holds no lock on that surface. A usable
 * primary comes from opening, going full screen, setting a mode and creating it, in that order,
 * and what is written to it reaches lastFrame() through present().
 */
#include "tests/support/temp_folder.h"

#include <platform/headless/backend.h>
#include <platform/headless/png.h>
#include <platform/headless/script.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace plat::headless {
namespace {

// A temporary folder for the files a test writes.
class Folder : public ZibTest::TempFolder {
public:
    Folder() : ZibTest::TempFolder("display") {}
    std::string file(const char* name) const { return (path() / name).string(); }
};

// The format follows the display's mode only when displayFormat is true. A failed creation is
// recorded with EXPECT, because ASSERT cannot be used in a function that returns a value.
std::unique_ptr<Surface> surface(HeadlessDisplay& display, int w, int h, bool displayFormat = false)
{
    std::unique_ptr<Surface> made;
    EXPECT_EQ(display.createSurface(w, h, displayFormat, made), DisplayResult::Ok);
    return made;
}

void fill(Surface& s, std::uint32_t value)
{
    LockedPixels pixels;
    ASSERT_EQ(s.lock(pixels), DisplayResult::Ok);
    for (int y = 0; y < s.height(); ++y) {
        // pitch is in bytes, so the row is found on a byte pointer and only then taken as 32-bit
        // pixels; surfaces of 16 or 24 bits must not be passed here.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels.bits) + y * pixels.pitch);
        std::fill(row, row + s.width(), value);
    }
    s.unlock();
}

std::uint32_t at(Surface& s, int x, int y)
{
    LockedPixels pixels;
    EXPECT_EQ(s.lock(pixels), DisplayResult::Ok);
    const std::uint32_t value =
        reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(pixels.bits) + y * pixels.pitch)[x];
    s.unlock();
    return value;
}

// A display set to a mode of that depth with its primary made.
Surface* started(HeadlessDisplay& display, int depth)
{
    display.modeList = {{8, 4, depth}};
    EXPECT_EQ(display.open(), DisplayResult::Ok);
    EXPECT_EQ(display.enterFullScreen(), DisplayResult::Ok);
    EXPECT_EQ(display.setMode(8, 4, depth), DisplayResult::Ok);
    // The display owns the primary and hands out a plain pointer, which callers must not delete.
    Surface* primary = nullptr;
    EXPECT_EQ(display.createPrimary(primary), DisplayResult::Ok);
    return primary;
}

TEST(HeadlessDisplayTest, SurfacesAreTightLockOnceAndCopyCutToTheTarget)
{
    Backend backend;
    HeadlessDisplay& display = backend.display;
    auto target = surface(display, 8, 4);
    auto source = surface(display, 3, 3);
    fill(*target, 0x11111111u);
    fill(*source, 0x22222222u);

    LockedPixels pixels;
    ASSERT_EQ(target->lock(pixels), DisplayResult::Ok);
    EXPECT_EQ(pixels.pitch, 8 * 4);
    LockedPixels again;
    EXPECT_EQ(target->lock(again), DisplayResult::Busy);
    EXPECT_EQ(target->getContext(again), DisplayResult::Busy);
    // Even a refused copy is counted: with the cut one and the one wholly outside it makes the 3
    // expected below.
    EXPECT_EQ(target->copyFrom(*source, 0, 0), DisplayResult::Busy);
    target->unlock();

    // A 3 by 3 source at (-1, 2) covers columns -1 to 1 and rows 2 to 4; on 8 by 4 this leaves
    // columns 0 and 1 in rows 2 and 3, and the pixels just beside and above stay 0x11111111.
    ASSERT_EQ(target->copyFrom(*source, -1, 2), DisplayResult::Ok);
    EXPECT_EQ(at(*target, 0, 2), 0x22222222u);
    EXPECT_EQ(at(*target, 1, 3), 0x22222222u);
    EXPECT_EQ(at(*target, 2, 2), 0x11111111u);
    EXPECT_EQ(at(*target, 0, 1), 0x11111111u);
    EXPECT_EQ(target->copyFrom(*source, 100, 100), DisplayResult::Ok);
    EXPECT_EQ(display.counts().copies, 3);

    started(display, 16);
    auto sixteen = surface(display, 3, 3, true);
    EXPECT_EQ(sixteen->format().bitsPerPixel, 16);
    // The target was made before the mode was set and is still 32-bit; a copy does not convert, so
    // a 16-bit source is refused.
    EXPECT_EQ(target->copyFrom(*sixteen, 0, 0), DisplayResult::Unsupported);
}

TEST(HeadlessDisplayTest, ALostSurfaceRefusesEverythingUntilRestoredAndKeepsItsPixels)
{
    Backend backend;
    HeadlessDisplay& display = backend.display;
    auto a = surface(display, 2, 2);
    auto b = surface(display, 2, 2);
    fill(*a, 0x33333333u);
    display.loseSurfaces();
    LockedPixels pixels;
    EXPECT_TRUE(a->isLost());
    EXPECT_EQ(a->lock(pixels), DisplayResult::SurfaceLost);
    EXPECT_EQ(a->getContext(pixels), DisplayResult::SurfaceLost);
    EXPECT_EQ(b->copyFrom(*a, 0, 0), DisplayResult::SurfaceLost);
    EXPECT_EQ(a->restore(), DisplayResult::Ok);
    EXPECT_EQ(b->restore(), DisplayResult::Ok);
    EXPECT_EQ(display.counts().restores, 2);
    EXPECT_EQ(at(*a, 1, 1), 0x33333333u);

    // The last two numbers let one call through and then fail one. The failure also leaves the
    // surface really lost, so it needs a restore before the next context.
    display.failNext(DisplayCall::Context, DisplayResult::SurfaceLost, 1, 1);
    EXPECT_EQ(a->getContext(pixels), DisplayResult::Ok);
    a->releaseContext();
    EXPECT_EQ(a->getContext(pixels), DisplayResult::SurfaceLost);
    EXPECT_TRUE(a->isLost());
    a->restore();
    EXPECT_EQ(a->getContext(pixels), DisplayResult::Ok);
    a->releaseContext();
    // One refused after loseSurfaces, one granted, one refused by the planned failure and one
    // granted make 4; only the two granted ones are released.
    EXPECT_EQ(display.counts().contexts, 4) << "the refused ones too";
    EXPECT_EQ(display.counts().contextReleases, 2);
}

TEST(HeadlessDisplayTest, AModeMustBeListedAndNeedsTheFullScreen)
{
    Backend backend;
    HeadlessDisplay& display = backend.display;
    ASSERT_EQ(display.open(), DisplayResult::Ok);
    EXPECT_EQ(display.setMode(640, 480, 32), DisplayResult::NotExclusive);
    ASSERT_EQ(display.enterFullScreen(), DisplayResult::Ok);
    EXPECT_EQ(display.setMode(640, 480, 8), DisplayResult::InvalidMode);
    EXPECT_EQ(display.desktopBitsPerPixel(), 32);
    EXPECT_EQ(display.setMode(640, 480, 16), DisplayResult::Ok);
    EXPECT_EQ(display.desktopBitsPerPixel(), 16);
    display.close();
    EXPECT_FALSE(display.isOpen());
    EXPECT_EQ(display.primary(), nullptr);
}

TEST(HeadlessDisplayTest, FramesWidenEveryLayoutToEightBitChannels)
{
    struct Case {
        const char* name;
        int depth;
        std::uint32_t red, green, blue;
        std::vector<std::uint8_t> pixel;   // its bytes in the primary
        std::uint32_t native, colour;
    };
    // Channels are stretched to the full range: half green is 32 of 63 and becomes 130 (0x82), 8
    // of 15 becomes 136 (0x88). Pixel bytes are low byte first, so {0x00, 0xF8} reads as 0xF800.
    // The masks matter only at 16 bits.
    const Case cases[] = {
        {"5-6-5 red", 16, 0xF800, 0x07E0, 0x001F, {0x00, 0xF8}, 0xF800, 0xFFFF0000u},
        {"5-6-5 half green", 16, 0xF800, 0x07E0, 0x001F, {0x00, 0x04}, 0x0400, 0xFF008200u},
        {"5-5-5 blue", 16, 0x7C00, 0x03E0, 0x001F, {0x1F, 0x00}, 0x001F, 0xFF0000FFu},
        {"4-4-4 grey", 16, 0x0F00, 0x00F0, 0x000F, {0x88, 0x08}, 0x0888, 0xFF888888u},
        {"24 bits", 24, 0, 0, 0, {0x33, 0x22, 0x11}, 0x112233, 0xFF112233u},
        {"32 bits keep the alpha natively", 32, 0, 0, 0, {0x33, 0x22, 0x11, 0x7F}, 0x7F112233, 0xFF112233u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Backend backend;
        HeadlessDisplay& display = backend.display;
        display.redMask16 = c.red;
        display.greenMask16 = c.green;
        display.blueMask16 = c.blue;
        // Padding makes the pitch differ from width times pixel size, 19 instead of 16 bytes at 16
        // bits, so code that ignored the pitch would read pixel (1, 1) from the wrong place.
        display.primaryPadding = 3;
        Surface* primary = started(display, c.depth);
        LockedPixels pixels;
        ASSERT_EQ(primary->lock(pixels), DisplayResult::Ok);
        auto* row = static_cast<std::uint8_t*>(pixels.bits) + pixels.pitch;
        std::copy(c.pixel.begin(), c.pixel.end(), row + c.pixel.size());
        primary->unlock();
        display.present();
        const Frame& frame = display.lastFrame();
        EXPECT_EQ(frame.pitch, 8 * c.depth / 8 + 3);
        EXPECT_EQ(frame.native(1, 1), c.native);
        EXPECT_EQ(frame.colour(1, 1), c.colour);
        EXPECT_EQ(frame.colours().size(), 32u);
    }
}

TEST(HeadlessDisplayTest, FramesAreWrittenAndReadAsPngFiles)
{
    Folder folder;
    Backend backend;
    std::string error;
    EXPECT_FALSE(backend.display.saveFrame(folder.file("none.png"), error));
    EXPECT_EQ(error, "no frame has been presented");

    Surface* primary = started(backend.display, 32);
    LockedPixels pixels;
    ASSERT_EQ(primary->lock(pixels), DisplayResult::Ok);
    auto* words = static_cast<std::uint32_t*>(pixels.bits);
    for (int i = 0; i < 32; ++i) {
        // The channels are i, 2i and 3i, at most 93 for i = 31, so none carries into the next and
        // the 32 pixels all differ. The top byte is 0 here, while colours() gives 0xFF.
        words[i] = 0x00010203u * static_cast<std::uint32_t>(i);
    }
    primary->unlock();
    backend.display.present();
    ASSERT_TRUE(backend.display.saveFrame(folder.file("frame.png"), error)) << error;
    Picture read;
    ASSERT_TRUE(readPng(folder.file("frame.png"), read, error)) << error;
    EXPECT_EQ(read.width, 8);
    EXPECT_EQ(read.height, 4);
    EXPECT_EQ(read.pixels, backend.display.lastFrame().colours());

    // The stream is a temporary closed at the end of this statement, so the text is in the file
    // before it is read.
    std::ofstream(folder.file("junk.png")) << "not a picture";
    EXPECT_FALSE(readPng(folder.file("junk.png"), read, error));
    EXPECT_FALSE(readPng(folder.file("missing.png"), read, error));
    EXPECT_FALSE(writePng(folder.file("no/such/folder.png"), read, error));
    EXPECT_FALSE(writePng(folder.file("empty.png"), Picture{}, error));
}

TEST(HeadlessDisplayTest, ScriptScreenshotsAreTakenAtTheirTime)
{
    Folder folder;
    Script script;
    std::string error;
    const std::string text = "50 screenshot " + folder.file("early.png") + "\n" + "500 screenshot " +
                             folder.file("late.png") + "\n";
    ASSERT_TRUE(parseScript(text, script, error)) << error;
    ASSERT_EQ(script.screenshots.size(), 2u);
    EXPECT_EQ(script.screenshots[0].at, 50u);
    // A refused script leaves the two screenshots parsed before in place; they are loaded below.
    EXPECT_FALSE(parseScript("10 screenshot\n", script, error));
    EXPECT_EQ(error, "script line 1: expected: screenshot FILE.png");

    Backend backend;
    backend.load(script);
    started(backend.display, 32);
    backend.advance(40);
    backend.display.present();
    EXPECT_FALSE(std::filesystem::exists(folder.file("early.png")));
    // 40 is before the due time of 50 and 40 + 20 = 60 is past it, so the picture must exist after
    // the next present.
    backend.advance(20);
    backend.display.present();
    EXPECT_TRUE(std::filesystem::exists(folder.file("early.png")));
    EXPECT_EQ(backend.display.screenshots.size(), 1u);
    // The run ends before the late one: it comes from the last frame.
    backend.display.close();
    // Closing at 60, long before 500, writes the screenshot still owed and empties the list.
    EXPECT_TRUE(std::filesystem::exists(folder.file("late.png")));
    EXPECT_TRUE(backend.display.screenshots.empty());
}

} // namespace
} // namespace plat::headless
