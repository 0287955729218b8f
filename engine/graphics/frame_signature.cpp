/*
 * Folds the inputs of a frame's draws into one 64-bit hash, so that frames can be compared without
 * looking at their pixels. Each typed add ends in the integer add, which chains its value onto the
 * running hash, so order counts as well as content. Once an add between frames or a graphic of an
 * unlisted class has made the signature unknown, it stays so until it is restarted or reset. The
 * picture epoch is counted beside the hash and not mixed in here.
 */
#include "engine/graphics/frame_signature.h"

#include "engine/core/reset.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/graphic.h"
#include "engine/graphics/image.h"
#include "engine/graphics/rectangle.h"
#include "engine/graphics/text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <typeinfo>

namespace Ombrel {

FrameSignature frameSignature;
std::uint64_t pictureEpoch = 0;

namespace {

// The finaliser of splitmix64: every input bit reaches every output bit.
std::uint64_t mix(std::uint64_t value)
{
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
    return value ^ (value >> 31);
}

void resetSignature()
{
    frameSignature = FrameSignature{};
    pictureEpoch = 0;
}

StateReset signatureReset(resetSignature);

// The classes whose draw signs all it reads: their own fields (here), an
// image's pixels (setBlitSource), a text's string and font (Text::draw).
bool drawIsKnown(const Graphic& graphic)
{
    // typeid gives the exact dynamic type, so a class derived from Image does not pass as one: its
    // draw may read fields that are not signed.
    const std::type_info& type = typeid(graphic);
    return type == typeid(Image) || type == typeid(Animation) || type == typeid(Text) || type == typeid(Rectangle);
}

} // namespace

void FrameSignature::add(std::uint64_t value)
{
    if (!composing_) {
        known_ = false;    // drawn between frames
    }
    // mix(0) is 0, so without the added constant a first value of 0 would leave a fresh hash at 0.
    hash_ = mix(hash_ + 0x9E3779B97F4A7C15u + value);
}

void FrameSignature::add(std::string_view bytes)
{
    // The length goes first because the last word is padded with zeros: "ab" and "ab" followed by
    // a zero byte would otherwise sign alike.
    add(static_cast<std::uint64_t>(bytes.size()));
    for (std::size_t at = 0; at < bytes.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, std::min<std::size_t>(8, bytes.size() - at));
        add(word);
    }
}

void FrameSignature::add(double value) { add(std::bit_cast<std::uint64_t>(value)); }

void FrameSignature::restart() { *this = FrameSignature{}; }

void FrameSignature::addGraphic(const Graphic& graphic)
{
    if (!drawIsKnown(graphic)) {
        unknown();
    }
    const SurfaceRecord* target = currentTarget;
    add(&graphic);
    add(target);
    if (target != nullptr) {
        add(target->pixels);
        add((static_cast<std::uint64_t>(static_cast<std::uint32_t>(target->width)) << 32) |
            static_cast<std::uint32_t>(target->height));
        // The inner cast to 32 unsigned bits keeps a negative viewportY from spreading its sign
        // over the half that holds viewportX.
        add((static_cast<std::uint64_t>(static_cast<std::uint32_t>(target->viewportX)) << 32) |
            static_cast<std::uint32_t>(target->viewportY));
    }
    // The Screen's position is signed beside x and y, which stay the same when only the Screen
    // moves.
    for (const int field : {graphic.x, graphic.y, graphic.depth, graphic.width, graphic.height, graphic.frameWidth,
                            graphic.rotation, graphic.naturalWidth, graphic.naturalHeight, graphic.screenX(),
                            graphic.screenY(), graphic.surfaceMode(),
                            static_cast<int>(graphic.opacity), graphic.visible ? 1 : 0}) {
        add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(field)));
    }
    add((static_cast<std::uint64_t>(graphic.colour) << 32) | graphic.colourKey);
    add(graphic.scale);
    add(graphic.baseScale);
}

} // namespace Ombrel
