// The blitter's loop families on a 640 × 480 frame, each in Mpixels/s beside
// memcpy of the same bytes and, where it has the same operation, pixman (OVER
// of a8r8g8b8 on x8r8g8b8, nearest scaling, rotation). pixman's OVER works on
// premultiplied colours, so compare throughput, not bits.
#include "engine/blitter/blit32.h"
#include "engine/blitter/span_kernels.h"
#include "engine/resources/alpha.h"
#include "engine/resources/palette.h"
#include "engine/resources/pixelmap.h"
#include "tools/assetwriters/asset_writers.h"

#include <benchmark/benchmark.h>

#ifdef ZIB_HAVE_PIXMAN
#include <pixman.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr int frameWidth = 640;
constexpr int frameHeight = 480;
constexpr int spriteSide = 100;
// Draws in one sprite frame, all of the same picture at different spots.
constexpr int spriteCount = 40;

// A fixed-seed generator for the pictures.
std::uint32_t nextRandom()
{
    // One sequence serves the pictures and spriteSpots, and they are built on first use. The exact
    // pixels therefore depend on which benchmarks run and in what order, while sizes and alpha
    // patterns do not.
    static std::uint64_t state = 12345;
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The upper half is used because the low bits of such a generator repeat after short periods.
    return static_cast<std::uint32_t>(state >> 32);
}

// Sends a freshly written record through the engine's own parser, so the blitter gets resources in
// the form it gets from loaded data. The bytes must be in the allocated buffer before parse reads
// them.
template <typename T>
std::unique_ptr<T> parsed(const Assets::Bytes& record)
{
    auto resource = std::make_unique<T>("bench");
    std::memcpy(resource->allocate(static_cast<int>(record.size())), record.data(), record.size());
    resource->parse();
    return resource;
}

// Owns the resources of one picture for both sides of the comparison. Palette and alpha map stay
// null where the pixels carry their own colours and alpha.
struct Picture {
    std::unique_ptr<Ombrel::Pixelmap> pixelmap;
    std::unique_ptr<Ombrel::Palette> palette;
    std::unique_ptr<Ombrel::Alpha> alpha;
    // The same picture as premultiplied a8r8g8b8, for pixman.
    std::vector<std::uint32_t> premultiplied;
    int width = 0;
    int height = 0;

    // The result borrows the picture's resources, so the picture must outlive it. x and y are
    // offsets from the centred position: 0, 0 puts a full-frame picture exactly over the frame.
    Ombrel::BlitSource source(int x, int y) const
    {
        Ombrel::BlitSource s;
        s.x = x;
        s.y = y;
        s.width = width;
        s.height = height;
        s.pixelmap = pixelmap.get();
        s.palette = palette.get();
        s.alpha = alpha.get();
        return s;
    }
};

// Scales each colour channel by alpha / 255, rounding down, and keeps the alpha byte: 0x80FF0000
// has alpha 128, its red becomes 255 * 128 / 255 = 128, and the result is 0x80800000. Alpha 255
// leaves a colour unchanged.
std::uint32_t premultiply(std::uint32_t argb)
{
    const std::uint32_t a = argb >> 24;
    std::uint32_t out = a << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        out |= (((argb >> shift) & 0xFF) * a / 255) << shift;
    }
    return out;
}

// Alpha patterns of a picture.
enum class AlphaPattern {
    opaque,
    random,     // every alpha from 0 to 255 equally often
    sprite,     // mostly 0 or 255 in blocks, a soft edge between
};

