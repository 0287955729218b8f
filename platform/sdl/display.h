#pragma once
#include "platform/common/memory_surface.h"
#include "platform/debug.h"
#include "platform/display.h"

#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace plat::real {

class SdlWindow;

// The display over the stage window's renderer: the primary surface is memory
// of 32 bits per pixel, put on the screen by present scaled to fit with its
// aspect kept (the renderer's logical size is the stage, so pointer positions
// stay stage pixels): with SDL's software renderer scaled straight into the
// window's own surface, with any other through a streaming ARGB8888 texture.
// Every mode is 32-bit; surfaces are never lost. A frame equal to the one on
// the screen is not uploaded, scaled or presented again (unless the window lost
// its contents), and the vertical-blank wait paces the loop to the display's
// refresh rate through the platform clock, whether or not the driver's vsync waits.
class SdlDisplay final : public Display {
public:
    SdlDisplay(SdlWindow& window, Debug& debug);
    ~SdlDisplay() override;
    SdlDisplay(const SdlDisplay&) = delete;
    SdlDisplay& operator=(const SdlDisplay&) = delete;

    DisplayResult open() override;
    void close() override;
    std::vector<DisplayMode> modes() override;
    DisplayResult enterFullScreen() override;
    DisplayResult setMode(int width, int height, int bitsPerPixel) override;
    void restoreMode() override;
    int desktopBitsPerPixel() override { return 32; }
    DisplayResult createPrimary(Surface*& primary) override;
    DisplayResult createSurface(int width, int height, bool displayFormat,
                                std::unique_ptr<Surface>& surface) override;
    DisplayResult waitVerticalBlank() override;
    void windowOrigin(int& x, int& y) override;
    void present() override;

private:
    bool makeTexture();
    void dropTexture();
    // With the software renderer: scales the primary into the window's own surface
    // and puts it on the screen (the bars too when repaint); false where it cannot.
    bool scaleIntoWindowSurface(bool repaint);
    int refreshRate() const;
    void report(const char* what) const;

    SdlWindow& window_;
    Debug& debug_;
    bool open_ = false;
    int width_ = 0;
    int height_ = 0;
    // The texture belongs to the renderer it was made with; a new window has another.
    SDL_Renderer* textureRenderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::unique_ptr<MemorySurface> primary_;
    // The primary's change count at the last upload, valid while shownValid_.
    std::uint64_t shownChanges_ = 0;
    bool shownValid_ = false;
    // The renderer, the window's repaint count and output size at the last present.
    const SDL_Renderer* shownRenderer_ = nullptr;
    unsigned repaints_ = 0;
    int outputWidth_ = 0;
    int outputHeight_ = 0;
    // The window surface whose bars are black, and its size; the column map of the scaling.
    const void* barsSurface_ = nullptr;
    int barsWidth_ = 0;
    int barsHeight_ = 0;
    std::vector<int> columns_;
    // The pacing: microseconds of the platform clock at which the next frame is due.
    std::uint64_t dueMicros_ = 0;
};

} // namespace plat::real
