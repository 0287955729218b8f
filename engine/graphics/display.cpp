/*
 * Opens the display, keeps the surfaces a frame is composed in and puts each finished frame on the
 * screen. The order is startDisplay, then beginComposing, the draws and presentFrame for each
 * frame, and stopDisplay at the end. At 32 bits the frame is composed in the back buffer and
 * copied by the display; at 16 or 24 bits it is composed in a separate 32-bit surface and
 * converted under locks. The record named shown carries from one frame to the next what is needed
 * to skip a copy. Calls that may meet a lost surface go through withRetry, which restores the
 * surfaces and tries again.
 */
#include "engine/graphics/display.h"

#include "engine/core/debug.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/frame_signature.h"

#include <platform/services.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace Ombrel {

plat::Display* directDraw = nullptr;
plat::Surface* primarySurface = nullptr;
plat::Surface* backBuffer = nullptr;
plat::Surface* renderTarget = nullptr;
unsigned displayDepth = 0;
PixelLayout16 pixelLayout16;

namespace {

using plat::DisplayResult;

// The surfaces this module owns; the primary is the display's own.
std::unique_ptr<plat::Surface> ownedBackBuffer;
std::unique_ptr<plat::Surface> ownedRenderTarget;

// What the primary shows since the engine last wrote a frame into it.
struct Shown {
    plat::Surface* primary = nullptr;
    std::uint64_t primaryWrites = 0;    // the primary's count of writes after it
    int originX = 0;
    int originY = 0;
    std::optional<std::uint64_t> signature;    // that frame's, when known
    // A frame of that signature composed the picture the primary held already:
    // the frame's draws leave the back buffer as it is, and so does every
    // following frame of the same signature.
    bool settled = false;
    // The frame target's count of writes when that frame was done.
    std::optional<std::uint64_t> targetWrites;
};
// A blank record holds no signature and no write count, so after a reset the next frame is signed
// as unknown and is copied in full.
Shown shown;

constexpr const char* lockedByAnother = "Screen thread locked by another process.";

// Reads the channel masks of a 16-bit display from the back buffer.
void analysePixelFormat16()
{
    // The back buffer has the display's own format, so its masks are those of the primary. It must
    // exist before this is called.
    const plat::PixelFormat format = backBuffer->format();
    pixelLayout16 = pixelLayout16Of(format.red, format.green, format.blue);
}

bool locked(plat::Surface& surface, plat::LockedPixels& pixels)
{
    return withRetry([&] { return surface.lock(pixels); }) == DisplayResult::Ok;
}

// The part of the frame that lies on the primary at the window's place.
struct Span {
    int width;
    int height;
};

Span spanAt(int originX, int originY)
{
    // Clips the frame at the primary's right and bottom edges: 640 wide at originX 500 on a
    // primary of 1024 leaves 524. An origin beyond the edge gives 0, not a negative count.
    const int w = std::min(mainTarget.width, primarySurface->width() - originX);
    const int h = std::min(mainTarget.height, primarySurface->height() - originY);
    return Span{std::max(w, 0), std::max(h, 0)};
}

void present24(const plat::LockedPixels& source, const plat::LockedPixels& target)
{
    const Span span = spanAt(0, 0);
    for (int row = 0; row < span.height; ++row) {
        convertTo24(static_cast<const std::uint32_t*>(source.bits) + static_cast<std::size_t>(row) * mainTarget.width,
                    static_cast<std::uint8_t*>(target.bits) + static_cast<std::size_t>(row) * target.pitch,
                    static_cast<std::size_t>(span.width));
    }
}

void present16(const plat::LockedPixels& source, const plat::LockedPixels& target, int originX, int originY)
{
    const auto* from = static_cast<const std::uint32_t*>(source.bits);
    auto* to = static_cast<std::uint8_t*>(target.bits);
    // An unusual channel layout takes the general converter, which is given the masks for every
    // row. This branch alone applies the window's origin; 565 and 555 frames start at the
    // primary's top left corner.
    if (pixelLayout16.pixelFormatKind == formatOther) {
        const Span span = spanAt(originX, originY);
        for (int row = 0; row < span.height; ++row) {
            convertToLayout16(from + static_cast<std::size_t>(row) * mainTarget.width,
                              reinterpret_cast<std::uint16_t*>(to + static_cast<std::size_t>(row + originY) * target.pitch) +
                                  originX,
                              static_cast<std::size_t>(span.width), pixelLayout16);
        }
        return;
    }
    const auto convert = pixelLayout16.pixelFormatKind == format565 ? convertTo565 : convertTo555;
    const Span span = spanAt(0, 0);
    // When neither surface pads its rows and no column is clipped, the frame is one unbroken run
    // and a single call converts it. For a width of 640 that means pitches of 1280 and 2560 bytes.
    if (target.pitch == mainTarget.width * 2 && source.pitch == mainTarget.width * 4 && span.width == mainTarget.width) {
        convert(from, reinterpret_cast<std::uint16_t*>(to),
                static_cast<std::size_t>(span.width) * static_cast<std::size_t>(span.height));
        return;
    }
    for (int row = 0; row < span.height; ++row) {
        convert(from + static_cast<std::size_t>(row) * mainTarget.width,
                reinterpret_cast<std::uint16_t*>(to + static_cast<std::size_t>(row) * target.pitch),
                static_cast<std::size_t>(span.width));
    }
}

// The texts of the display's results, in the order of their values.
constexpr const char* resultTexts[] = {
    "Success",
    "Access to the surface is refused because the surface memory is gone.Call the IDirectDrawSurface4::Restore "
    "method on this surface to restore the memory associated with it.",
    "The operation requires the application to have exclusive mode, but the application does not have exclusive "
    "mode.",
    "Access to the surface is refused because the surface is locked already.",
    "The operation is not supported by the display.",
    "The display mode asked for is not supported.",
    "There is not enough memory to carry out the operation.",
    "No display is available.",
    "The display failed to carry out the operation.",
};

} // namespace

