/*
 * Draws one picture onto a 32-bit target in a single pass through blit(): check the input, place
 * and clip, turn if needed, choose the operation, fill a Job and hand it to the pixel loops.
 * Turning comes first and replaces the picture with a raw 32-bit one in rotationBuffer, so
 * everything after it sees an ordinary unturned picture. The templates in the unnamed namespace
 * pick the row reader by coding and the pixel fetch by depth once per picture, not per pixel. The
 * blit parameters, column map, resolved row and rotation buffer are shared from blit to blit, so
 * two blits must not run at once.
 */
#include "engine/blitter/blit32.h"

#include "engine/blitter/pixel_loops.h"
#include "engine/blitter/stored_colours.h"
#include "engine/resources/alpha.h"
#include "engine/resources/palette.h"
#include "engine/resources/pixelmap.h"

#include <algorithm>
#include <utility>

namespace Ombrel {

Blit32 blitter;
std::vector<std::uint32_t> rotationBuffer;

namespace {

using namespace Blitting;

// The picture as the loops read it.
struct Picture {
    // Not owned: the pixel map's data, or rotationBuffer's after a turn, which the next turned
    // blit overwrites.
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int kind = codingRaw;
    bool indexed = false;
    // Set for 8-bit pictures only; null again after a turn, when the buffer already holds colours.
    const Color* palette = nullptr;
    const std::uint8_t* alphaStream = nullptr;   // 8-bit only; null when unused
    const std::uint8_t* stored = nullptr;        // 8-bit only: the colours looked up ahead, or null
};

template <typename Rows, typename Pixels>
void drawRows(const Job& job, bool scaled, Rows rows, const Pixels& pixels, ScaledRow& row)
{
    if (scaled) {
        drawScaled(job, rows, pixels, row);
    } else {
        drawUnscaled(job, rows, pixels);
    }
}

// Pixels::bytes sets how far the row reader advances per pixel, so reader and fetch cannot
// disagree about the depth.
template <typename Pixels>
void drawWithPixels(const Picture& picture, const Job& job, bool scaled, const Pixels& pixels, ScaledRow& row)
{
    constexpr int bytes = Pixels::bytes;
    switch (picture.kind) {
    case codingRaw:
        return drawRows(job, scaled, RawRows<bytes>{picture.data, picture.width}, pixels, row);
    case codingRunLength:
        return drawRows(job, scaled, RunLengthRows<bytes, false>{picture.data, picture.width}, pixels, row);
    case codingRunLength16:
        return drawRows(job, scaled, RunLengthRows<bytes, true>{picture.data, picture.width}, pixels, row);
    default:
        return;
    }
}

void drawPicture(const Picture& picture, const Job& job, bool scaled, ScaledRow& row)
{
    // Run-length pictures with stored colours can go to one kernel that walks the runs itself. The
    // operation may have no such kernel, and then the general loops below draw the same picture.
    if (picture.stored != nullptr && !scaled && picture.kind != codingRaw && job.storedRuns != nullptr) {
        return job.storedRuns(job, picture.data, picture.kind == codingRunLength16, picture.alphaStream,
            picture.stored);
    }
    if (!picture.indexed) {
        drawWithPixels(picture, job, scaled, Pixels32{}, row);
    } else if (picture.alphaStream != nullptr) {
        drawWithPixels(picture, job, scaled,
            Pixels8<true>{picture.palette, picture.data, picture.alphaStream, picture.stored}, row);
    } else {
        drawWithPixels(picture, job, scaled, Pixels8<false>{picture.palette, picture.data, nullptr, picture.stored},
            row);
    }
}

// Where source pixel (x, y) lands in the turned buffer:
// start + y × rowStep + x × pixelStep.
struct Turn {
    std::ptrdiff_t start;
    std::ptrdiff_t pixelStep;
    std::ptrdiff_t rowStep;
};

// The conversion is a template parameter, so drawTurned settles it at compile time instead of
// testing it for each pixel.
template <Turned turned, typename Pixels>
void turnWithPixels(const Picture& picture, const Pixels& pixels, std::uint32_t* buffer, const Turn& turn)
{
    constexpr int bytes = Pixels::bytes;
    const int w = picture.width;
    const int h = picture.height;
    switch (picture.kind) {
    case codingRaw:
        return drawTurned<turned>(RawRows<bytes>{picture.data, w}, pixels, w, h, buffer, turn.start, turn.pixelStep,
            turn.rowStep);
    case codingRunLength:
        return drawTurned<turned>(RunLengthRows<bytes, false>{picture.data, w}, pixels, w, h, buffer, turn.start,
            turn.pixelStep, turn.rowStep);
    case codingRunLength16:
        return drawTurned<turned>(RunLengthRows<bytes, true>{picture.data, w}, pixels, w, h, buffer, turn.start,
            turn.pixelStep, turn.rowStep);
    default:
        return;
    }
}

template <Turned turned>
void turnPicture(const Picture& picture, std::uint32_t* buffer, const Turn& turn)
{
    if (!picture.indexed) {
        turnWithPixels<turned>(picture, Pixels32{}, buffer, turn);
    } else if (turned == Turned::withAlpha) {
        // withAlpha is chosen only when the alpha flag held, which for an 8-bit picture means
        // alphaStream is not null.
        turnWithPixels<turned>(picture, Pixels8<true>{picture.palette, picture.data, picture.alphaStream}, buffer,
            turn);
    } else {
        turnWithPixels<turned>(picture, Pixels8<false>{picture.palette, picture.data, nullptr}, buffer, turn);
    }
}

// Draws the whole picture into the rotation buffer turned clockwise by the
// rotation (90, 180 or 270) and makes the buffer the picture: raw 32-bit, its
// sides exchanged at 90 and 270.
void turnIntoBuffer(Picture& picture, int rotation, Turned turned)
{
    const auto w = static_cast<std::ptrdiff_t>(picture.width);
    const auto h = static_cast<std::ptrdiff_t>(picture.height);
    const auto size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // Old contents need no clearing: drawTurned writes skipped pixels as 0 as well as the drawn
    // ones.
    if (rotationBuffer.size() < size) {
        rotationBuffer.resize(size);
    }
    Turn turn{};
    switch (rotation) {
    case 90:
        // For 3 × 2 pixels this is start 1, pixel step 2, row step -1: source (0, 0) lands at 1,
        // the top right of the 2 × 3 result, and (2, 1) at 1 - 1 + 4 = 4, its bottom left.
        turn = {h - 1, h, -1};
        break;
    case 180:
        // For 3 × 2 pixels, (0, 0) lands at 5, the last pixel, and (2, 1) at 5 - 3 - 2 = 0.
        turn = {w * h - 1, -1, -w};
        break;
    default:
        // This is 270, as blit has refused other rotations. For 3 × 2 pixels, (0, 0) lands at 4,
        // the bottom left of the 2 × 3 result.
        turn = {(w - 1) * h, -h, 1};
        break;
    }
    std::uint32_t* buffer = rotationBuffer.data();
    switch (turned) {
    case Turned::asIs:
        turnPicture<Turned::asIs>(picture, buffer, turn);
        break;
    case Turned::opaque:
        turnPicture<Turned::opaque>(picture, buffer, turn);
        break;
    case Turned::withAlpha:
        turnPicture<Turned::withAlpha>(picture, buffer, turn);
        break;
    }
    picture.data = reinterpret_cast<const std::uint8_t*>(buffer);
    if (rotation != 180) {
        std::swap(picture.width, picture.height);
    }
    picture.kind = codingRaw;
    picture.indexed = false;
    picture.palette = nullptr;
    picture.alphaStream = nullptr;
}

} // namespace

Blit32::Blit32()
    : xIndexTable(32768, -1), scaledRow_(std::make_unique<ScaledRow>()), storedColours_(std::make_unique<StoredColours>())
{
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            productTable[a][b] = a * b;
        }
    }
}

