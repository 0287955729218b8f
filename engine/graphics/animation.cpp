/*
 * Shows a sequence of images as one graphic. load builds the frames from a list of names or from
 * numbered resources, then takes position and size from the first. Every change of frame goes
 * through setFrame, called by advance one step at a time or, once play has set a start time, by
 * draw from the clock. Drawing and hit testing move the shown image to its place for the moment
 * and then put its own position back, because the frame offsets are worked out from it.
 */
#include "engine/graphics/animation.h"

#include "engine/core/debug.h"
#include "engine/core/stage.h"
#include "engine/graphics/image.h"
#include "engine/resources/ras.h"
#include "engine/resources/resource.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Ombrel {

namespace {

// The true remainder, never negative, for count > 0.
int wrap(int index, int count)
{
    // In C++ the remainder takes the sign of the index: -1 of 5 frames gives -1, then 4.
    const int r = index % count;
    return r < 0 ? r + count : r;
}

bool resourceExists(const std::string& name)
{
    Resource* probe = getResource(name.c_str(), "sp5");
    if (probe == nullptr) {
        return false;
    }
    // Only the existence matters, so the reference is given back at once.
    probe->release();
    return true;
}

std::string numbered(const char* name, int digits, int number)
{
    char buffer[16];
    // Pads with zeros but never cuts: 2 digits turn 1 into "01" and 100 into "100".
    std::snprintf(buffer, sizeof buffer, "%*.*d", digits, digits, number);
    return std::string(name) + buffer;
}

} // namespace

Animation::Animation(const char* animationName)
    : Graphic(0, 0, 0, 0, 0, 0, true, 0xFF000000u, 0, 0, 0, -1, 0xFFFF00FFu)
{
    setName(animationName);
}

// The list must end with a null pointer, which may already be the second argument. Only the names
// are kept; load makes the images.
Animation::Animation(const char* first, const char* second, ...)
    : Graphic(0, 0, 0, 0, 0, 0, true, 0xFF000000u, 0, 0, 0, -1, 0xFFFF00FFu)
{
    frameNames.addNamedChild(nullptr, first);
    if (second == nullptr) {
        return;
    }
    frameNames.addNamedChild(nullptr, second);
    va_list names;
    va_start(names, second);
    for (const char* next = va_arg(names, const char*); next != nullptr; next = va_arg(names, const char*)) {
        frameNames.addNamedChild(nullptr, next);
    }
    va_end(names);
}

// Takes over the settings but not the frames or the start time, so the copy needs a load of its
// own before it can show anything.
Animation::Animation(const Animation& other)
    : Graphic(other.x, other.y, other.depth, other.width, other.height, other.tag, other.visible, other.colour,
              other.frameWidth, other.tag2, other.rotation, other.hitMode, other.colourKey)
{
    setName(other.name());
    homeX = other.homeX;
    homeY = other.homeY;
    homeDepth = other.homeDepth;
    homeTag = other.homeTag;
    naturalWidth = other.naturalWidth;
    naturalHeight = other.naturalHeight;
    scale = other.scale;
    baseScale = other.baseScale;
    opacity = other.opacity;
    hitNeedsVisible = other.hitNeedsVisible;
    playMode = other.playMode;
    direction = other.direction;
    currentFrameIndex = other.currentFrameIndex;
    frameRate = other.frameRate;
}

Animation::~Animation()
{
    frameNames.clear();
    frames.clear();
    freeHitMask();
    detach();
}

void Animation::play(int delayMs, int mode)
{
    // A start time other than 0 makes draw choose frames by the clock. A negative delay starts
    // part of the way in: -500 at 10 frames a second begins with step 5.
    startTime = frameTime() + delayMs;
    playMode = mode;
}

// A negative index means the current frame; others wrap around. There must be at least one frame,
// since wrap divides by the count, so callers check frameCount first. The image still belongs to
// the animation.
Image* Animation::frame(int index) const
{
    const int count = frameCount();
    const int i = wrap(index < 0 ? currentFrameIndex : index, count);
    return static_cast<Image*>(frames.children.items[i]->payload);
}

