#pragma once

namespace Ombrel {

class Image;

// Draws an image onto the current render target: its x, y, width, height,
// rotation and opacity with the data of its pixel map, palette and alpha map.
void setBlitSource(const Image& image);

} // namespace Ombrel
