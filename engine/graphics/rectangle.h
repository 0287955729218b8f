#pragma once
#include "engine/graphics/graphic.h"

#include <array>
#include <cstdint>

namespace Ombrel {

// A filled or framed box written straight into the locked target and blended by
// its colour's alpha (0 draws nothing, 255 is opaque). frameWidth 0 fills it,
// n > 0 frames it n pixels wide inside, -n frames it n pixels wide outside.
class Rectangle : public Graphic {
public:
    Rectangle(int x = 0, int y = 0, int depth = 0, int width = 0, int height = 0, int tag = 0, bool visible = true,
              std::uint32_t colour = 0xFF000000u, int frameWidth = 0, int tag2 = 0, int rotation = 0,
              int hitMode = -1, std::uint32_t colourKey = 0xFFFF00FFu);
    explicit Rectangle(const GraphicOptions& options);

    const char* className() const override { return "Rectangle"; }
    Kestrum::Object* clone() const override;
    int surfaceMode() const override { return lockedPixels; }
    // Placed where the blitter places a picture of its size.
    void draw() override;
};

// A box of the current target in pixels.
struct Band {
    long long left = 0;
    long long top = 0;
    long long width = 0;
    long long height = 0;
};

// The four bands of a frame n pixels wide inside the box: top, bottom, left,
// right. Where the box is lower than 2n the side bands are empty.
std::array<Band, 4> bandsInside(const Band& box, long long n);
// The four bands of a frame n pixels wide around the box: top, bottom, left, right.
std::array<Band, 4> bandsOutside(const Band& box, long long n);

// Fills a box of the current target, cut to it (nothing for an empty box):
// alpha 255 writes the colour 0xAARRGGBB, any other alpha blends each colour byte
// to (d × (255 − a) + c × a) >> 8 and keeps the top byte.
void fillRect(long long left, long long top, long long w, long long h, std::uint32_t colour);
// Writes one pixel value over a box of the current target, cut to it.
void fillPixels(const Band& box, std::uint32_t pixel);

// Gives a new graphic every field of another but its layer: placement, sizes,
// scales, colours, hit settings, the name, and a hit mask when the other has one.
void copyGraphic(const Graphic& from, Graphic& to);

} // namespace Ombrel
