// The blitter against the plain reference blitter over generated pictures of
// every coding, depth, alpha source and blending, placed, clipped, scaled and
// turned in many ways: every target pixel must be byte-identical.
#include "engine/blitter/blit32.h"
#include "engine/blitter/span_kernels.h"
#include "engine/blitter/stored_colours.h"
#include "tests/engine/blitter/picture_fixture.h"
#include "tests/engine/blitter/reference_blitter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace BlitTest;

// Where a picture's pixels are drawn and how their alpha is shaped.
enum class Shape {
    noisy,      // gaps and alphas at random
    sprite,     // a blob: drawn and opaque inside, soft at the edge, gaps outside
};

Description randomPicture(Lcg& rng, int width, int height, int bits, Shape shape)
{
    Description d;
    d.width = width;
    d.height = height;
    d.bits = bits;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    d.values.resize(n);
    d.drawn.resize(n);
    d.opacity.resize(n);
    const int gapPercent = rng.below(4) * 25;   // 0, 25, 50 or 75
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = d.at(x, y);
            int alpha = 0;
            bool drawn = true;
            if (shape == Shape::sprite) {
                const int dx = 2 * x - width;
                const int dy = 2 * y - height;
                const int r2 = dx * dx + dy * dy;
                const int edge = width * width / 2 + height * height / 2;
                drawn = r2 < edge;
                alpha = r2 < edge * 3 / 5 ? 255 : rng.below(256);
            } else {
                drawn = !rng.chance(gapPercent);
                const int pick = rng.below(10);
                alpha = pick < 3 ? 255 : pick < 5 ? 0 : rng.below(256);
            }
            d.drawn[i] = drawn ? 1 : 0;
            d.opacity[i] = static_cast<std::uint8_t>(alpha);
            d.values[i] = bits == 8 ? static_cast<std::uint32_t>(rng.below(256))
                                    : (static_cast<std::uint32_t>(alpha) << 24 | (rng.next() & 0x00FFFFFF));
        }
    }
    return d;
}

std::vector<std::uint32_t> randomPalette(Lcg& rng)
{
    std::vector<std::uint32_t> colours(256);
    for (std::uint32_t& c : colours) {
        c = rng.next();
        if (!rng.chance(20)) {
            c |= 0xFF000000;
        }
    }
    return colours;
}

// The alpha source of a picture.
enum class AlphaSource {
    none,           // no alpha flag
    ownPixels,      // 32-bit: the flag, alpha in each pixel's top byte
    alphaMap,       // 8-bit: the flag and an alpha map parallel to the stream
    flagOnly,       // 8-bit: the flag without an alpha map (drawn opaque)
    mapOnly,        // 8-bit: an alpha map without the flag (not used)
};

const char* alphaName(AlphaSource a)
{
    switch (a) {
    case AlphaSource::none:
        return "no alpha";
    case AlphaSource::ownPixels:
        return "pixel alpha";
    case AlphaSource::alphaMap:
        return "alpha map";
    case AlphaSource::flagOnly:
        return "flag without map";
    case AlphaSource::mapOnly:
        return "map without flag";
    }
    return "";
}

const char* kindName(int kind) { return kind == raw ? "raw" : kind == runLength ? "rle" : "rle16"; }

struct Picture {
    int kind;
    int bits;
    AlphaSource alpha;
    std::string name;
};

std::vector<Picture> everyPicture()
{
    std::vector<Picture> out;
    for (const int kind : {raw, runLength, runLength16}) {
        for (const AlphaSource a : {AlphaSource::none, AlphaSource::ownPixels}) {
            out.push_back({kind, 32, a, std::string(kindName(kind)) + " 32-bit " + alphaName(a)});
        }
        for (const AlphaSource a : {AlphaSource::none, AlphaSource::alphaMap, AlphaSource::flagOnly,
                 AlphaSource::mapOnly}) {
            out.push_back({kind, 8, a, std::string(kindName(kind)) + " 8-bit " + alphaName(a)});
        }
    }
    return out;
}

Resources makePicture(const Picture& p, const Description& d, Lcg& rng)
{
    Make m;
    m.kind = p.kind;
    m.alphaFlag = p.alpha == AlphaSource::ownPixels || p.alpha == AlphaSource::alphaMap
                  || p.alpha == AlphaSource::flagOnly;
    m.alphaMap = p.alpha == AlphaSource::alphaMap || p.alpha == AlphaSource::mapOnly;
    if (p.bits == 8) {
        m.palette = randomPalette(rng);
    }
    m.variety.escapeSmallCounts = rng.chance(50);
    m.variety.zeroCounts = rng.chance(50);
    m.variety.longLastSkip = rng.chance(50);
    m.seed = rng.next();
    return make(d, m);
}