std::uint8_t alphaAt(AlphaPattern pattern, int x, int y)
{
    switch (pattern) {
    case AlphaPattern::opaque:
        return 255;
    case AlphaPattern::random:
        return static_cast<std::uint8_t>(nextRandom());
    case AlphaPattern::sprite: {
        // A checkerboard of blocks 40 wide and 30 high. At (45, 10) the sum is 1 + 0, which is odd
        // and opaque; at (45, 35) it is 1 + 1, which is even and transparent.
        const int cell = ((x / 40) + (y / 30)) % 2;
        const int edge = x % 40;
        // The first three columns of each block get random alpha, so 3 pixels in 40 need real
        // blending.
        if (edge < 3) {
            return static_cast<std::uint8_t>(nextRandom());
        }
        return cell != 0 ? 255 : 0;
    }
    }
    // No enumerator gets here; it gives the function a result after the switch.
    return 255;
}

// A raw 32-bit picture, with the alpha flag unless opaque.
Picture rawPicture(int width, int height, AlphaPattern pattern)
{
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Alpha goes into the top byte and a random colour into the lower 24 bits.
            pixels.push_back(static_cast<std::uint32_t>(alphaAt(pattern, x, y)) << 24 | (nextRandom() & 0xFFFFFF));
        }
    }
    Assets::PixelmapOptions options;
    options.coding = Assets::Coding::raw;
    options.alphaFlag = pattern != AlphaPattern::opaque;
    Picture p;
    p.width = width;
    p.height = height;
    p.pixelmap = parsed<Ombrel::Pixelmap>(Assets::pixelmapRecord("bench", Assets::Plane::colours(width, height, pixels), options));
    // Made from the same pixels, so pixman draws the same picture in the form its OVER expects.
    for (const std::uint32_t v : pixels) {
        p.premultiplied.push_back(premultiply(v));
    }
    return p;
}

// A side × side run-length sprite: a disc, opaque inside, a soft rim,
// transparent (skipped) outside; 8-bit with an alpha map, or 32-bit with the
// alpha in its pixels.
Picture spritePicture(int bits = 8, int side = spriteSide)
{
    // Indexes and opacity run in parallel, row by row, one entry a pixel.
    std::vector<std::uint32_t> indexes;
    std::vector<std::uint8_t> opacity;
    std::vector<std::uint32_t> colours(256);
    for (std::uint32_t& c : colours) {
        c = nextRandom() | 0xFF000000u;
    }
    Picture p;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Doubled coordinates put the centre of an even side between two pixels without
            // fractions: for side 100, x runs from -99 to 99 in steps of 2, so the disc is
            // symmetrical.
            const int dx = 2 * x - side + 1;
            const int dy = 2 * y - side + 1;
            const int r2 = dx * dx + dy * dy;
            // Squared radii in the doubled units: side 100 gives 88 * 88 = 7744 for the opaque
            // part and 100 * 100 = 10000 for the rim's outer end, which is a disc of radius 50
            // pixels.
            const int inner = side * 88 / 100 * (side * 88 / 100);
            const int outer = side * side;
            std::uint8_t a = 0;
            if (r2 < inner) {
                a = 255;
            } else if (r2 < outer) {
                // Falls from 255 at the inner radius to 0 at the outer one. Pixel (96, 50) has dx
                // 93 and dy 1, so r2 is 8650 and alpha is 255 * 1350 / 2256 = 152.
                a = static_cast<std::uint8_t>(255 * (outer - r2) / (outer - inner));
            }
            // Index 0 is kept for fully transparent pixels, including rim pixels whose alpha
            // rounds down to 0; the others draw from 1 to 255.
            const std::uint32_t index = a == 0 ? 0 : 1 + nextRandom() % 255;
            indexes.push_back(index);
            opacity.push_back(a);
            p.premultiplied.push_back(premultiply(static_cast<std::uint32_t>(a) << 24 | (colours[index] & 0xFFFFFF)));
        }
    }
    Assets::PixelmapOptions options;
    options.coding = Assets::Coding::runLength;
    options.alphaFlag = true;
    p.width = side;
    p.height = side;
    // The same disc with each index replaced by its colour. Neither a palette nor an alpha map is
    // made, so source() hands on null for both.
    if (bits == 32) {
        std::vector<std::uint32_t> argb;
        for (std::size_t i = 0; i < indexes.size(); ++i) {
            argb.push_back(static_cast<std::uint32_t>(opacity[i]) << 24 | (colours[indexes[i]] & 0xFFFFFF));
        }
        p.pixelmap = parsed<Ombrel::Pixelmap>(
            Assets::pixelmapRecord("bench", Assets::Plane::colours(side, side, argb), options));
        return p;
    }
    // The pixelmap and its alpha map are written from this one plane, which keeps each opacity
    // with the pixel it belongs to.
    const Assets::Plane plane = Assets::Plane::indexed(side, side, indexes, 0);
    p.pixelmap = parsed<Ombrel::Pixelmap>(Assets::pixelmapRecord("bench", plane, options));
    p.palette = parsed<Ombrel::Palette>(Assets::paletteRecord("bench", colours));
    p.alpha = parsed<Ombrel::Alpha>(Assets::parallelAlphaRecord("bench", plane, Assets::Coding::runLength, opacity));
    return p;
}

