/*
 * Holds the lists of active keyboard and mouse services that event delivery dispatches to, and
 * asks the platform directly for the present key and pointer state. resetInput zeroes the event
 * data before it deactivates the services.
 */
#include "engine/input/input.h"

#include "engine/core/reset.h"
#include "engine/core/stage.h"
#include "engine/input/input_events.h"

#include <platform/services.h>

namespace Ombrel {

Kestrum::Node& keyboardServices()
{
    static Kestrum::Node list;
    return list;
}

Kestrum::Node& mouseServices()
{
    static Kestrum::Node list;
    return list;
}

// Input dispatch walks a snapshot of the list, so deactivating needs no cursor step.
Keyboard::~Keyboard() { deactivateWithCursor(); }

Kestrum::Node& Keyboard::managerList() { return keyboardServices(); }

Kestrum::Node& Mouse::managerList() { return mouseServices(); }

void resetInput()
{
    keyCode = 0;
    keyDown = keyUp = keyChar = keyShift = keyCtrl = 0;
    mouseX = mouseY = 0;
    mouseDown = mouseUp = mouseMoved = mouseLeftHeld = mouseRight = mouseShift = mouseCtrl = 0;
    deactivateAll(keyboardServices());
    deactivateAll(mouseServices());
}

bool isKeyDown(int virtualKey) { return plat::events().keyHeld(virtualKey); }

const Point& cursorPosition()
{
    // Each call overwrites and returns this one object, so copy it to keep a position. On a stage
    // 800 wide, pointer x 500 gives 100.
    static Point position;
    int x = 0;
    int y = 0;
    plat::events().pointerPosition(x, y);
    position.x = x - theStage->width / 2;
    position.y = y - theStage->height / 2;
    return position;
}

} // namespace Ombrel