// Wraps the index, so with 4 frames -1 shows frame 3 and 4 shows frame 0. Returns the frame
// chosen, or -1 without frames.
int Animation::setFrame(int index)
{
    const int count = frameCount();
    if (count == 0) {
        return -1;
    }
    currentFrameIndex = wrap(index, count);
    Image& shown = *frame(currentFrameIndex);
    const Image& first = *frame(0);
    // Frames keep their placing relative to the first: with frame 0 at x 10 and this one at 14,
    // the offset is 4, and an animation at 100 shows it at 104.
    frameOffsetX = shown.x - first.x;
    frameOffsetY = shown.y - first.y;
    shown.setScale(scale);
    // Read after the scaling, so the animation's size follows the frame as shown.
    width = shown.width;
    height = shown.height;
    return currentFrameIndex;
}

bool Animation::advance()
{
    const int count = frameCount();
    if (count == 0) {
        return false;
    }
    // A single run that stands on its last frame for the direction stays there.
    if (playMode == once &&
        ((currentFrameIndex == 0 && direction < 0) || (currentFrameIndex == count - 1 && direction > 0))) {
        return false;
    }
    int c = currentFrameIndex + direction;
    bool moved = true;
    if (c < 0) {
        // Reached only with steps larger than one, as the test above ends single steps: from frame
        // 1, a direction of -2 lands on -1 and is held at 0.
        if (playMode == once) {
            c = 0;
            moved = false;
        } else if (playMode == loop) {
            c = count - 1;
        } else {
            const int old = direction;
            direction = -direction;
            // The end frame is not shown twice: from frame 0 with direction -1 the next is 1.
            c = -old;
        }
    } else if (c >= count) {
        if (playMode == once) {
            c = count - 1;
            moved = false;
        } else if (playMode == loop) {
            c = 0;
        } else {
            direction = -direction;
            // With 4 frames, frame 3 is followed by 4 - 1 - 1 = 2.
            c = count + direction - 1;
        }
    }
    // With a single frame the turn at the upper end gives -1, which would otherwise wrap.
    setFrame(std::max(c, 0));
    return moved;
}

double Animation::setScale(double percent)
{
    Graphic::setScale(percent);
    // Hands the new scale to the shown image and renews the size; the other frames get it when
    // setFrame reaches them.
    setFrame(currentFrameIndex);
    return scale;
}

void Animation::setHitMode(int mode, bool needsVisible)
{
    hitMode = mode;
    hitNeedsVisible = needsVisible;
    // Frames loaded later get the mode from addFrame.
    for (Kestrum::Node* node = frames.firstChild; node != nullptr; node = node->next) {
        static_cast<Image*>(node->payload)->setHitMode(mode, needsVisible);
    }
}

// The caller must put oldX and oldY back after use, or the next setFrame would work out wrong
// offsets from the moved image.
void Animation::placeShownFrame(Image& shown, int& oldX, int& oldY) const
{
    oldX = shown.x;
    oldY = shown.y;
    if (scale == 100.0) {
        shown.x = x + frameOffsetX;
        shown.y = y + frameOffsetY;
    } else {
        // The scale is a percentage and the result is cut toward zero: an offset of 5 at 50
        // percent becomes 2.
        shown.x = x + static_cast<int>(scale * frameOffsetX * 0.01);
        shown.y = y + static_cast<int>(scale * frameOffsetY * 0.01);
    }
}

bool Animation::hitTest(int px, int py)
{
    if (frameCount() == 0) {
        return false;
    }
    Image& shown = *frame(-1);
    int oldX = 0;
    int oldY = 0;
    placeShownFrame(shown, oldX, oldY);
    const bool hit = shown.hitTest(px, py);
    shown.x = oldX;
    shown.y = oldY;
    return hit;
}

