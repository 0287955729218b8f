#pragma once
// Pictures for the blitter tests: a plain description (per pixel a value, whether
// it is drawn and its opacity), coded into pixel streams of every coding with
// the varieties a stream may have, and parsed into real resources.
#include "engine/blitter/blit32.h"
#include "engine/resources/alpha.h"
#include "engine/resources/palette.h"
#include "engine/resources/pixelmap.h"
#include "tools/assetwriters/asset_writers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace BlitTest {

using Assets::Bytes;

// A fixed-seed generator, so every run draws the same cases.
class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : state_(seed) {}
    std::uint32_t next()
    {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state_ >> 32);
    }
    // 0..n-1
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }

private:
    std::uint64_t state_;
};

enum Kind { raw = 0, runLength = 1, runLength16 = 2, marker = 3 };

// A picture as the tests think of it.
struct Description {
    int width = 0;
    int height = 0;
    int bits = 32;
    std::vector<std::uint32_t> values;    // palette indexes or colours 0xAARRGGBB
    std::vector<std::uint8_t> drawn;      // run pixels of run-length codings (raw: all)
    std::vector<std::uint8_t> opacity;    // the alpha map's byte per pixel (8-bit)

    std::size_t at(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
};

// How a run-length stream is written; each variety is valid.
struct Variety {
    bool escapeSmallCounts = false;   // 16-bit counts: some counts below 255 escaped
    bool zeroCounts = false;          // gaps and runs split by runs and skips of 0
    bool longLastSkip = false;        // a row's closing skip passes the width
};

// The pixel stream of the picture, and the alpha stream parallel to it (count
// bytes kept, each pixel byte replaced by the pixel's opacity).
struct Streams {
    Bytes pixels;
    Bytes alphas;
};

inline Streams encode(const Description& d, int kind, const Variety& variety, Lcg& rng)
{
    Streams out;
    const auto pixel = [&](int x, int y) {
        const std::uint32_t v = d.values[d.at(x, y)];
        if (d.bits == 8) {
            out.pixels.push_back(static_cast<std::uint8_t>(v));
        } else {
            for (int i = 0; i < 4; ++i) {
                out.pixels.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
            }
        }
        out.alphas.push_back(d.opacity.empty() ? 0xFF : d.opacity[d.at(x, y)]);
    };
    if (kind == raw) {
        for (int y = 0; y < d.height; ++y) {
            for (int x = 0; x < d.width; ++x) {
                pixel(x, y);
            }
        }
        return out;
    }
    const bool wide = kind == runLength16;
    const int longest = wide ? 65535 : 255;
    const auto count = [&](int n) {
        Bytes bytes;
        if (wide && (n >= 255 || (variety.escapeSmallCounts && rng.chance(30)))) {
            bytes = {255, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)};
        } else {
            bytes = {static_cast<std::uint8_t>(n)};
        }
        out.pixels.insert(out.pixels.end(), bytes.begin(), bytes.end());
        out.alphas.insert(out.alphas.end(), bytes.begin(), bytes.end());
    };
    // A gap: skips, long ones or split ones joined by runs of 0.
    const auto gap = [&](int n, bool closing) {
        while (n > longest || (variety.zeroCounts && n > 1 && rng.chance(25))) {
            const int part = n > longest ? longest : rng.between(0, n - 1);
            count(part);
            count(0);
            n -= part;
        }
        if (closing && variety.longLastSkip) {
            n = std::min(longest, n + rng.between(1, 9));
        }
        count(n);
    };
    for (int y = 0; y < d.height; ++y) {
        int x = 0;
        while (x < d.width) {
            int g = 0;
            while (x + g < d.width && !d.drawn[d.at(x + g, y)]) {
                ++g;
            }
            gap(g, x + g >= d.width);
            x += g;
            if (x >= d.width) {
                break;
            }
            int r = 0;
            while (x + r < d.width && d.drawn[d.at(x + r, y)]) {
                ++r;
            }
            // A run: split ones joined by skips of 0.
            while (r > 0) {
                int part = std::min(r, longest);
                if (variety.zeroCounts && part > 1 && rng.chance(25)) {
                    part = rng.between(1, part - 1);
                }
                count(part);
                for (int i = 0; i < part; ++i) {
                    pixel(x + i, y);
                }
                x += part;
                r -= part;
                if (r > 0) {
                    count(0);
                }
            }
        }
    }
    return out;
}

