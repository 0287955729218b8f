#include "game/countdown_clock.h"

#include <climits>

namespace {
// Frames 1 to 15 are shown for the level's time each; the rest close quickly.
constexpr int timedFrames = 15;
}

Clock::Clock()
{
    resetWait();
}

void Clock::start(int value)
{
    resetWait();
    done = 0;
    animation.setFrame(0);
    // In 64 bits: a time from the level data of any size gives a step without overflow.
    const long long step = static_cast<long long>(value) * 1000 / 25;
    stepMs = step > INT_MAX ? INT_MAX : step < INT_MIN ? INT_MIN : static_cast<int>(step);
}

Ombrel::TaskBody Clock::run()
{
    co_await sleep(1);
    for (;;) {
        if (done) {
            co_await sleep(100);
            continue;
        }
        if (animation.currentFrame() < timedFrames) {
            animation.playMode = Ombrel::Animation::once;
            animation.direction = 1;
            animation.advance();
            if (animation.frameCount() > 0) {
                progress = (static_cast<float>(animation.currentFrame()) + 1.0f) /
                           static_cast<float>(animation.frameCount());
            }
            co_await sleep(stepMs);
            co_await sleep(100);
            continue;
        }
        animation.playMode = Ombrel::Animation::once;
        animation.direction = 1;
        if (!animation.advance()) {
            done = 1;
            continue;
        }
        co_await sleep(200);
    }
}
