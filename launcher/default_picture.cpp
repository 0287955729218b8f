/*
 * Draws both pictures out of boxes, triangles and a disc over a ground colour filled in
 * beforehand. Painter writes through a reference into the caller's picture, so its sides and
 * pixels must be set before the first shape. Later shapes cover earlier ones, and the rims and
 * edges come from that order.
 */
#include "launcher/default_picture.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

// The 16 colours of the standard Windows palette.
constexpr std::array<std::uint32_t, 16> palette16 = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
};
// Indices into palette16; set does not check their range.
enum : int { black = 0, maroon = 1, navy = 4, silver = 7, grey = 8, red = 9, yellow = 11, white = 15 };

struct Painter {
    plat::DialogPicture& picture;

    void set(int x, int y, int colour)
    {
        // Points outside are dropped, so a shape may run over the edge without writing into a
        // neighbouring row.
        if (x >= 0 && y >= 0 && x < picture.width && y < picture.height) {
            picture.pixels[static_cast<std::size_t>(y * picture.width + x)] = palette16[static_cast<std::size_t>(colour)];
        }
    }
    void box(int x, int y, int w, int h, int colour)
    {
        for (int row = y; row < y + h; ++row) {
            for (int column = x; column < x + w; ++column) {
                set(column, row, colour);
            }
        }
    }
    // A triangle standing on its base, apex at (cx, top).
    void triangle(int cx, int top, int half, int h, int colour)
    {
        for (int row = 0; row < h; ++row) {
            // Half the row's width, rounded down: with half 15 and h 30 the last row reaches 14
            // and is 29 pixels wide.
            const int reach = half * row / h;
            box(cx - reach, top + row, 2 * reach + 1, 1, colour);
        }
    }
    void disc(int cx, int cy, int r, int colour)
    {
        for (int y = -r; y <= r; ++y) {
            for (int x = -r; x <= r; ++x) {
                if (x * x + y * y <= r * r) {
                    set(cx + x, cy + y, colour);
                }
            }
        }
    }
};

} // namespace

plat::DialogPicture defaultPicture()
{
    plat::DialogPicture picture;
    picture.width = defaultPictureWidth;
    picture.height = defaultPictureHeight;
    picture.pixels.assign(static_cast<std::size_t>(picture.width * picture.height), palette16[silver]);
    Painter paint{picture};

    // A raised panel inside a navy frame.
    paint.box(0, 0, 400, 350, navy);
    // Three boxes make the raised look: white stays visible for 2 pixels at the top and left, grey
    // for 2 at the right and bottom.
    paint.box(8, 8, 384, 334, white);
    paint.box(10, 10, 382, 332, grey);
    paint.box(10, 10, 380, 330, silver);

    // The warning sign: a red-rimmed yellow triangle with an exclamation mark.
    paint.triangle(200, 30, 92, 160, red);
    // Starts 18 lower and ends 12 higher than the red one, which leaves the rim.
    paint.triangle(200, 48, 74, 130, yellow);
    paint.box(192, 88, 17, 56, black);
    paint.disc(200, 160, 9, black);

    // Lines of the notice under the sign, above the buttons.
    const int lines[][2] = {{60, 280}, {90, 220}, {75, 250}};
    for (int i = 0; i < 3; ++i) {
        // Each pair is a left edge and a width, centred on 200: 90 + 220 / 2. The lines start 18
        // apart, at 212, 230 and 248.
        paint.box(lines[i][0], 212 + i * 18, lines[i][1], 8, i == 0 ? maroon : grey);
    }
    return picture;
}

plat::DialogPicture launcherIcon()
{
    plat::DialogPicture icon;
    icon.width = launcherIconSize;
    icon.height = launcherIconSize;
    // Opacity 0 all over; the palette colours drawn on top are fully opaque.
    icon.pixels.assign(static_cast<std::size_t>(icon.width * icon.height), 0x00000000);
    Painter paint{icon};
    paint.triangle(16, 1, 15, 30, red);
    paint.triangle(16, 6, 11, 22, yellow);
    paint.box(15, 11, 3, 10, black);
    paint.box(15, 23, 3, 3, black);
    return icon;
}
