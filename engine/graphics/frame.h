#pragma once
#include <cstdint>
#include <vector>

namespace plat {
class Surface;
}

namespace Ombrel {

class Canvas;
class Graphic;

// What a graphic's draw needs of the render target.
enum SurfaceMode : int {
    lockedPixels = 1,    // the target's 32-bit pixels
    drawingContext = 2,  // the target prepared for text and shapes
};

// One render target: a 32-bit surface with rows of exactly width × 4 bytes.
struct SurfaceRecord {
    plat::Surface* surface = nullptr;
    std::uint32_t* pixels = nullptr;   // while acquired
    int originX = 0;                   // the drawing context's offset from the centre
    int originY = 0;
    int width = 0;
    int height = 0;
    int pitch = 0;                     // bytes per row, from the last acquire
    // While acquired as a drawing context: where (0, 0) of the stage lies on the target.
    int viewportX = 0;
    int viewportY = 0;
};

// The frame's target, filled in when the display starts.
extern SurfaceRecord mainTarget;
// Where drawing goes now: mainTarget or the record of the canvas on top of canvasStack.
extern SurfaceRecord* currentTarget;
extern std::vector<Canvas*> canvasStack;
// How the current target is acquired (a SurfaceMode); lockedPixels between frames.
extern int targetMode;
// While set (a movie plays) the Screen manager neither renders nor presents.
extern unsigned char renderingSuspended;

// The mouse cursor's picture, drawn over everything at the pointer less the offsets.
extern Graphic* cursorGraphic;
extern int cursorOffsetX;
extern int cursorOffsetY;

// Draws a visible graphic, first acquiring the target in the way it needs.
void drawGraphic(Graphic* graphic);
// Locks the current target's surface, or gets its drawing context, by targetMode.
void acquireTarget();
// Undoes the acquire; targetMode is lockedPixels again.
void releaseTarget();
// One frame: every active Screen, the deepest first, then the cursor, then the present.
void renderFrame();

// The stage's size, 0 without a stage.
int stageWidth();
int stageHeight();

} // namespace Ombrel
