#pragma once
#include "engine/graphics/frame.h"
#include "engine/graphics/screen.h"

#include <platform/display.h>

#include <cstdint>
#include <memory>

namespace Ombrel {

// A Screen with an off-screen 32-bit surface of its own: redrawn only when
// something in it changed (or always, when asked), then copied onto the frame
// at its place.
class Canvas : public Screen {
public:
    Canvas(int x = 0, int y = 0, int depth = 0, int width = 0, int height = 0, bool visible = true, bool flag = false,
           bool redrawAlways = false);
    ~Canvas() override;

    const char* className() const override { return "Canvas"; }
    // In the frame: the canvas's own drawing, copied onto the main target.
    void drawLayers() override { draw(); }
    void invalidate() override { dirty = true; }

    // Makes the canvas's surface the current target; its pixels, or null.
    std::uint32_t* push();
    // Back to the target below it on the stack, or mainTarget.
    static void pop();
    // Loads the layers and makes the surface; false when it cannot be made.
    bool load();
    void unload();
    // Draws the layers into the canvas's own surface.
    void redraw();
    void draw();

    bool dirty = true;
    SurfaceRecord record;
    bool redrawAlways;

private:
    void releaseSurface();

    std::unique_ptr<plat::Surface> surface_;
};

} // namespace Ombrel
