#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// The debugger output and the last system error.
class Debug {
public:
    virtual ~Debug() = default;
    // One piece of debugger output, written as it is.
    virtual void output(std::string_view text) = 0;
    // The error code of the last failed platform call, 0 when none.
    virtual std::uint32_t lastError() = 0;
    virtual void setLastError(std::uint32_t code) = 0;
    // The system's text for an error code, "" for 0.
    virtual std::string errorText(std::uint32_t code) = 0;
};

} // namespace plat
