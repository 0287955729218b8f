#pragma once

namespace Ombrel {

// The data of the current input event, written before it is dispatched and read
// by the clients while they handle it.
extern int keyCode;
extern unsigned char keyDown;
extern unsigned char keyUp;
extern unsigned char keyChar;
extern unsigned char keyShift;
extern unsigned char keyCtrl;

extern int mouseX;
extern int mouseY;
extern unsigned char mouseDown;
extern unsigned char mouseUp;
extern unsigned char mouseMoved;
extern unsigned char mouseLeftHeld;
extern unsigned char mouseRight;
extern unsigned char mouseShift;
extern unsigned char mouseCtrl;

// Write the event's data, then notify the active keyboard or mouse services,
// newest first.
void deliverKeyEvent(int code, bool up, bool down, bool character, bool shift, bool ctrl);
void deliverMouseEvent(int x, int y, bool up, bool down, bool moved, bool shift, bool ctrl, bool leftHeld,
                       bool right);

} // namespace Ombrel