// Draws the blit with both blitters on the same background; the first
// differing pixel, or an empty text.
std::string compare(const Ombrel::BlitSource& source, int targetWidth, int targetHeight, Lcg& rng)
{
    Target expected(targetWidth, targetHeight);
    for (std::uint32_t& v : expected.pixels) {
        v = rng.next();
    }
    Target actual = expected;
    referenceBlit(source, expected.view());
    Ombrel::setBlitSource(source, actual.view());
    for (int y = 0; y < targetHeight; ++y) {
        for (int x = 0; x < targetWidth; ++x) {
            if (expected.at(x, y) != actual.at(x, y)) {
                char text[160];
                std::snprintf(text, sizeof text, "target (%d, %d) is %08X, the reference gives %08X", x, y,
                    actual.at(x, y), expected.at(x, y));
                return text;
            }
        }
    }
    return {};
}

// Runs the body once with each set of span kernels this processor runs, its
// name given; each set must draw the same bytes.
void forEachKernelSet(const std::function<void(const char*)>& body)
{
    using namespace Ombrel::Blitting;
    std::vector<const SpanKernels*> sets = {&portableKernels};
    if (sse2Kernels != nullptr) {
        sets.push_back(sse2Kernels);
    }
#if defined(__x86_64__) || defined(__i386__)
    if (avx2Kernels != nullptr && __builtin_cpu_supports("avx2")) {
        sets.push_back(avx2Kernels);
    }
#endif
    const SpanKernels& active = activeKernels();
    for (const SpanKernels* kernels : sets) {
        setActiveKernels(*kernels);
        body(kernels->name);
    }
    setActiveKernels(active);
}

// How the picture is placed on the target.
struct Geometry {
    const char* name;
    int x;
    int y;
    int width;      // drawn size, 0: the picture's own
    int height;
    int rotation;
    int targetWidth = 40;
    int targetHeight = 30;
};

Ombrel::BlitSource placed(const Resources& r, const Geometry& g, unsigned opacity)
{
    Ombrel::BlitSource source = r.source(g.x, g.y);
    source.width = g.width != 0 ? g.width : source.width;
    source.height = g.height != 0 ? g.height : source.height;
    source.rotation = g.rotation;
    source.opacity = static_cast<std::uint8_t>(opacity);
    return source;
}

TEST(BlitReference, EveryCodingDepthAlphaAndOpacityAcrossPlacements)
{
    // A 27 × 19 picture, mostly on a 40 × 30 target: its left and top edges
    // are then at (6, 5), so offsets of ±14 or so cut a side off.
    const Geometry geometries[] = {
        {"natural size, whole", 0, 0, 0, 0, 0},
        {"clipped left", -15, 0, 0, 0, 0},
        {"clipped right", 16, 0, 0, 0, 0},
        {"clipped top", 0, -12, 0, 0, 0},
        {"clipped bottom", 0, 14, 0, 0, 0},
        {"larger than the target, clipped on all sides", 0, 0, 61, 47, 0},
        {"scaled up twice", -20, -10, 54, 38, 0},
        {"scaled down by half", 1, -1, 14, 10, 0},
        {"scaled to odd sizes", 3, 2, 37, 23, 0},
        {"scaled across only", 0, 0, 33, 19, 0},
        {"scaled to one pixel", 0, 0, 1, 1, 0},
        {"turned 90", 0, 0, 0, 0, 90},
        {"turned 180, clipped left and top", -9, -7, 0, 0, 180},
        {"turned 270, clipped right and bottom", 10, 9, 0, 0, 270},
        {"turned 90 and scaled", -4, 3, 40, 25, 90},
        {"turned 270 and scaled down", 2, 0, 13, 9, 270},
        {"turned 45: nothing", 0, 0, 0, 0, 45},
        {"as wide as the target", 0, 0, 0, 0, 0, 27, 30},
        {"as wide as the target, clipped top", 0, -8, 0, 0, 0, 27, 30},
        {"as wide as the target, clipped bottom", 0, 9, 0, 0, 0, 27, 12},
        {"turned 90, as wide as the target", 0, 0, 0, 0, 90, 19, 30},
    };
    forEachKernelSet([&](const char* kernels) {
        Lcg rng(20240611);
        for (const Picture& p : everyPicture()) {
            for (const Shape shape : {Shape::noisy, Shape::sprite}) {
                const Resources r = makePicture(p, randomPicture(rng, 27, 19, p.bits, shape), rng);
                for (const unsigned opacity : {0u, 77u, 255u}) {
                    for (const Geometry& g : geometries) {
                        EXPECT_EQ(compare(placed(r, g, opacity), g.targetWidth, g.targetHeight, rng), "")
                            << kernels << " kernels: " << p.name << (shape == Shape::sprite ? ", sprite" : ", noisy")
                            << ", opacity " << opacity << ", " << g.name;
                    }
                }
            }
        }
    });
}

