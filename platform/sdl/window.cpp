/*
 * Owns the stage window and its renderer and turns SDL's events into the program's own. poll,
 * wait, discardInput and endBox first call pump, which empties SDL's queue through translate; its
 * helpers filter, clamp and merge what they get and append to queue_. keyHeld and pointerPosition
 * bypass that queue and read SDL's current state. create comes before show, and both the size and
 * the state flags are set anew by each successful create.
 */
#include "platform/sdl/window.h"

#include "platform/real/keymap.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace plat::real {
namespace {

// How long wait() blocks in SDL before it looks at its own queue again.
constexpr int waitSliceMs = 100;

// Unset, empty and exactly "0" mean full screen; any other value, even "no", means a window.
bool windowedByEnvironment()
{
    const char* windowed = std::getenv("ZIB_WINDOWED");
    return windowed != nullptr && windowed[0] != '\0' && std::string_view(windowed) != "0";
}

// SDL falls back to drivers that show nothing when there is no display; those count
// only when asked for by name.
bool startVideo()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    // Not null here, because video has just been started successfully.
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    if ((requested == nullptr || requested[0] == '\0') && (driver == "offscreen" || driver == "dummy")) {
        // Gives back the use of video taken above; the error text set next is what create reports.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("no display");
        return false;
    }
    return true;
}

} // namespace

// SDL returns the largest 32-bit value when it has no event number left; requestRestore checks for
// it.
SdlWindow::SdlWindow(Debug& debug)
    : debug_(debug)
    , restoreEvent_(SDL_RegisterEvents(1))
{
}

SdlWindow::~SdlWindow() { destroy(); }

// An earlier window is destroyed first, even when the new size is then refused.
bool SdlWindow::create(std::string_view title, int width, int height)
{
    destroy();
    if (width <= 0 || height <= 0) {
        return false;
    }
    // Reports before it cleans up, since the SDL calls in destroy could replace the error text.
    const auto fail = [this](const char* what) {
        debug_.output(std::string("\n") + what + ": " + SDL_GetError() + "\n");
        destroy();
        return false;
    };
    // Video that is already running is used as it is, without the driver check of startVideo.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && !startVideo()) {
        return fail("SDL video");
    }
    // Full screen over the desktop, the stage scaled to fit with its aspect kept.
    // Made at the desktop's size: without a window manager nothing resizes a
    // full-screen window that starts at the stage's size.
    const bool windowed = windowedByEnvironment();
    const Uint32 flags = SDL_WINDOW_HIDDEN | (windowed ? 0u : Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP});
    int windowWidth = width;
    int windowHeight = height;
    SDL_DisplayMode desktop;
    // If the desktop's size cannot be had, the window starts at the stage's size.
    if (!windowed && SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
        windowWidth = desktop.w;
        windowHeight = desktop.h;
    }
    window_ = SDL_CreateWindow(cp1251ToUtf8(title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               windowWidth, windowHeight, flags);
    if (window_ == nullptr) {
        return fail("SDL window");
    }
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) {
        return fail("SDL renderer");
    }
    // Pointer events come in stage pixels through the renderer's logical size.
    SDL_RenderSetLogicalSize(renderer_, width, height);
    presentBlack();
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();

    width_ = width;
    height_ = height;
    // A window made again gets its first activation and its one Destroyed event anew.
    shown_ = false;
    active_ = false;
    leftHeld_ = false;
    destroyedQueued_ = false;
    return true;
}

// The activation goes straight to deliver, not through queue_, so it is handled before show
// returns. Later calls only show the window and blacken it.
void SdlWindow::show(void (*deliver)(const Event& event))
{
    if (window_ == nullptr) {
        return;
    }
    SDL_ShowWindow(window_);
    presentBlack();
    if (shown_) {
        return;
    }
    // The first showing makes the program active, whether or not the window manager
    // ever reports the focus.
    shown_ = true;
    // Set before any focus event is translated, so queueActivation drops SDL's own report of the
    // first focus as no change.
    active_ = true;
    if (deliver != nullptr) {
        Event activation;
        activation.kind = EventKind::Activation;
        activation.active = true;
        deliver(activation);
    }
}

