/*
 * Checks how an image takes its picture, palette and alpha map from the archive by name, and where
 * its pixels land on the frame. Records go into the root archive first; load then looks them up
 * and fills the image's fields. The drawing tests also put images on a screen's layer, then load,
 * activate and render before reading pixels back. Resources are counted, so an image shares them
 * with the archive and gives up its own reference on unload.
 */
#include "engine/graphics/image.h"
#include "engine/resources/alpha.h"
#include "engine/resources/palette.h"
#include "engine/resources/pixelmap.h"
#include "image_fixture.h"

#include <cstring>
#include <memory>

namespace {

using Ombrel::Image;

TEST_F(ImageTest, LoadMovesTheImageToItsPixelMapsPlacementAtNaturalSize)
{
    addPicture("pic", 4, 3, 0xFF112233u, placed(5, -7, 30));
    // Load replaces the position 1, 2 and the size 9 × 9 given here, but homeDepth keeps the 3.
    Image image("pic", 1, 2, 3, 9, 9);
    image.setScale(50.0);
    image.load();
    EXPECT_EQ(image.x, 5);
    EXPECT_EQ(image.y, -7);
    EXPECT_EQ(image.depth, 30);
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.homeX, 5);
    EXPECT_EQ(image.homeY, -7);
    EXPECT_EQ(image.naturalWidth, 4);
    EXPECT_EQ(image.naturalHeight, 3);
    EXPECT_EQ(image.homeDepth, 3);
    // The scale stays at 50 although load set the width to 4, not 2. The next setScale works from
    // the natural size: 4 * 2 = 8.
    EXPECT_EQ(image.scale, 50.0);
    ASSERT_NE(image.pixelmap, nullptr);
    EXPECT_EQ(image.palette, nullptr);
    EXPECT_EQ(image.alpha, nullptr);
    EXPECT_EQ(image.pixelmap->refCount(), 2);

    image.setScale(200.0);
    EXPECT_EQ(image.width, 8);
    image.unload();
    EXPECT_EQ(image.pixelmap, nullptr);
    // The look-up adds a reference of its own, which the release below gives back. A count of 3
    // would mean unload had kept the image's.
    Ombrel::Resource* again = Ombrel::getResource("pic", "sp5");
    EXPECT_EQ(again->refCount(), 2) << "the archive's and this look-up's";
    again->release();
}

