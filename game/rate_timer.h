#pragma once

// A reading in seconds that runs at a rate against the engine's frame time:
// value = nowSeconds × rate + offset. Every timer of one frame agrees, and none
// advances while the program is inactive. Owners change it through its
// operations only.
class RateTimer {
public:
    // Reads nowSeconds × rate + offset: a timer built while the frame time is 0
    // reads offset then. The default holds at 0.
    constexpr explicit RateTimer(float rate = 0.0f, float offset = 0.0f) : rate_(rate), offset_(offset) {}

    float value() const;
    // Changes the rate keeping the value: 0 holds it, 1 lets it run on from there.
    void setRate(float r);
    // The value 0 now, running at rate 1.
    void restart();
    // The value `from` now, running at rate r from there.
    void start(float r, float from = 0.0f);
    // The value in milliseconds, truncated toward zero.
    int elapsedMs() const;
    // The value set to the given seconds now, the rate kept.
    void setValue(float seconds);
    // The value put back to 0 now, the rate kept.
    void zero();
    // Held at 0: rate 0, offset 0.
    void stop();

private:
    float rate_;        // timer seconds per second of engine time
    float offset_;      // seconds
};