// The renderer goes before the window it draws to. Null pointers make a second call do nothing,
// which create, its failure path and the destructor rely on.
void SdlWindow::destroy()
{
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_ShowCursor(SDL_ENABLE);
    }
}

void SdlWindow::presentBlack()
{
    if (renderer_ != nullptr) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
    }
}

// Hands out one event per call, oldest first; on false the caller's event is left as it was.
bool SdlWindow::poll(Event& event)
{
    pump();
    if (queue_.empty()) {
        return false;
    }
    event = queue_.front();
    queue_.pop_front();
    return true;
}

void SdlWindow::wait()
{
    for (;;) {
        pump();
        if (!queue_.empty()) {
            return;
        }
        SDL_Event event;
        // This call takes the event out of SDL's queue, so it must be translated here or it is
        // lost. It may yield nothing, such as a key with Alt held, hence the loop.
        if (SDL_WaitEventTimeout(&event, waitSliceMs) != 0) {
            translate(event);
        }
    }
}

void SdlWindow::discardInput()
{
    // Input still waiting inside SDL has to be fetched first, or it would turn up after the
    // discard.
    pump();
    std::erase_if(queue_, [](const Event& event) { return isInputEvent(event.kind); });
}

// Quit goes to the back, so events already queued are delivered before it.
void SdlWindow::postQuit()
{
    Event quit;
    quit.kind = EventKind::Quit;
    queue_.push_back(quit);
}

// Looks through all scancodes because several keys can count as one virtual key. The state is that
// of the last pumping; nothing is pumped here.
bool SdlWindow::keyHeld(int virtualKey)
{
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    const bool numLock = (SDL_GetModState() & KMOD_NUM) != 0;
    for (int scancode = 0; scancode < count; ++scancode) {
        if (state[scancode] != 0
            && scancodeHolds(virtualKey, SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode)), scancode,
                             numLock)) {
            return true;
        }
    }
    return false;
}

void SdlWindow::pointerPosition(int& x, int& y)
{
    x = 0;
    y = 0;
    if (renderer_ == nullptr) {
        return;
    }
    int windowX = 0;
    int windowY = 0;
    SDL_GetMouseState(&windowX, &windowY);
    float logicalX = 0;
    float logicalY = 0;
    // Unlike the pointer events, SDL_GetMouseState gives window coordinates. Over the bars the
    // result lies off the stage: with a 640x480 stage on 1920x1080 the scale is 2.25 and the left
    // bar 240 wide, so window x 120 becomes about -53 and is clamped to 0.
    SDL_RenderWindowToLogical(renderer_, windowX, windowY, &logicalX, &logicalY);
    x = std::clamp(static_cast<int>(logicalX), 0, width_ - 1);
    y = std::clamp(static_cast<int>(logicalY), 0, height_ - 1);
}

// Only posts an event; translate restores the window when the event is pumped.
void SdlWindow::requestRestore() const
{
    if (restoreEvent_ == static_cast<std::uint32_t>(-1)) {
        return;
    }
    SDL_Event event{};
    event.type = restoreEvent_;
    SDL_PushEvent(&event);
}

// While the flag is set, queueActivation ignores focus changes and leaves active_ alone, so the
// program does not see itself deactivated by its own box.
void SdlWindow::endBox()
{
    // The focus changes the box caused are queued by now; take them while still flagged.
    pump();
    boxOpen_ = false;
}

void SdlWindow::pump()
{
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        translate(event);
    }
}

void SdlWindow::translate(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT: queueDestroyed(); return;
    case SDL_WINDOWEVENT: translateWindowEvent(event.window); return;
    case SDL_KEYDOWN: translateKey(event.key, true); return;
    case SDL_KEYUP: translateKey(event.key, false); return;
    case SDL_TEXTINPUT: translateText(event.text.text); return;
    case SDL_MOUSEMOTION:
        // Taken from the motion itself, which corrects leftHeld_ if a press or release was not
        // seen.
        leftHeld_ = (event.motion.state & SDL_BUTTON_LMASK) != 0;
        queuePointer(EventKind::MouseMove, event.motion.x, event.motion.y);
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        if (event.button.button == SDL_BUTTON_LEFT) {
            // Set before queuePointer copies it: LeftDown carries leftHeld true and LeftUp false.
            leftHeld_ = down;
            queuePointer(down ? EventKind::LeftDown : EventKind::LeftUp, event.button.x, event.button.y);
        } else if (event.button.button == SDL_BUTTON_RIGHT) {
            queuePointer(down ? EventKind::RightDown : EventKind::RightUp, event.button.x, event.button.y);
        }
        return;
    }
    default:
        // Another copy of the program asked for the window; it only ever gets restored.
        if (event.type == restoreEvent_ && window_ != nullptr
            && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0) {
            SDL_RestoreWindow(window_);
            SDL_RaiseWindow(window_);
        }
        return;
    }
}

