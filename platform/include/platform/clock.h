#pragma once
#include <cstdint>

namespace plat {

using Millis = std::uint32_t;

// The system timer. Milliseconds since the process started plus a non-zero base,
// so a reading is never 0 (the engine uses 0 to mean "not yet").
class Clock {
public:
    virtual ~Clock() = default;
    virtual Millis milliseconds() = 0;
    virtual void sleep(Millis ms) = 0;
    // Called once at the start of every stage tick. The headless clock advances by
    // its frame step here; the real clock does nothing.
    virtual void beginFrame() {}
};

} // namespace plat