Kestrum::String directDrawErrorText(int result)
{
    Kestrum::String text;
    // The table is indexed by the result's value, so a new result needs its text at the same
    // position.
    if (result >= 0 && result < static_cast<int>(std::size(resultTexts))) {
        text = resultTexts[result];
    } else {
        // The mask keeps a negative value short and positive: -1 is shown as 65535.
        text.format("Unknown error %d", result & 0xFFFF);
    }
    return text;
}

void reportDirectDrawError(DisplayResult result, const char* operation)
{
    if (result == DisplayResult::NotExclusive) {
        fatal("Please use Display Settings in the Control Panel to change your color setting to %d bit.",
              displayDepth);
    }
    // Returns after the debug line, so the caller must itself stop the start-up.
    debugPrint("Abort %s:\n%s", operation, directDrawErrorText(static_cast<int>(result)).chars());
}

void restoreSurfaces()
{
    for (plat::Surface* surface : {primarySurface, backBuffer, renderTarget}) {
        if (surface != nullptr && surface->isLost()) {
            surface->restore();
        }
    }
    // The current target may be a canvas's own surface, which is none of the three above. The
    // comparisons keep a surface from being restored twice.
    plat::Surface* current = currentTarget != nullptr ? currentTarget->surface : nullptr;
    if (current != nullptr && current != primarySurface && current != backBuffer && current != renderTarget &&
        current->isLost()) {
        current->restore();
    }
}

bool retryAfterLoss(DisplayResult result)
{
    if (result == DisplayResult::Ok) {
        return false;
    }
    if (result == DisplayResult::SurfaceLost) {
        // What restore returns is not looked at: the repeated call shows whether it helped, and
        // withRetry limits the number of tries.
        restoreSurfaces();
        return true;
    }
    debugPrint("%s", lockedByAnother);
    return false;
}

bool lockBoth(plat::Surface& first, plat::LockedPixels& firstPixels, plat::Surface& second,
              plat::LockedPixels& secondPixels)
{
    if (!locked(first, firstPixels)) {
        return false;
    }
    if (!locked(second, secondPixels)) {
        // Gives back the first lock, so that a caller who gets false has nothing to unlock.
        first.unlock();
        return false;
    }
    return true;
}

void giveUpLostSurface() { debugPrint("%s", lockedByAnother); }

namespace {

DisplayResult makeSurface32(int width, int height, std::unique_ptr<plat::Surface>& surface)
{
    // The pointer is emptied at the start and again on failure, so it is null whenever the result
    // is not Ok.
    surface.reset();
    if (directDraw == nullptr) {
        return DisplayResult::NoDevice;
    }
    const DisplayResult result = directDraw->createSurface(width, height, false, surface);
    if (result != DisplayResult::Ok) {
        surface.reset();
    }
    return result;
}

} // namespace

