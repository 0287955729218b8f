/*
 * Ties each font to a platform font handle that follows its face and size. createHandle and
 * forgetHandle drop the old handle and mark the font pending; the open itself happens at once if
 * the platform is installed, and otherwise in the first face() after it is. Each of these steps
 * also raises the picture epoch, so draws made with the earlier handle count as different.
 */
#include "engine/graphics/font.h"

#include "engine/graphics/frame_signature.h"

#include <platform/services.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace Ombrel {

namespace {

// The screen's pixels per inch, as the game's displays report them.
constexpr int logPixelsY = 96;

} // namespace

Font defaultFont("", 0, 0, false, false, 0, defaultFontValue);

int mulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0) {
        return -1;
    }
    // The product needs 64 bits, since two large ints overflow 32. Adding half the divisor to the
    // magnitude rounds halves away from zero: 5 × 1 / 2 gives (5 + 1) / 2 = 3, and -5 gives -3.
    const long long product = static_cast<long long>(number) * numerator;
    const long long half = std::llabs(static_cast<long long>(denominator)) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const long long magnitude = (std::llabs(product) + half) / std::llabs(static_cast<long long>(denominator));
    const long long result = negative ? -magnitude : magnitude;
    return result < INT_MIN || result > INT_MAX ? -1 : static_cast<int>(result);
}

Font::Font(const char* face, int size, int turn, bool isItalic, bool isUnderlined, int fontWeight, int carried)
    : faceName(face != nullptr ? face : "")
    , pointSize(size)
    , value(carried)
    , orientation(turn)
    , italic(isItalic)
    , underline(isUnderlined)
    , weight(fontWeight)
{
    createHandle();
}

// pending_ stays false here, so face() opens nothing for such a font and returns the stock fixed
// one.
Font::Font(Empty) : pointSize(0), value(0), orientation(0), italic(false), underline(false), weight(0) {}

Kestrum::Object* Font::clone() const { return new Font(Empty{}); }

void Font::createHandle()
{
    picturesChanged();
    handle.reset();
    pending_ = true;
    if (faceName.length() != 0 || pointSize != 0) {
        // 12 points give 12 × 96 / 72 = 16, stored as -16.
        const long long height = -static_cast<long long>(mulDiv(pointSize, logPixelsY, 72));
        pixelHeight = static_cast<int>(std::min(height, static_cast<long long>(INT_MAX)));
    }
    if (plat::installed()) {
        openHandle();
    }
}

void Font::forgetHandle()
{
    picturesChanged();
    handle.reset();
    pending_ = true;
}

void Font::openHandle()
{
    picturesChanged();
    // Cleared before the platform is asked, so a failed open is not repeated at each face().
    pending_ = false;
    if (faceName.length() == 0 && pointSize == 0) {
        handle = plat::text().stockFixedFont();
        return;
    }
    plat::FontRequest request;
    request.faceName = faceName.chars();
    request.height = pixelHeight;
    request.weight = weight;
    request.italic = italic;
    request.underline = underline;
    handle = plat::text().createFont(request);
}

const plat::Font* Font::face()
{
    if (!plat::installed()) {
        return nullptr;
    }
    if (pending_) {
        openHandle();
    }
    if (handle != nullptr) {
        return handle.get();
    }
    return plat::text().stockFixedFont().get();
}

} // namespace Ombrel
