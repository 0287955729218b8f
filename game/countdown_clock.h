#pragma once
#include "engine/core/task.h"
#include "engine/graphics/animation.h"

// The countdown of a level: a task that steps the clock picture one frame at a
// time and reports when the level's time has run out. Only the owner activates
// and deactivates it; start() rewinds it to frame 0.
class Clock : public Ombrel::Task {
public:
    Clock();

    const char* className() const override { return "Clock"; }
    Ombrel::TaskBody run() override;

    // Rewinds to frame 0 with value × 40 ms per timed frame; the body starts
    // again from its top at the next scheduler pass. Progress is kept.
    void start(int value);
    bool isDone() const { return done != 0; }

    unsigned char done = 0;
    Ombrel::Animation animation{"ga4dcl_0"};
    int stepMs = 0;
    float progress = 0.0f;
};
