#pragma once
#include "engine/graphics/graphic.h"
#include "engine/kestrum/node.h"

namespace Ombrel {

class Image;

// A graphic made of numbered frame images of which one is shown at a time.
// The shown frame is stepped by game code or, while timed playback runs,
// chosen at each draw from the engine time elapsed since startTime.
class Animation : public Graphic {
public:
    enum PlayMode { once = 0, loop = 1, pingPong = 2 };
    static constexpr int defaultFrameRate = 10;

    // Frames found at load by probing the name: name01, name001, name1, or the name alone.
    explicit Animation(const char* name);
    // Explicit frame names, up to a null; the animation's own name stays unset.
    Animation(const char* first, const char* second, ...);
    // The graphic's fields, play mode, direction, current frame and frame rate;
    // no frames until loaded.
    Animation(const Animation& other);
    ~Animation() override;

    const char* className() const override { return "Animation"; }
    Kestrum::Object* clone() const override { return new Animation(*this); }
    int surfaceMode() const override { return lockedPixels; }
    double setScale(double percent) override;
    // Stored here and passed to every frame: the frames hold the masks.
    void setHitMode(int mode, bool needsVisible) override;
    bool hitTest(int px, int py) override;
    void draw() override;
    void load() override;
    void unload() override;

    // Timed playback from now + delayMs.
    void play(int delayMs, int mode);
    int frameCount() const { return frames.children.count; }
    // The frame at index modulo the count; a negative index is the current frame.
    // Needs at least one frame.
    Image* frame(int index) const;
    int currentFrame() const { return frameCount() > 0 ? currentFrameIndex : -1; }
    // Shows the frame at index modulo the count; -1 without frames.
    int setFrame(int index);
    // One step in direction; false when the step did not move on.
    bool advance();
    // Loads the image and appends it to the frames with the animation's hit mode and opacity.
    void addFrame(Image* image);
    // Takes frame 0's placement and size and shows it.
    void placeFromFirstFrame();

    int currentFrameIndex = 0;
    int frameOffsetX = 0;
    int frameOffsetY = 0;
    Kestrum::Node frames;
    Kestrum::Node frameNames;
    int playMode = once;
    int frameRate = defaultFrameRate;
    int startTime = 0;
    int direction = 1;

private:
    void chooseTimedFrame();
    // Puts the shown frame at the animation's place; returns its old position.
    void placeShownFrame(Image& shown, int& oldX, int& oldY) const;
    bool hasNamedFrames() const { return frameNames.children.count > 0; }
};

} // namespace Ombrel