// Defined here because the header only declares ScaledRow and StoredColours, and unique_ptr needs
// the complete types to delete them.
Blit32::~Blit32() = default;

std::size_t Blit32::storedColourBytes() const { return storedColours_->bytes(); }

std::int64_t Blit32::scaleStep(int drawn, int source)
{
    if (drawn <= 1 || source <= 1) {
        return 0;
    }
    // Steps run between first and last pixels, so both ends map onto each other; n / 2 rounds to
    // the nearest step. Drawing 3 pixels as 5 gives (2 + 131072) / 4 = 32768, half a pixel, and
    // scaledIndex then yields 0, 1, 1, 2, 2.
    const std::int64_t n = drawn - 1;
    return (n / 2 + (static_cast<std::int64_t>(source - 1) << 16)) / n;
}

void Blit32::blit(const BlitTarget& target)
{
    const Pixelmap* map = source.pixelmap;
    // The loops rely on positive sizes: drawUnscaled divides by the source width, and scaledIndex
    // falls back to the last source index, which an empty picture lacks.
    if (source.width <= 0 || source.height <= 0 || map == nullptr || map->data == nullptr || map->width <= 0
        || map->height <= 0 || target.pixels == nullptr || target.width <= 0 || target.height <= 0) {
        return;
    }
    Picture picture;
    picture.data = map->data;
    picture.width = map->width;
    picture.height = map->height;
    picture.kind = map->kind();
    picture.indexed = map->bitsPerPixel == 8;
    if (picture.kind > codingRunLength16 || (!picture.indexed && map->bitsPerPixel != 32)) {
        return;
    }
    if (picture.indexed) {
        if (source.palette == nullptr) {
            return;
        }
        picture.palette = source.palette->colours;
    }
    // An 8-bit picture's alpha lies in its alpha map, parallel to the pixel
    // stream; one flagged for alpha without such a map is drawn opaque.
    const Alpha* alphaMap = source.alpha;
    // Alphas are read at the same offsets as the pixel stream, run counts included, so a shorter
    // alpha map would be read past its end.
    if (picture.indexed && alphaMap != nullptr && alphaMap->data != nullptr && alphaMap->dataSize >= map->dataSize) {
        picture.alphaStream = alphaMap->data;
    }
    const bool alphaFlag = map->hasAlpha() && (!picture.indexed || picture.alphaStream != nullptr);
    if (!alphaFlag) {
        picture.alphaStream = nullptr;
    }

    // The requested size is that of the unturned picture. A 64 × 32 picture drawn at 64 × 32 and
    // turned by 90 covers 32 × 64, the same as its buffer, and so counts as unscaled.
    int drawnWidth = source.width;
    int drawnHeight = source.height;
    const int rotation = source.rotation;
    if (rotation == 90 || rotation == 270) {
        std::swap(drawnWidth, drawnHeight);
    }
    // Centred on the target, the halvings rounded toward zero.
    const std::int64_t left = source.x + (static_cast<std::int64_t>(target.width) - drawnWidth) / 2;
    const std::int64_t top = source.y + (static_cast<std::int64_t>(target.height) - drawnHeight) / 2;
    // The clips count drawn pixels beyond each edge. With x = 0, 643 columns on a 640 target give
    // left = -3 / 2 = -1, clipLeft 1, clipRight 2 and 640 visible.
    const std::int64_t clipLeft = std::max<std::int64_t>(0, -left);
    const std::int64_t clipTop = std::max<std::int64_t>(0, -top);
    const std::int64_t clipRight = std::max<std::int64_t>(0, left + drawnWidth - target.width);
    const std::int64_t clipBottom = std::max<std::int64_t>(0, top + drawnHeight - target.height);
    const std::int64_t visibleWidth = drawnWidth - clipLeft - clipRight;
    const std::int64_t visibleHeight = drawnHeight - clipTop - clipBottom;
    // A picture wholly off the target has more clipped than it has: 100 columns at left = 700 on a
    // 640 target leave 100 - 160 = -60.
    if (visibleWidth <= 0 || visibleHeight <= 0) {
        return;
    }
    if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270) {
        return;
    }

    const unsigned opacity = source.opacity;
    bool alphaPerPixel = alphaFlag;
    bool skipGaps = false;
    if (rotation != 0) {
        // Skipped pixels become 0x00000000 in the buffer. Drawn with opacity,
        // which ignores alpha, run pixels get top byte 0xFF so that the gaps
        // stay recognisable and are left untouched.
        const bool runLength = picture.kind != codingRaw;
        // Opacity is tested first because it overrides the picture's own alpha.
        Turned turned = Turned::asIs;
        if (opacity != 0) {
            turned = runLength ? Turned::opaque : Turned::asIs;
        } else if (alphaFlag) {
            turned = Turned::withAlpha;
        } else if (runLength) {
            turned = Turned::opaque;
        }
        turnIntoBuffer(picture, rotation, turned);
        // A turned run-length picture needs per-pixel alpha even without an alpha flag: the buffer
        // is raw, and only the top byte, 0xFF or 0, still tells runs from gaps.
        alphaPerPixel = alphaFlag || runLength;
        skipGaps = runLength;
    }

    // Compared after the turn, since turnIntoBuffer may have exchanged the picture's sides to
    // match the drawn ones.
    const bool scaled = picture.width != drawnWidth || picture.height != drawnHeight;
    Op op = Op::copy;
    if (opacity != 0) {
        op = skipGaps ? Op::opacitySkippingZero : Op::opacity;
    } else if (alphaPerPixel) {
        // The zero-skipping form serves raw unscaled pixels, which include the gaps of a turned
        // picture; unturned run-length rows never hand their gaps to a kernel.
        op = scaled || picture.kind != codingRaw ? Op::alpha : Op::alphaSkippingZero;
    }

    Job job;
    // Negative positions start at the target's edge, as the clips already account for the hidden
    // part: left = -1 and top = 10 on a 640 target give offset 6400.
    job.dst = target.pixels + (std::max<std::int64_t>(top, 0) * target.width + std::max<std::int64_t>(left, 0));
    job.targetWidth = target.width;
    job.sourceWidth = picture.width;
    job.sourceHeight = picture.height;
    // The narrowing fits: something is visible, so each clip is smaller than the drawn size, which
    // is an int.
    job.clipLeft = static_cast<int>(clipLeft);
    job.clipRight = static_cast<int>(clipRight);
    job.clipTop = static_cast<int>(clipTop);
    job.visibleWidth = static_cast<int>(visibleWidth);
    job.visibleHeight = static_cast<int>(visibleHeight);
    const SpanKernels& kernels = activeKernels();
    // The kernel tables are indexed by Op's numeric value, so their order must follow the enum.
    job.span32 = kernels.span32[static_cast<int>(op)];
    job.span8 = kernels.span8[static_cast<int>(op)];
    job.spanStored = kernels.spanStored[static_cast<int>(op)];
    job.storedRuns = kernels.storedRuns[static_cast<int>(op)];
    job.context.products = &productTable;
    job.context.opacity = opacity;
    job.context.palette = picture.palette;
    // A turned picture is no longer indexed and skips this. Scaled ones skip it too, because
    // resolveRow copies their indexes into a separate row, where offsets into the pixel stream no
    // longer apply.
    if (picture.indexed && !scaled) {
        // The palette's colours looked up once per picture rather than per pixel drawn.
        picture.stored = storedColours_->colours(*map, *source.palette);
    }
    if (scaled) {
        // The column map of the visible columns only, so any drawn width fits.
        const auto columns = static_cast<std::size_t>(visibleWidth);
        if (xIndexTable.size() < columns + 1) {
            xIndexTable.resize(columns + 1);
        }
        const std::int64_t step = scaleStep(drawnWidth, picture.width);
        for (std::size_t j = 0; j < columns; ++j) {
            // The index counts from the drawn picture's left edge, not the target's, so a clipped
            // picture keeps the same source columns as an unclipped one.
            xIndexTable[j] = scaledIndex(clipLeft + static_cast<std::int64_t>(j), step, picture.width);
        }
        xIndexTable[columns] = -1;
        // Taken after the resize, which may move the table.
        job.columns = xIndexTable.data();
        job.rowStep = scaleStep(drawnHeight, picture.height);
    }
    drawPicture(picture, job, scaled, *scaledRow_);
}

void setBlitSource(const BlitSource& source, const BlitTarget& target)
{
    // The parameters stay set after the draw, with pointers the blitter does not own; a later
    // direct call of blit would read them again.
    blitter.source = source;
    blitter.blit(target);
}

} // namespace Ombrel
