// A plain stand-in for the software blitter: raw pictures at their natural
// size and unturned, copied without blending. The blitter replaces this file.
#include "engine/graphics/blit.h"

#include "engine/graphics/frame.h"
#include "engine/graphics/image.h"
#include "engine/resources/palette.h"
#include "engine/resources/pixelmap.h"

#include <algorithm>
#include <cstring>

namespace Ombrel {

void setBlitSource(const Image& image)
{
    const Pixelmap* map = image.pixelmap;
    const SurfaceRecord* target = currentTarget;
    if (map == nullptr || map->data == nullptr || target == nullptr || target->pixels == nullptr ||
        map->kind() != codingRaw || image.rotation != 0 || image.width != map->width || image.height != map->height) {
        return;
    }
    const bool indexed = map->bitsPerPixel == 8;
    if (!indexed && map->bitsPerPixel != 32) {
        return;
    }
    if (indexed && image.palette == nullptr) {
        return;
    }
    // Centred on the target, cut to it.
    const int left = image.x + (target->width - map->width) / 2;
    const int top = image.y + (target->height - map->height) / 2;
    const int x0 = std::max(left, 0);
    const int y0 = std::max(top, 0);
    const int x1 = std::min(left + map->width, target->width);
    const int y1 = std::min(top + map->height, target->height);
    for (int row = y0; row < y1; ++row) {
        std::uint32_t* dst = target->pixels + static_cast<std::size_t>(row) * target->width;
        const std::size_t sourceRow = static_cast<std::size_t>(row - top) * map->width;
        for (int column = x0; column < x1; ++column) {
            const std::size_t i = sourceRow + static_cast<std::size_t>(column - left);
            if (indexed) {
                dst[column] = image.palette->colours[map->data[i]].value;
            } else {
                std::memcpy(&dst[column], map->data + i * 4, 4);
            }
        }
    }
}

} // namespace Ombrel
