#pragma once
#include "engine/graphics/frame.h"
#include "engine/kestrum/node.h"
#include "engine/kestrum/object.h"

#include <cstdint>

namespace Ombrel {

class HitMask;
class Layer;

// The construction values of a Text or Rectangle by name, each defaulting as
// the positional constructors do:
// Ombrel::Text label{Ombrel::GraphicOptions{.y = -230, .depth = -100, .colour = 0xFFFFC8C8u}}.
struct GraphicOptions {
    int x = 0;
    int y = 0;
    int depth = 0;
    int width = 0;
    int height = 0;
    int tag = 0;
    bool visible = true;
    std::uint32_t colour = 0xFF000000u;
    int frameWidth = 0;
    int tag2 = 0;
    int rotation = 0;
    int hitMode = -1;
    std::uint32_t colourKey = 0xFFFF00FFu;
};

// The base of everything the engine draws: a rectangle of pixels placed by its
// centre, with a depth (larger is farther back), a scale, a rotation, a colour,
// an opacity and a hit test. While in a layer its x and y are relative to the
// layer's Screen; out of one they are stage coordinates (origin at the stage
// centre, y down).
class Graphic : public Kestrum::Object {
public:
    Graphic(int x, int y, int depth, int width, int height, int tag, bool visible, std::uint32_t colour,
            int frameWidth, int tag2, int rotation, int hitMode, std::uint32_t colourKey);
    ~Graphic() override;
    Graphic(const Graphic&) = delete;
    Graphic& operator=(const Graphic&) = delete;

    virtual int surfaceMode() const = 0;
    // Scales the natural size by percent (100.0 gives it back exactly).
    virtual double setScale(double percent);
    virtual double setBaseScale(double percent);
    // 0 never hit, negative the bounding box, n >= 1 a pixel mask grown by n - 1.
    virtual void setHitMode(int mode, bool needsVisible);
    // The bounding box in stage coordinates: right - left is exactly width.
    virtual int left() const;
    virtual int top() const;
    virtual int right() const;
    virtual int bottom() const;
    // Whether a point in stage coordinates hits the graphic; the box is closed on all sides.
    virtual bool hitTest(int px, int py);
    // The largest scale at which the natural size fits w × h.
    virtual void scaleToFit(int w, int h);
    // Tells the owning layer's Screen that something changed.
    virtual void invalidate();
    virtual void draw() = 0;
    virtual void load();
    virtual void unload();
    // Moves percent of the way to (tx, ty), at least one pixel on each axis not
    // there yet; returns the length of the step.
    virtual int moveToward(int tx, int ty, double percent);

    void setDepth(int d);
    // Takes the graphic out of its layer; x and y become stage coordinates again.
    void detach();
    // Detaches and adds again: in front of the others of equal depth.
    void reinsert();
    void freeHitMask();
    // colour as 0xAABBGGRR.
    std::uint32_t toColorRef() const;

    // The position of the owning layer's Screen, (0, 0) out of a layer.
    int screenX() const;
    int screenY() const;

    Kestrum::Node* layerNode = nullptr;
    Layer* layer = nullptr;
    int homeX;
    int homeY;
    int homeDepth;
    int naturalWidth;
    int naturalHeight;
    int homeTag;
    double scale = 100.0;
    double baseScale = 100.0;
    int hitMode;
    HitMask* hitMask = nullptr;
    int x;
    int y;
    int depth;
    int width;
    int height;
    int tag;
    std::uint32_t colour;
    std::uint8_t opacity = 0;    // 0: no blend; else the source's weight over what lies beneath
    int frameWidth;
    bool visible;
    int tag2;
    int rotation;                // degrees clockwise: 0, 90, 180 or 270
    std::uint32_t colourKey;
    bool hitNeedsVisible = false;
};

} // namespace Ombrel
