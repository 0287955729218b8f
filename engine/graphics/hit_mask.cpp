/*
 * Turns a graphic into rows of run lengths, alternately transparent and opaque, and finds whether
 * a point falls in an opaque run. An image's runs are taken straight from its pixel map when no
 * growth is asked and the coding allows it; otherwise a copy is drawn on a canvas and scanned.
 * Both ways set maskWidth first and then write each row through beginRow, add and endRow in that
 * order. The test reads position, size and rotation from the graphic itself, so moving or turning
 * it needs no new mask, but the mask must not outlive it.
 */
#include "engine/graphics/hit_mask.h"

#include "engine/graphics/canvas.h"
#include "engine/graphics/graphic.h"
#include "engine/graphics/image.h"
#include "engine/graphics/screen.h"
#include "engine/kestrum/byte_reader.h"
#include "engine/resources/pixel_stream.h"
#include "engine/resources/pixelmap.h"

#include <algorithm>
#include <cstddef>

namespace Ombrel {

HitMask::HitMask(const Graphic& owner, int grow, std::uint32_t backgroundColour)
    : graphic(&owner)
    , growth(grow)
    , background(backgroundColour)
{
}

void HitMask::beginRow()
{
    rowStart.push_back(static_cast<int>(runs.size()));
    // Each row opens with a transparent run, even one of length 0, so a run's place in its row
    // tells its kind. A fully opaque row of 8 is stored as 0, 8.
    runs.push_back(0);
    rowOpaque_ = false;
    rowFilled_ = 0;
}

void HitMask::add(bool opaque, int count)
{
    // Cut to the room left in the row, so a stream whose runs go too far cannot make a row longer
    // than maskWidth. Empty and negative counts are dropped.
    count = std::min(count, maskWidth - rowFilled_);
    if (count <= 0) {
        return;
    }
    if (opaque == rowOpaque_) {
        // Neighbours of one kind are merged, or the alternation would break: opaque 3 and then
        // opaque 2 become one run of 5.
        runs.back() += count;
    } else {
        runs.push_back(count);
        rowOpaque_ = opaque;
    }
    rowFilled_ += count;
}

// Pads the row with transparent pixels, so its runs add up to maskWidth even when the data ended
// early.
void HitMask::endRow() { add(false, maskWidth - rowFilled_); }

bool HitMask::test(int px, int py) const
{
    if (rows == 0 || maskWidth == 0) {
        return false;
    }
    const Graphic& g = *graphic;
    const int w = g.width;
    const int h = g.height;
    int a = 0;
    int b = 0;
    // Undoes the rotation: a counts along the unrotated width and b along the height. With a 40 ×
    // 20 graphic at (0, 0) turned by 90, the point (10, -20) at the top right gives a = 0 and b =
    // 0, the picture's first pixel.
    switch (g.rotation) {
    case 90:
        a = w / 2 + py - g.y;
        b = g.x + h / 2 - px;
        break;
    case 180:
        a = g.x + w / 2 - px;
        b = g.y + h / 2 - py;
        break;
    case 270:
        a = g.y + w / 2 - py;
        b = h / 2 + px - g.x;
        break;
    default:
        a = px - g.x + w / 2;
        b = py - g.y + h / 2;
        break;
    }
    // Also turns away a width or height of 0, by which the scaling below divides.
    if (a < 0 || a >= w || b < 0 || b >= h) {
        return false;
    }
    int column = a;
    int row = b;
    if (g.scale != 100.0) {
        // The mask holds the picture at full size, so a scaled position is mapped back: at 50
        // percent, column 10 of a width of 50 becomes 20 in a mask 100 wide. The product is formed
        // in 64 bits.
        row = static_cast<int>(static_cast<long long>(b) * rows / h);
        column = static_cast<int>(static_cast<long long>(a) * maskWidth / w);
    }
    column = std::min(column, maskWidth - 1);
    row = std::min(row, rows - 1);
    const std::size_t first = static_cast<std::size_t>(rowStart[static_cast<std::size_t>(row)]);
    // A row ends where the next one starts; the last row ends with the runs.
    const std::size_t end = static_cast<std::size_t>(row) + 1 < rowStart.size()
                                ? static_cast<std::size_t>(rowStart[static_cast<std::size_t>(row) + 1])
                                : runs.size();
    int sum = 0;
    for (std::size_t i = first; i < end; ++i) {
        sum += runs[i];
        // With runs 3, 4, 1 and column 5 the sums go 3, 7; the second run covers the column, and
        // its odd index makes it opaque.
        if (sum > column) {
            return (i - first) % 2 == 1;
        }
    }
    return false;
}

std::uint32_t maskBackground(std::uint32_t colourKey)
{
    // Swaps red and blue and forces full alpha: 0x00FF8000 becomes 0xFF0080FF.
    return 0xFF000000u | ((colourKey & 0xFFu) << 16) | (colourKey & 0xFF00u) | ((colourKey >> 16) & 0xFFu);
}

namespace {

// Rows from a run-length stream: the skips are transparent runs, the runs opaque.
void fromRunLength(HitMask& mask, const Pixelmap& map, bool wide)
{
    Kestrum::ByteReader reader(map.data, map.dataSize);
    const auto pixelBytes = static_cast<std::size_t>(map.bytesPerPixel());
    if (map.height <= 0) {
        return;
    }
    int row = 0;
    int end = 0;
    mask.beginRow();
    walkRunLength(reader, map.width, map.height, wide, [&](int runRow, int runX, int count) {
        // Rows without an opaque run are not reported, so they are closed here as blank ones until
        // the reported row is open.
        for (; row < runRow; ++row) {
            mask.endRow();
            mask.beginRow();
            end = 0;
        }
        // The gap since the last run is transparent: after a run ending at 4, one at 9 adds 5
        // transparent pixels first.
        mask.add(false, runX - end);
        mask.add(true, count);
        end = runX + count;
        // The mask needs only the counts, so the pixel data of the run is stepped over; otherwise
        // it would be read as the next run.
        return reader.skip(static_cast<std::size_t>(count) * pixelBytes);
    });
    mask.endRow();
    // Blank rows make up the rest, since rowStart needs an entry for each row that test may look
    // up.
    for (++row; row < map.height; ++row) {
        mask.beginRow();
        mask.endRow();
    }
}

// Rows from a marker stream: single opaque bytes, or marker, value, count items
// that are transparent when the value is the marker.
void fromMarkers(HitMask& mask, const Pixelmap& map)
{
    Kestrum::ByteReader reader(map.data, map.dataSize);
    const std::uint8_t marker = reader.u8();
    for (int row = 0; row < map.height; ++row) {
        mask.beginRow();
        int filled = 0;
        while (filled < map.width && reader.ok()) {
            const std::uint8_t item = reader.u8();
            // When the data runs out, endRow fills this row with transparent pixels and the later
            // rows come out blank, so the row count still holds.
            if (reader.failed()) {
                break;
            }
            if (item != marker) {
                mask.add(true, 1);
                ++filled;
                continue;
            }
            const std::uint8_t value = reader.u8();
            const int count = reader.u8();
            if (reader.failed()) {
                break;
            }
            mask.add(value != marker, count);
            filled += count;
        }
        mask.endRow();
    }
}

// The mask straight from the pixel map, when it tells the opaque pixels itself.
bool fromPixelmap(HitMask& mask, const Image& image)
{
    const Pixelmap& map = *image.pixelmap;
    mask.maskWidth = image.naturalWidth;
    mask.rows = image.naturalHeight;
    // With another natural size the map's runs would not line up with the mask's rows and columns,
    // so the picture is drawn instead.
    if (map.width != mask.maskWidth || map.height != mask.rows) {
        return false;
    }
    switch (map.kind()) {
    case codingRaw:
        // This coding marks no transparent pixels here, so the whole rectangle is opaque and the
        // colour key is not consulted.
        for (int row = 0; row < mask.rows; ++row) {
            mask.beginRow();
            mask.add(true, mask.maskWidth);
            mask.endRow();
        }
        return true;
    case codingRunLength:
    case codingRunLength16:
        fromRunLength(mask, map, map.kind() == codingRunLength16);
        return true;
    case codingMarker:
        fromMarkers(mask, map);
        return true;
    default:
        return false;
    }
}

// Grows the non-background area by one pixel into its four neighbours, away
// from the outer border.
void growOnce(std::vector<std::uint32_t>& pixels, int w, int h, std::uint32_t background)
{
    // Neighbours are read from a copy; in place, a pixel just grown would set off the next one and
    // the area would run along the row in a single pass.
    const std::vector<std::uint32_t> before = pixels;
    const auto at = [&](int column, int row) {
        return before[static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + static_cast<std::size_t>(column)];
    };
    // The outermost rows and columns are left out, so the four neighbours exist for each pixel
    // visited.
    for (int row = 1; row + 1 < h; ++row) {
        for (int column = 1; column + 1 < w; ++column) {
            if (at(column, row) == background &&
                (at(column - 1, row) != background || at(column + 1, row) != background ||
                 at(column, row - 1) != background || at(column, row + 1) != background)) {
                pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + static_cast<std::size_t>(column)] =
                    background + 1;
            }
        }
    }
}

// made also covers a graphic without area, whose mask stays empty. noCanvas ends in a mask that is
// never hit, noCopy in the box test.
enum class Rendered { made, noCanvas, noCopy };

// Draws a copy of the graphic centred on a canvas over the background and
// scans the canvas.
Rendered rendered(HitMask& mask, const Graphic& graphic)
{
    Kestrum::Object* made = graphic.clone();
    auto* copy = dynamic_cast<Graphic*>(made);
    if (copy == nullptr) {
        delete made;
        return Rendered::noCopy;
    }
    // Left above 0, it would send Graphic::load back to buildHitMask for the copy.
    copy->hitMode = 0;    // the copy needs no mask of its own
    copy->load();
    copy->x = 0;
    copy->y = 0;
    // Full size and no rotation, because test undoes the owner's scale and rotation itself; drawn
    // in here, they would count twice.
    copy->setScale(100.0);
    copy->rotation = 0;
    copy->visible = true;
    if (copy->width <= 0 || copy->height <= 0) {
        delete copy;
        return Rendered::made;
    }
    // Rounds the width up to a multiple of 4: 13 becomes 16, and 12 stays.
    const int w = (copy->width + 3) & ~3;
    const int h = copy->height;
    Canvas canvas(0, 0, 0, w, h, true);
    if (!canvas.load()) {
        delete copy;
        return Rendered::noCanvas;
    }
    const auto fill = [&](auto&& each) {
        std::uint32_t* pixels = canvas.push();
        // The pitch is in bytes and a pixel takes 4, so a pitch of 64 is a step of 16 pixels; rows
        // may lie further apart than w.
        const int stride = canvas.record.pitch > 0 ? canvas.record.pitch / 4 : w;
        if (pixels != nullptr) {
            for (int row = 0; row < h; ++row) {
                each(pixels + static_cast<std::ptrdiff_t>(row) * stride, row);
            }
        }
        // Runs even when push gave no pixels, so each push has its pop.
        Canvas::pop();
        return pixels != nullptr;
    };
    // Must come before the copy is drawn: what still equals the background afterwards counts as
    // transparent.
    const bool filled = fill([&](std::uint32_t* line, int) { std::fill(line, line + w, mask.background); });
    canvas.layer(0)->add(copy);
    canvas.redraw();
    copy->detach();
    delete copy;
    if (!filled) {
        return Rendered::noCanvas;
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    fill([&](const std::uint32_t* line, int row) {
        std::copy(line, line + w, pixels.begin() + static_cast<std::ptrdiff_t>(row) * w);
    });
    // Away from the border a lone pixel becomes a plus of 5 after one pass and a diamond of 13
    // after two.
    for (int pass = 0; pass < mask.growth; ++pass) {
        growOnce(pixels, w, h, mask.background);
    }
    mask.maskWidth = w;
    mask.rows = h;
    mask.rowStart.reserve(static_cast<std::size_t>(h));
    // 32 runs a row is only a starting guess; the vector grows beyond it if needed, and
    // shrink_to_fit asks for the unused rest back.
    mask.runs.reserve(static_cast<std::size_t>(h) * 32);
    for (int row = 0; row < h; ++row) {
        mask.beginRow();
        const std::uint32_t* line = pixels.data() + static_cast<std::ptrdiff_t>(row) * w;
        int column = 0;
        while (column < w) {
            const bool opaque = line[column] != mask.background;
            int end = column + 1;
            // Only the kind of pixel matters, so differently coloured opaque pixels, grown ones
            // included, join in one run.
            while (end < w && (line[end] != mask.background) == opaque) {
                ++end;
            }
            mask.add(opaque, end - column);
            column = end;
        }
        mask.endRow();
    }
    mask.runs.shrink_to_fit();
    return Rendered::made;
}

} // namespace

// The caller owns the mask. Null means there is none and the box is to be tested, which differs
// from an empty mask, where no point hits.
HitMask* buildHitMask(Graphic& graphic, int grow)
{
    auto* mask = new HitMask(graphic, grow, maskBackground(graphic.colourKey));
    const auto* image = dynamic_cast<const Image*>(&graphic);
    if (image != nullptr && image->pixelmap == nullptr) {
        return mask;    // not loaded: nothing to hit
    }
    // Growth works on drawn pixels and a map with alpha does not give its opaque pixels through
    // its runs alone, so both go on to the canvas.
    if (image != nullptr && grow == 0 && image->pixelmap->data != nullptr && !image->pixelmap->hasAlpha()) {
        // A refusal can come after the mask's size was set, so the mask is started afresh before
        // drawing.
        if (fromPixelmap(*mask, *image)) {
            return mask;
        }
        *mask = HitMask(graphic, grow, mask->background);
    }
    switch (rendered(*mask, graphic)) {
    case Rendered::made:
        break;
    case Rendered::noCanvas:
        *mask = HitMask(graphic, grow, mask->background);
        break;
    case Rendered::noCopy:
        // A graphic without a copy of its own is tested by its box.
        delete mask;
        return nullptr;
    }
    return mask;
}

} // namespace Ombrel
