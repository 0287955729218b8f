#include "engine/graphics/hit_mask.h"

namespace Ombrel {

// Pixel masks come with the rendered hit masks; until then every graphic is
// tested by its bounding box.
HitMask* buildHitMask(Graphic&, int) { return nullptr; }

} // namespace Ombrel
