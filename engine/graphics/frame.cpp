/*
 * Composes a frame by walking the active Screens, whose graphics reach the target through
 * drawGraphic, then adding the cursor and presenting. The target is held in one of two ways at a
 * time, told by targetMode, and consecutive graphics of the same mode share one acquire. The
 * record's pixels pointer doubles as the sign that an acquire succeeded.
 */
#include "engine/graphics/frame.h"

#include "engine/core/reset.h"
#include "engine/core/stage.h"
#include "engine/graphics/display.h"
#include "engine/graphics/font.h"
#include "engine/graphics/frame_signature.h"
#include "engine/graphics/graphic.h"
#include "engine/graphics/screen.h"
#include "engine/input/input.h"

namespace Ombrel {

SurfaceRecord mainTarget;
SurfaceRecord* currentTarget = &mainTarget;
std::vector<Canvas*> canvasStack;
int targetMode = lockedPixels;
unsigned char renderingSuspended = 0;

Graphic* cursorGraphic = nullptr;
int cursorOffsetX = 0;
int cursorOffsetY = 0;

namespace {

void resetFrame()
{
    deactivateAll(screenList());
    mainTarget = SurfaceRecord{};
    currentTarget = &mainTarget;
    canvasStack.clear();
    targetMode = lockedPixels;
    renderingSuspended = 0;
    cursorGraphic = nullptr;
    cursorOffsetX = 0;
    cursorOffsetY = 0;
    // Opened again from the platform of the next run.
    defaultFont.forgetHandle();
}

StateReset frameReset(resetFrame);

} // namespace

int stageWidth() { return theStage != nullptr ? theStage->width : 0; }
int stageHeight() { return theStage != nullptr ? theStage->height : 0; }

void acquireTarget()
{
    SurfaceRecord* record = currentTarget;
    // Every early return here leaves the record's pixels as they were, null after a release, and
    // releaseTarget then has nothing to undo.
    if (record == nullptr || record->surface == nullptr) {
        return;
    }
    plat::Surface& surface = *record->surface;
    plat::LockedPixels pixels;
    if (targetMode == drawingContext) {
        if (withRetry([&] { return surface.getContext(pixels); }) != plat::DisplayResult::Ok) {
            return;
        }
        // Stage coordinates with (0, 0) at the target's centre.
        record->viewportX = record->width / 2 - record->originX;
        // On a target 600 high with originY 20, stage row 0 lies at 300 - 20 = 280.
        record->viewportY = record->height / 2 - record->originY;
    } else if (withRetry([&] { return surface.lock(pixels); }) != plat::DisplayResult::Ok) {
        return;
    }
    record->pixels = static_cast<std::uint32_t*>(pixels.bits);
    record->pitch = pixels.pitch;
}

void releaseTarget()
{
    SurfaceRecord* record = currentTarget;
    if (record != nullptr && record->surface != nullptr && record->pixels != nullptr) {
        // targetMode still has to name the mode of the acquire here, or the wrong one of the two
        // calls would undo it.
        if (targetMode == drawingContext) {
            record->surface->releaseContext();
        } else {
            record->surface->unlock();
        }
    }
    if (record != nullptr) {
        record->pixels = nullptr;
    }
    targetMode = lockedPixels;
}

void drawGraphic(Graphic* graphic)
{
    if (graphic == nullptr || !graphic->visible) {
        return;
    }
    const int mode = graphic->surfaceMode();
    if (mode != targetMode) {
        // The new mode is set between the two calls: releaseTarget reads the old one and then
        // resets it to lockedPixels.
        releaseTarget();
        targetMode = mode;
        acquireTarget();
    }
    // Signed after the acquire, because the signature includes the target's pixels pointer and
    // viewport.
    frameSignature.addGraphic(*graphic);
    graphic->draw();
}

void renderFrame()
{
    currentTarget = &mainTarget;
    beginComposing();
    acquireTarget();
    for (Kestrum::Node* node = screenList().firstChild; node != nullptr;) {
        // Read before drawing, so the walk does not depend on this node surviving drawLayers.
        Kestrum::Node* next = node->next;
        static_cast<Screen*>(node->payload)->drawLayers();
        node = next;
    }
    if (cursorGraphic != nullptr) {
        const Point& pointer = cursorPosition();
        cursorGraphic->x = pointer.x - cursorOffsetX;
        cursorGraphic->y = pointer.y - cursorOffsetY;
        drawGraphic(cursorGraphic);
    }
    releaseTarget();
    presentFrame();
    // restart wipes the hash and the composing flag, so it has to follow presentFrame.
    frameSignature.restart();
}

} // namespace Ombrel
