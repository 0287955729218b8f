#include "platform/sdl/dialog_window.h"

#include "platform/keys.h"
#include "platform/text_encoding.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::real {
namespace {

constexpr std::uint32_t buttonFace = 0xFFD4D0C8;
constexpr std::uint32_t buttonLight = 0xFFFFFFFF;
constexpr std::uint32_t buttonShadow = 0xFF808080;
constexpr std::uint32_t buttonDark = 0xFF404040;
constexpr std::uint32_t frameBlack = 0xFF000000;
constexpr std::uint32_t dialogFace = 0xFFD4D0C8;

// The client area in pixels, cut to its own size on every write.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    void fill(int x, int y, int w, int h, std::uint32_t colour)
    {
        const int x0 = std::max(x, 0);
        const int y0 = std::max(y, 0);
        const int x1 = std::min(x + w, width);
        const int y1 = std::min(y + h, height);
        for (int row = y0; row < y1; ++row) {
            std::fill(pixels.begin() + row * width + x0, pixels.begin() + row * width + x1, colour);
        }
    }
    void frame(int x, int y, int w, int h, std::uint32_t topLeft, std::uint32_t bottomRight)
    {
        fill(x, y, w, 1, topLeft);
        fill(x, y, 1, h, topLeft);
        fill(x, y + h - 1, w, 1, bottomRight);
        fill(x + w - 1, y, 1, h, bottomRight);
    }
};

void drawPicture(Canvas& canvas, const DialogRect& r, const DialogPicture& picture)
{
    const int w = std::min(r.width, picture.width);
    const int h = std::min(r.height, picture.height);
    for (int row = 0; row < h; ++row) {
        const int y = r.y + row;
        if (y < 0 || y >= canvas.height) {
            continue;
        }
        for (int column = 0; column < w; ++column) {
            const int x = r.x + column;
            if (x >= 0 && x < canvas.width) {
                canvas.pixels[static_cast<std::size_t>(y * canvas.width + x)]
                    = picture.pixels[static_cast<std::size_t>(row * picture.width + column)] | 0xFF000000;
            }
        }
    }
}

// The dotted rectangle of the button that has the focus, inside its edges.
void drawFocusMark(Canvas& canvas, const DialogRect& r)
{
    const int x0 = r.x + 4;
    const int y0 = r.y + 4;
    const int x1 = r.x + r.width - 5;
    const int y1 = r.y + r.height - 5;
    for (int x = x0; x <= x1; x += 2) {
        canvas.fill(x, y0, 1, 1, frameBlack);
        canvas.fill(x, y1, 1, 1, frameBlack);
    }
    for (int y = y0; y <= y1; y += 2) {
        canvas.fill(x0, y, 1, 1, frameBlack);
        canvas.fill(x1, y, 1, 1, frameBlack);
    }
}

// The virtual-key code of the keys a dialog answers to, 0 for the others.
int dialogKey(SDL_Keycode key)
{
    switch (key) {
    case SDLK_TAB: return vk::Tab;
    case SDLK_SPACE: return vk::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return vk::Return;
    case SDLK_ESCAPE: return vk::Escape;
    default: return 0;
    }
}

void setIcon(SDL_Window* window, const DialogPicture& icon)
{
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.pixels.size() != static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height)) {
        return;
    }
    std::vector<std::uint32_t> pixels = icon.pixels;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), icon.width, icon.height, 32,
                                                              icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (surface != nullptr) {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
}

// A button, marked as the one that has the focus (the default frame and the
// dotted rectangle) when focused.
void drawButton(Canvas& canvas, const DialogControl& control, bool focused, bool down, const Font* font)
{
    const bool isDefault = focused;
    const DialogRect& r = control.rect;
    canvas.fill(r.x, r.y, r.width, r.height, buttonFace);
    int x = r.x;
    int y = r.y;
    int w = r.width;
    int h = r.height;
    if (isDefault) {
        canvas.frame(x, y, w, h, frameBlack, frameBlack);
        ++x, ++y, w -= 2, h -= 2;
    }
    if (down) {
        canvas.frame(x, y, w, h, buttonShadow, buttonShadow);
    } else {
        canvas.frame(x, y, w, h, buttonLight, buttonDark);
        canvas.frame(x + 1, y + 1, w - 2, h - 2, buttonFace, buttonShadow);
    }
    if (focused) {
        drawFocusMark(canvas, r);
    }
    if (font == nullptr) {
        return;
    }
    const TextSize size = font->measure(control.text);
    const int shift = down ? 1 : 0;
    const PixelView view{canvas.pixels.data(), canvas.width, canvas.height, canvas.width};
    font->draw(view, r.x + (r.width - size.width) / 2 + shift, r.y + (r.height - size.height) / 2 + shift,
               control.text, frameBlack);
    // The font writes its pixels with the top byte 0; the window shows them opaque.
    for (std::uint32_t& pixel : canvas.pixels) {
        pixel |= 0xFF000000;
    }
}

