#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Ombrel {

class Alpha;
class Palette;
class Pixelmap;

namespace Blitting {
struct ScaledRow;
class StoredColours;
}

// A 32-bit render target: rows of exactly width pixels 0xAARRGGBB.
struct BlitTarget {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// What one blit draws: a graphic's placement (its x and y are the centre's
// offset from the target's centre), size, rotation and opacity, with its
// pixel map, palette and alpha map (null when absent).
struct BlitSource {
    int x = 0;
    int y = 0;
    int depth = 0;
    int width = 0;
    int height = 0;
    int rotation = 0;
    const Pixelmap* pixelmap = nullptr;
    const Palette* palette = nullptr;
    const Alpha* alpha = nullptr;
    std::uint8_t opacity = 0;
};

// The software blitter: places a picture centred on the target, clips it,
// turns it by quarter turns, scales it to its drawn size and draws it with the
// loop for its coding, depth and blending. Every blend is, per colour byte,
// d := ((255 - w) × d + w × c) >> 8 with d's top byte kept.
class Blit32 {
public:
    Blit32();
    virtual ~Blit32();
    Blit32(const Blit32&) = delete;
    Blit32& operator=(const Blit32&) = delete;

    // Draws the blit parameters onto the target. Nothing is drawn for a zero
    // size, no pixel data, an 8-bit picture without a palette, coding 3, a
    // rotation other than 0, 90, 180 or 270, or a picture wholly off the target.
    virtual void blit(const BlitTarget& target);

    // The 16.16 step that maps drawn indexes 0..drawn - 1 onto source indexes
    // 0..source - 1; 0 when either size is 1.
    static std::int64_t scaleStep(int drawn, int source);

    // The blit parameters, set by setBlitSource.
    BlitSource source;
    // productTable[a][b] = a × b.
    int productTable[256][256];
    // The column map of a scaled blit, for its visible columns only; the entry
    // after the last holds -1.
    std::vector<int> xIndexTable;

    // The bytes held by the colours of 8-bit pictures looked up ahead (an
    // unturned, unscaled 8-bit picture draws from its palette's colours
    // stored per pixel; they are kept within a fixed budget).
    std::size_t storedColourBytes() const;

private:
    // The resolved source row of a scaled blit.
    std::unique_ptr<Blitting::ScaledRow> scaledRow_;
    std::unique_ptr<Blitting::StoredColours> storedColours_;
};

// The one blitter of the program.
extern Blit32 blitter;
// The turned picture of a rotated blit, grown as needed and never shrunk.
extern std::vector<std::uint32_t> rotationBuffer;

// Copies the source into the blitter's parameters and draws it on the target.
void setBlitSource(const BlitSource& source, const BlitTarget& target);

} // namespace Ombrel
