#include "platform/sdl/display.h"

#include "platform/services.h"
#include "platform/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace plat::real {

SdlDisplay::SdlDisplay(SdlWindow& window, Debug& debug) : window_(window), debug_(debug) {}

SdlDisplay::~SdlDisplay() { close(); }

void SdlDisplay::report(const char* what) const
{
    debug_.output(std::string("\n") + what + ": " + SDL_GetError() + "\n");
}

DisplayResult SdlDisplay::open()
{
    SDL_Renderer* renderer = window_.renderer();
    if (renderer == nullptr) {
        return DisplayResult::NoDevice;
    }
    // No vsync from SDL: the software renderer would imitate it with a sleep of its
    // own in every present, beside the pacing of waitVerticalBlank.
    SDL_RenderSetVSync(renderer, 0);
    open_ = true;
    return DisplayResult::Ok;
}

void SdlDisplay::close()
{
    restoreMode();
    open_ = false;
}

std::vector<DisplayMode> SdlDisplay::modes()
{
    // The stage is the renderer's logical size; the texture makes every mode 32-bit.
    int width = 0;
    int height = 0;
    if (SDL_Renderer* renderer = window_.renderer()) {
        SDL_RenderGetLogicalSize(renderer, &width, &height);
    }
    if (width <= 0 || height <= 0) {
        return {};
    }
    return {DisplayMode{width, height, 32}};
}

DisplayResult SdlDisplay::enterFullScreen()
{
    // The window is made full screen over the desktop when it is created.
    return open_ ? DisplayResult::Ok : DisplayResult::NoDevice;
}

DisplayResult SdlDisplay::setMode(int width, int height, int bitsPerPixel)
{
    if (!open_) {
        return DisplayResult::NotExclusive;
    }
    if (bitsPerPixel != 32 || width <= 0 || height <= 0) {
        return DisplayResult::InvalidMode;
    }
    dropTexture();
    width_ = width;
    height_ = height;
    return makeTexture() ? DisplayResult::Ok : DisplayResult::Failed;
}

void SdlDisplay::restoreMode()
{
    dropTexture();
    primary_.reset();
    width_ = 0;
    height_ = 0;
}

bool SdlDisplay::makeTexture()
{
    SDL_Renderer* renderer = window_.renderer();
    if (renderer == nullptr) {
        return false;
    }
    texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
    if (texture_ == nullptr) {
        report("SDL texture");
        return false;
    }
    // The alpha bytes of the frame are not transparency.
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    textureRenderer_ = renderer;
    shownValid_ = false;
    return true;
}

void SdlDisplay::dropTexture()
{
    // A renderer that is gone took its textures with it.
    if (texture_ != nullptr && textureRenderer_ == window_.renderer()) {
        SDL_DestroyTexture(texture_);
    }
    texture_ = nullptr;
    textureRenderer_ = nullptr;
    shownValid_ = false;
}

DisplayResult SdlDisplay::createPrimary(Surface*& primary)
{
    primary = nullptr;
    if (width_ <= 0 || height_ <= 0) {
        return DisplayResult::InvalidMode;
    }
    primary_ = std::make_unique<MemorySurface>(width_, height_, PixelFormat{});
    primary_->trackChanges();
    shownValid_ = false;
    primary = primary_.get();
    return DisplayResult::Ok;
}

DisplayResult SdlDisplay::createSurface(int width, int height, bool, std::unique_ptr<Surface>& surface)
{
    surface.reset();
    if (width <= 0 || height <= 0) {
        return DisplayResult::Failed;
    }
    surface = std::make_unique<MemorySurface>(width, height, PixelFormat{});
    return DisplayResult::Ok;
}

void SdlDisplay::windowOrigin(int& x, int& y)
{
    x = 0;
    y = 0;
}

int SdlDisplay::refreshRate() const
{
    SDL_DisplayMode mode;
    SDL_Window* window = window_.handle();
    if (window != nullptr && SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate >= 20) {
        return mode.refresh_rate;
    }
    return 60;
}

DisplayResult SdlDisplay::waitVerticalBlank()
{
    // Frames go out at most at the refresh rate. A loop that fell behind by more
    // than a frame starts a new count from now instead of catching up in a burst;
    // one paced by a vsync that waits is on time already and does not sleep.
    Clock& clock = plat::clock();
    const std::uint64_t period = 1000000u / static_cast<unsigned>(refreshRate());
    const std::uint64_t now = std::uint64_t{clock.milliseconds()} * 1000u;
    if (dueMicros_ > now + period) {
        dueMicros_ = now;    // the clock went back
    }
    if (now + 1000u <= dueMicros_) {
        clock.sleep(static_cast<Millis>((dueMicros_ - now + 999u) / 1000u));
        dueMicros_ += period;
    } else {
        dueMicros_ = now + period;
    }
    return DisplayResult::Ok;
}