const DialogControl* buttonAt(const DialogSpec& spec, int x, int y)
{
    for (const DialogControl& control : spec.controls) {
        const DialogRect& r = control.rect;
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) {
            return control.kind == ControlKind::Button ? &control : nullptr;
        }
    }
    return nullptr;
}

// Video for the length of one call; SDL counts the subsystem's users.
struct VideoInUse {
    bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    ~VideoInUse()
    {
        if (ok) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
};

} // namespace

DialogRect SdlDialogWindows::screen()
{
    VideoInUse video;
    SDL_DisplayMode mode;
    if (!video.ok || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        return DialogRect{0, 0, 640, 480};
    }
    return DialogRect{0, 0, mode.w, mode.h};
}

void SdlDialogWindows::frameSize(int& width, int& height)
{
    width = 0;
    height = 0;
}

int SdlDialogWindows::runModal(const DialogSpec& spec)
{
    VideoInUse video;
    const std::string title = cp1251ToUtf8(spec.caption);
    const int width = std::max(spec.window.width, 1);
    const int height = std::max(spec.window.height, 1);
    SDL_Window* window = video.ok ? SDL_CreateWindow(title.c_str(), spec.window.x, spec.window.y, width, height,
                                                     SDL_WINDOW_SHOWN)
                                  : nullptr;
    if (window == nullptr) {
        debug_.output("\nDialog window not shown: " + std::string(SDL_GetError()) + "\n");
        return spec.cancelId;
    }
    if (spec.icon != nullptr) {
        setIcon(window, *spec.icon);
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    SDL_Texture* texture = renderer != nullptr ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                                   SDL_TEXTUREACCESS_STREAMING, width, height)
                                               : nullptr;
    if (texture == nullptr) {
        debug_.output("\nDialog window not drawn: " + std::string(SDL_GetError()) + "\n");
    }
    SDL_ShowCursor(SDL_ENABLE);
    FontRequest request;
    request.faceName = "Verdana";
    request.height = -11;
    const std::shared_ptr<Font> font = text_.createFont(request);

    int pressed = 0;
    DialogFocus focus(spec);
    const DialogControl* held = nullptr;     // the button the left button went down on
    bool heldInside = false;
    bool dirty = true;
    while (pressed == 0) {
        if (dirty && texture != nullptr) {
            Canvas canvas{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height),
                                                                    dialogFace)};
            // Bottom of the z-order first.
            for (auto control = spec.controls.rbegin(); control != spec.controls.rend(); ++control) {
                if (control->kind == ControlKind::Picture) {
                    if (spec.picture != nullptr) {
                        drawPicture(canvas, control->rect, *spec.picture);
                    }
                } else {
                    drawButton(canvas, *control, control->id == focus.focusedId(),
                               &*control == held && heldInside, font.get());
                }
            }
            SDL_UpdateTexture(texture, nullptr, canvas.pixels.data(), width * 4);
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
            dirty = false;
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 100) == 0) {
            continue;
        }
        switch (event.type) {
        case SDL_QUIT: pressed = spec.cancelId; break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                pressed = spec.cancelId;
            }
            dirty = true;
            break;
        case SDL_KEYDOWN:
            if (const int key = dialogKey(event.key.keysym.sym); key != 0) {
                pressed = focus.keyDown(key, (event.key.keysym.mod & KMOD_SHIFT) != 0);
                dirty = true;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                held = buttonAt(spec, event.button.x, event.button.y);
                heldInside = held != nullptr;
                dirty = true;
            }
            break;
        case SDL_MOUSEMOTION:
            if (held != nullptr) {
                const bool inside = buttonAt(spec, event.motion.x, event.motion.y) == held;
                dirty = dirty || inside != heldInside;
                heldInside = inside;
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && held != nullptr) {
                if (buttonAt(spec, event.button.x, event.button.y) == held) {
                    pressed = held->id;
                }
                held = nullptr;
                dirty = true;
            }
            break;
        default: break;
        }
    }
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
    }
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
    }
    SDL_DestroyWindow(window);
    return pressed;
}

} // namespace plat::real
