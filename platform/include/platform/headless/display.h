#pragma once
#include "platform/clock.h"
#include "platform/display.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class MemorySurface;
}

namespace plat::headless {

// The display calls that a test can make fail.
enum class DisplayCall { Open, FullScreen, SetMode, CreatePrimary, CreateSurface, Lock, Context, Copy, VerticalBlank };

// A presented frame as the primary surface held it.
struct Frame {
    int width = 0;
    int height = 0;
    int pitch = 0;
    PixelFormat format;
    std::vector<std::uint8_t> bytes;

    bool empty() const { return bytes.empty(); }
    // The pixel's value in the primary's own format.
    std::uint32_t native(int x, int y) const;
    // The pixel as an opaque colour 0xFFRRGGBB, each channel widened to 8 bits.
    std::uint32_t colour(int x, int y) const;
    // Every pixel so, rows top to bottom.
    std::vector<std::uint32_t> colours() const;
};

// A screenshot the script asked for: written at the first frame presented at or
// after the time, or from the last frame when the display closes before that.
struct Screenshot {
    Millis at = 0;
    std::string path;
};

// The display of the headless backend: surfaces in memory, a primary of any
// depth (16 bits in any channel layout, 24 or 32), calls that fail on request,
// and every presented frame kept for the test.
class HeadlessDisplay final : public Display {
public:
    explicit HeadlessDisplay(std::function<Millis()> now);
    ~HeadlessDisplay() override;
    HeadlessDisplay(const HeadlessDisplay&) = delete;
    HeadlessDisplay& operator=(const HeadlessDisplay&) = delete;

    DisplayResult open() override;
    void close() override;
    std::vector<DisplayMode> modes() override { return modeList; }
    DisplayResult enterFullScreen() override;
    DisplayResult setMode(int width, int height, int bitsPerPixel) override;
    void restoreMode() override;
    int desktopBitsPerPixel() override;
    DisplayResult createPrimary(Surface*& primary) override;
    DisplayResult createSurface(int width, int height, bool displayFormat,
                                std::unique_ptr<Surface>& surface) override;
    DisplayResult waitVerticalBlank() override;
    void windowOrigin(int& x, int& y) override;
    void present() override;

    // Settings.
    std::vector<DisplayMode> modeList = {{640, 480, 16}, {640, 480, 24}, {640, 480, 32}};
    int desktopDepth = 0;               // what the desktop reports; 0: the depth of the mode set (32 before)
    std::uint32_t redMask16 = 0xF800;   // the channel masks of a 16-bit mode
    std::uint32_t greenMask16 = 0x07E0;
    std::uint32_t blueMask16 = 0x001F;
    int primaryPadding = 0;             // bytes after each row of the primary
    int originX = 0;
    int originY = 0;
    bool keepFrames = true;             // copy the primary at each present

    // After `after` more calls of that kind, the next `times` give result instead
    // (times < 0: every one from then on).
    void failNext(DisplayCall call, DisplayResult result, int times = 1, int after = 0);
    // Every surface there is now is lost, as after a switch away from the program.
    void loseSurfaces();

    struct Counts {
        int locks = 0;              // lock calls, failed ones included
        int unlocks = 0;
        int contexts = 0;           // context requests, failed ones included
        int contextReleases = 0;
        int copies = 0;             // copy calls, failed ones included
        int restores = 0;           // lost surfaces restored
        int verticalBlanks = 0;     // waits, failed ones included
        int presents = 0;
        int surfacesCreated = 0;
    };
    const Counts& counts() const;

    bool isOpen() const { return open_; }
    bool isFullScreen() const { return fullScreen_; }
    const DisplayMode& mode() const { return mode_; }
    Surface* primary() const;
    // The last frame presented (empty before the first).
    const Frame& lastFrame() const { return lastFrame_; }
    // Writes the last frame as a PNG file; false with error set on failure.
    bool saveFrame(const std::string& path, std::string& error) const;

    // Screenshots still to take, in any order.
    std::vector<Screenshot> screenshots;

private:
    struct Monitor;

    DisplayResult fault(DisplayCall call);
    void takeScreenshots(bool all);

    std::function<Millis()> now_;
    std::shared_ptr<Monitor> monitor_;
    std::unique_ptr<MemorySurface> primary_;
    bool open_ = false;
    bool fullScreen_ = false;
    DisplayMode mode_;
    Frame lastFrame_;
};

} // namespace plat::headless
