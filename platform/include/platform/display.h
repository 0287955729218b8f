#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace plat {

// What a display operation gave. The values are fixed: the engine keeps a text for each.
enum class DisplayResult : int {
    Ok = 0,
    SurfaceLost = 1,    // the surface's memory is gone; restore it and try again
    NotExclusive = 2,   // the operation needs the exclusive full-screen mode
    Busy = 3,           // the surface is locked already
    Unsupported = 4,    // the display cannot do it
    InvalidMode = 5,    // no such display mode
    OutOfMemory = 6,    // no room for the surface
    NoDevice = 7,       // there is no display to open
    Failed = 8,         // anything else
};

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

// The pixel layout of a surface: 16, 24 or 32 bits per pixel, the channel masks
// of the pixel word (16 and 32 bits; a 24-bit pixel is the bytes blue, green, red).
struct PixelFormat {
    int bitsPerPixel = 32;
    std::uint32_t red = 0x00FF0000;
    std::uint32_t green = 0x0000FF00;
    std::uint32_t blue = 0x000000FF;
    std::uint32_t alpha = 0xFF000000;

    int bytesPerPixel() const { return bitsPerPixel / 8; }
};

// The pixels of a locked surface; pitch is the number of bytes from one row to the next.
struct LockedPixels {
    void* bits = nullptr;
    int pitch = 0;
};

// A rectangle of pixels in system memory. 32-bit off-screen surfaces have rows of
// exactly width × 4 bytes. Every call may report SurfaceLost; the surface is then
// unusable until restore.
class Surface {
public:
    virtual ~Surface() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual PixelFormat format() const = 0;

    // The whole surface, until unlock; waits while the display is busy with it.
    virtual DisplayResult lock(LockedPixels& pixels) = 0;
    virtual void unlock() = 0;
    // The surface prepared for text and shapes, until releaseContext: the same
    // pixels as a lock, taken and counted apart from locks.
    virtual DisplayResult getContext(LockedPixels& pixels) = 0;
    virtual void releaseContext() = 0;
    // Copies the whole of source onto this surface with its top left corner at
    // (x, y), cut to this surface; both of the same depth, neither locked.
    virtual DisplayResult copyFrom(Surface& source, int x, int y) = 0;

    // A count that grows with every write that may have changed the pixels
    // (a lock, a drawing context, a copy onto the surface); none when the
    // surface does not count its writes.
    virtual std::optional<std::uint64_t> writes() const { return std::nullopt; }

    virtual bool isLost() = 0;
    // Gives a lost surface its memory back; what it held is kept.
    virtual DisplayResult restore() = 0;
};

// A full-screen display: a list of modes, an exclusive mode set, a primary surface
// that is what the screen shows, off-screen surfaces in system memory, and a
// vertical-blank wait. Nothing is shown until present.
class Display {
public:
    virtual ~Display() = default;

    virtual DisplayResult open() = 0;
    // Frees the primary surface; off-screen surfaces live on until their owners free them.
    virtual void close() = 0;
    virtual std::vector<DisplayMode> modes() = 0;
    virtual DisplayResult enterFullScreen() = 0;
    virtual DisplayResult setMode(int width, int height, int bitsPerPixel) = 0;
    virtual void restoreMode() = 0;
    // The bits per pixel of the desktop as the system reports them now.
    virtual int desktopBitsPerPixel() = 0;

    // The visible surface in the mode's format, owned by the display until close.
    virtual DisplayResult createPrimary(Surface*& primary) = 0;
    // An off-screen surface in the display's own format, or 32-bit 0xAARRGGBB.
    virtual DisplayResult createSurface(int width, int height, bool displayFormat,
                                        std::unique_ptr<Surface>& surface) = 0;

    virtual DisplayResult waitVerticalBlank() = 0;
    // The top left corner of the stage window on the screen.
    virtual void windowOrigin(int& x, int& y) = 0;
    // Puts what the primary surface holds on the screen.
    virtual void present() = 0;
};

} // namespace plat
