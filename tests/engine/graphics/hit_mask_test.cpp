/*
 * Checks which points of a graphic count as hit once setHitMode has given it a mask. The picture
 * tests put a pixel map record into the root archive, load it as an image, make the mask and probe
 * hitTest with points measured from the picture's centre. A mask is either read from the picture's
 * coded data or drawn first and compared with a background colour; both ways are tested, and one
 * is held against the other.
 */
#include "engine/graphics/hit_mask.h"
#include "engine/graphics/font.h"
#include "engine/graphics/image.h"
#include "engine/graphics/rectangle.h"
#include "engine/graphics/text.h"
#include "image_fixture.h"

#include <string>
#include <vector>

namespace {

using Assets::Coding;
using Assets::Plane;
using Ombrel::Image;

constexpr std::uint32_t key = 0xFFFF00FFu;    // the default colour key, drawn as the mask's background
constexpr std::uint32_t red = 0xFFFF0000u;

class HitMaskTest : public ImageTest {
protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        start({32});
    }

    static Assets::PixelmapOptions coded(Coding coding, bool alphaFlag = false)
    {
        Assets::PixelmapOptions options = placed(0, 0, 0);
        options.coding = coding;
        options.alphaFlag = alphaFlag;
        return options;
    }

    // A 32-bit plane whose pixels inside are red and the others `outside`.
    template <typename Inside>
    static Plane plane(int w, int h, std::uint32_t outside, Inside inside)
    {
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                pixels.push_back(inside(x, y) ? red : outside);
            }
        }
        return Plane::colours(w, h, pixels);
    }

    // A loaded image at (0, 0) of that record with the hit mode.
    static std::unique_ptr<Image> loaded(const char* name, const Plane& picture, Assets::PixelmapOptions options,
                                         int hitMode = 1)
    {
        // Each picture under a name of its own: the archive keeps the earlier ones.
        static int made = 0;
        const std::string unique = name + std::to_string(++made);
        add("sp5", unique.c_str(), Assets::pixelmapRecord(unique, picture, options));
        auto image = std::make_unique<Image>(unique.c_str());
        image->load();
        image->x = 0;
        image->y = 0;
        // Has to follow load: the mask is built from the picture held at this moment, and one made
        // earlier has no rows. The false lets a hidden image be hit too.
        image->setHitMode(hitMode, false);
        return image;
    }

    // Whether the mask hits the picture's own column and row (at natural size, unturned, at 0, 0).
    static bool hitsPixel(Image& image, int column, int row)
    {
        // Pixel (3, 4) of a 20 × 20 picture is the point (-7, -6). The halves are whole numbers,
        // so a width of 41 takes off 20.
        return image.hitTest(column - image.width / 2, row - image.height / 2);
    }
};

