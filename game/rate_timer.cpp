/*
 * Nothing is counted up here: each reading comes from the engine clock, and each change recomputes
 * offset_ to suit.
 */
#include "game/rate_timer.h"

#include "engine/core/stage.h"

float RateTimer::value() const { return Ombrel::nowSeconds() * rate_ + offset_; }

void RateTimer::setRate(float r)
{
    // Taken under the old rate: at time 10, rate 1 and offset -4 read 6, so a new rate of 0 needs
    // offset 6.
    const float v = value();
    rate_ = r;
    offset_ = v - Ombrel::nowSeconds() * r;
}

void RateTimer::restart()
{
    offset_ = -Ombrel::nowSeconds() * rate_;
    setRate(1.0f);
}

void RateTimer::start(float r, float from)
{
    rate_ = r;
    setValue(from);
}

int RateTimer::elapsedMs() const { return static_cast<int>(value() * 1000.0f); }

void RateTimer::setValue(float seconds) { offset_ = seconds - Ombrel::nowSeconds() * rate_; }

void RateTimer::zero() { setValue(0.0f); }

void RateTimer::stop()
{
    rate_ = 0.0f;
    offset_ = 0.0f;
}
