/*
 * Translates SDL's keycodes and scancodes into Windows virtual keys and classifies the result. It
 * keeps no state: Num Lock and Alt come in as arguments. virtualKey is the base, and the stage
 * window passes its result on to isSystemKey and controlCharacter. scancodeHolds goes the other
 * way, testing whether one physical key counts as a given virtual key.
 */
#include "platform/real/keymap.h"

#include "platform/keys.h"

#include <SDL.h>

namespace plat::real {
namespace {

// Virtual keys that the engine has no name for.
constexpr int vkClear = 0x0C;
constexpr int vkSnapshot = 0x2C;
constexpr int vkLeftWin = 0x5B;
constexpr int vkRightWin = 0x5C;
constexpr int vkApps = 0x5D;
constexpr int vkSeparator = 0x6C;
constexpr int vkF13 = 0x7C;
constexpr int vkLeftShift = 0xA0;
constexpr int vkRightShift = 0xA1;
constexpr int vkLeftControl = 0xA2;
constexpr int vkRightControl = 0xA3;
constexpr int vkLeftMenu = 0xA4;
constexpr int vkRightMenu = 0xA5;
constexpr int vkOem102 = 0xE2;

// One row of the table that virtualKey searches from scancode to key. Several scancodes may share
// a key, as both Enter keys do, but a scancode needs one row, since the first match wins.
struct KeyByPosition {
    SDL_Scancode scancode;
    int virtualKey;
};

// Keys by position, as on a US keyboard.
constexpr KeyByPosition positions[] = {
    {SDL_SCANCODE_RETURN, vk::Return}, {SDL_SCANCODE_ESCAPE, vk::Escape},
    {SDL_SCANCODE_BACKSPACE, vk::Back}, {SDL_SCANCODE_TAB, vk::Tab},
    {SDL_SCANCODE_SPACE, vk::Space}, {SDL_SCANCODE_MINUS, vk::OemMinus},
    {SDL_SCANCODE_EQUALS, vk::OemPlus}, {SDL_SCANCODE_LEFTBRACKET, vk::Oem4},
    {SDL_SCANCODE_RIGHTBRACKET, vk::Oem6}, {SDL_SCANCODE_BACKSLASH, vk::Oem5},
    {SDL_SCANCODE_NONUSHASH, vk::Oem5}, {SDL_SCANCODE_SEMICOLON, vk::Oem1},
    {SDL_SCANCODE_APOSTROPHE, vk::Oem7}, {SDL_SCANCODE_GRAVE, vk::Oem3},
    {SDL_SCANCODE_COMMA, vk::OemComma}, {SDL_SCANCODE_PERIOD, vk::OemPeriod},
    {SDL_SCANCODE_SLASH, vk::Oem2}, {SDL_SCANCODE_NONUSBACKSLASH, vkOem102},
    {SDL_SCANCODE_CAPSLOCK, vk::Capital}, {SDL_SCANCODE_PRINTSCREEN, vkSnapshot},
    {SDL_SCANCODE_SCROLLLOCK, vk::Scroll}, {SDL_SCANCODE_PAUSE, vk::Pause},
    {SDL_SCANCODE_INSERT, vk::Insert}, {SDL_SCANCODE_HOME, vk::Home},
    {SDL_SCANCODE_PAGEUP, vk::Prior}, {SDL_SCANCODE_DELETE, vk::Delete},
    {SDL_SCANCODE_END, vk::End}, {SDL_SCANCODE_PAGEDOWN, vk::Next},
    {SDL_SCANCODE_RIGHT, vk::Right}, {SDL_SCANCODE_LEFT, vk::Left},
    {SDL_SCANCODE_DOWN, vk::Down}, {SDL_SCANCODE_UP, vk::Up},
    {SDL_SCANCODE_NUMLOCKCLEAR, vk::NumLock}, {SDL_SCANCODE_KP_DIVIDE, vk::Divide},
    {SDL_SCANCODE_KP_MULTIPLY, vk::Multiply}, {SDL_SCANCODE_KP_MINUS, vk::Subtract},
    {SDL_SCANCODE_KP_PLUS, vk::Add}, {SDL_SCANCODE_KP_ENTER, vk::Return},
    {SDL_SCANCODE_KP_COMMA, vkSeparator}, {SDL_SCANCODE_APPLICATION, vkApps},
    {SDL_SCANCODE_LCTRL, vk::Control}, {SDL_SCANCODE_RCTRL, vk::Control},
    {SDL_SCANCODE_LSHIFT, vk::Shift}, {SDL_SCANCODE_RSHIFT, vk::Shift},
    {SDL_SCANCODE_LALT, vk::Menu}, {SDL_SCANCODE_RALT, vk::Menu},
    {SDL_SCANCODE_LGUI, vkLeftWin}, {SDL_SCANCODE_RGUI, vkRightWin},
};

// The keypad from 1 to 9, then 0 and the decimal point: with Num Lock, without.
constexpr int keypadKeys[11][2] = {
    {vk::Numpad0 + 1, vk::End}, {vk::Numpad0 + 2, vk::Down}, {vk::Numpad0 + 3, vk::Next},
    {vk::Numpad0 + 4, vk::Left}, {vk::Numpad0 + 5, vkClear}, {vk::Numpad0 + 6, vk::Right},
    {vk::Numpad0 + 7, vk::Home}, {vk::Numpad0 + 8, vk::Up}, {vk::Numpad0 + 9, vk::Prior},
    {vk::Numpad0, vk::Insert}, {vk::Decimal, vk::Delete},
};

} // namespace

// The layout's letter or digit wins over the position, so the order of the tests matters. On a
// French layout the key at the US Q position has the keycode SDLK_a and gives A. On a Russian
// layout the same key has a Cyrillic keycode, fails both keycode ranges and gives Q by its
// scancode. Returns 0 for a key without a virtual key.
int virtualKey(int keycode, int scancode, bool numLock)
{
    if (keycode >= SDLK_a && keycode <= SDLK_z) {
        return vk::KeyA + (keycode - SDLK_a);
    }
    if (keycode >= SDLK_0 && keycode <= SDLK_9) {
        return vk::Key0 + (keycode - SDLK_0);
    }
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return vk::KeyA + (scancode - SDL_SCANCODE_A);
    }
    // The digit row runs 1..9, 0.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
        // 0 comes after 9 in SDL's order but before 1 among the virtual keys, so it is taken
        // apart: the 7 key is 6 past SDL_SCANCODE_1 and gives Key0 + 1 + 6.
        return scancode == SDL_SCANCODE_0 ? vk::Key0 : vk::Key0 + 1 + (scancode - SDL_SCANCODE_1);
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        return vk::F1 + (scancode - SDL_SCANCODE_F1);
    }
    // SDL's scancodes for F13 to F24 do not follow F12, so they need a range of their own; F24
    // gives 0x7C + 11 = 0x87.
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) {
        return vkF13 + (scancode - SDL_SCANCODE_F13);
    }
    // SDL orders the keypad 1 to 9, 0, point, which is the row order of keypadKeys. Keypad 5 is
    // row 4: Numpad0 + 5 with Num Lock, vkClear without.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_PERIOD) {
        return keypadKeys[scancode - SDL_SCANCODE_KP_1][numLock ? 0 : 1];
    }
    for (const KeyByPosition& key : positions) {
        if (key.scancode == scancode) {
            return key.virtualKey;
        }
    }
    return 0;
}

