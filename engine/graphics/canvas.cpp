/*
 * Composes a screen's layers in an off-screen surface and copies the result onto the main frame.
 * Drawing first redraws the surface if it is dirty, then copies it through the display or, if that
 * fails, row by row under locks. Game code can also draw into the surface between push and pop,
 * which redirect currentTarget through canvasStack. The main target is released before the copy
 * and acquired again after it.
 */
#include "engine/graphics/canvas.h"

#include "engine/core/debug.h"
#include "engine/core/stage.h"
#include "engine/graphics/display.h"
#include "engine/graphics/frame_signature.h"

#include <algorithm>
#include <cstring>

namespace Ombrel {
namespace {

// The copy when the display cannot copy surfaces: both locked, row by row.
void copyRows(plat::Surface& from, plat::Surface& to, int left, int top)
{
    plat::LockedPixels source;
    plat::LockedPixels target;
    if (!lockBoth(from, source, to, target)) {
        return;
    }
    // Clips at the right and bottom edges: 100 pixels wide at left = 600 on a 640 target leaves
    // 40. A negative h skips the loop, and a negative w is raised to 0 before it becomes a size.
    const int w = std::min(from.width(), to.width() - left);
    const int h = std::min(from.height(), to.height() - top);
    for (int row = 0; row < h; ++row) {
        std::memcpy(static_cast<std::uint8_t*>(target.bits) + static_cast<std::size_t>(top + row) * target.pitch +
                        static_cast<std::size_t>(left) * 4,
                    static_cast<const std::uint8_t*>(source.bits) + static_cast<std::size_t>(row) * source.pitch,
                    static_cast<std::size_t>(std::max(w, 0)) * 4);
    }
    to.unlock();
    from.unlock();
}

} // namespace

Canvas::Canvas(int atX, int atY, int atDepth, int w, int h, bool shown, bool secondFlag, bool always)
    : Screen(atX, atY, atDepth, w, h, shown, secondFlag)
    , redrawAlways(always)
{
}

Canvas::~Canvas()
{
    if (isShuttingDown()) {
        // Static canvases go after the display: leave the surface alone.
        static_cast<void>(surface_.release());
        return;
    }
    // Leaves the stack first, so that a later pop cannot make the record of a destroyed canvas
    // current.
    std::erase(canvasStack, this);
    unload();
}

void Canvas::releaseSurface()
{
    // currentTarget must not go on naming a record whose surface is about to be destroyed.
    if (currentTarget == &record) {
        currentTarget = &mainTarget;
    }
    record.surface = nullptr;
    record.pixels = nullptr;
    surface_.reset();
}

std::uint32_t* Canvas::push()
{
    targetMode = lockedPixels;
    canvasStack.push_back(this);
    currentTarget = &record;
    // A size of 0 stands for the stage's and is stored in the canvas. No surface is made here;
    // that is the work of load.
    if (width == 0) {
        width = stageWidth();
    }
    if (height == 0) {
        height = stageHeight();
    }
    acquireTarget();
    return record.pixels;
}

void Canvas::pop()
{
    releaseTarget();
    if (canvasStack.empty()) {
        fatal("canvas stack underflow");
    }
    canvasStack.pop_back();
    // The target below becomes current again but is not acquired here.
    currentTarget = canvasStack.empty() ? &mainTarget : &canvasStack.back()->record;
    targetMode = lockedPixels;
}

bool Canvas::load()
{
    Screen::load();
    invalidate();
    record.width = width;
    record.height = height;
    // A second load drops the old surface before making the new one. If that fails, record.surface
    // stays null and draw skips the copy.
    releaseSurface();
    surface_ = createSurface32(width, height);
    record.surface = surface_.get();
    return surface_ != nullptr;
}

void Canvas::unload()
{
    Screen::unload();
    if (!isShuttingDown()) {
        releaseSurface();
    }
}

void Canvas::redraw()
{
    currentTarget = &record;
    acquireTarget();
    Screen::drawLayers();
    releaseTarget();
    // Ends on mainTarget, whichever target was current before.
    currentTarget = &mainTarget;
}

void Canvas::draw()
{
    if (!visible) {
        return;
    }
    // Its surface may be written outside its draws.
    frameSignature.unknown();
    if (redrawAlways) {
        dirty = true;
    }
    // The main surface must be unlocked here, since redraw switches targets and copyRows locks it
    // anew.
    releaseTarget();
    if (dirty) {
        redraw();
    }
    dirty = false;

    // x and y are offsets from a centred position: with a stage 640 wide, width 200 and x = 10,
    // left is 320 - 100 + 10 = 230.
    const int left = stageWidth() / 2 - width / 2 + x;
    const int top = stageHeight() / 2 - height / 2 + y;
    if (left < 0 || top < 0 || left + width > stageWidth() || top + height > stageHeight()) {
        fatal("Canvas::draw out of bounds %d %d %d %d", left, top, width, height);
    }

    // A canvas whose surface could not be made has nothing to copy.
    plat::Surface* main = mainTarget.surface;
    if (surface_ != nullptr && main != nullptr) {
        plat::Surface& own = *surface_;
        if (withRetry([&] { return main->copyFrom(own, left, top); }) != plat::DisplayResult::Ok) {
            copyRows(own, *main, left, top);
        }
    }
    // Layers drawn after this canvas need the main target's pixels again.
    acquireTarget();
}

} // namespace Ombrel
