#pragma once
// The pixel loops of the blitter, written once over three parts: a row reader
// per coding, a pixel fetch per depth and the operation applied to each drawn
// pixel. Private to engine/blitter; the streams were validated when their
// records were parsed, so the readers trust every count.
#include "engine/blitter/span_kernels.h"
#include "engine/kestrum/color.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Ombrel::Blitting {

// Where and how one picture is drawn, as placed and clipped by the blit.
struct Job {
    std::uint32_t* dst = nullptr;      // the top-left visible target pixel
    int targetWidth = 0;               // the target's row length in pixels
    int sourceWidth = 0;
    int sourceHeight = 0;
    int clipLeft = 0;
    int clipRight = 0;
    int clipTop = 0;
    int visibleWidth = 0;
    int visibleHeight = 0;
    // Scaled: the source column of each visible column, and the 16.16 row step.
    const int* columns = nullptr;
    std::int64_t rowStep = 0;
    // The operation's kernels, and what they need.
    Span32 span32 = nullptr;
    Span8 span8 = nullptr;
    SpanStored spanStored = nullptr;
    StoredRuns storedRuns = nullptr;
    SpanContext context;
};

// The visible columns of one scaled source row, resolved through the column
// map: the source pixel's bytes and alpha per column, and the stretches of
// columns that fall on drawn source pixels.
struct ScaledRow {
    struct Stretch {
        int start;
        int count;
    };
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> alphas;
    std::vector<Stretch> stretches;

    void reserve(int width)
    {
        const auto n = static_cast<std::size_t>(width);
        if (alphas.size() < n) {
            pixels.resize(n * 4);
            alphas.resize(n);
            stretches.reserve(n);
        }
    }
};

// The source index that a scaled destination index takes.
inline int scaledIndex(std::int64_t i, std::int64_t step, int sourceSize)
{
    const std::int64_t index = (0x8000 + i * step) >> 16;
    return index < sourceSize ? static_cast<int>(index) : sourceSize - 1;
}

// The readers and loops below are also instantiated by the kernel files, each
// for its own instruction set: internal linkage keeps their copies apart.
namespace {

// Raw rows of width pixels of pixelBytes bytes each.
template <int pixelBytes>
struct RawRows {
    static constexpr bool rowsAdjoin = true;

    const std::uint8_t* p;
    int width;

    void skipRows(int n) { p += static_cast<std::ptrdiff_t>(n) * width * pixelBytes; }
    // Calls run(x, count, pixels) for the drawn stretches of the next row.
    template <typename Run>
    void row(Run&& run)
    {
        run(0, width, p);
        p += static_cast<std::ptrdiff_t>(width) * pixelBytes;
    }
};

// Run-length rows: skip count, run count and pixels, skip count, ... until the
// counts reach the width; with wide counts a count byte 255 is followed by a
// 16-bit count that replaces it.
template <int pixelBytes, bool wide>
struct RunLengthRows {
    static constexpr bool rowsAdjoin = false;

    const std::uint8_t* p;
    int width;

    int count()
    {
        int n = *p++;
        if (wide && n == 255) {
            n = p[0] | p[1] << 8;
            p += 2;
        }
        return n;
    }
    template <typename Run>
    void row(Run&& run)
    {
        int x = 0;
        for (;;) {
            x += count();
            if (x >= width) {
                return;
            }
            const int n = count();
            if (n > 0) {
                run(x, n, p);
                p += static_cast<std::ptrdiff_t>(n) * pixelBytes;
                x += n;
                if (x >= width) {
                    return;
                }
            }
        }
    }
    void skipRows(int n)
    {
        for (int i = 0; i < n; ++i) {
            row([](int, int, const std::uint8_t*) {});
        }
    }
};

// 32-bit pixels 0xAARRGGBB, their alpha in the top byte.
struct Pixels32 {
    static constexpr int bytes = 4;
    static constexpr bool streamAlpha = false;

    std::uint32_t colour(const std::uint8_t* p) const
    {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    std::uint8_t alpha(const std::uint8_t* p) const { return p[3]; }
    const std::uint8_t* alphasOf(const std::uint8_t*) const { return nullptr; }
    void draw(const Job& job, std::uint32_t* dst, const std::uint8_t* p, const std::uint8_t*, int n) const
    {
        job.span32(job.context, dst, p, n);
    }
};

// 8-bit palette indexes; with withAlpha, each pixel's alpha is the byte at the
// same offset in the alpha stream as its index in the pixel stream. With
// stored colours (not null), the colour of the index at each offset lies at
// four times that offset there, looked up ahead.
template <bool withAlpha>
struct Pixels8 {
    static constexpr int bytes = 1;
    static constexpr bool streamAlpha = withAlpha;

    const Color* palette;
    const std::uint8_t* pixelBase;
    const std::uint8_t* alphaBase;
    const std::uint8_t* stored = nullptr;

