/*
 * Publishes each input event through globals and then notifies the active services. The dispatch
 * comes last in both functions, since clients take the event from these globals and not from
 * arguments.
 */
#include "engine/input/input_events.h"

#include "engine/input/input.h"

namespace Ombrel {

// Nothing here clears these after a dispatch, so they hold the last event's values until the next
// one or resetInput.
int keyCode = 0;
unsigned char keyDown = 0;
unsigned char keyUp = 0;
unsigned char keyChar = 0;
unsigned char keyShift = 0;
unsigned char keyCtrl = 0;

int mouseX = 0;
int mouseY = 0;
unsigned char mouseDown = 0;
unsigned char mouseUp = 0;
unsigned char mouseMoved = 0;
unsigned char mouseLeftHeld = 0;
unsigned char mouseRight = 0;
unsigned char mouseShift = 0;
unsigned char mouseCtrl = 0;

void deliverKeyEvent(int code, bool up, bool down, bool character, bool shift, bool ctrl)
{
    keyCode = code;
    keyUp = up;
    keyDown = down;
    keyChar = character;
    keyShift = shift;
    keyCtrl = ctrl;
    dispatchToServices(keyboardServices());
}

void deliverMouseEvent(int x, int y, bool up, bool down, bool moved, bool shift, bool ctrl, bool leftHeld,
                       bool right)
{
    mouseX = x;
    mouseY = y;
    mouseUp = up;
    mouseDown = down;
    mouseMoved = moved;
    mouseShift = shift;
    mouseCtrl = ctrl;
    mouseLeftHeld = leftHeld;
    mouseRight = right;
    dispatchActive = 1;
    dispatchToServices(mouseServices());
}

} // namespace Ombrel
