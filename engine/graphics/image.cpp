/*
 * Ties a drawable graphic to up to three archive resources that are looked up by name and type.
 * Loading starts with the pixel map, because that supplies the placement, the size and the names
 * under which a palette and an alpha map are then sought. Drawing only makes the object the
 * blitter's source. The resource pointers are held from lookup until unloading releases them, a
 * step that reloading and destruction both go through.
 */
#include "engine/graphics/image.h"

#include "engine/core/debug.h"
#include "engine/core/stage.h"
#include "engine/graphics/blit.h"
#include "engine/graphics/frame_signature.h"
#include "engine/resources/alpha.h"
#include "engine/resources/palette.h"
#include "engine/resources/pixelmap.h"
#include "engine/resources/ras.h"

namespace Ombrel {

Image emptyImage("");

namespace {

template <typename T>
void drop(T*& resource)
{
    // Clearing the pointer makes a second call do nothing, as when the destructor unloads an image
    // that was already unloaded.
    if (resource != nullptr) {
        resource->release();
        resource = nullptr;
    }
}

template <typename T>
T* lookUp(const char* name, const char* type)
{
    return static_cast<T*>(getResource(name, type));
}

} // namespace

Image::Image(const char* imageName, int atX, int atY, int atDepth, int w, int h, int tagValue, bool shown)
    : Graphic(atX, atY, atDepth, w, h, tagValue, shown, 0xFF000000u, 0, 0, 0, -1, 0xFFFF00FFu)
{
    setName(imageName);
}

Image::~Image()
{
    unload();
    freeHitMask();
    detach();
}

Kestrum::Object* Image::clone() const
{
    auto* copy = new Image(name());
    picturesChanged();
    copy->pixelmap = lookUp<Pixelmap>(name(), "sp5");
    copy->palette = lookUp<Palette>(name(), "plt");
    copy->alpha = lookUp<Alpha>(name(), "alf");
    return copy;
}

void Image::setHitMode(int mode, bool needsVisible)
{
    if (this != &emptyImage) {
        Graphic::setHitMode(mode, needsVisible);
    }
}

bool Image::hitTest(int px, int py) { return this != &emptyImage && Graphic::hitTest(px, py); }

void Image::draw()
{
    if (this != &emptyImage) {
        setBlitSource(*this);
    }
}

void Image::load()
{
    if (this == &emptyImage) {
        return;
    }
    // Without this a second load would overwrite the pointers and never release the resources they
    // held.
    unload();
    picturesChanged();
    pixelmap = lookUp<Pixelmap>(name(), "sp5");
    if (pixelmap == nullptr) {
        fatal("Cannot open image %s", name());
    }
    x = homeX = pixelmap->x;
    y = homeY = pixelmap->y;
    depth = pixelmap->depth;
    width = naturalWidth = pixelmap->width;
    height = naturalHeight = pixelmap->height;

    // An empty name means the picture has no palette, whereas a name that finds nothing is fatal.
    if (pixelmap->paletteName.length() > 0) {
        palette = lookUp<Palette>(pixelmap->paletteName.chars(), "plt");
        if (palette == nullptr) {
            fatal("Cannot open palette %s", pixelmap->paletteName.chars());
        }
    }
    if (pixelmap->alphaName.length() > 0) {
        alpha = lookUp<Alpha>(pixelmap->alphaName.chars(), "alf");
        if (alpha == nullptr) {
            fatal("Cannot open alpha %s", pixelmap->alphaName.chars());
        }
        alpha->pixelmap = pixelmap;
        // A 32-bit picture takes its alpha by merging. At other depths the map must be at least as
        // long as the pixels: 4999 against a dataSize of 5000 is dropped, and the image stays
        // loaded.
        if (pixelmap->bitsPerPixel == 32) {
            mergeAlpha(alpha);
        } else if (alpha->dataSize < pixelmap->dataSize) {
            // The blitter reads an 8-bit picture's alpha in step with its pixels.
            debugPrint("Alpha %s is shorter than the pixels of image %s; drawn without it.", alpha->name(),
                       name());
            drop(alpha);
        }
    }
}

void Image::unload()
{
    if (this == &emptyImage || isShuttingDown()) {
        return;
    }
    picturesChanged();
    drop(pixelmap);
    drop(palette);
    drop(alpha);
}

} // namespace Ombrel