    std::uint32_t colour(const std::uint8_t* p) const { return palette[*p].value; }
    std::uint8_t alpha(const std::uint8_t* p) const { return withAlpha ? alphaBase[p - pixelBase] : 0xFF; }
    const std::uint8_t* alphasOf(const std::uint8_t* p) const
    {
        return withAlpha ? alphaBase + (p - pixelBase) : nullptr;
    }
    void draw(const Job& job, std::uint32_t* dst, const std::uint8_t* p, const std::uint8_t* alphas, int n) const
    {
        if (stored != nullptr) {
            job.spanStored(job.context, dst, stored + (p - pixelBase) * 4, alphas, n);
        } else {
            job.span8(job.context, dst, p, alphas, n);
        }
    }
};

// Draws the visible rows unscaled: the first clipTop rows are passed over,
// and of each row only the columns in [clipLeft, sourceWidth - clipRight).
template <typename Rows, typename Pixels>
void drawUnscaled(const Job& job, Rows rows, const Pixels& pixels)
{
    rows.skipRows(job.clipTop);
    if constexpr (Rows::rowsAdjoin) {
        // Whole raw rows onto whole target rows: one stretch, source and target alike.
        if (job.clipLeft == 0 && job.clipRight == 0 && job.sourceWidth == job.targetWidth
            && job.visibleHeight <= (1 << 30) / job.sourceWidth) {
            pixels.draw(job, job.dst, rows.p, pixels.alphasOf(rows.p), job.sourceWidth * job.visibleHeight);
            return;
        }
    }
    const int low = job.clipLeft;
    const int high = job.sourceWidth - job.clipRight;
    std::uint32_t* dst = job.dst;
    if (low == 0 && high == job.sourceWidth) {
        // Unclipped columns: each stretch as it is.
        for (int r = 0; r < job.visibleHeight; ++r, dst += job.targetWidth) {
            rows.row([&](int x, int n, const std::uint8_t* p) { pixels.draw(job, dst + x, p, pixels.alphasOf(p), n); });
        }
        return;
    }
    for (int r = 0; r < job.visibleHeight; ++r, dst += job.targetWidth) {
        rows.row([&](int x, int n, const std::uint8_t* p) {
            const int from = std::max(x, low);
            const int to = std::min(x + n, high);
            if (from < to) {
                const std::uint8_t* first = p + (from - x) * Pixels::bytes;
                pixels.draw(job, dst + (from - low), first, pixels.alphasOf(first), to - from);
            }
        });
    }
}

// Resolves the next source row through the column map into row.
template <typename Rows, typename Pixels>
void resolveRow(const Job& job, Rows& rows, const Pixels& pixels, ScaledRow& row)
{
    const int* columns = job.columns;
    const int width = job.visibleWidth;
    row.stretches.clear();
    int j = 0;
    rows.row([&](int x, int n, const std::uint8_t* p) {
        while (j < width && columns[j] < x) {
            ++j;
        }
        const int start = j;
        for (; j < width && columns[j] < x + n; ++j) {
            const std::uint8_t* pixel = p + (columns[j] - x) * Pixels::bytes;
            std::memcpy(row.pixels.data() + static_cast<std::size_t>(j) * Pixels::bytes, pixel, Pixels::bytes);
            if constexpr (Pixels::streamAlpha) {
                row.alphas[static_cast<std::size_t>(j)] = pixels.alpha(pixel);
            }
        }
        if (j == start) {
            return;
        }
        if (!row.stretches.empty() && row.stretches.back().start + row.stretches.back().count == start) {
            row.stretches.back().count += j - start;
        } else {
            row.stretches.push_back({start, j - start});
        }
    });
}

// Draws the visible rows scaled. Each destination row takes its source row
// through the row step; a source row is resolved once and reused while the
// following destination rows take it again.
template <typename Rows, typename Pixels>
void drawScaled(const Job& job, Rows rows, const Pixels& pixels, ScaledRow& row)
{
    row.reserve(job.visibleWidth);
    int nextRow = 0;
    int resolved = -1;
    std::uint32_t* dst = job.dst;
    for (int r = job.clipTop; r < job.clipTop + job.visibleHeight; ++r, dst += job.targetWidth) {
        const int source = scaledIndex(r, job.rowStep, job.sourceHeight);
        if (source != resolved) {
            rows.skipRows(source - nextRow);
            resolveRow(job, rows, pixels, row);
            nextRow = source + 1;
            resolved = source;
        }
        for (const ScaledRow::Stretch& s : row.stretches) {
            pixels.draw(job, dst + s.start, row.pixels.data() + static_cast<std::size_t>(s.start) * Pixels::bytes,
                Pixels::streamAlpha ? row.alphas.data() + s.start : nullptr, s.count);
        }
    }
}

// What a drawn source pixel becomes in the rotation buffer.
enum class Turned {
    asIs,           // the colour
    opaque,         // the colour with top byte 0xFF
    withAlpha,      // the colour's low three bytes under the pixel's alpha
};

// Draws the whole source into buffer, turned: source pixel (x, y) goes to
// buffer[start + y × rowStep + x × pixelStep]. Skipped pixels become 0.
template <Turned turned, typename Rows, typename Pixels>
void drawTurned(Rows rows, const Pixels& pixels, int width, int height, std::uint32_t* buffer, std::ptrdiff_t start,
    std::ptrdiff_t pixelStep, std::ptrdiff_t rowStep)
{
    for (int y = 0; y < height; ++y) {
        std::uint32_t* out = buffer + start + y * rowStep;
        int x = 0;
        rows.row([&](int runX, int n, const std::uint8_t* p) {
            for (; x < runX; ++x) {
                out[x * pixelStep] = 0;
            }
            for (int i = 0; i < n; ++i, ++x, p += Pixels::bytes) {
                const std::uint32_t c = pixels.colour(p);
                std::uint32_t v = c;
                if constexpr (turned == Turned::opaque) {
                    v = c | 0xFF000000u;
                } else if constexpr (turned == Turned::withAlpha) {
                    v = static_cast<std::uint32_t>(pixels.alpha(p)) << 24 | (c & 0x00FFFFFFu);
                }
                out[x * pixelStep] = v;
            }
        });
        for (; x < width; ++x) {
            out[x * pixelStep] = 0;
        }
    }
}

} // namespace
} // namespace Ombrel::Blitting