std::unique_ptr<plat::Surface> createSurface32(int width, int height)
{
    std::unique_ptr<plat::Surface> surface;
    // The result is dropped because the null pointer already tells the caller of a failure.
    makeSurface32(width, height, surface);
    return surface;
}

void startDisplay()
{
    // Each early return below leaves in place what was made so far, and stopDisplay clears it.
    // mainTarget gets its surface only near the end, so after a failed first start presentFrame
    // finds none and does nothing.
    shown = Shown{};
    const int width = stageWidth();
    const int height = stageHeight();
    plat::Display& display = plat::display();
    DisplayResult result = display.open();
    if (result != DisplayResult::Ok) {
        reportDirectDrawError(result, "IID_IDirectDraw4");
        return;
    }
    // Set only once the display is open, because stopDisplay closes the display when this is not
    // null.
    directDraw = &display;

    displayDepth = 0;
    for (const plat::DisplayMode& mode : display.modes()) {
        // A negative depth is raised to 0 before the cast; -1 would otherwise become the largest
        // unsigned value and win the comparison.
        displayDepth = std::max(displayDepth, static_cast<unsigned>(std::max(mode.bitsPerPixel, 0)));
    }
    if (displayDepth < 16) {
        fatal("Display must support 16 bit or higher.");
    }

    // Full screen comes before the mode change, which can be refused to a program without
    // exclusive mode.
    if ((result = display.enterFullScreen()) != DisplayResult::Ok) {
        reportDirectDrawError(result, "SetCooperativeLevel");
        return;
    }
    if ((result = display.setMode(width, height, static_cast<int>(displayDepth))) != DisplayResult::Ok) {
        reportDirectDrawError(result, "SetDisplayMode");
        return;
    }
    // The converter is chosen by displayDepth, so a desktop of another depth would be written with
    // pixels of the wrong size.
    if (display.desktopBitsPerPixel() != static_cast<int>(displayDepth)) {
        fatal("Please set screen mode to %d bit.", displayDepth);
    }

    if ((result = display.createPrimary(primarySurface)) != DisplayResult::Ok) {
        primarySurface = nullptr;
        reportDirectDrawError(result, "CreateSurface primary");
        return;
    }
    if ((result = display.createSurface(width, height, true, ownedBackBuffer)) != DisplayResult::Ok) {
        reportDirectDrawError(result, "CreateSurface secondary");
        return;
    }
    backBuffer = ownedBackBuffer.get();

    // The frame is composed in 32-bit pixels, so any other depth needs a 32-bit surface to draw
    // in. At 32 bits renderTarget stays null and the back buffer takes that part.
    if (displayDepth != 32) {
        if (displayDepth == 16) {
            analysePixelFormat16();
        }
        if ((result = makeSurface32(width, height, ownedRenderTarget)) != DisplayResult::Ok) {
            Kestrum::String operation;
            operation.format("CreateSurface width=%d height=%d", width, height);
            reportDirectDrawError(result, operation.chars());
            return;
        }
        renderTarget = ownedRenderTarget.get();
    }

    // Starts from an empty record, so no pixel pointer of an earlier display is left in it.
    mainTarget = SurfaceRecord{};
    mainTarget.surface = renderTarget != nullptr ? renderTarget : backBuffer;
    mainTarget.width = width;
    mainTarget.height = height;
    currentTarget = &mainTarget;

    plat::LockedPixels pixels;
    if (locked(*backBuffer, pixels)) {
        // Clears by pitch rather than width, so padding at the end of the rows is covered too. If
        // the lock fails, the start-up goes on with the buffer as it is.
        std::memset(pixels.bits, 0, static_cast<std::size_t>(pixels.pitch) * static_cast<std::size_t>(height));
        backBuffer->unlock();
    }
}