TEST_F(HitMaskTest, CodedPicturesGiveTheirOpaqueRunsWithoutRendering)
{
    const auto row10to14 = [](int x, int) { return x >= 10 && x < 15; };
    struct Case {
        const char* what;
        Plane picture;
        Assets::PixelmapOptions options;
        std::vector<int> hit;
        std::vector<int> missed;
    };
    std::vector<std::uint32_t> indexes(40, 0);
    for (int x = 10; x < 15; ++x) {
        indexes[static_cast<std::size_t>(x)] = indexes[static_cast<std::size_t>(x) + 20] = 9;
    }
    // The 280 pixels before the run in the 300-pixel case are more than an 8-bit count can hold.
    // In the raw case columns 0 and 19 are hit although their pixels are fully transparent: raw
    // data has no runs to skip, so the whole rectangle counts.
    const Case cases[] = {
        {"run-length: skip 10, run 5, skip 5", plane(20, 2, 0x00000000u, row10to14), coded(Coding::runLength),
         {10, 12, 14}, {0, 3, 9, 15, 17, 19}},
        {"run-length with 16-bit counts", plane(300, 2, 0x00000000u, [](int x, int) { return x >= 280 && x < 290; }),
         coded(Coding::runLength16), {280, 289}, {0, 279, 290, 299}},
        {"8-bit run-length without a palette passes one byte a pixel",
         Plane::indexed(20, 2, indexes, 0),
         coded(Coding::runLength), {10, 14}, {9, 15}},
        {"raw: every pixel", plane(20, 2, 0x00000000u, row10to14), coded(Coding::raw), {0, 12, 19}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Image> image = loaded("coded", c.picture, c.options);
        ASSERT_NE(image->hitMask, nullptr);
        EXPECT_EQ(image->hitMask->maskWidth, c.picture.width);
        EXPECT_EQ(image->hitMask->rows, 2);
        for (int column : c.hit) {
            // Row 1 is the second row, so the answer is right only if row 0's data was passed over
            // by its exact length.
            EXPECT_TRUE(hitsPixel(*image, column, 1)) << "column " << column;
        }
        for (int column : c.missed) {
            EXPECT_FALSE(hitsPixel(*image, column, 1)) << "column " << column;
        }
        EXPECT_FALSE(hitsPixel(*image, 12, 2)) << "below the picture";
    }
}

TEST_F(HitMaskTest, MarkerRowsJoinSinglePixelsAndRunsAndSkipMarkerRuns)
{
    // Singles (7, 3 3 3), a run of value 5 and marker runs of the transparent pixels.
    const std::vector<std::uint32_t> row = {0, 0, 0, 0, 5, 5, 5, 5, 5, 7, 0, 0, 3, 3, 3, 0};
    std::vector<std::uint32_t> pixels = row;
    pixels.insert(pixels.end(), row.rbegin(), row.rend());
    std::unique_ptr<Image> image = loaded("marks", Plane::indexed(16, 2, pixels, 0), coded(Coding::marker));
    ASSERT_NE(image->hitMask, nullptr);
    // Missed and hit lengths alternate, and each row adds up to 16: 4 + 6 + 2 + 3 + 1, then 1 + 3
    // + 2 + 6 + 4. The first 6 joins five pixels of value 5 with the single 7. The gap ending row
    // 0 and the one opening row 1 stay two entries of 1, not one of 2.
    EXPECT_EQ(image->hitMask->runs, (std::vector<int>{4, 6, 2, 3, 1, 1, 3, 2, 6, 4}));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 16; ++x) {
            const std::uint32_t value = y == 0 ? row[static_cast<std::size_t>(x)] : row[static_cast<std::size_t>(15 - x)];
            EXPECT_EQ(hitsPixel(*image, x, y), value != 0) << x << ", " << y;
        }
    }
}

