// The cursor graphic follows the pointer in every frame, messages or not.
#include "engine/input/input.h"
#include "graphics_fixture.h"

namespace {

// A cursor that notes where each frame drew it.
class CursorProbe : public Probe {
public:
    // Opaque blue stands out from the red background when a pixel is read back.
    CursorProbe() : Probe("cursor", 0, 4, 4) { fill = 0xFF0000FFu; }
    void draw() override
    {
        // The position is noted in each draw call, so the length of the list also counts the
        // draws.
        drawnAt.emplace_back(x, y);
        Probe::draw();
    }
    std::vector<std::pair<int, int>> drawnAt;
};

TEST_F(GraphicsTest, TheCursorFollowsThePointerOnceAFrameWithoutMessages)
{
    start();
    Ombrel::Screen screen;
    Probe background("background", 100, 64, 48);
    background.fill = 0xFFFF0000u;
    screen.layer(0)->add(&background);
    screen.activate();
    CursorProbe cursor;
    Ombrel::cursorGraphic = &cursor;
    Ombrel::cursorOffsetX = 2;
    Ombrel::cursorOffsetY = -3;

    struct Frame {
        const char* name;
        int pointerX, pointerY;     // window pixels; the stage is 64 × 48
    };
    const Frame frames[] = {
        {"at the centre", 32, 24},
        {"moved with no message", 40, 30},
        {"at the top left corner", 0, 0},
        {"not moved", 0, 0},
        {"at the bottom right corner", 63, 47},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        backend.pointerX = f.pointerX;
        backend.pointerY = f.pointerY;
        const std::size_t before = cursor.drawnAt.size();
        Ombrel::screenManager().tick();
        ASSERT_EQ(cursor.drawnAt.size(), before + 1) << "drawn once in the frame";
        // Stage coordinates start at the centre of the window. The pointer at (40, 30) is (8, 6)
        // there, and less the offset (2, -3) the cursor belongs at (6, 9).
        const std::pair<int, int> expected{f.pointerX - 32 - 2, f.pointerY - 24 + 3};
        EXPECT_EQ(cursor.drawnAt.back(), expected);
        EXPECT_EQ(Ombrel::cursorPosition().x, f.pointerX - 32);
        EXPECT_EQ(Ombrel::cursorPosition().y, f.pointerY - 24);
        // Its 4 × 4 pixels from the pointer less the offset, less half its size.
        const int left = expected.first + 32 - 2;
        const int top = expected.second + 24 - 2;
        // In the corners the first pixel lies off the stage: left is -4 at the top left, and top
        // is 48 at the bottom right.
        if (left >= 0 && top >= 0 && left < 64 && top < 48) {
            EXPECT_EQ(shown(left, top), 0xFF0000FFu);
        }
    }
    EXPECT_EQ(backend.pendingEvents(), 0u) << "no mouse message took part";
    // The global would otherwise go on pointing at a local object after the test ends.
    Ombrel::cursorGraphic = nullptr;
    screen.deactivate();
}

} // namespace
