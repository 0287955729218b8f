// A frame of texts in three fonts, Russian and Latin, with boxes and rectangles,
// drawn by the pinned FreeType fonts through the Screen manager's frame and
// compared with a golden picture.
#include "engine/core/stage.h"
#include "engine/graphics/display.h"
#include "engine/graphics/font.h"
#include "engine/graphics/rectangle.h"
#include "engine/graphics/screen.h"
#include "engine/graphics/text.h"
#include "tests/support/golden.h"

#include <platform/headless/backend.h>

namespace {

using Ombrel::Font;
using Ombrel::Rectangle;
using Ombrel::Text;

TEST(TextFrameTest, RussianAndLatinTextInThreeFontsOverRectangles)
{
    plat::headless::Backend backend;
    Ombrel::Stage stage("Text Stage", "Main", "", 240, 120);
    backend.display.modeList = {{240, 120, 32}};
    Ombrel::startDisplay();

    Font arial("Arial", 26);
    Font times("Times New Roman", 12, 0, true, true, 700);
    Ombrel::Screen screen;

    // The developer scene's backdrop, and a half-transparent band with an outside frame.
    Rectangle backdrop(0, 0, 100, 240, 120, 0, true, 0xFFFF5EAEu);
    Rectangle band(0, 34, 50, 200, 24, 0, true, 0x80FFFFFFu);
    Rectangle frame(0, 34, 50, 200, 24, 0, true, 0xFF303030u, -2);

    // "EXIT" on its red box, "Привет, мир!" in the fixed font, and a pangram in
    // bold italic underlined Times, left aligned on the band.
    Text exit(60, -30, 0, 0, 0, 0, true, 0xFFFFFF00u);
    exit.font = &arial;
    exit.frameColour = 0xFFFF0000u;
    exit.setText("EXIT", true);
    Text hello(-60, -30, 0, 0, 0, 0, true, 0xFF000000u);
    hello.setText("\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!\nHello, world!", true);
    Text pangram(-96, 34, 0, 0, 0, 0, true, 0xFF102080u);
    pangram.font = &times;
    pangram.horizontalAlignment = -1;
    pangram.setText("\xD1\xFA\xE5\xF8\xFC \xE6\xE5 \xE5\xF9\xB8 - Jackdaws", true);
    pangram.x += pangram.width / 2;
    // An outlined box around a centred two-line text with a frame of 2.
    Text boxed(0, 4, 0, 0, 0, 0, true, 0xFFFFFFFFu, 2);
    boxed.frameColour = 0xFF0000A0u;
    boxed.setText("ab\n\xC0\xC1\xC2", true);

    screen.layer(0)->add(&backdrop);
    for (Ombrel::Graphic* graphic :
         std::initializer_list<Ombrel::Graphic*>{&band, &frame, &exit, &hello, &pangram, &boxed}) {
        screen.layer(1)->add(graphic);
    }
    screen.load();
    screen.activate();
    Ombrel::renderFrame();

    const plat::headless::Frame& frame32 = backend.display.lastFrame();
    expectFrameMatchesGolden(frame32, "text-32");
    // The box of "EXIT" is opaque red around its letters, which are yellow.
    EXPECT_EQ(frame32.colour(exit.left() + 120, exit.top() + 60), 0xFFFF0000u);
    EXPECT_EQ(frame32.colour(exit.x + 120, exit.y + 60), 0xFFFF0000u);
    int yellow = 0;
    for (int y = exit.top() + 60; y < exit.bottom() + 60; ++y) {
        for (int x = exit.left() + 120; x < exit.right() + 120; ++x) {
            yellow += frame32.colour(x, y) == 0xFFFFFF00u ? 1 : 0;
        }
    }
    EXPECT_GT(yellow, 50);
    screen.deactivate();
    Ombrel::stopDisplay();
}

} // namespace
