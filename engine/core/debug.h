#pragma once
#include <cstdarg>
#include <cstdint>
#include <stdexcept>

namespace Ombrel {

// An unrecoverable error: its message, and the system error of the call whose
// failure it reports (0 when it reports no failed system call). The fatal box
// puts that system error's text first.
class FatalError : public std::runtime_error {
public:
    FatalError(const char* message, std::uint32_t code) : std::runtime_error(message), systemError(code) {}
    std::uint32_t systemError;
};

// Formats the message (printf conventions, at most 799 characters) and throws it
// as a FatalError (a std::runtime_error). Every unrecoverable error goes through here.
[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for the failure of the system call made last: the error it recorded
// goes with the message.
[[noreturn]] void fatalAfterSystemCall(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes one debugger-output message: "\n", the text (at most 4095 characters), "\n".
void debugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void debugPrintArgs(const char* format, std::va_list args) __attribute__((format(printf, 1, 0)));

void sleepMs(unsigned ms);

} // namespace Ombrel
