#pragma once
#include "engine/graphics/pixel_format.h"
#include "engine/kestrum/string.h"

#include <platform/display.h>

#include <memory>

namespace Ombrel {

// The display and its surfaces while started; all null otherwise.
extern plat::Display* directDraw;
extern plat::Surface* primarySurface;
// Stage-sized, in the display's format: the render target of a 32-bit display.
extern plat::Surface* backBuffer;
// Stage-sized and 32-bit, made only when the display is not 32-bit.
extern plat::Surface* renderTarget;
extern unsigned displayDepth;
// The channel layout of a 16-bit display.
extern PixelLayout16 pixelLayout16;

// Opens the display at the stage size in its deepest mode and makes mainTarget.
void startDisplay();
void stopDisplay();
// Starts the signature of a frame to be composed (see FrameSignature).
void beginComposing();
// Waits for the vertical blank and puts the frame on the screen, converting to
// the display's depth. A 32-bit frame whose signature proves it the picture the
// primary holds already is not copied again.
void presentFrame();
// A 32-bit off-screen surface; null on failure.
std::unique_ptr<plat::Surface> createSurface32(int width, int height);
// False for success; for a lost surface restores the surfaces and gives true (do
// the call again); any other failure writes a debug line and gives false.
bool retryAfterLoss(plat::DisplayResult result);
// Restores whichever of the display's surfaces and the current target's is lost.
void restoreSurfaces();
// A failure of one of the display's start-up calls: fatal for a lost exclusive
// mode, else a debug line.
void reportDirectDrawError(plat::DisplayResult result, const char* operation);
// The English description of a display result; "Unknown error %d" with the low
// 16 bits for any other value.
Kestrum::String directDrawErrorText(int result);

// Locks two surfaces (each retried after a loss); false, with neither held, when one fails.
bool lockBoth(plat::Surface& first, plat::LockedPixels& firstPixels, plat::Surface& second,
              plat::LockedPixels& secondPixels);

// Gives up a call whose surface stays lost: the debug line of any other failure.
void giveUpLostSurface();

// Repeats a display call while retryAfterLoss asks for it; a surface that is
// still lost after a few restores is given up like any other failure.
template <typename Call>
plat::DisplayResult withRetry(Call call)
{
    constexpr int tries = 8;
    for (int i = 1;; ++i) {
        const plat::DisplayResult result = call();
        if (!retryAfterLoss(result)) {
            return result;
        }
        if (i == tries) {
            giveUpLostSurface();
            return result;
        }
    }
}

} // namespace Ombrel