// Where the forty sprites of a frame go: spread over the frame, some over its edges.
struct Spot {
    int x;
    int y;
};

const std::vector<Spot>& spriteSpots()
{
    // Made once, so both blitters and the pixel count use the same places.
    static const std::vector<Spot> spots = [] {
        std::vector<Spot> out;
        for (int i = 0; i < spriteCount; ++i) {
            // x lies in -340 to 339 and y in -260 to 259. A 100-pixel sprite centred at 270, 190
            // then starts between -70 and 609 across and between -70 and 449 down, so at least 30
            // pixels each way stay on the frame. The braces fix the order: x is drawn before y.
            out.push_back({static_cast<int>(nextRandom() % 680) - 340, static_cast<int>(nextRandom() % 520) - 260});
        }
        return out;
    }();
    return spots;
}

// The spots of the 64 × 64 sprites, 40 or 640 of them, from a generator of their own.
constexpr int smallSide = 64;

const std::vector<Spot>& smallSpots(int count)
{
    static const std::vector<Spot> all = [] {
        // Independent of nextRandom, so these spots are the same whichever pictures were built
        // before.
        std::uint64_t state = 777;
        std::vector<Spot> out;
        for (int i = 0; i < 640; ++i) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            const auto r = static_cast<std::uint32_t>(state >> 32);
            // One number serves both coordinates: x is taken from the whole of it, y from its
            // upper 16 bits.
            out.push_back({static_cast<int>(r % 680) - 340, static_cast<int>((r >> 16) % 520) - 260});
        }
        return out;
    }();
    // The smaller set is the start of the larger one. A count other than 40 gets all 640.
    static const std::vector<Spot> first40(all.begin(), all.begin() + 40);
    return count == 40 ? first40 : all;
}

// A target of tightly packed rows. Benchmarks make one outside the timed loop and do not clear it
// between iterations, so translucent pictures blend over the result of the previous pass.
struct Frame {
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(frameWidth * frameHeight, 0xFF336699);
    // Borrows the vector's storage, so it must not be used after the frame is gone.
    Ombrel::BlitTarget view() { return {pixels.data(), frameWidth, frameHeight}; }
};

// The sprites of a frame, at their spots.
void drawSprites(Frame& frame, const Picture& sprite, const std::vector<Spot>& spots = spriteSpots())
{
    for (const Spot& s : spots) {
        // This call is the whole draw; no further step follows it.
        Ombrel::setBlitSource(sprite.source(s.x, s.y), frame.view());
    }
}

// Pixels drawn per second ("pixels=1.2G/s" is 1200 Mpixels/s).
void reportPixels(benchmark::State& state, std::int64_t pixels)
{
    // This counter kind multiplies by the number of iterations and divides by the time, so callers
    // pass the pixels of one iteration, not a total.
    state.counters["pixels"] = benchmark::Counter(static_cast<double>(pixels),
        benchmark::Counter::kIsIterationInvariantRate);
}

