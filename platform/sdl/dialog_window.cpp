/*
 * Shows a modal dialog in an SDL window of its own and returns the id of the button chosen.
 * runModal holds a DialogVideo for as long as the window exists, draws the dialog into a pixel
 * array, and copies that through a texture to the window. Events change the DialogState and mark
 * the picture dirty, and the next pass of the loop redraws it. Closing the window, or failing to
 * create it, counts as the cancel button.
 */
#include "platform/sdl/dialog_window.h"

#include "platform/common/dialog_drawing.h"
#include "platform/text_encoding.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::real {
namespace {

// The offscreen and dummy drivers start without an error yet put nothing on a screen, so a
// successful SDL start alone does not prove that the user can see a dialog.
bool showsWindows()
{
    const std::string_view driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    return driver != "offscreen" && driver != "dummy";
}

// The window of one dialog with its renderer and texture.
struct DialogWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;

    // Runs in reverse order of creation: the texture belongs to the renderer and the renderer to
    // the window. Members stay null when creation stopped halfway.
    ~DialogWindow()
    {
        if (texture != nullptr) {
            SDL_DestroyTexture(texture);
        }
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
    }
};

// The window an event is about, 0 for events of no window.
Uint32 eventWindow(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    case SDL_MOUSEMOTION: return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.windowID;
    // Window ids are never 0 in SDL, so event types not listed here match no dialog and are
    // dropped by runModal.
    default: return 0;
    }
}

void setIcon(SDL_Window* window, const DialogPicture& icon)
{
    // SDL reads width times height pixels through a bare pointer, so a picture whose array has
    // another size must not get that far.
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.pixels.size() != static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height)) {
        return;
    }
    // SDL wants a writable pointer and the surface only borrows the pixels, so this copy has to
    // outlive it.
    std::vector<std::uint32_t> pixels = icon.pixels;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), icon.width, icon.height, 32,
                                                              icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface != nullptr) {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
}

} // namespace

DialogVideo::DialogVideo()
{
    // Under a heavy load the X server is now and then not reached at once, and SDL
    // then takes a driver that shows nothing: a few more tries, when there is a display.
    const bool display = SDL_getenv("DISPLAY") != nullptr || SDL_getenv("WAYLAND_DISPLAY") != nullptr;
    // With a display named there are up to five tries, 200 ms apart, so at most 800 ms of added
    // waiting; without one a single try is enough.
    for (int attempt = 0; attempt < (display ? 5 : 1); ++attempt) {
        if (attempt > 0) {
            SDL_Delay(200);
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            continue;
        }
        if (showsWindows()) {
            ok_ = true;
            return;
        }
        // Releases the reference of this try, which lets SDL pick a driver afresh on the next. The
        // error text is set because SDL itself reported none, and runModal prints it.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("no display");
    }
}

