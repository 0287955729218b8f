// Hands an image to the software blitter, onto the current render target.
#include "engine/graphics/blit.h"

#include "engine/blitter/blit32.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/image.h"

namespace Ombrel {

void setBlitSource(const Image& image)
{
    const SurfaceRecord* target = currentTarget;
    if (target == nullptr || target->pixels == nullptr) {
        return;
    }
    BlitSource source;
    source.x = image.x;
    source.y = image.y;
    source.depth = image.depth;
    source.width = image.width;
    source.height = image.height;
    source.rotation = image.rotation;
    source.pixelmap = image.pixelmap;
    source.palette = image.palette;
    source.alpha = image.alpha;
    source.opacity = image.opacity;
    setBlitSource(source, BlitTarget{target->pixels, target->width, target->height});
}

} // namespace Ombrel
