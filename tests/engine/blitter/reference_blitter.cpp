#include "tests/engine/blitter/reference_blitter.h"

#include "engine/resources/alpha.h"
#include "engine/resources/palette.h"
#include "engine/resources/pixelmap.h"

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace BlitTest {
namespace {

struct Pixel {
    std::uint32_t colour = 0;
    unsigned alpha = 0;
    bool drawn = false;       // a run pixel (every pixel of a raw picture)
    bool fromGap = false;     // in a turned plane: a pixel that was skipped
};

struct Plane {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;
    Pixel& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
};

// Reads the pixel stream byte by byte; also remembers where each pixel's first
// byte lay, which is where an 8-bit pixel's alpha lies in the alpha map.
class Stream {
public:
    Stream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t position() const { return position_; }
    std::uint8_t byte()
    {
        if (position_ >= size_) {
            throw std::runtime_error("the reference read past the pixel data");
        }
        return data_[position_++];
    }
    int count(bool wide)
    {
        int n = byte();
        if (wide && n == 255) {
            n = byte();
            n |= byte() << 8;
        }
        return n;
    }
    std::uint32_t pixel(int bits)
    {
        if (bits == 8) {
            return byte();
        }
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            v |= static_cast<std::uint32_t>(byte()) << (8 * i);
        }
        return v;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

Plane decode(const Ombrel::Pixelmap& map, const Ombrel::Palette* palette, const std::uint8_t* alphas)
{
    Plane plane;
    plane.width = map.width;
    plane.height = map.height;
    plane.pixels.resize(static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height));
    Stream stream(map.data, map.dataSize);
    const auto read = [&](Pixel& p) {
        const std::size_t offset = stream.position();
        const std::uint32_t v = stream.pixel(map.bitsPerPixel);
        p.drawn = true;
        if (map.bitsPerPixel == 8) {
            p.colour = palette->colours[v].value;
            p.alpha = alphas != nullptr ? alphas[offset] : 255;
        } else {
            p.colour = v;
            p.alpha = v >> 24;
        }
    };
    const bool wide = map.kind() == 2;
    for (int y = 0; y < map.height; ++y) {
        if (map.kind() == 0) {
            for (int x = 0; x < map.width; ++x) {
                read(plane.at(x, y));
            }
            continue;
        }
        int x = 0;
        while (true) {
            x += stream.count(wide);
            if (x >= map.width) {
                break;
            }
            const int run = stream.count(wide);
            for (int i = 0; i < run; ++i) {
                read(plane.at(x + i, y));
            }
            x += run;
            if (x >= map.width) {
                break;
            }
        }
    }
    return plane;
}

// The plane turned clockwise by 90, 180 or 270 degrees, as 32-bit raw pixels:
// a skipped pixel becomes 0x00000000, a run pixel of a run-length picture
// without alpha gets top byte 0xFF, and with alpha an 8-bit pixel carries its
// alpha in its top byte.
Plane turn(Plane& source, int rotation, bool runLength, bool alphaFlag, bool indexed)
{
    Plane out;
    const bool sideways = rotation != 180;
    out.width = sideways ? source.height : source.width;
    out.height = sideways ? source.width : source.height;
    out.pixels.resize(source.pixels.size());
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            const Pixel& p = source.at(x, y);
            std::uint32_t v = 0;
            if (p.drawn) {
                if (alphaFlag) {
                    v = indexed ? (p.alpha << 24 | (p.colour & 0x00FFFFFF)) : p.colour;
                } else {
                    v = runLength ? (p.colour | 0xFF000000) : p.colour;
                }
            }
            int tx = 0;
            int ty = 0;
            if (rotation == 90) {
                tx = source.height - 1 - y;
                ty = x;
            } else if (rotation == 180) {
                tx = source.width - 1 - x;
                ty = source.height - 1 - y;
            } else {
                tx = y;
                ty = source.width - 1 - x;
            }
            Pixel& q = out.at(tx, ty);
            q.colour = v;
            q.alpha = v >> 24;
            q.drawn = true;
            q.fromGap = !p.drawn;
        }
    }
    return out;
}