TEST_F(ImageTest, MissingResourcesAreFatal)
{
    // Both pictures exist but name a palette and an alpha map that are not added, so load finds
    // the image and stops at the look-up after it.
    Assets::PixelmapOptions withPalette = placed(0, 0, 0);
    withPalette.palette = "pal";
    Assets::PixelmapOptions withAlpha = placed(0, 0, 0);
    withAlpha.alpha = "alf";
    add("sp5", "noPalette", Assets::pixelmapRecord("noPalette", Assets::Plane::indexed(2, 1, {1, 2}), withPalette));
    add("sp5", "noAlpha",
        Assets::pixelmapRecord("noAlpha", Assets::Plane::colours(2, 1, {0xFF000000u, 0xFF000000u}), withAlpha));
    struct Case {
        const char* image;
        const char* fatal;
    };
    const Case cases[] = {
        {"nothing", "Cannot open image nothing"},
        {"noPalette", "Cannot open palette pal"},
        {"noAlpha", "Cannot open alpha alf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        Image image(c.image);
        EXPECT_EQ(fatalText([&] { image.load(); }), c.fatal);
    }
}

TEST_F(ImageTest, LoadTakesThePaletteAndTheAlphaMapAndMergesA32BitOne)
{
    Assets::PixelmapOptions indexed = placed(0, 0, 0);
    indexed.palette = "pal";
    indexed.alpha = "shade";
    indexed.alphaFlag = true;
    const Assets::Plane picture = Assets::Plane::indexed(2, 2, {0, 1, 1, 0});
    // The picture may be added before the palette and alpha map it names, because the names are
    // looked up on load.
    add("sp5", "indexed", Assets::pixelmapRecord("indexed", picture, indexed));
    add("plt", "pal", Assets::paletteRecord("pal", {0xFF0000FFu, 0xFF00FF00u}));
    add("alf", "shade", Assets::parallelAlphaRecord("shade", picture, Assets::Coding::raw, {10, 20, 30, 40}));

    Assets::PixelmapOptions deep = placed(0, 0, 0);
    deep.alpha = "deepShade";
    deep.alphaFlag = true;
    add("sp5", "deep", Assets::pixelmapRecord("deep", Assets::Plane::colours(2, 1, {0xFF112233u, 0xFF445566u}), deep));
    add("alf", "deepShade", Assets::alphaRecord("deepShade", 2, 1, {0x80, 0x00}));

    Image eight("indexed");
    eight.load();
    ASSERT_NE(eight.palette, nullptr);
    ASSERT_NE(eight.alpha, nullptr);
    EXPECT_EQ(eight.palette->colours[1].value, 0xFF00FF00u);
    // For the 8-bit picture the map stays separate and refers to the pixel map it belongs to.
    EXPECT_EQ(eight.alpha->pixelmap, eight.pixelmap);

    Image thirtyTwo("deep");
    thirtyTwo.load();
    ASSERT_NE(thirtyTwo.alpha, nullptr);
    std::uint32_t pixels[2];
    std::memcpy(pixels, thirtyTwo.pixelmap->data, sizeof pixels);
    // The map's bytes have replaced the top byte of each pixel: 0x80 and 0x00 in place of FF, with
    // the colours unchanged.
    EXPECT_EQ(pixels[0], 0x80112233u);
    EXPECT_EQ(pixels[1], 0x00445566u);
}

TEST_F(ImageTest, AnAlphaMapShorterThanAnEightBitPictureIsLeftOut)
{
    Assets::PixelmapOptions options = placed(0, 0, 0);
    options.palette = "pal";
    options.alpha = "short";
    options.alphaFlag = true;
    add("sp5", "big", Assets::pixelmapRecord("big", Assets::Plane::indexed(4, 3, std::vector<std::uint32_t>(12, 1)),
                                             options));
    add("plt", "pal", Assets::paletteRecord("pal", {0xFF0000FFu, 0xFF00FF00u}));
    // Only 2 alpha values for 4 * 3 = 12 pixels. Load drops the map with a log line instead of a
    // fatal error and keeps the palette.
    const Assets::Plane small = Assets::Plane::indexed(2, 1, {1, 1});
    add("alf", "short", Assets::parallelAlphaRecord("short", small, Assets::Coding::raw, {255, 255}));
    Image image("big");
    image.load();
    EXPECT_EQ(image.alpha, nullptr);
    EXPECT_NE(image.palette, nullptr);
    EXPECT_TRUE(logged("Alpha short is shorter than the pixels of image big; drawn without it."));
}

TEST_F(ImageTest, CloneIsEmptyUntilLoadedAndHoldsTheResourcesOfItsName)
{
    addPicture("pic", 4, 3, 0xFF112233u, placed(5, 6, 7));
    Image image("pic", 1, 2, 3, 9, 9, 11, false);
    // The original has tag 11 and is hidden, so the copy's tag 0 and visible state show that these
    // are not carried over. The pixel map is held at once, while position and size wait for load.
    // The test owns the clone.
    std::unique_ptr<Image> copy(static_cast<Image*>(image.clone()));
    EXPECT_STREQ(copy->name(), "pic");
    EXPECT_EQ(copy->width, 0);
    EXPECT_EQ(copy->height, 0);
    EXPECT_EQ(copy->x, 0);
    EXPECT_EQ(copy->tag, 0);
    EXPECT_TRUE(copy->visible);
    ASSERT_NE(copy->pixelmap, nullptr);
    EXPECT_EQ(copy->palette, nullptr);
    EXPECT_EQ(copy->alpha, nullptr);
    copy->load();
    EXPECT_EQ(copy->width, 4);
    EXPECT_EQ(copy->x, 5);
}

TEST_F(ImageTest, LoadOfAnImageLeavesNeedsVisibleAsItWas)
{
    addPicture("pic", 4, 3, 0xFF112233u, placed(0, 0, 0));
    Image image("pic");
    image.setHitMode(-1, true);
    image.visible = false;
    image.load();
    EXPECT_TRUE(image.hitNeedsVisible);
    EXPECT_FALSE(image.hitTest(0, 0));
    image.visible = true;
    // The box includes its edge: half the width of 4 is 2, which is a hit, and 3 is past it.
    EXPECT_TRUE(image.hitTest(2, 2));
    EXPECT_FALSE(image.hitTest(3, 2));
}

TEST_F(ImageTest, TheEmptyImageDoesNothing)
{
    Image& empty = Ombrel::emptyImage;
    EXPECT_STREQ(empty.name(), "");
    EXPECT_TRUE(empty.visible);
    empty.load();
    EXPECT_EQ(empty.pixelmap, nullptr);
    empty.setHitMode(0, true);
    EXPECT_EQ(empty.hitMode, -1);
    EXPECT_FALSE(empty.hitNeedsVisible);
    EXPECT_FALSE(empty.hitTest(0, 0));
    start({32});
    Ombrel::Screen screen;
    screen.layer(0)->add(&empty);
    screen.activate();
    Ombrel::renderFrame();
    empty.unload();
    // The image is a global that outlives this local screen, so it is taken off the layer before
    // the screen is destroyed.
    empty.detach();
}

TEST_F(ImageTest, APictureIsDrawnCentredOnTheTarget)
{
    struct Case {
        const char* name;
        int w, h, x, y;
        int left, top;   // its top left pixel on the 64 × 48 frame
    };
    // The frame's centre is (32, 24). A 10 × 6 picture starts at 32 - 5 = 27 and 24 - 3 = 21; a
    // width of 11 gives 26.5, which becomes 26. Moved by -30 the left edge is 32 - 30 - 5 = -3.
    const Case cases[] = {
        {"even width at the centre", 10, 6, 0, 0, 27, 21},
        {"odd width rounds toward zero", 11, 6, 0, 0, 26, 21},
        {"moved", 10, 6, -20, 5, 7, 26},
        {"past the left edge", 10, 6, -30, 0, -3, 21},
    };
    start({32});
    addPicture("background", 64, 48, 0xFF000000u, placed(0, 0, 100));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addPicture(c.name, c.w, c.h, 0xFF00FF00u, placed(c.x, c.y, 0));
        Ombrel::Screen screen;
        Image background("background");
        Image image(c.name);
        screen.layer(0)->add(&background);
        screen.layer(0)->add(&image);
        screen.load();
        screen.activate();
        Ombrel::renderFrame();
        // Samples the pixels just outside and just inside each edge. With left at -3, columns -4
        // and -3 are off the frame and skipped, which leaves 6 inside and 7 outside.
        for (int py : {c.top - 1, c.top, c.top + c.h - 1, c.top + c.h}) {
            for (int px : {c.left - 1, c.left, c.left + c.w - 1, c.left + c.w}) {
                if (px < 0 || px >= 64) {
                    continue;
                }
                const bool inside = px >= c.left && px < c.left + c.w && py >= c.top && py < c.top + c.h;
                EXPECT_EQ(shown(px, py), inside ? 0xFF00FF00u : 0xFF000000u) << px << "," << py;
            }
        }
    }
}

TEST_F(ImageTest, AnEightBitPictureIsDrawnThroughItsPalette)
{
    Assets::PixelmapOptions options = placed(0, 0, 0);
    options.palette = "pal";
    add("sp5", "indexed",
        Assets::pixelmapRecord("indexed", Assets::Plane::indexed(64, 48, std::vector<std::uint32_t>(64 * 48, 1)),
                               options));
    add("plt", "pal", Assets::paletteRecord("pal", {0xFF0000FFu, 0xFF00FF00u}));
    start({32});
    Ombrel::Screen screen;
    Image image("indexed");
    screen.layer(0)->add(&image);
    screen.load();
    screen.activate();
    Ombrel::renderFrame();
    // Each pixel has index 1, the green second entry; the first is blue, so a wrong index would
    // show. The picture is as large as the frame, so opposite corners both have to be green.
    EXPECT_EQ(shown(0, 0), 0xFF00FF00u);
    EXPECT_EQ(shown(63, 47), 0xFF00FF00u);
}

} // namespace