// Rows of 600 pixels with gaps and runs longer than 255: 16-bit counts, and
// one-byte counts split by counts of 0.
TEST(BlitReference, LongRunsAndGaps)
{
    const Geometry geometries[] = {
        {"natural size", 0, 0, 0, 0, 0, 640, 8},
        {"clipped by 290 on the left", -310, 0, 0, 0, 0, 640, 8},
        {"clipped on the right", 330, 0, 0, 0, 0, 640, 8},
        {"scaled to 1000 wide", 0, 0, 1000, 5, 0, 640, 8},
        {"scaled to 250 wide", 0, 0, 250, 3, 0, 640, 8},
        {"turned 90", 0, 0, 0, 0, 90, 8, 610},
    };
    forEachKernelSet([&](const char* kernels) {
        Lcg rng(99);
        for (const Picture& p : everyPicture()) {
            Description d = randomPicture(rng, 600, 3, p.bits, Shape::noisy);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 600; ++x) {
                    // Row 0: gap 300, run 280, gap 20; row 1: run 270, gap 330; row 2: all drawn.
                    const bool drawn = y == 0 ? (x >= 300 && x < 580) : y == 1 ? x < 270 : true;
                    d.drawn[d.at(x, y)] = drawn ? 1 : 0;
                }
            }
            const Resources r = makePicture(p, d, rng);
            for (const unsigned opacity : {0u, 90u}) {
                for (const Geometry& g : geometries) {
                    EXPECT_EQ(compare(placed(r, g, opacity), g.targetWidth, g.targetHeight, rng), "")
                        << kernels << " kernels: " << p.name << ", opacity " << opacity << ", " << g.name;
                }
            }
        }
    });
}

// Rows whose opaque run has every length from 0 to 59, near the start or the
// end of the row, with blended pixels around it; clipped on a narrower target,
// the runs at the end go on past the drawn part. The wide loops copy opaque
// runs in blocks and must stop at the run's end and at the drawn part's end.
TEST(BlitReference, OpaqueRunsOfEveryLengthAmongBlendedPixels)
{
    const int width = 90;
    const int height = 60;
    forEachKernelSet([&](const char* kernels) {
        Lcg rng(5);
        for (const Picture& p : everyPicture()) {
            Description d = randomPicture(rng, width, height, p.bits, Shape::noisy);
            for (int y = 0; y < height; ++y) {
                const int start = y % 2 == 0 ? y % 13 : width - y - y % 3;
                for (int x = 0; x < width; ++x) {
                    const std::size_t i = d.at(x, y);
                    const bool inRun = x >= start && x < start + y;
                    d.drawn[i] = 1;
                    d.opacity[i] = static_cast<std::uint8_t>(inRun ? 255 : 1 + rng.below(254));
                    if (p.bits == 32) {
                        d.values[i] = static_cast<std::uint32_t>(d.opacity[i]) << 24 | (d.values[i] & 0x00FFFFFF);
                    }
                }
            }
            const Resources r = makePicture(p, d, rng);
            for (const int targetWidth : {width, 70}) {
                const Geometry g{"unscaled", 0, 0, 0, 0, 0, targetWidth, height};
                EXPECT_EQ(compare(placed(r, g, 0), g.targetWidth, g.targetHeight, rng), "")
                    << kernels << " kernels: " << p.name << ", target " << targetWidth << " wide";
            }
        }
    });
}