DialogVideo::~DialogVideo()
{
    // SDL counts the starts of a subsystem: only a reference still held may be given back, and
    // video started elsewhere stays up.
    if (ok_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

DialogRect SdlDialogWindows::screen()
{
    const DialogVideo video;
    SDL_DisplayMode mode;
    // mode is filled in only on success, so a failure must return before it is read.
    if (!video.ok() || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        return DialogRect{0, 0, 640, 480};
    }
    return DialogRect{0, 0, mode.w, mode.h};
}

// Zero in both directions: runModal hands spec.window's size to SDL_CreateWindow unchanged, and
// SDL takes that size without any frame.
void SdlDialogWindows::frameSize(int& width, int& height)
{
    width = 0;
    height = 0;
}

int SdlDialogWindows::runModal(const DialogSpec& spec)
{
    const DialogVideo video;
    const std::string title = cp1251ToUtf8(spec.caption);
    // SDL needs a window and texture of at least one pixel each way.
    const int width = std::max(spec.window.width, 1);
    const int height = std::max(spec.window.height, 1);
    // A dialog that draws its own caption bar has no frame from the window manager,
    // so that it looks and reads the same with any window manager or none.
    const Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_ALWAYS_ON_TOP
                         | (spec.captionBar > 0 ? Uint32{SDL_WINDOW_BORDERLESS} : 0u);
    // Declared after video, so that the window is destroyed before the video subsystem is
    // released.
    DialogWindow dialog;
    dialog.window = video.ok() ? SDL_CreateWindow(title.c_str(), spec.window.x, spec.window.y, width, height, flags)
                             : nullptr;
    if (dialog.window == nullptr) {
        debug_.output("\nDialog window not shown: " + std::string(SDL_GetError()) + "\n");
        return spec.cancelId;
    }
    const Uint32 windowId = SDL_GetWindowID(dialog.window);
    if (spec.icon != nullptr) {
        setIcon(dialog.window, *spec.icon);
    }
    dialog.renderer = SDL_CreateRenderer(dialog.window, -1, SDL_RENDERER_SOFTWARE);
    dialog.texture = dialog.renderer != nullptr ? SDL_CreateTexture(dialog.renderer, SDL_PIXELFORMAT_ARGB8888,
                                                                    SDL_TEXTUREACCESS_STREAMING, width, height)
                                                : nullptr;
    // The dialog goes on without a texture: it still answers keys and mouse, and only the drawing
    // is left out.
    if (dialog.texture == nullptr) {
        debug_.output("\nDialog window not drawn: " + std::string(SDL_GetError()) + "\n");
    }
    // The cursor may be hidden at this point; its state is kept and put back after the loop.
    const int cursorShown = SDL_ShowCursor(SDL_QUERY);
    SDL_ShowCursor(SDL_ENABLE);
    const std::shared_ptr<Font> font = text_.createFont(dialogFontRequest());
    const std::shared_ptr<Font> captionFont = spec.captionBar > 0 ? text_.createFont(captionFontRequest()) : nullptr;
    const std::shared_ptr<Font> symbolFont = text_.createFont(symbolFontRequest());
    // Holds bare pointers, so the shared pointers above must live as long as the loop draws.
    const DialogFonts fonts{font.get(), captionFont.get(), symbolFont.get()};

    DialogState state;
    state.focusId = firstFocus(spec);
    // 0 means that no choice has been made, so button ids and cancelId must be nonzero for the
    // loop to end.
    int pressed = 0;
    const DialogControl* held = nullptr;     // the button the left button went down on
    bool dragging = false;                    // the caption bar held, moving the window
    int dragX = 0;                            // the pointer's place on the window while dragging
    int dragY = 0;
    bool focusTaken = false;
    bool dirty = true;
    while (pressed == 0) {
        if (dirty && dialog.texture != nullptr) {
            const std::vector<std::uint32_t> pixels = drawDialog(spec, state, fonts);
            // The last argument is the length of a row in bytes, at 4 per pixel: 1200 for a width
            // of 300.
            SDL_UpdateTexture(dialog.texture, nullptr, pixels.data(), width * 4);
            SDL_RenderClear(dialog.renderer);
            SDL_RenderCopy(dialog.renderer, dialog.texture, nullptr, nullptr);
            SDL_RenderPresent(dialog.renderer);
            dirty = false;
        }
        // Polled: SDL's waiting wakes itself through an event sent to the window,
        // which goes wrong once the window is gone.
        SDL_Event event;
        if (SDL_PollEvent(&event) == 0) {
            SDL_Delay(10);
            continue;
        }
        // Tested before the window filter, because a quit event belongs to no window and would be
        // dropped there.
        if (event.type == SDL_QUIT) {
            pressed = spec.cancelId;
            continue;
        }
        // Only this window's events; those of other windows wait no answer.
        if (eventWindow(event) != windowId) {
            continue;
        }
        switch (event.type) {
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                pressed = spec.cancelId;
            } else if (!focusTaken && (event.window.event == SDL_WINDOWEVENT_SHOWN
                                       || event.window.event == SDL_WINDOWEVENT_EXPOSED)) {
                // Without a window manager nobody else gives the box the keyboard.
                SDL_RaiseWindow(dialog.window);
                // Stays false when SDL refuses, so that the next shown or exposed event tries
                // again; after a success the focus is not taken again.
                focusTaken = SDL_SetWindowInputFocus(dialog.window) == 0;
            }
            dirty = true;
            break;
        case SDL_KEYDOWN:
            switch (event.key.keysym.sym) {
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
            // The focused button is pressed; the default one serves only when nothing has the
            // focus.
            case SDLK_SPACE: pressed = state.focusId != 0 ? state.focusId : spec.defaultId; break;
            case SDLK_ESCAPE: pressed = spec.cancelId; break;
            case SDLK_TAB:
                state.focusId = nextFocus(spec, state.focusId, (event.key.keysym.mod & KMOD_SHIFT) != 0 ? -1 : 1);
                dirty = true;
                break;
            case SDLK_LEFT:
            case SDLK_UP:
                state.focusId = nextFocus(spec, state.focusId, -1);
                dirty = true;
                break;
            case SDLK_RIGHT:
            case SDLK_DOWN:
                state.focusId = nextFocus(spec, state.focusId, 1);
                dirty = true;
                break;
            default: break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                // Going down only arms the button and gives it the focus; the choice is made on
                // release.
                held = buttonAt(spec, event.button.x, event.button.y);
                if (held != nullptr) {
                    state.focusId = held->id;
                    state.heldId = held->id;
                } else if (onCaptionBar(spec, event.button.x, event.button.y)) {
                    dragging = true;
                    dragX = event.button.x;
                    dragY = event.button.y;
                }
                dirty = true;
            }
            break;
        case SDL_MOUSEMOTION:
            if (held != nullptr) {
                // The button looks pressed only while the pointer is over it: sliding off sets
                // heldId to 0, coming back restores the id. held itself stays, and a redraw is
                // asked for only when the look changes.
                const int shown = buttonAt(spec, event.motion.x, event.motion.y) == held ? held->id : 0;
                dirty = dirty || shown != state.heldId;
                state.heldId = shown;
            } else if (dragging) {
                int x = 0;
                int y = 0;
                // Screen coordinates are needed, since positions relative to the window shift as
                // it moves. Grabbed at (20, 5) with the pointer now at (320, 205), the window goes
                // to (300, 200).
                SDL_GetGlobalMouseState(&x, &y);
                SDL_SetWindowPosition(dialog.window, x - dragX, y - dragY);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) {
                // Releasing anywhere else abandons the press, so the user can still back out.
                if (held != nullptr && buttonAt(spec, event.button.x, event.button.y) == held) {
                    pressed = held->id;
                }
                held = nullptr;
                dragging = false;
                state.heldId = 0;
                dirty = true;
            }
            break;
        default: break;
        }
    }
    SDL_ShowCursor(cursorShown);
    return pressed;
}

} // namespace plat::real
