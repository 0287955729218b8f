/*
 * Checks how SDL keys are turned into virtual key codes, and the small questions asked about those
 * codes, with one table per function. The functions take keycodes, scancodes and the state of Num
 * Lock or Alt as plain arguments, so no SDL window or event loop is needed. In the mapping the
 * layout's keycode is tried first and the physical position helps out where the keycode leads
 * nowhere.
 */
#include "platform/real/keymap.h"

#include "platform/keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace plat::real {
namespace {

// An AZERTY q sits where A is on other keyboards, and its keycode wins: Q is 16 letters after A,
// hence KeyA + 16. Keycode 0x444 is no Latin letter, so there the scancode decides and gives KeyA.
TEST(VirtualKey, MapsSdlKeysToVirtualKeys)
{
    struct Case {
        const char* name;
        SDL_Keycode keycode;
        SDL_Scancode scancode;
        // Matters for the keypad digits and point: keypad 1 is Numpad0 + 1 with it and End without
        // it.
        bool numLock;
        // Zero means that the key has no virtual key code.
        int expected;
    };
    // SDL places the scancode of 0 after that of 9, both in the digit row and on the keypad, so
    // counting up from 1 does not give it. The zero rows cover that separately. Left and right
    // modifiers come out as one code here; scancodeHolds is where sides are told apart.
    const Case cases[] = {
        {"letter A", SDLK_a, SDL_SCANCODE_A, false, vk::KeyA},
        {"letter Z", SDLK_z, SDL_SCANCODE_Z, false, vk::KeyA + 25},
        {"AZERTY letter follows the layout", SDLK_q, SDL_SCANCODE_A, false, vk::KeyA + 16},
        {"Cyrillic letter falls back to position", 0x444, SDL_SCANCODE_A, false, vk::KeyA},
        {"digit 0", SDLK_0, SDL_SCANCODE_0, false, vk::Key0},
        {"digit 9", SDLK_9, SDL_SCANCODE_9, false, vk::Key0 + 9},
        {"AZERTY digit row falls back to position", SDLK_AMPERSAND, SDL_SCANCODE_1, false, vk::Key0 + 1},
        {"digit row 0 by position", SDLK_AT, SDL_SCANCODE_0, false, vk::Key0},
        {"F1", SDLK_F1, SDL_SCANCODE_F1, false, vk::F1},
        {"F12", SDLK_F12, SDL_SCANCODE_F12, false, vk::F12},
        {"left arrow", SDLK_LEFT, SDL_SCANCODE_LEFT, false, vk::Left},
        {"up arrow", SDLK_UP, SDL_SCANCODE_UP, false, vk::Up},
        {"right arrow", SDLK_RIGHT, SDL_SCANCODE_RIGHT, false, vk::Right},
        {"down arrow", SDLK_DOWN, SDL_SCANCODE_DOWN, false, vk::Down},
        {"space", SDLK_SPACE, SDL_SCANCODE_SPACE, false, vk::Space},
        {"return", SDLK_RETURN, SDL_SCANCODE_RETURN, false, vk::Return},
        {"keypad enter is return", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, false, vk::Return},
        {"escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false, vk::Escape},
        {"backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, false, vk::Back},
        {"tab", SDLK_TAB, SDL_SCANCODE_TAB, false, vk::Tab},
        {"left shift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, false, vk::Shift},
        {"right shift", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, false, vk::Shift},
        {"right ctrl", SDLK_RCTRL, SDL_SCANCODE_RCTRL, false, vk::Control},
        {"left alt", SDLK_LALT, SDL_SCANCODE_LALT, false, vk::Menu},
        {"keypad 1 with num lock", SDLK_KP_1, SDL_SCANCODE_KP_1, true, vk::Numpad0 + 1},
        {"keypad 0 with num lock", SDLK_KP_0, SDL_SCANCODE_KP_0, true, vk::Numpad0},
        {"keypad 1 without num lock", SDLK_KP_1, SDL_SCANCODE_KP_1, false, vk::End},
        {"keypad point without num lock", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, false, vk::Delete},
        {"keypad point with num lock", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, true, vk::Decimal},
        {"keypad plus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, false, vk::Add},
        {"semicolon", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, false, vk::Oem1},
        {"equals is plus", SDLK_EQUALS, SDL_SCANCODE_EQUALS, false, vk::OemPlus},
        {"backquote", SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, false, vk::Oem3},
        {"page down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, false, vk::Next},
        {"pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, false, vk::Pause},
        {"unknown key", SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, false, 0},
        {"media key", SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(virtualKey(c.keycode, c.scancode, c.numLock), c.expected) << c.name;
    }
}

// Alt and F10 count as system keys by themselves, every other key in the table only while Alt is
// held. Function keys have consecutive codes, so F1 + 3 is F4 and F1 + 8 is F9.
TEST(IsSystemKey, AltF10AndAnythingWithAlt)
{
    struct Case {
        const char* name;
        int key;
        bool altHeld;
        bool system;
    };
    const Case cases[] = {
        {"alt itself", vk::Menu, false, true},
        {"F10", vk::F10, false, true},
        {"letter with alt", vk::KeyA, true, true},
        {"F4 with alt", vk::F1 + 3, true, true},
        {"plain letter", vk::KeyA, false, false},
        {"F9", vk::F1 + 8, false, false},
        {"escape", vk::Escape, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSystemKey(c.key, c.altHeld), c.system) << c.name;
    }
}

// Return, Escape, Backspace and Tab get their character from here. Space and letters must give 0,
// since text input already delivers them and they would otherwise arrive twice. Delete has no
// character either way.
TEST(ControlCharacter, OnlyForKeysWithoutTextInput)
{
    struct Case {
        int key;
        int character;
    };
    const Case cases[] = {{vk::Return, 13}, {vk::Escape, 27}, {vk::Back, 8}, {vk::Tab, 9},
                          {vk::Space, 0},   {vk::KeyA, 0},    {vk::Delete, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(controlCharacter(c.key), c.character) << "key " << c.key;
    }
}

// Tells whether a physical key counts as holding the virtual key asked for. The general Shift and
// Control are held by either side, while the codes 0xA0 and 0xA3 accept one side only.
TEST(ScancodeHolds, SidesAndKeys)
{
    struct Case {
        const char* name;
        int key;
        SDL_Keycode keycode;
        SDL_Scancode scancode;
        bool holds;
    };
    // In the last row both sides of the comparison would be 0, because an unknown key maps to 0.
    // Equality alone would report it as held, and the answer must still be false.
    const Case cases[] = {
        {"shift by left shift", vk::Shift, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, true},
        {"shift by right shift", vk::Shift, SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, true},
        {"control by right ctrl", vk::Control, SDLK_RCTRL, SDL_SCANCODE_RCTRL, true},
        {"left shift by left shift", 0xA0, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, true},
        {"left shift not by right shift", 0xA0, SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, false},
        {"right control by right ctrl", 0xA3, SDLK_RCTRL, SDL_SCANCODE_RCTRL, true},
        {"letter by its key", vk::KeyA, SDLK_a, SDL_SCANCODE_A, true},
        {"letter not by another", vk::KeyA, SDLK_b, SDL_SCANCODE_B, false},
        {"no key by an unknown one", 0, SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, false},
    };
    for (const Case& c : cases) {
        // Num Lock is passed as off throughout, which changes nothing because no row uses a keypad
        // key.
        EXPECT_EQ(scancodeHolds(c.key, c.keycode, c.scancode, false), c.holds) << c.name;
    }
}

} // namespace
} // namespace plat::real
