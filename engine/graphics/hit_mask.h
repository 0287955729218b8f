#pragma once

namespace Ombrel {

class Graphic;

// A graphic's pixel mask for hit tests; points come in the coordinates of
// the graphic's x and y.
class HitMask {
public:
    virtual ~HitMask() = default;
    virtual bool hitTest(int px, int py) const = 0;
};

// The mask of a graphic as it is now, over its colourKey, grown by grow pixels;
// null when none can be made (the bounding box is tested then).
HitMask* buildHitMask(Graphic& graphic, int grow);

} // namespace Ombrel