bool SdlDisplay::scaleIntoWindowSurface(bool repaint)
{
    SDL_Window* window = window_.handle();
    SDL_Renderer* renderer = window_.renderer();
    SDL_RendererInfo info;
    if (window == nullptr || renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0
        || std::strcmp(info.name, "software") != 0) {
        return false;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    // Only a surface of the frame's own 32-bit layout takes the frame's pixels as they are.
    if (surface == nullptr || surface->format->BytesPerPixel != 4 || surface->format->Rmask != 0x00FF0000u
        || surface->format->Gmask != 0x0000FF00u || surface->format->Bmask != 0x000000FFu || surface->w <= 0
        || surface->h <= 0) {
        return false;
    }
    // The stage's place: scaled to fit with its aspect kept, centred, as the renderer's logical size maps it.
    const int windowW = surface->w;
    const int windowH = surface->h;
    int w = windowW;
    int h = windowH;
    if (static_cast<long long>(windowW) * height_ > static_cast<long long>(windowH) * width_) {
        w = static_cast<int>(static_cast<long long>(width_) * windowH / height_);
    } else {
        h = static_cast<int>(static_cast<long long>(height_) * windowW / width_);
    }
    const int left = (windowW - w) / 2;
    const int top = (windowH - h) / 2;
    if (w <= 0 || h <= 0) {
        return false;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return false;
    }
    const bool bars = repaint || surface != barsSurface_ || windowW != barsWidth_ || windowH != barsHeight_;
    if (bars) {
        for (int y = 0; y < windowH; ++y) {
            std::memset(static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch, 0,
                        static_cast<std::size_t>(windowW) * 4);
        }
        barsSurface_ = surface;
        barsWidth_ = windowW;
        barsHeight_ = windowH;
    }
    // Nearest scaling: each window pixel takes the frame pixel under its centre; a
    // row that takes the same frame row as the one above is a copy of it.
    columns_.resize(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) {
        columns_[static_cast<std::size_t>(x)] =
            static_cast<int>((2 * static_cast<long long>(x) + 1) * width_ / (2 * static_cast<long long>(w)));
    }
    const std::uint8_t* frame = primary_->bytes();
    int previous = -1;
    for (int y = 0; y < h; ++y) {
        auto* to = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                    static_cast<std::size_t>(top + y) * surface->pitch) + left;
        const int row = static_cast<int>((2 * static_cast<long long>(y) + 1) * height_ / (2 * static_cast<long long>(h)));
        if (row == previous) {
            std::memcpy(to, reinterpret_cast<const std::uint8_t*>(to) - surface->pitch, static_cast<std::size_t>(w) * 4);
            continue;
        }
        previous = row;
        const auto* from = reinterpret_cast<const std::uint32_t*>(frame + static_cast<std::size_t>(row) * primary_->pitch());
        for (int x = 0; x < w; ++x) {
            to[x] = from[columns_[static_cast<std::size_t>(x)]];
        }
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    const SDL_Rect stage{left, top, w, h};
    if (bars) {
        SDL_UpdateWindowSurface(window);
    } else {
        SDL_UpdateWindowSurfaceRects(window, &stage, 1);
    }
    return true;
}

void SdlDisplay::present()
{
    SDL_Renderer* renderer = window_.renderer();
    if (primary_ == nullptr || renderer == nullptr) {
        return;
    }
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
    const bool windowLost =
        window_.repaints() != repaints_ || outputWidth != outputWidth_ || outputHeight != outputHeight_;
    const bool changed = !shownValid_ || primary_->changes() != shownChanges_ || shownRenderer_ != renderer;
    if (!changed && !windowLost) {
        return;    // the screen shows this frame already
    }
    shownRenderer_ = renderer;
    repaints_ = window_.repaints();
    outputWidth_ = outputWidth;
    outputHeight_ = outputHeight;
    // With the software renderer, the frame is scaled straight into the window's surface.
    if (scaleIntoWindowSurface(windowLost)) {
        shownChanges_ = primary_->changes();
        shownValid_ = true;
        return;
    }
    if (textureRenderer_ != renderer) {
        texture_ = nullptr;
        if (!makeTexture()) {
            return;
        }
    }
    // A reset device may have lost the texture's contents or the texture itself.
    if (changed && SDL_UpdateTexture(texture_, nullptr, primary_->bytes(), primary_->pitch()) != 0) {
        dropTexture();
        if (!makeTexture() || SDL_UpdateTexture(texture_, nullptr, primary_->bytes(), primary_->pitch()) != 0) {
            return;
        }
    }
    shownChanges_ = primary_->changes();
    shownValid_ = true;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

} // namespace plat::real