// memcpy of the bytes that pixels pixels take.
void memcpyOf(benchmark::State& state, std::int64_t pixels)
{
    const auto bytes = static_cast<std::size_t>(pixels) * 4;
    // Filling both buffers touches their memory before the clock starts, so the first copy is not
    // charged for page faults.
    std::vector<std::uint8_t> from(bytes, 1);
    std::vector<std::uint8_t> to(bytes, 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        // Together with the clobber this makes the compiler treat the written memory as read;
        // otherwise it could drop a copy whose result nobody uses.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    reportPixels(state, pixels);
}

constexpr std::int64_t framePixels = std::int64_t{frameWidth} * frameHeight;

// The pixels of side × side sprites at the spots that lie on the frame (both sides draw those).
std::int64_t visiblePixels(const std::vector<Spot>& spots, int side)
{
    // Clips each square to the frame and adds up what is left. Overlaps count for each sprite,
    // since they are drawn each time, and so do the transparent corners of the discs.
    std::int64_t sum = 0;
    for (const Spot& s : spots) {
        const int left = s.x + (frameWidth - side) / 2;
        const int top = s.y + (frameHeight - side) / 2;
        // At s.x = -340 and side 100, left is 270 - 340 = -70, so w is 30 - 0 = 30.
        const int w = std::min(left + side, frameWidth) - std::max(left, 0);
        const int h = std::min(top + side, frameHeight) - std::max(top, 0);
        // A square wholly off the frame gives a negative width or height and must count as 0.
        sum += std::int64_t{std::max(w, 0)} * std::max(h, 0);
    }
    return sum;
}

std::int64_t visibleSpritePixels()
{
    static const std::int64_t pixels = visiblePixels(spriteSpots(), spriteSide);
    return pixels;
}

// The timed loop shared by the benchmarks that draw one picture over the frame; pixels is what one
// pass writes.
void blitFrame(benchmark::State& state, const Ombrel::BlitSource& source, std::int64_t pixels)
{
    Frame frame;
    for (auto _ : state) {
        Ombrel::setBlitSource(source, frame.view());
        benchmark::DoNotOptimize(frame.pixels.data());
        benchmark::ClobberMemory();
    }
    reportPixels(state, pixels);
}

// Opaque raw copy of a full frame.
void BM_OpaqueCopy_blit(benchmark::State& state)
{
    // Static because the library may call a benchmark function several times while it looks for an
    // iteration count; the picture is built once and outside the timed loop.
    static const Picture p = rawPicture(frameWidth, frameHeight, AlphaPattern::opaque);
    blitFrame(state, p.source(0, 0), framePixels);
}
void BM_OpaqueCopy_memcpy(benchmark::State& state) { memcpyOf(state, framePixels); }

// A full-frame 32-bit picture blended by its own alpha.
void BM_AlphaFrame_blit(benchmark::State& state)
{
    static const Picture random = rawPicture(frameWidth, frameHeight, AlphaPattern::random);
    static const Picture sprite = rawPicture(frameWidth, frameHeight, AlphaPattern::sprite);
    // Both pictures are built whatever the argument, so each variant takes the same numbers from
    // the generator.
    blitFrame(state, (state.range(0) == 0 ? random : sprite).source(0, 0), framePixels);
}
void BM_AlphaFrame_memcpy(benchmark::State& state) { memcpyOf(state, framePixels); }

// Forty run-length sprites with alpha: range 8, palette indexes with an alpha
// map; range 32, colours with their alpha.
void BM_Sprites_blit(benchmark::State& state)
{
    static const Picture indexed = spritePicture(8);
    static const Picture colours = spritePicture(32);
    // Both sprites have the same size and disc, so the two ranges differ in how colour and alpha
    // are stored.
    const Picture& p = state.range(0) == 8 ? indexed : colours;
    Frame frame;
    for (auto _ : state) {
        drawSprites(frame, p);
        benchmark::DoNotOptimize(frame.pixels.data());
        benchmark::ClobberMemory();
    }
    reportPixels(state, visibleSpritePixels());
}
void BM_Sprites_memcpy(benchmark::State& state) { memcpyOf(state, visibleSpritePixels()); }

// 64 × 64 run-length palette sprites with alpha maps; range: how many (40 or 640).
void BM_SmallSprites_blit(benchmark::State& state)
{
    static const Picture p = spritePicture(8, smallSide);
    const std::vector<Spot>& spots = smallSpots(static_cast<int>(state.range(0)));
    Frame frame;
    for (auto _ : state) {
        drawSprites(frame, p, spots);
        benchmark::DoNotOptimize(frame.pixels.data());
        benchmark::ClobberMemory();
    }
    // Counted from the spots in use, so 40 and 640 sprites can be compared by their rates.
    reportPixels(state, visiblePixels(spots, smallSide));
}

// A 320 × 240 picture drawn twice its size over the frame; range 0 opaque, 1 random alpha.
void BM_Scale2x_blit(benchmark::State& state)
{
    static const Picture opaque = rawPicture(frameWidth / 2, frameHeight / 2, AlphaPattern::opaque);
    static const Picture alpha = rawPicture(frameWidth / 2, frameHeight / 2, AlphaPattern::random);
    Ombrel::BlitSource s = (state.range(0) == 0 ? opaque : alpha).source(0, 0);
    // The drawn size, while the pixelmap keeps its 320 × 240: each source pixel covers 2 × 2 on
    // the frame. The rate counts the pixels written, not those read.
    s.width = frameWidth;
    s.height = frameHeight;
    blitFrame(state, s, framePixels);
}
void BM_Scale2x_memcpy(benchmark::State& state) { memcpyOf(state, framePixels); }

// A 480 × 640 picture turned 90 degrees onto the frame; range 0 opaque, 1 random alpha.
void BM_Rotate90_blit(benchmark::State& state)
{
    // Height and width are swapped on purpose: 480 × 640 fills the 640 × 480 frame after a quarter
    // turn.
    static const Picture opaque = rawPicture(frameHeight, frameWidth, AlphaPattern::opaque);
    static const Picture alpha = rawPicture(frameHeight, frameWidth, AlphaPattern::random);
    Ombrel::BlitSource s = (state.range(0) == 0 ? opaque : alpha).source(0, 0);
    s.rotation = 90;
    blitFrame(state, s, framePixels);
}
void BM_Rotate90_memcpy(benchmark::State& state) { memcpyOf(state, framePixels); }

// A game-like frame: an opaque background, then forty run-length sprites with alpha.
void BM_TypicalFrame_blit(benchmark::State& state)
{
    static const Picture background = rawPicture(frameWidth, frameHeight, AlphaPattern::opaque);
    static const Picture sprite = spritePicture();
    Frame frame;
    for (auto _ : state) {
        // Redrawn in each iteration as a game would do; it also covers the last pass, so the
        // sprites blend over the same background each time.
        Ombrel::setBlitSource(background.source(0, 0), frame.view());
        drawSprites(frame, sprite);
        benchmark::DoNotOptimize(frame.pixels.data());
        benchmark::ClobberMemory();
    }
    // Background pixels under a sprite count twice because they are written for both.
    reportPixels(state, framePixels + visibleSpritePixels());
}
void BM_TypicalFrame_memcpy(benchmark::State& state) { memcpyOf(state, framePixels + visibleSpritePixels()); }

BENCHMARK(BM_OpaqueCopy_blit);
BENCHMARK(BM_OpaqueCopy_memcpy);
// 0 takes the random alpha, 1 the sprite pattern; the name and value appear in the benchmark's
// reported name.
BENCHMARK(BM_AlphaFrame_blit)->Arg(0)->Arg(1)->ArgName("sprite_alpha");
BENCHMARK(BM_AlphaFrame_memcpy);
BENCHMARK(BM_Sprites_blit)->Arg(8)->Arg(32)->ArgName("bits");
// One run without an argument serves both sprite formats, since the frame bytes are the same for 8
// and 32 bits.
BENCHMARK(BM_Sprites_memcpy);
BENCHMARK(BM_SmallSprites_blit)->Arg(40)->Arg(640)->ArgName("sprites");
BENCHMARK(BM_Scale2x_blit)->Arg(0)->Arg(1)->ArgName("alpha");
BENCHMARK(BM_Scale2x_memcpy);
BENCHMARK(BM_Rotate90_blit)->Arg(0)->Arg(1)->ArgName("alpha");
BENCHMARK(BM_Rotate90_memcpy);
// The unit changes how times are shown, not the pixel rate.
BENCHMARK(BM_TypicalFrame_blit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypicalFrame_memcpy)->Unit(benchmark::kMicrosecond);

#ifdef ZIB_HAVE_PIXMAN

// Releases the pixman image at the end of its scope. Copying is deleted because two owners would
// both drop the same reference.
struct PixmanImage {
    // Pixman works directly on the caller's buffer and does not free it, so bits must outlive the
    // image. The last argument is the row length in bytes, 4 a pixel.
    PixmanImage(pixman_format_code_t format, int width, int height, std::uint32_t* bits)
        : image(pixman_image_create_bits(format, width, height, bits, width * 4))
    {
    }
    ~PixmanImage() { pixman_image_unref(image); }
    PixmanImage(const PixmanImage&) = delete;
    PixmanImage& operator=(const PixmanImage&) = delete;
    pixman_image_t* image;
};

// OVER of the sprite at each spot, placed as the blitter places it.
void pixmanSprites(pixman_image_t* sprite, pixman_image_t* target, int width, int height,
    const std::vector<Spot>& spots = spriteSpots())
{
    for (const Spot& s : spots) {
        // The same centring as in visiblePixels, so both sides cover equal areas.
        const int left = s.x + (frameWidth - width) / 2;
        const int top = s.y + (frameHeight - height) / 2;
        // The null is the absent mask, and the zeros are the source and mask origins. left and top
        // may be negative; pixman clips to the target.
        pixman_image_composite32(PIXMAN_OP_OVER, sprite, nullptr, target, 0, 0, 0, 0, left, top, width, height);
    }
}

// The picture composited onto an x8r8g8b8 frame, optionally through a transform.
void pixmanFrame(benchmark::State& state, pixman_op_t op, const Picture& p, const pixman_transform_t* transform,
    std::int64_t pixels)
{
    Frame frame;
    // A copy, because pixman takes a pointer to writable pixels and the picture is const. It is
    // declared before the images, so they are destroyed first.
    std::vector<std::uint32_t> bits = p.premultiplied;
    PixmanImage source(PIXMAN_a8r8g8b8, p.width, p.height, bits.data());
    PixmanImage target(PIXMAN_x8r8g8b8, frameWidth, frameHeight, frame.pixels.data());
    if (transform != nullptr) {
        // Pixman's transform leads from target to source coordinates, the reverse of the movement
        // seen on the frame.
        pixman_image_set_transform(source.image, transform);
        // Nearest takes one source pixel for each target pixel, without mixing neighbours.
        pixman_image_set_filter(source.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    for (auto _ : state) {
        pixman_image_composite32(op, source.image, nullptr, target.image, 0, 0, 0, 0, 0, 0, frameWidth, frameHeight);
        benchmark::DoNotOptimize(frame.pixels.data());
        benchmark::ClobberMemory();
    }
    reportPixels(state, pixels);
}

void BM_OpaqueCopy_pixman(benchmark::State& state)
{
    // A picture of its own: its random pixels differ from the blitter's, but size and alpha are
    // the same.
    static const Picture p = rawPicture(frameWidth, frameHeight, AlphaPattern::opaque);
    // SRC replaces the target without blending, which is the counterpart of the opaque copy.
    pixmanFrame(state, PIXMAN_OP_SRC, p, nullptr, framePixels);
}

void BM_AlphaFrame_pixman(benchmark::State& state)
{
    static const Picture random = rawPicture(frameWidth, frameHeight, AlphaPattern::random);
    static const Picture sprite = rawPicture(frameWidth, frameHeight, AlphaPattern::sprite);
    pixmanFrame(state, PIXMAN_OP_OVER, state.range(0) == 0 ? random : sprite, nullptr, framePixels);
}

void pixmanSpriteFrames(benchmark::State& state, const Picture& p, const std::vector<Spot>& spots)
{
    Frame frame;
    std::vector<std::uint32_t> bits = p.premultiplied;
    PixmanImage source(PIXMAN_a8r8g8b8, p.width, p.height, bits.data());
    PixmanImage target(PIXMAN_x8r8g8b8, frameWidth, frameHeight, frame.pixels.data());
    for (auto _ : state) {
        pixmanSprites(source.image, target.image, p.width, p.height, spots);
        benchmark::DoNotOptimize(frame.pixels.data());
        benchmark::ClobberMemory();
    }
    // The width stands for the side, so the picture must be square, as the disc sprites are.
    reportPixels(state, visiblePixels(spots, p.width));
}

void BM_Sprites_pixman(benchmark::State& state)
{
    // Pixman sees only the premultiplied 32-bit form, so one run stands beside both of the
    // blitter's sprite formats.
    static const Picture p = spritePicture();
    pixmanSpriteFrames(state, p, spriteSpots());
}

void BM_SmallSprites_pixman(benchmark::State& state)
{
    static const Picture p = spritePicture(8, smallSide);
    pixmanSpriteFrames(state, p, smallSpots(static_cast<int>(state.range(0))));
}

void BM_Scale2x_pixman(benchmark::State& state)
{
    static const Picture opaque = rawPicture(frameWidth / 2, frameHeight / 2, AlphaPattern::opaque);
    static const Picture alpha = rawPicture(frameWidth / 2, frameHeight / 2, AlphaPattern::random);
    pixman_transform_t half;
    // A half, not two, because the transform leads back to the source: target columns 100 and 101
    // both read source column 50.
    pixman_transform_init_scale(&half, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    // The opaque picture is copied and the other one blended, so each variant does the work of its
    // blitter counterpart.
    pixmanFrame(state, state.range(0) == 0 ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, state.range(0) == 0 ? opaque : alpha,
        &half, framePixels);
}

void BM_Rotate90_pixman(benchmark::State& state)
{
    static const Picture opaque = rawPicture(frameHeight, frameWidth, AlphaPattern::opaque);
    static const Picture alpha = rawPicture(frameHeight, frameWidth, AlphaPattern::random);
    // Target (x, y) reads source (y, 639 - x): a clockwise quarter turn.
    pixman_transform_t turn;
    pixman_transform_init_identity(&turn);
    // With cosine 0 and sine -1, (x, y) becomes (y, -x).
    pixman_transform_rotate(&turn, nullptr, 0, pixman_int_to_fixed(-1));
    // Applied after the turn, it brings -x back into the picture as 640 - x. Sampled at pixel
    // centres, target column 0 reads 639.5, which is row 639, and column 639 reads 0.5, which is
    // row 0.
    pixman_transform_translate(&turn, nullptr, 0, pixman_int_to_fixed(frameWidth));
    pixmanFrame(state, state.range(0) == 0 ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, state.range(0) == 0 ? opaque : alpha,
        &turn, framePixels);
}

void BM_TypicalFrame_pixman(benchmark::State& state)
{
    static const Picture background = rawPicture(frameWidth, frameHeight, AlphaPattern::opaque);
    static const Picture sprite = spritePicture();
    Frame frame;
    std::vector<std::uint32_t> backgroundBits = background.premultiplied;
    std::vector<std::uint32_t> spriteBits = sprite.premultiplied;
    PixmanImage back(PIXMAN_a8r8g8b8, frameWidth, frameHeight, backgroundBits.data());
    PixmanImage source(PIXMAN_a8r8g8b8, sprite.width, sprite.height, spriteBits.data());
    PixmanImage target(PIXMAN_x8r8g8b8, frameWidth, frameHeight, frame.pixels.data());
    for (auto _ : state) {
        // SRC first, to cover the last pass completely before the sprites are blended over it.
        pixman_image_composite32(PIXMAN_OP_SRC, back.image, nullptr, target.image, 0, 0, 0, 0, 0, 0, frameWidth,
            frameHeight);
        pixmanSprites(source.image, target.image, sprite.width, sprite.height);
        benchmark::DoNotOptimize(frame.pixels.data());
        benchmark::ClobberMemory();
    }
    reportPixels(state, framePixels + visibleSpritePixels());
}

// Arguments and their names repeat those of the blitter's benchmarks, so matching lines stand for
// the same work.
BENCHMARK(BM_OpaqueCopy_pixman);
BENCHMARK(BM_AlphaFrame_pixman)->Arg(0)->Arg(1)->ArgName("sprite_alpha");
BENCHMARK(BM_Sprites_pixman);
BENCHMARK(BM_SmallSprites_pixman)->Arg(40)->Arg(640)->ArgName("sprites");
BENCHMARK(BM_Scale2x_pixman)->Arg(0)->Arg(1)->ArgName("alpha");
BENCHMARK(BM_Rotate90_pixman)->Arg(0)->Arg(1)->ArgName("alpha");
BENCHMARK(BM_TypicalFrame_pixman)->Unit(benchmark::kMicrosecond);

#endif

// The kernel set that ZIB_BLIT_KERNELS names (portable, sse2, avx2), null when
// this build or processor has none of that name; the widest without the variable.
const Ombrel::Blitting::SpanKernels* chosenKernels()
{
    using namespace Ombrel::Blitting;
    const char* wanted = std::getenv("ZIB_BLIT_KERNELS");
    // An unset and an empty variable mean the same: keep the active set.
    if (wanted == nullptr || *wanted == 0) {
        return &activeKernels();
    }
    const std::string_view name = wanted;
    if (name == "portable") {
        return &portableKernels;
    }
    if (name == "sse2") {
        // A pointer that is null where the build has no such kernels; main turns that into its own
        // exit code.
        return sse2Kernels;
    }
#if defined(__x86_64__) || defined(__i386__)
    // The processor is asked as well as the name, because running AVX2 code on one without it
    // would end in an illegal instruction. Without that support the name falls through to null.
    if (name == "avx2" && __builtin_cpu_supports("avx2")) {
        return avx2Kernels;
    }
#endif
    return nullptr;
}

} // namespace

// Exits with 77 when the kernel set asked for is not there.
int main(int argc, char** argv)
{
    const Ombrel::Blitting::SpanKernels* kernels = chosenKernels();
    if (kernels == nullptr) {
        // Null comes back only for a name that was given, so getenv has a string to print here.
        std::fprintf(stderr, "blit_bench: no kernel set %s here\n", std::getenv("ZIB_BLIT_KERNELS"));
        return 77;
    }
    // Set before the benchmarks run, so that they all draw with the chosen set.
    Ombrel::Blitting::setActiveKernels(*kernels);
    // Puts the set's name in the report header, so that results of different sets can be told
    // apart.
    benchmark::AddCustomContext("kernels", kernels->name);
    benchmark::Initialize(&argc, argv);
    // Initialize has taken the flags it knows out of argv; whatever is left is reported and stops
    // the run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