void stopDisplay()
{
    shown = Shown{};
    // The mode is restored while the display is still open, and the owned surfaces are destroyed
    // before the display that made them is closed.
    if (directDraw != nullptr) {
        directDraw->restoreMode();
    }
    // The plain pointers are emptied before their owners let go, so none is left naming a
    // destroyed surface. The primary belongs to the display and is only forgotten.
    primarySurface = nullptr;
    renderTarget = nullptr;
    backBuffer = nullptr;
    ownedRenderTarget.reset();
    ownedBackBuffer.reset();
    if (directDraw != nullptr) {
        directDraw->close();
    }
    directDraw = nullptr;
    mainTarget = SurfaceRecord{};
    currentTarget = &mainTarget;
}

void beginComposing()
{
    frameSignature.begin();
    // A frame target written since the last frame holds pixels no signature tells of.
    if (mainTarget.surface == nullptr || !shown.targetWrites || mainTarget.surface->writes() != shown.targetWrites) {
        // Example: the last frame ended at 50 writes and the target now counts 51, so something
        // drew between the frames. The same draws could then give another picture, and the frame
        // has to be copied. The first frame after a start has no count to compare and is unknown
        // too.
        frameSignature.unknown();
    }
}

namespace {

// Copies a 32-bit frame onto the primary, unless the primary holds this frame
// already: a frame of the same known signature as the last one written, once
// such a frame compared equal to what the primary held. Any other frame is
// copied, the copy comparing it row by row.
bool copyFrame(int originX, int originY)
{
    const std::optional<std::uint64_t> drawn =
        frameSignature.known() ? std::optional<std::uint64_t>{frameSignature.value()} : std::nullopt;
    const std::optional<std::uint64_t> before = primarySurface->writes();
    // An equal signature is not enough: the primary must also be the same surface, unwritten
    // since, with the frame at the same place. A moved window or a foreign write therefore brings
    // a new copy.
    const bool sameFrame = drawn && shown.signature == drawn && shown.primary == primarySurface && before &&
                           *before == shown.primaryWrites && shown.originX == originX && shown.originY == originY;
    // Example with three frames of signature A: the first is copied; the second is sameFrame but
    // not settled, so it is copied and compared; if that adds no write, settled becomes true and
    // the third is skipped. The second is needed because the first was composed over the pixels of
    // a different frame.
    if (!(sameFrame && shown.settled)) {
        if (withRetry([&] { return primarySurface->copyFrom(*backBuffer, originX, originY); }) != DisplayResult::Ok) {
            // After a failed copy it is not known what the primary holds, so everything remembered
            // about it is dropped.
            shown = Shown{};
            return false;
        }
        const std::optional<std::uint64_t> after = primarySurface->writes();
        // An unchanged count means the copy found no row to write. sameFrame requires before to
        // hold a value, so two missing counts cannot pass as equal.
        shown.settled = sameFrame && after == before;
        // The 0 for a primary that does not count writes is never relied on, since the signature
        // below is then left empty and sameFrame fails.
        shown.primaryWrites = after.value_or(0);
    }
    shown.primary = primarySurface;
    shown.originX = originX;
    shown.originY = originY;
    shown.signature = primarySurface->writes() ? drawn : std::nullopt;
    return true;
}

} // namespace

void presentFrame()
{
    if (directDraw == nullptr || primarySurface == nullptr || mainTarget.surface == nullptr) {
        shown = Shown{};
        return;
    }
    int originX = 0;
    int originY = 0;
    directDraw->windowOrigin(originX, originY);

    // A display without a vertical-blank wait would repeat it for ever.
    for (int tries = 0; tries < 3 && directDraw->waitVerticalBlank() != DisplayResult::Ok; ++tries) {
    }

    if (displayDepth == 32) {
        // A failed copy ends the frame here: present is not called and the target's write count
        // stays unset.
        if (!copyFrame(originX, originY)) {
            return;
        }
    } else {
        // Converted frames are not tracked for skipping, so each one is converted in full.
        shown = Shown{};
        plat::LockedPixels source;
        plat::LockedPixels target;
        // On failure neither surface is held, so returning at once leaves nothing locked.
        if (!lockBoth(*renderTarget, source, *primarySurface, target)) {
            return;
        }
        if (displayDepth == 24) {
            present24(source, target);
        } else if (displayDepth == 16) {
            present16(source, target, originX, originY);
        }
        primarySurface->unlock();
        renderTarget->unlock();
    }
    // Taken once the frame is complete and the locks are given back; beginComposing compares it
    // with the count it finds at the next frame.
    shown.targetWrites = mainTarget.surface->writes();
    directDraw->present();
}

} // namespace Ombrel