void SdlWindow::translateWindowEvent(const SDL_WindowEvent& event)
{
    // Dialog windows send events too; theirs must not activate or close the stage.
    if (window_ == nullptr || event.windowID != SDL_GetWindowID(window_)) {
        return;
    }
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: queueDestroyed(); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED: queueActivation(true); break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED: queueActivation(false); break;
    default: break;
    }
    // A second switch because RESTORED counts in both. A higher count makes SdlDisplay::present
    // draw again even if the frame is unchanged.
    switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: ++repaints_; break;
    default: break;
    }
}

void SdlWindow::translateKey(const SDL_KeyboardEvent& event, bool down)
{
    const int code = virtualKey(event.keysym.sym, event.keysym.scancode, (event.keysym.mod & KMOD_NUM) != 0);
    if (code == 0 || isSystemKey(code, (event.keysym.mod & KMOD_ALT) != 0)) {
        return;
    }
    Event key;
    key.kind = down ? EventKind::KeyDown : EventKind::KeyUp;
    key.code = code;
    queue_.push_back(key);
    // Enter gives KeyDown and then Char '\r'; its release gives KeyUp alone.
    if (const int character = controlCharacter(code); down && character != 0) {
        Event typed;
        typed.kind = EventKind::Char;
        typed.code = character;
        queue_.push_back(typed);
    }
}

void SdlWindow::translateText(const char* text)
{
    // Characters typed with Alt held are system keys too.
    if ((SDL_GetModState() & KMOD_ALT) != 0) {
        return;
    }
    for (const char byte : utf8ToCp1251(text)) {
        Event typed;
        typed.kind = EventKind::Char;
        // Through unsigned char, or a Cyrillic letter could turn negative where char is signed:
        // 0xC0 must give 192, not -64.
        typed.code = static_cast<unsigned char>(byte);
        queue_.push_back(typed);
    }
}

void SdlWindow::queuePointer(EventKind kind, int x, int y)
{
    if (window_ == nullptr) {
        return;
    }
    const SDL_Keymod mods = SDL_GetModState();
    Event pointer;
    pointer.kind = kind;
    // Keeps the pointer on the stage when it is over the bars. create refuses sizes below 1, so
    // the upper bound is not below 0.
    pointer.x = std::clamp(x, 0, width_ - 1);
    pointer.y = std::clamp(y, 0, height_ - 1);
    pointer.shift = (mods & KMOD_SHIFT) != 0;
    pointer.ctrl = (mods & KMOD_CTRL) != 0;
    pointer.leftHeld = leftHeld_;
    // Only moves next to each other merge, so clicks keep their place: moves to 10 and 20,
    // LeftDown, then a move to 30 leave 20, LeftDown, 30.
    if (kind == EventKind::MouseMove && !queue_.empty() && queue_.back().kind == EventKind::MouseMove) {
        queue_.back() = pointer;
    } else {
        queue_.push_back(pointer);
    }
}

// Minimising can bring both MINIMIZED and FOCUS_LOST; comparing with active_ makes one event of
// them.
void SdlWindow::queueActivation(bool active)
{
    if (boxOpen_ || active == active_) {
        return;
    }
    active_ = active;
    Event activation;
    activation.kind = EventKind::Activation;
    activation.active = active;
    queue_.push_back(activation);
}

void SdlWindow::queueDestroyed()
{
    // Closing the window and SDL's quit after it are one close.
    if (destroyedQueued_) {
        return;
    }
    destroyedQueued_ = true;
    Event destroyed;
    destroyed.kind = EventKind::Destroyed;
    queue_.push_back(destroyed);
}

} // namespace plat::real
