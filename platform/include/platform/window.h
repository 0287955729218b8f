#pragma once
#include <string_view>

namespace plat {

enum class EventKind {
    None,
    Quit,          // the loop's own quit request (postQuit)
    Destroyed,     // the user closed the window; the engine answers with postQuit
    Activation,    // the program became active or inactive
    KeyDown,       // code: virtual key; auto-repeat arrives as further KeyDowns
    KeyUp,         // code: virtual key
    Char,          // code: character, a code page 1251 byte
    MouseMove,
    LeftDown,
    LeftUp,
    RightDown,
    RightUp,
};

// One window message. Pointer positions are stage pixels from the window's top
// left corner, clamped to 0..width-1 and 0..height-1.
struct Event {
    EventKind kind = EventKind::None;
    int code = 0;
    int x = 0;
    int y = 0;
    bool shift = false;     // pointer events: Shift held (MK_SHIFT)
    bool ctrl = false;      // pointer events: Ctrl held (MK_CONTROL)
    bool leftHeld = false;  // pointer events: left button held (MK_LBUTTON)
    bool active = false;    // Activation
};

inline bool isInputEvent(EventKind kind)
{
    return kind >= EventKind::KeyDown && kind <= EventKind::RightUp;
}

// The stage window. It hides the system cursor over itself: the engine draws its own.
class Window {
public:
    virtual ~Window() = default;
    // Registers the window class; false when the system refuses.
    virtual bool registerClass(std::string_view name) = 0;
    // Creates the window with its title (code page 1251) and the stage size in pixels.
    virtual bool create(std::string_view title, int width, int height) = 0;
    // Shows the window, which makes the program active. The system sends that
    // activation (an Activation event) to `deliver` before show returns, as the
    // window's first message.
    virtual void show(void (*deliver)(const Event& event)) = 0;
    // Destroys the window; nothing when there is none.
    virtual void destroy() = 0;
    virtual bool exists() = 0;
};

// The message queue of the program.
class Events {
public:
    virtual ~Events() = default;
    // Takes the next queued event; false when the queue is empty.
    virtual bool poll(Event& event) = 0;
    // Blocks until an event is queued.
    virtual void wait() = 0;
    // Drops the queued key, character and pointer events.
    virtual void discardInput() = 0;
    // Queues a Quit event.
    virtual void postQuit() = 0;
    // Whether a key (virtual key code) is held, as of the last event taken.
    virtual bool keyHeld(int virtualKey) = 0;
    // The pointer position in stage pixels from the window's top left corner.
    virtual void pointerPosition(int& x, int& y) = 0;
};

} // namespace plat
