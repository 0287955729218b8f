#pragma once

namespace plat::real {

// The virtual key of an SDL key (SDL_Keycode, SDL_Scancode), 0 when it has none.
// Latin letters and digits follow the layout's key code; a key whose code is not
// Latin (a Cyrillic layout) falls back to its position, as the system's layouts do.
// The numeric keypad gives digits with Num Lock on and the editing keys without.
int virtualKey(int keycode, int scancode, bool numLock);

// Keys the system keeps for itself (Alt, F10, anything pressed with Alt held): the
// program gets neither key nor character events for them.
bool isSystemKey(int virtualKey, bool altHeld);

// The character a key gives that produces no text input (Return, Escape, Backspace,
// Tab), 0 for any other key.
int controlCharacter(int virtualKey);

// Whether the key at a scancode counts as the virtual key for keyHeld: Shift, Control
// and Menu cover both sides; the one-sided codes cover one.
bool scancodeHolds(int virtualKey, int keycode, int scancode, bool numLock);

} // namespace plat::real