// Random pictures, sizes, placements, scales, turns and opacities; long rows
// go through the wide paths of the loops, short ones through their tails.
TEST(BlitReference, RandomCasesWithAFixedSeed)
{
    forEachKernelSet([&](const char* kernels) {
        Lcg rng(7);
        const std::vector<Picture> pictures = everyPicture();
        const int rotations[] = {0, 0, 0, 90, 180, 270};
        int failures = 0;
        for (int n = 0; n < 4000 && failures < 10; ++n) {
            const Picture& p = pictures[static_cast<std::size_t>(rng.below(static_cast<int>(pictures.size())))];
            const int width = rng.chance(20) ? rng.between(1, 3) : rng.between(1, 70);
            const int height = rng.chance(20) ? rng.between(1, 3) : rng.between(1, 40);
            const Shape shape = rng.chance(30) ? Shape::sprite : Shape::noisy;
            const Resources r = makePicture(p, randomPicture(rng, width, height, p.bits, shape), rng);
            const int targetWidth = rng.between(1, 80);
            const int targetHeight = rng.between(1, 50);
            const int x = rng.between(-targetWidth, targetWidth);
            Ombrel::BlitSource source = r.source(x, rng.between(-targetHeight, targetHeight));
            source.rotation = rotations[rng.below(6)];
            if (rng.chance(40)) {
                source.width = rng.chance(10) ? rng.between(1, 2) : rng.between(1, 150);
                source.height = rng.chance(10) ? rng.between(1, 2) : rng.between(1, 90);
            }
            source.opacity = static_cast<std::uint8_t>(rng.chance(70) ? 0 : rng.between(1, 255));
            const std::string diff = compare(source, targetWidth, targetHeight, rng);
            if (!diff.empty()) {
                ++failures;
                ADD_FAILURE() << kernels << " kernels, case " << n << ": " << p.name << " " << width << "x" << height
                              << " drawn " << source.width << "x" << source.height << " at (" << source.x << ", "
                              << source.y << ") turned " << source.rotation << ", opacity " << int{source.opacity}
                              << " on " << targetWidth << "x" << targetHeight << ": " << diff;
            }
        }
    });
}

} // namespace

// An 8-bit picture draws from its palette's colours looked up ahead; a
// palette or pixels changed between two blits must be drawn as they are now.
TEST(BlitReference, ChangedPaletteOrPixelsAreDrawnAnew)
{
    forEachKernelSet([&](const char* kernels) {
        Lcg rng(20261219);
        for (const int kind : {raw, runLength, runLength16}) {
            for (const bool alphaMap : {false, true}) {
                Description d = randomPicture(rng, 27, 19, 8, Shape::sprite);
                Make m;
                m.kind = kind;
                m.alphaFlag = alphaMap;
                m.alphaMap = alphaMap;
                m.palette = randomPalette(rng);
                m.seed = rng.next();
                Resources r = make(d, m);
                const auto check = [&](const char* step) {
                    EXPECT_EQ(compare(r.source(), 40, 30, rng), "")
                        << kernels << " kernels, " << kindName(kind) << (alphaMap ? " with" : " without")
                        << " alpha map: " << step;
                };
                check("first blit");
                check("second blit");
                r.palette->parse(Assets::paletteRecord("pic", randomPalette(rng), false).data());
                check("palette parsed again");
                // New values where the same pixels are drawn: the same counts and alpha stream.
                for (std::uint32_t& v : d.values) {
                    v = static_cast<std::uint32_t>(rng.below(256));
                }
                Lcg same(m.seed);
                const Streams streams = encode(d, kind, m.variety, same);
                r.pixelmap->parse(pictureRecord(d.width, d.height, 8, kind | (alphaMap ? 0x10 : 0), streams.pixels).data());
                check("pixels parsed again");
                if (kind == raw) {
                    for (std::size_t i = 0; i < r.pixelmap->dataSize; i += 3) {
                        r.pixelmap->data[i] = static_cast<std::uint8_t>(r.pixelmap->data[i] + 1);
                    }
                    r.pixelmap->changed();
                    check("pixels written in place");
                }
                r.palette = parsed<Ombrel::Palette>(Assets::paletteRecord("pic", randomPalette(rng), false), "pic");
                check("another palette");
            }
        }
    });
}

// The colours looked up ahead stay within their budget however many pictures
// are drawn, and a picture too large to keep is drawn all the same.
TEST(BlitReference, StoredColoursStayWithinTheirBudget)
{
    Lcg rng(5);
    const std::size_t budget = Ombrel::Blitting::StoredColours::defaultBudget;
    // Each 1000 × 1000 picture keeps 4 MB; 2000 × 600 is above a quarter of the budget.
    std::vector<Resources> pictures;
    for (int i = 0; i < 6; ++i) {
        const Description d = solid(1000, 1000, 8, std::vector<std::uint32_t>(1000000, static_cast<std::uint32_t>(i)));
        Make m;
        m.palette = randomPalette(rng);
        pictures.push_back(make(d, m));
        EXPECT_EQ(compare(pictures.back().source(), 40, 30, rng), "") << "picture " << i;
        EXPECT_LE(Ombrel::blitter.storedColourBytes(), budget) << "picture " << i;
    }
    EXPECT_GT(Ombrel::blitter.storedColourBytes(), 0u);
    const std::size_t held = Ombrel::blitter.storedColourBytes();
    Make m;
    m.palette = randomPalette(rng);
    const Resources large = make(solid(2000, 600, 8, std::vector<std::uint32_t>(1200000, 7u)), m);
    EXPECT_EQ(compare(large.source(), 40, 30, rng), "");
    EXPECT_EQ(Ombrel::blitter.storedColourBytes(), held);
}