TEST_F(HitMaskTest, TheTestFollowsRotationAndScale)
{
    // One opaque pixel at column 3, row 4 of a 20 × 20 picture.
    std::unique_ptr<Image> image =
        loaded("dot", plane(20, 20, 0x00000000u, [](int x, int y) { return x == 3 && y == 4; }),
               coded(Coding::runLength));
    struct Case {
        const char* what;
        int rotation;
        int px;
        int py;
    };
    // With y pointing down, a quarter clockwise takes (x, y) to (-y, x): (-7, -6) becomes (6, -7),
    // then (7, 6), then (-6, 7).
    const Case cases[] = {
        {"unturned", 0, -7, -6},
        {"90: the point turned a quarter clockwise", 90, 6, -7},
        {"180: the point mirrored through the centre", 180, 7, 6},
        {"270", 270, -6, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        image->rotation = c.rotation;
        EXPECT_TRUE(image->hitTest(c.px, c.py));
        EXPECT_FALSE(image->hitTest(c.px + 1, c.py));
        EXPECT_FALSE(image->hitTest(c.px, c.py + 1));
        EXPECT_FALSE(image->hitTest(c.px - 1, c.py - 1));
    }
    image->rotation = 0;
    image->setScale(200.0);
    // At 200 percent the picture is 40 wide, so column 3 covers columns 6 and 7, which less 20 are
    // -14 and -13; row 4 likewise gives -12 and -11. The loops add a ring of one point around that
    // block.
    for (int py = -13; py <= -10; ++py) {
        for (int px = -15; px <= -12; ++px) {
            const bool block = px >= -14 && px <= -13 && py >= -12 && py <= -11;
            EXPECT_EQ(image->hitTest(px, py), block) << "each mask pixel is 2 x 2: " << px << ", " << py;
        }
    }
}

TEST_F(HitMaskTest, RenderedMasksFollowRotationAndScaleLikeCodedOnes)
{
    // The same dot, drawn through the blitter (its alpha flag needs rendering):
    // the mask holds the picture unturned at natural size, the test maps the point.
    std::unique_ptr<Image> coded32 =
        loaded("dot", plane(20, 20, 0x00000000u, [](int x, int y) { return x == 3 && y == 4; }),
               coded(Coding::runLength));
    std::unique_ptr<Image> rendered =
        loaded("dot", plane(20, 20, 0x00000000u, [](int x, int y) { return x == 3 && y == 4; }),
               coded(Coding::raw, true));
    ASSERT_NE(rendered->hitMask, nullptr);
    // A hit known by hand, so the comparison below cannot pass on two empty masks.
    EXPECT_TRUE(rendered->hitTest(-7, -6));
    for (const int rotation : {0, 90, 180, 270}) {
        for (const double scale : {100.0, 200.0}) {
            SCOPED_TRACE(std::to_string(rotation) + " degrees, scale " + std::to_string(scale));
            coded32->rotation = rendered->rotation = rotation;
            coded32->setScale(scale);
            rendered->setScale(scale);
            // At scale 200 the picture reaches from -20 to 19, so the range also takes in points
            // outside it on every side.
            for (int py = -22; py <= 22; ++py) {
                for (int px = -22; px <= 22; ++px) {
                    ASSERT_EQ(rendered->hitTest(px, py), coded32->hitTest(px, py)) << px << ", " << py;
                }
            }
        }
    }
}

TEST_F(HitMaskTest, GrowthWidensTheDrawnPixelsAwayFromTheBorder)
{
    struct Case {
        const char* what;
        int hitMode;
        std::vector<std::pair<int, int>> hit;
        std::vector<std::pair<int, int>> missed;
    };
    // The square covers 15 to 24, so growing by 2 reaches 13 and 26. The corners stay cut: (14,
    // 14) is two side steps from the square, hit in mode 3 and missed in mode 2, while (13, 13) is
    // four steps away and missed even in mode 3.
    const Case cases[] = {
        {"mode 3 grows by 2 on every side", 3, {{13, 20}, {26, 20}, {20, 13}, {20, 26}, {14, 14}, {25, 25}},
         {{12, 20}, {27, 20}, {20, 12}, {20, 27}, {13, 13}, {26, 26}}},
        {"mode 2 by 1", 2, {{14, 20}, {25, 20}, {15, 15}}, {{13, 20}, {26, 20}, {14, 14}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A 10 × 10 square at 15..24 on a 40 × 40 picture of the colour key.
        std::unique_ptr<Image> image = loaded(
            "square", plane(40, 40, key, [](int x, int y) { return x >= 15 && x < 25 && y >= 15 && y < 25; }),
            coded(Coding::raw), c.hitMode);
        for (auto [x, y] : c.hit) {
            EXPECT_TRUE(hitsPixel(*image, x, y)) << x << ", " << y;
        }
        for (auto [x, y] : c.missed) {
            EXPECT_FALSE(hitsPixel(*image, x, y)) << x << ", " << y;
        }
    }

    // A square in the corner grows inward only, never onto the border.
    std::unique_ptr<Image> corner =
        loaded("corner", plane(20, 20, key, [](int x, int y) { return x < 10 && y < 10; }), coded(Coding::raw), 3);
    EXPECT_TRUE(hitsPixel(*corner, 11, 5));
    EXPECT_FALSE(hitsPixel(*corner, 12, 5));
    EXPECT_FALSE(hitsPixel(*corner, 10, 0)) << "the top border row stays";
    // Row 1 is the first row growth may fill, so the column missed in row 0 is hit here.
    EXPECT_TRUE(hitsPixel(*corner, 10, 1));
}

TEST_F(HitMaskTest, RenderedMasksOfOddWidthsAreShiftedAgainstTheDrawnPicture)
{
    // The canvas is padded to a multiple of 4 and the picture centred on it.
    struct Case {
        int width;
        int shift;
    };
    // The canvas is 44 wide in each case. The shift is its half less the picture's, in whole
    // numbers: 41 gives 22 - 20 = 2, 43 gives 22 - 21 = 1 and 44 gives 0.
    const Case cases[] = {{44, 0}, {41, 2}, {42, 1}, {43, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        std::unique_ptr<Image> image =
            loaded("column", plane(c.width, 4, key, [](int x, int) { return x == 20; }), coded(Coding::raw, true));
        EXPECT_EQ(image->hitMask->maskWidth, 44);
        // Column 20 is drawn at stage x 20 - (w + 1) / 2 (centred, odd widths rounding left).
        const int drawnAt = 20 - (c.width + 1) / 2;
        // Three columns to either side take in both the drawn column and the shifted one, as the
        // shift is at most 2.
        for (int px = drawnAt - 3; px <= drawnAt + 3; ++px) {
            EXPECT_EQ(image->hitTest(px, 0), px == drawnAt + c.shift) << px;
        }
    }
}

TEST_F(HitMaskTest, RenderedMasksOfOddHeightsAreOneRowLow)
{
    std::unique_ptr<Image> image =
        loaded("line", plane(8, 5, key, [](int, int y) { return y == 2; }), coded(Coding::raw, true));
    // Row 2 of 5 is drawn at stage y 2 - 3.
    EXPECT_FALSE(image->hitTest(0, -1));
    // Drawn at -1 but hit at 0: by the reckoning of hitsPixel, 0 + 5 / 2 is row 2, the line's own
    // row. The width of 8 needs no padding, so nothing moves sideways.
    EXPECT_TRUE(image->hitTest(0, 0));
    EXPECT_FALSE(image->hitTest(0, 1));
}

TEST_F(HitMaskTest, GraphicsWithNothingToMaskAreNeverHit)
{
    addPicture("later", 8, 8, red, placed(0, 0, 0));
    // The record is in the archive, but without load there are no pixels to build from. The mask
    // is then empty rather than null, and the difference matters: an empty mask is never hit,
    // while a null one leaves the decision to the box, as for the probe below.
    Image notLoaded("later");
    notLoaded.setHitMode(1, false);
    ASSERT_NE(notLoaded.hitMask, nullptr);
    EXPECT_EQ(notLoaded.hitMask->rows, 0);
    EXPECT_FALSE(notLoaded.hitTest(0, 0)) << "a mask made before the picture loaded is empty";

    Ombrel::Rectangle sizeless;
    sizeless.setHitMode(1, false);
    ASSERT_NE(sizeless.hitMask, nullptr);
    EXPECT_EQ(sizeless.hitMask->rows, 0);
    EXPECT_FALSE(sizeless.hitTest(0, 0)) << "a copy of no size";

    Probe uncopied("uncopied");
    uncopied.setHitMode(1, false);
    EXPECT_EQ(uncopied.hitMask, nullptr) << "a graphic without a copy of its own keeps its box";
    EXPECT_TRUE(uncopied.hitTest(0, 0));
}

TEST_F(HitMaskTest, ATextIsHitOnItsLettersAndNotBetweenThem)
{
    // The synthetic font at 6 points: a line 8 high, 4 per character, each drawn as a 3 × 6 box.
    backend.boxFonts = true;
    Ombrel::Font font("Box", 6);
    Ombrel::Text text;
    text.font = &font;
    text.setText("ab", true);
    ASSERT_EQ(text.width, 8);
    ASSERT_EQ(text.height, 8);
    text.setHitMode(1, false);
    ASSERT_NE(text.hitMask, nullptr);
    std::string hits;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            hits += text.hitTest(column - 4, row - 4) ? '#' : '.';
        }
        hits += '\n';
    }
    // Each box fills 3 of a letter's 4 columns and 6 of the 8 rows, so columns 3 and 7 and the
    // last two rows are misses.
    EXPECT_EQ(hits, "###.###.\n"
                    "###.###.\n"
                    "###.###.\n"
                    "###.###.\n"
                    "###.###.\n"
                    "###.###.\n"
                    "........\n"
                    "........\n");
}

TEST_F(HitMaskTest, TheBackgroundIsTheKeyWithRedAndBlueExchanged)
{
    // Red and blue are both FF in the default key, so the exchange leaves it unchanged. The second
    // value shows 12 and 56 trading places and the alpha byte 00 becoming FF.
    EXPECT_EQ(Ombrel::maskBackground(0xFFFF00FFu), 0xFFFF00FFu);
    EXPECT_EQ(Ombrel::maskBackground(0x00123456u), 0xFF563412u);
}

} // namespace