// A parsed resource holding the record.
template <typename T>
std::unique_ptr<T> parsed(const Bytes& record, const char* name)
{
    auto resource = std::make_unique<T>(name);
    std::memcpy(resource->allocate(static_cast<int>(record.size())), record.data(), record.size());
    resource->parse();
    return resource;
}

// An "sp5" record with the stream as its pixel data.
inline Bytes pictureRecord(int width, int height, int bits, int coding, const Bytes& stream)
{
    Bytes body(132 - 44, 0);
    Assets::setInt(body, 100 - 44, width);
    Assets::setInt(body, 104 - 44, height);
    Assets::setInt(body, 112 - 44, bits);
    Assets::setInt(body, 116 - 44, coding);
    Assets::setInt(body, 128 - 44, 128);
    body.insert(body.end(), stream.begin(), stream.end());
    return Assets::record("pic.sp5", body);
}

// An "alf" record with the bytes as its alpha data.
inline Bytes alphaMapRecord(int width, int height, int coding, const Bytes& bytes)
{
    Bytes body(124 - 44, 0);
    Assets::setInt(body, 100 - 44, width);
    Assets::setInt(body, 104 - 44, height);
    Assets::setInt(body, 112 - 44, 8);
    Assets::setInt(body, 116 - 44, coding);
    Assets::setInt(body, 120 - 44, 120);
    body.insert(body.end(), bytes.begin(), bytes.end());
    return Assets::record("pic.alf", body);
}

// The resources of one picture.
struct Resources {
    std::unique_ptr<Ombrel::Pixelmap> pixelmap;
    std::unique_ptr<Ombrel::Palette> palette;
    std::unique_ptr<Ombrel::Alpha> alpha;

    // A blit of the picture at its natural size.
    Ombrel::BlitSource source(int x = 0, int y = 0) const
    {
        Ombrel::BlitSource s;
        s.x = x;
        s.y = y;
        s.width = pixelmap->width;
        s.height = pixelmap->height;
        s.pixelmap = pixelmap.get();
        s.palette = palette.get();
        s.alpha = alpha.get();
        return s;
    }
};

// What to make of a description.
struct Make {
    int kind = raw;
    bool alphaFlag = false;
    bool alphaMap = false;                  // 8-bit: an alpha map parallel to the stream
    std::vector<std::uint32_t> palette;     // 8-bit: the colours, as stored (no alpha forced)
    Variety variety;
    std::uint32_t seed = 1;
};

inline Resources make(const Description& d, const Make& m)
{
    Lcg rng(m.seed);
    const Streams streams = encode(d, m.kind, m.variety, rng);
    Resources r;
    const int coding = m.kind | (m.alphaFlag ? 0x10 : 0);
    r.pixelmap = parsed<Ombrel::Pixelmap>(pictureRecord(d.width, d.height, d.bits, coding, streams.pixels), "pic");
    if (d.bits == 8 && !m.palette.empty()) {
        r.palette = parsed<Ombrel::Palette>(Assets::paletteRecord("pic", m.palette, false), "pic");
    }
    if (d.bits == 8 && m.alphaMap) {
        r.alpha = parsed<Ombrel::Alpha>(alphaMapRecord(d.width, d.height, m.kind, streams.alphas), "pic");
    }
    return r;
}

// A description with every pixel drawn, from its values.
inline Description solid(int width, int height, int bits, std::vector<std::uint32_t> values)
{
    Description d;
    d.width = width;
    d.height = height;
    d.bits = bits;
    d.values = std::move(values);
    d.drawn.assign(d.values.size(), 1);
    d.opacity.assign(d.values.size(), 0xFF);
    return d;
}

// A target of w × h pixels filled with one value.
struct Target {
    Target(int w, int h, std::uint32_t fill = 0) : width(w), height(h), pixels(static_cast<std::size_t>(w * h), fill) {}
    Ombrel::BlitTarget view() { return {pixels.data(), width, height}; }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }

    int width;
    int height;
    std::vector<std::uint32_t> pixels;
};

} // namespace BlitTest
