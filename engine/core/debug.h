#pragma once
#include <cstdarg>

namespace Ombrel {

// Formats the message (printf conventions, at most 799 characters) and throws it
// as std::runtime_error. Every unrecoverable error goes through here.
[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes one debugger-output message: "\n", the text (at most 4095 characters), "\n".
void debugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void debugPrintArgs(const char* format, std::va_list args) __attribute__((format(printf, 1, 0)));

void sleepMs(unsigned ms);

} // namespace Ombrel
