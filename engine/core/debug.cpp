/*
 * Formats printf-style messages into fixed stack buffers, which cut off longer text, and either
 * throws them as a FatalError or sends them to the debugger output.
 */
#include "engine/core/debug.h"

#include <platform/services.h>

#include <cstdio>
#include <stdexcept>

namespace Ombrel {

void fatal(const char* format, ...)
{
    char message[800];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // The exception keeps its own copy of the text, so the local buffer may go as the stack
    // unwinds.
    throw FatalError(message, 0);
}

void fatalAfterSystemCall(const char* format, ...)
{
    // Read before the formatting, whose own calls could overwrite the recorded error.
    const std::uint32_t code = plat::debug().lastError();
    char message[800];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    throw FatalError(message, code);
}

void debugPrintArgs(const char* format, std::va_list args)
{
    char text[4096];
    std::vsnprintf(text, sizeof text, format, args);
    plat::Debug& debug = plat::debug();
    debug.output("\n");
    debug.output(text);
    debug.output("\n");
}

void debugPrint(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    debugPrintArgs(format, args);
    va_end(args);
}

void sleepMs(unsigned ms) { plat::clock().sleep(ms); }

} // namespace Ombrel