// With Alt held every key counts, whatever its code; translateKey queues nothing for such keys.
bool isSystemKey(int virtualKey, bool altHeld)
{
    return altHeld || virtualKey == vk::Menu || virtualKey == vk::F10;
}

// SDL's text input does not report these keys as text, so translateKey adds their characters
// itself. 0 means that the key types none here.
int controlCharacter(int virtualKey)
{
    switch (virtualKey) {
    case vk::Return: return '\r';
    case vk::Escape: return 0x1B;
    case vk::Back: return '\b';
    case vk::Tab: return '\t';
    default: return 0;
    }
}

// virtualKey folds left and right into one Shift, Control or Menu, so the sided codes can be told
// apart only by scancode. The unsided codes go through the default case and match either side.
bool scancodeHolds(int virtualKey, int keycode, int scancode, bool numLock)
{
    switch (virtualKey) {
    case vkLeftShift: return scancode == SDL_SCANCODE_LSHIFT;
    case vkRightShift: return scancode == SDL_SCANCODE_RSHIFT;
    case vkLeftControl: return scancode == SDL_SCANCODE_LCTRL;
    case vkRightControl: return scancode == SDL_SCANCODE_RCTRL;
    case vkLeftMenu: return scancode == SDL_SCANCODE_LALT;
    case vkRightMenu: return scancode == SDL_SCANCODE_RALT;
    // Without the test for 0, asking for key 0 would match every held key that has no mapping. The
    // qualified name is needed because the parameter hides the function.
    default: return virtualKey != 0 && plat::real::virtualKey(keycode, scancode, numLock) == virtualKey;
    }
}

} // namespace plat::real
