#pragma once
#include "engine/graphics/graphic.h"

namespace Ombrel {

class Alpha;
class Palette;
class Pixelmap;

// A graphic that shows one pixel map resource ("sp5", the image's name) with
// its optional palette ("plt") and alpha map ("alf"), found in the archives.
// Its position, depth and size come from the pixel map when it loads.
class Image : public Graphic {
public:
    explicit Image(const char* name, int x = 0, int y = 0, int depth = 0, int width = 0, int height = 0, int tag = 0,
                   bool visible = true);
    ~Image() override;

    const char* className() const override { return "Image"; }
    // A new image of the same name, 0 × 0 until loaded, holding the resources
    // of its name that exist.
    Kestrum::Object* clone() const override;
    int surfaceMode() const override { return lockedPixels; }
    void setHitMode(int mode, bool needsVisible) override;
    bool hitTest(int px, int py) override;
    void draw() override;
    // Takes the resources (a missing one is fatal) and the pixel map's placement.
    void load() override;
    void unload() override;

    Pixelmap* pixelmap = nullptr;
    Palette* palette = nullptr;
    Alpha* alpha = nullptr;
};

// The image that is nothing: its load, unload, hit test, hit mode and draw do nothing.
extern Image emptyImage;

} // namespace Ombrel
