/*
 * Gives a steady millisecond clock whose readings start from a base mixed out of the start times
 * and skip 0, and a sleep that signals do not cut short.
 */
#include "platform/real/posix.h"

#include <cerrno>
#include <ctime>

namespace plat::real {
namespace {

std::uint64_t nanoseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

// splitmix64: spreads the few changing bits of a time over the whole word.
std::uint64_t mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15u;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

constexpr Millis lowestBase = 1000;
constexpr Millis highestBase = 1u << 20;

} // namespace

Millis clockBase(std::uint64_t seed)
{
    // The + 1 lets highestBase itself come up.
    return lowestBase + static_cast<Millis>(mix(seed) % (highestBase - lowestBase + 1));
}

Millis clockReading(Millis base, std::uint64_t elapsedMs)
{
    const auto reading = static_cast<Millis>(base + elapsedMs);
    // Base 1000 after 250 ms reads 1250; a sum that comes to 0 reads 1.
    return reading == 0 ? 1 : reading;
}

// base_ is computed from startNs_, so the class must declare startNs_ first.
MonotonicClock::MonotonicClock()
    : startNs_(nanoseconds(CLOCK_MONOTONIC))
    , base_(clockBase(startNs_ ^ nanoseconds(CLOCK_REALTIME)))
{
}

Millis MonotonicClock::milliseconds()
{
    return clockReading(base_, (nanoseconds(CLOCK_MONOTONIC) - startNs_) / 1000000u);
}

void MonotonicClock::sleep(Millis ms)
{
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // nanosleep leaves the unslept time in left, so an interrupted wait resumes with the rest.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

} // namespace plat::real
