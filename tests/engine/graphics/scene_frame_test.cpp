// A scene of generated pictures run through the real main loop on the headless
// backend: its frame is compared with a golden picture and left in the build folder.
#include "engine/core/scene.h"
#include "engine/graphics/image.h"
#include "tests/support/golden.h"
#include "image_fixture.h"

#include <platform/headless/script.h>

#include <fstream>

namespace {

using Assets::Plane;
using Ombrel::Image;

constexpr std::uint32_t sky = 0xFF87CEEBu;
constexpr std::uint32_t grass = 0xFF3CB371u;

Assets::PixelmapOptions at(int px, int py, int depth, const char* palette = "")
{
    Assets::PixelmapOptions options;
    options.x = px;
    options.y = py;
    options.depth = depth;
    options.coding = Assets::Coding::raw;
    options.palette = palette;
    return options;
}

// A 32-bit plane drawn by a function of the column and row.
template <typename Paint>
Plane painted(int w, int h, Paint paint)
{
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            pixels.push_back(paint(x, y));
        }
    }
    return Plane::colours(w, h, pixels);
}

// The archive of the scene's pictures: a background, a house in front of a
// tree, a sun and a bird through a palette, and a cursor.
Assets::Bytes picturesArchive()
{
    Assets::WadWriter wad;
    wad.add(Assets::pixelmapRecord("background", painted(160, 120, [](int, int y) { return y < 80 ? sky : grass; }),
                                   at(0, 0, 1000)));
    wad.add(Assets::pixelmapRecord("house", painted(40, 30, [](int x, int y) {
        const bool door = x >= 16 && x < 24 && y >= 14;
        const bool window = (x >= 4 && x < 12 && y >= 6 && y < 14) || (x >= 28 && x < 36 && y >= 6 && y < 14);
        return door ? 0xFF5C3317u : window ? 0xFFFFF8DCu : 0xFFB22222u;
    }), at(-30, 15, 100)));
    wad.add(Assets::pixelmapRecord("tree", painted(16, 40, [](int x, int y) {
        return y < 24 ? 0xFF228B22u : (x >= 6 && x < 10 ? 0xFF8B4513u : grass);
    }), at(-14, 10, 200)));
    std::vector<std::uint32_t> sun;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            sun.push_back((x - 9.5) * (x - 9.5) + (y - 9.5) * (y - 9.5) < 90.0 ? 1 : 0);
        }
    }
    wad.add(Assets::pixelmapRecord("sun", Plane::indexed(20, 20, sun), at(50, -35, 500, "sky")));
    wad.add(Assets::pixelmapRecord("bird", Plane::indexed(6, 3, {2, 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 0, 0, 0, 2, 2, 0, 0}),
                                   at(10, -40, 0, "sky")));
    wad.add(Assets::paletteRecord("sky", {sky, 0xFFFFD700u, 0xFF202020u}));
    wad.add(Assets::pixelmapRecord("cursor", painted(5, 5, [](int x, int y) {
        return x <= y ? 0xFFFFFFFFu : sky;
    }), at(0, 0, 0)));
    return wad.bytes();
}

class PicturesScene : public Ombrel::Scene {
public:
    PicturesScene() : Ombrel::Scene("Pictures") {}

    void init() override
    {
        archive = Ombrel::Ras::open("pictures", nullptr, &Ombrel::dataDevice);
        archive->makeCurrent();
        archive->waitLoaded();
    }
    void addGraphics() override
    {
        for (Image* image : {&background, &house, &tree, &sun}) {
            screen.layer(0)->add(image);
        }
        screen.layer(1)->add(&bird);
    }
    void enter() override
    {
        screen.load();
        screen.activate();
        cursor.load();
        Ombrel::cursorGraphic = &cursor;
    }
    void leave() override
    {
        Ombrel::cursorGraphic = nullptr;
        cursor.unload();
        screen.deactivate();
        screen.unload();
        archive->release();
    }

    Ombrel::Ras* archive = nullptr;
    Ombrel::Screen screen;
    Image background{"background"}, house{"house"}, tree{"tree"}, sun{"sun"}, bird{"bird"}, cursor{"cursor"};
};

class SceneFrameTest : public ImageTest {
protected:
    void run(int depth, const std::string& name)
    {
        Assets::writeFile((root / "data" / "pictures.wad").string(), picturesArchive());
        Ombrel::forgetPathCache();
        Ombrel::rasManager().stop();
        display().modeList = {{160, 120, depth}};

        const std::string shot = (root / "shot.png").string();
        plat::headless::Script script;
        std::string error;
        ASSERT_TRUE(plat::headless::parseScript("100 move 120 90\n200 screenshot " + shot + "\n", script, error))
            << error;
        backend.load(script);
        backend.runLimit = 300;

        Ombrel::Stage pictures("Pictures Stage", "Pictures", "", 160, 120);
        PicturesScene scene;
        const int status = WinMain(nullptr, nullptr, "", 1);
        // The run ended with the engine's shutdown; the next test starts afresh.
        Kestrum::noFree = false;
        Ombrel::shuttingDown = 0;
        Ombrel::quitRequested = 0;
        ASSERT_EQ(status, 0) << backend.debugText();
        EXPECT_TRUE(backend.boxes.empty());

        const plat::headless::Frame& frame = display().lastFrame();
        expectFrameMatchesGolden(frame, name);

        // The screenshot the script asked for is the same picture.
        plat::headless::Picture taken;
        ASSERT_TRUE(plat::headless::readPng(shot, taken, error)) << error;
        EXPECT_EQ(taken.pixels, frame.colours());
        EXPECT_TRUE(display().screenshots.empty());

        // A few pixels by hand: the house in front of the tree, the cursor over all.
        EXPECT_EQ(frame.colour(65, 80), frame.colour(31, 61)) << "the house's wall covers the tree's trunk";
        EXPECT_NE(frame.colour(71, 55), frame.colour(0, 0)) << "the tree's leaves beside the house";
        EXPECT_EQ(frame.colour(119, 89), 0xFFFFFFFFu) << "the cursor at the pointer";
    }
};

TEST_F(SceneFrameTest, ScenePicturesAt32Bits) { run(32, "pictures-32"); }

TEST_F(SceneFrameTest, ScenePicturesAt16Bits) { run(16, "pictures-565"); }

} // namespace
