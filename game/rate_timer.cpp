#include "game/rate_timer.h"

#include "engine/core/stage.h"

float RateTimer::value() const { return Ombrel::nowSeconds() * rate + offset; }

void RateTimer::setRate(float r)
{
    const float v = value();
    rate = r;
    offset = v - Ombrel::nowSeconds() * r;
}

void RateTimer::restart()
{
    offset = -Ombrel::nowSeconds() * rate;
    setRate(1.0f);
}

int RateTimer::elapsedMs() const { return static_cast<int>(value() * 1000.0f); }

void RateTimer::setValue(float seconds) { offset = seconds - Ombrel::nowSeconds() * rate; }

void RateTimer::zero() { setValue(0.0f); }

void RateTimer::stop()
{
    rate = 0.0f;
    offset = 0.0f;
}
