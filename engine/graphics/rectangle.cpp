/*
 * Draws filled or framed boxes straight into the pixels of the current target, and copies one
 * graphic's settings to another. A draw centres the box on the target, splits a frame into four
 * bands and passes each box to the fill, which writes opaque colours directly and blends the rest.
 * Both ways of writing cut the box to the target first, so callers may pass boxes that lie partly
 * or wholly outside it.
 */
#include "engine/graphics/rectangle.h"

#include "engine/graphics/frame.h"
#include "engine/graphics/hit_mask.h"

#include <algorithm>

namespace Ombrel {

namespace {

// The part of a box that lies on the current target, or false.
bool onTarget(const Band& box, SurfaceRecord*& target, Band& cut)
{
    target = currentTarget;
    if (target == nullptr || target->pixels == nullptr) {
        return false;
    }
    // A box that starts at -5 and is 20 wide is cut to 0 up to 15. One wholly outside ends up with
    // its start at or past its end and is refused, leaving cut unset.
    const long long x0 = std::max(box.left, 0LL);
    const long long y0 = std::max(box.top, 0LL);
    const long long x1 = std::min(box.left + box.width, static_cast<long long>(target->width));
    const long long y1 = std::min(box.top + box.height, static_cast<long long>(target->height));
    if (box.width <= 0 || box.height <= 0 || x0 >= x1 || y0 >= y1) {
        return false;
    }
    cut = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

std::uint32_t* row(const SurfaceRecord& target, long long y)
{
    // The pitch counts bytes and a pixel has four, so 2560 steps 640 pixels. Without a positive
    // pitch the rows are taken as tight.
    const long long pitch = target.pitch > 0 ? target.pitch / 4 : target.width;
    return target.pixels + y * pitch;
}

} // namespace

Rectangle::Rectangle(int atX, int atY, int atDepth, int w, int h, int tagValue, bool shown, std::uint32_t fill,
                     int frame, int tag2Value, int turn, int mode, std::uint32_t key)
    : Graphic(atX, atY, atDepth, w, h, tagValue, shown, fill, frame, tag2Value, turn, mode, key)
{
}

Rectangle::Rectangle(const GraphicOptions& o)
    : Rectangle(o.x, o.y, o.depth, o.width, o.height, o.tag, o.visible, o.colour, o.frameWidth, o.tag2, o.rotation,
                o.hitMode, o.colourKey)
{
}

Kestrum::Object* Rectangle::clone() const
{
    auto* copy = new Rectangle();
    copyGraphic(*this, *copy);
    return copy;
}

void Rectangle::draw()
{
    const SurfaceRecord* target = currentTarget;
    // Alpha 0 has to stop here, since blending with it would still darken the target: 200 becomes
    // 200 × 255 >> 8 = 199.
    if ((colour >> 24) == 0 || target == nullptr || target->pixels == nullptr) {
        return;
    }
    const long long w = width;
    const long long h = height;
    // An odd size puts its extra pixel left of or above the centre: on a target 640 wide, x 0 and
    // width 5 give left 320 - 3 = 317.
    const Band box{x - (w / 2 + w % 2) + target->width / 2, y - (h / 2 + h % 2) + target->height / 2, w, h};
    if (frameWidth == 0) {
        fillRect(box.left, box.top, box.width, box.height, colour);
        return;
    }
    const long long n = frameWidth;
    const auto bands = n > 0 ? bandsInside(box, n) : bandsOutside(box, -n);
    for (const Band& band : bands) {
        fillRect(band.left, band.top, band.width, band.height, colour);
    }
}

std::array<Band, 4> bandsInside(const Band& box, long long n)
{
    const long long right = box.left + box.width;
    const long long bottom = box.top + box.height;
    // The sides leave out the rows of the top and bottom bands, so in a box at least 2n high a
    // translucent frame does not blend its corners twice. A 10 × 8 box at 0, 0 with n 2 has sides
    // 4 high from row 2.
    return {{{box.left, box.top, box.width, n},
             {box.left, bottom - n, box.width, n},
             {box.left, box.top + n, n, box.height - 2 * n},
             {right - n, box.top + n, n, box.height - 2 * n}}};
}

std::array<Band, 4> bandsOutside(const Band& box, long long n)
{
    const long long right = box.left + box.width;
    const long long bottom = box.top + box.height;
    // Top and bottom reach n further at each end to cover the corners: a 10 × 8 box at 0, 0 with n
    // 2 gets bands 14 wide from rows -2 and 8.
    return {{{box.left - n, box.top - n, box.width + 2 * n, n},
             {box.left - n, bottom, box.width + 2 * n, n},
             {box.left - n, box.top, n, box.height},
             {right, box.top, n, box.height}}};
}

void fillRect(long long left, long long top, long long w, long long h, std::uint32_t colour)
{
    const std::uint32_t a = colour >> 24;
    if (a == 255) {
        fillPixels({left, top, w, h}, colour);
        return;
    }
    SurfaceRecord* target = nullptr;
    Band cut;
    if (!onTarget({left, top, w, h}, target, cut)) {
        return;
    }
    for (long long y = cut.top; y < cut.top + cut.height; ++y) {
        std::uint32_t* pixel = row(*target, y) + cut.left;
        for (long long i = 0; i < cut.width; ++i, ++pixel) {
            std::uint32_t blended = *pixel & 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const std::uint32_t d = *pixel >> shift & 0xFFu;
                const std::uint32_t c = colour >> shift & 0xFFu;
                // With d 200, c 100 and alpha 128 this is (25400 + 12800) >> 8 = 149.
                blended |= ((d * (255 - a) + c * a) >> 8) << shift;
            }
            *pixel = blended;
        }
    }
}

void fillPixels(const Band& box, std::uint32_t pixel)
{
    SurfaceRecord* target = nullptr;
    Band cut;
    if (!onTarget(box, target, cut)) {
        return;
    }
    for (long long y = cut.top; y < cut.top + cut.height; ++y) {
        std::uint32_t* start = row(*target, y) + cut.left;
        std::fill(start, start + cut.width, pixel);
    }
}

void copyGraphic(const Graphic& from, Graphic& to)
{
    to.setName(from.name());
    to.homeX = from.homeX;
    to.homeY = from.homeY;
    to.homeDepth = from.homeDepth;
    to.naturalWidth = from.naturalWidth;
    to.naturalHeight = from.naturalHeight;
    to.homeTag = from.homeTag;
    to.scale = from.scale;
    to.baseScale = from.baseScale;
    to.hitMode = from.hitMode;
    to.x = from.x;
    to.y = from.y;
    to.depth = from.depth;
    to.width = from.width;
    to.height = from.height;
    to.tag = from.tag;
    to.colour = from.colour;
    to.opacity = from.opacity;
    to.frameWidth = from.frameWidth;
    to.visible = from.visible;
    to.tag2 = from.tag2;
    to.rotation = from.rotation;
    to.colourKey = from.colourKey;
    to.hitNeedsVisible = from.hitNeedsVisible;
    // The mask comes last because building it depends on the fields set above. It cannot be
    // shared, since a HitMask points to the graphic it tests. Hit mode 3 gives a mask grown by 2
    // pixels.
    to.freeHitMask();
    if (from.hitMask != nullptr && from.hitMode > 0) {
        // The mask is made again from the copy, which looks as the original does.
        to.hitMask = buildHitMask(to, from.hitMode - 1);
    }
}

} // namespace Ombrel
