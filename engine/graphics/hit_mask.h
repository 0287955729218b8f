#pragma once
#include <cstdint>
#include <vector>

namespace Ombrel {

class Graphic;

// A graphic's pixel mask for hit tests: per row, the runs of transparent and
// opaque pixels of the graphic at natural size and unturned. Each row starts
// with a transparent run (possibly 0 long), alternates, and its runs add up to
// maskWidth. Tests map the point through the graphic's current place,
// rotation and scale.
class HitMask {
public:
    explicit HitMask(const Graphic& owner, int grow = 0, std::uint32_t backgroundColour = 0);

    // Whether a point, relative to the graphic's Screen, falls on an opaque run.
    bool test(int px, int py) const;
    bool hitTest(int px, int py) const { return test(px, py); }

    // Row building: begin a row, add runs of one kind (same kinds join), end it.
    void beginRow();
    void add(bool opaque, int count);
    void endRow();

    int maskWidth = 0;
    int rows = 0;
    std::vector<int> rowStart;
    std::vector<int> runs;
    const Graphic* graphic;
    int growth;
    std::uint32_t background;

private:
    bool rowOpaque_ = false;
    int rowFilled_ = 0;
};

// The background a mask is rendered over: the colour key with red and blue
// exchanged, fully opaque.
std::uint32_t maskBackground(std::uint32_t colourKey);

// The mask of a graphic as it is now over its colourKey, grown by grow pixels:
// from an image's run-length structure when that is enough, else rendered.
// A graphic that has no picture or no size gets an empty mask (never hit).
HitMask* buildHitMask(Graphic& graphic, int grow);

} // namespace Ombrel