std::int64_t step(int drawn, int source)
{
    if (drawn == 1 || source == 1) {
        return 0;
    }
    return ((drawn - 1) / 2 + (static_cast<std::int64_t>(source - 1) << 16)) / (drawn - 1);
}

// The source index for drawn index i (both ends exact; past 65536 drawn
// pixels the far end is held at the last source index).
int sourceIndex(int i, int drawn, int source)
{
    const std::int64_t index = (0x8000 + static_cast<std::int64_t>(i) * step(drawn, source)) >> 16;
    return index > source - 1 ? source - 1 : static_cast<int>(index);
}

std::uint32_t blend(std::uint32_t d, std::uint32_t c, unsigned w)
{
    std::uint32_t out = d & 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned dv = (d >> shift) & 0xFF;
        const unsigned cv = (c >> shift) & 0xFF;
        out |= (((255 - w) * dv + w * cv) >> 8) << shift;
    }
    return out;
}

} // namespace

void referenceBlit(const Ombrel::BlitSource& s, const Ombrel::BlitTarget& target)
{
    const Ombrel::Pixelmap* map = s.pixelmap;
    if (s.width <= 0 || s.height <= 0 || map == nullptr || map->data == nullptr || map->width <= 0
        || map->height <= 0) {
        return;
    }
    const int kind = map->kind();
    const bool indexed = map->bitsPerPixel == 8;
    if (kind == 3 || (indexed && s.palette == nullptr)) {
        return;
    }
    if (s.rotation != 0 && s.rotation != 90 && s.rotation != 180 && s.rotation != 270) {
        return;
    }
    // An 8-bit picture's alpha map counts only when it covers the pixel stream;
    // flagged for alpha without one, the picture is opaque.
    const std::uint8_t* alphas = nullptr;
    if (indexed && s.alpha != nullptr && s.alpha->dataSize >= map->dataSize) {
        alphas = s.alpha->data;
    }
    const bool alphaFlag = map->hasAlpha() && (!indexed || alphas != nullptr);
    Plane plane = decode(*map, s.palette, alphaFlag ? alphas : nullptr);

    bool raw = kind == 0;
    bool alphaPerPixel = alphaFlag;
    if (s.rotation != 0) {
        plane = turn(plane, s.rotation, !raw, alphaFlag, indexed);
        alphaPerPixel = alphaFlag || !raw;
        raw = true;
    }
    const int drawnWidth = s.rotation == 90 || s.rotation == 270 ? s.height : s.width;
    const int drawnHeight = s.rotation == 90 || s.rotation == 270 ? s.width : s.height;
    const int left = s.x + (target.width - drawnWidth) / 2;
    const int top = s.y + (target.height - drawnHeight) / 2;
    const bool scaled = plane.width != drawnWidth || plane.height != drawnHeight;

    for (int ty = 0; ty < target.height; ++ty) {
        for (int tx = 0; tx < target.width; ++tx) {
            const int i = tx - left;
            const int r = ty - top;
            if (i < 0 || i >= drawnWidth || r < 0 || r >= drawnHeight) {
                continue;
            }
            const int sx = scaled ? sourceIndex(i, drawnWidth, plane.width) : i;
            const int sy = scaled ? sourceIndex(r, drawnHeight, plane.height) : r;
            const Pixel& p = plane.at(sx, sy);
            std::uint32_t& d = target.pixels[static_cast<std::size_t>(ty) * static_cast<std::size_t>(target.width)
                                             + static_cast<std::size_t>(tx)];
            if (!p.drawn) {
                continue;
            }
            if (s.opacity != 0) {
                // Opacity ignores alpha, but what was a gap stays a gap.
                if (!p.fromGap) {
                    d = blend(d, p.colour, s.opacity);
                }
            } else if (alphaPerPixel) {
                // Unscaled raw pictures leave alpha 0 untouched; the others blend it too.
                if (p.alpha == 255) {
                    d = p.colour;
                } else if (p.alpha != 0 || scaled || !raw) {
                    d = blend(d, p.colour, p.alpha);
                }
            } else {
                d = p.colour;
            }
        }
    }
}

} // namespace BlitTest