void Animation::chooseTimedFrame()
{
    const int count = frameCount();
    // A rate outside 1..1000 would make the frame period 0.
    const auto period = static_cast<std::uint32_t>(1000 / std::clamp(frameRate, 1, 1000));
    // Unsigned: before a delayed start the elapsed time is huge.
    const std::uint32_t elapsed = static_cast<std::uint32_t>(frameTime()) - static_cast<std::uint32_t>(startTime);
    // Counts whole frame periods since the start; at 25 frames a second a period is 40 ms, so 100
    // ms gives 2. The huge value before a delayed start lies beyond the ranges that once and
    // pingPong accept, so these keep the current frame.
    const std::uint32_t n = elapsed / period;
    const auto frames32 = static_cast<std::uint32_t>(count);
    const int last = count - 1;
    // Stays -1 when the run is over or the direction is 0, and the current frame is then kept.
    int chosen = -1;
    switch (playMode) {
    case once:
        if (n < frames32) {
            chosen = direction > 0 ? static_cast<int>(n) : direction < 0 ? last - static_cast<int>(n) : -1;
        }
        break;
    case loop: {
        const int k = static_cast<int>(n % frames32);
        chosen = direction > 0 ? k : direction < 0 ? last - k : -1;
        break;
    }
    case pingPong:
        // One trip there and back, then it rests. With 4 frames going forward, steps 0 to 3 show 0
        // to 3 and steps 4 to 7 show 3 to 0; a negative direction swaps the halves.
        if (n < 2 * frames32) {
            const int k = static_cast<int>(n % frames32);
            const bool forward = (direction > 0) == (n < frames32);
            chosen = direction == 0 ? -1 : forward ? k : last - k;
        }
        break;
    default:
        break;
    }
    if (chosen >= 0) {
        setFrame(chosen);
    }
}

void Animation::draw()
{
    if (frameCount() == 0) {
        return;
    }
    // Without a start time the frame is whatever advance or setFrame left.
    if (startTime != 0) {
        chooseTimedFrame();
    }
    Image& shown = *frame(-1);
    int oldX = 0;
    int oldY = 0;
    placeShownFrame(shown, oldX, oldY);
    shown.draw();
    shown.x = oldX;
    shown.y = oldY;
}

void Animation::addFrame(Image* image)
{
    image->load();
    image->setHitMode(hitMode, false);
    image->opacity = opacity;
    // Replaces the false given to setHitMode above with the animation's own setting.
    image->hitNeedsVisible = hitNeedsVisible;
    frames.addChild(nullptr, image);
}

void Animation::load()
{
    frameOffsetX = 0;
    frameOffsetY = 0;
    frames.clear();
    if (hasNamedFrames()) {
        for (Kestrum::Node* node = frameNames.firstChild; node != nullptr; node = node->next) {
            addFrame(new Image(node->name()));
        }
    } else {
        int digits = 0;
        // Two digits are tried first, then three, then one; the first width for which number 1
        // exists holds for the whole sequence.
        for (int tried : {2, 3, 1}) {
            if (resourceExists(numbered(name(), tried, 1))) {
                digits = tried;
                break;
            }
        }
        if (digits == 0) {
            if (!resourceExists(name())) {
                fatal("Animation %s does not exist.", name());
            }
            addFrame(new Image(name()));
        } else {
            addFrame(new Image(numbered(name(), digits, 1).c_str()));
            // Each frame added raises the count, which gives the next number. The first gap ends
            // the sequence: with 01, 02 and 04 only two frames are loaded.
            for (std::string next = numbered(name(), digits, 2); resourceExists(next);
                 next = numbered(name(), digits, frameCount() + 1)) {
                addFrame(new Image(next.c_str()));
            }
        }
    }
    placeFromFirstFrame();
}

void Animation::placeFromFirstFrame()
{
    currentFrameIndex = 0;
    if (frameCount() == 0) {
        return;
    }
    const Image& first = *frame(0);
    x = first.x;
    y = first.y;
    depth = first.depth;
    width = first.width;
    height = first.height;
    // The natural size is taken before setFrame applies the scale to the image.
    naturalWidth = first.width;
    naturalHeight = first.height;
    setFrame(0);
}

// The names stay, so load can build the frames again; until then draw and hitTest do nothing.
void Animation::unload() { frames.clear(); }

} // namespace Ombrel
