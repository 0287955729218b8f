// Hands an image to the software blitter, onto the current render target.
#include "engine/graphics/blit.h"

#include "engine/blitter/blit32.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/frame_signature.h"
#include "engine/graphics/image.h"
#include "engine/resources/alpha.h"
#include "engine/resources/palette.h"
#include "engine/resources/pixelmap.h"

namespace Ombrel {
namespace {

// Everything the blitter reads of an image: its placement and its pixels' resources.
void signPicture(const Image& image, const SurfaceRecord& target)
{
    FrameSignature& signature = frameSignature;
    signature.add(&image);
    signature.add(target.pixels);
    for (const int field : {image.x, image.y, image.depth, image.width, image.height, image.rotation,
                            static_cast<int>(image.opacity), target.width, target.height}) {
        // The cast through 32 bits keeps a negative value from filling the high half: x = -1 is
        // added as 0x00000000FFFFFFFF.
        signature.add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(field)));
    }
    signature.add(pictureEpoch);
    // The three addresses are added even when null, so having no palette is itself part of the
    // signature. What they point to follows below, only where it exists.
    signature.add(image.pixelmap);
    signature.add(image.palette);
    signature.add(image.alpha);
    if (const Pixelmap* map = image.pixelmap) {
        // The pixel data is signed by its address and size and is not read, so a large map costs
        // no more than a small one.
        signature.add(map->data);
        signature.add(static_cast<std::uint64_t>(map->dataSize));
        for (const int field : {map->width, map->height, map->bitsPerPixel, map->coding}) {
            signature.add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(field)));
        }
    }
    if (image.palette != nullptr) {
        signature.add(image.palette->colours);
    }
    if (image.alpha != nullptr) {
        signature.add(image.alpha->data);
        signature.add(static_cast<std::uint64_t>(image.alpha->dataSize));
    }
}

} // namespace

void setBlitSource(const Image& image)
{
    const SurfaceRecord* target = currentTarget;
    // Without a target whose pixels are at hand the image is neither signed nor drawn.
    if (target == nullptr || target->pixels == nullptr) {
        return;
    }
    signPicture(image, *target);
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
    // This picks the overload that takes a BlitSource and a BlitTarget, so it is not a recursion.
    setBlitSource(source, BlitTarget{target->pixels, target->width, target->height});
}

} // namespace Ombrel
