/*
 * Chooses the platform from the environment at start-up and runs the program's body on it. The
 * backend is a local object, so it lives until body has returned; body's result is passed on, and
 * 2 is returned when no backend could be set up.
 */
#include "platform/program.h"

#include "platform/headless/program.h"
#ifdef ZIB_HAVE_REAL_BACKEND
#include "platform/real/backend.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace plat {
namespace {

std::string joinArguments(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += ' ';
        }
        // Nothing is quoted: the arguments "a b" and "c" become "a b c".
        line += argv[i];
    }
    return line;
}

} // namespace

int runProgram(int argc, char** argv, int (*body)(const char* commandLine))
{
    const std::string commandLine = joinArguments(argc, argv);
    const char* choice = std::getenv("ZIB_PLATFORM");
    // Only this exact spelling selects it; unset or different values go on below.
    const bool headless = choice != nullptr && std::strcmp(choice, "headless") == 0;
    if (headless) {
        headless::Backend backend;
        std::string error;
        if (!headless::configureForProgram(backend, argc, argv, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        return body(commandLine.c_str());
    }
#ifdef ZIB_HAVE_REAL_BACKEND
    real::Backend backend(argc, argv);
    return body(commandLine.c_str());
#else
    std::fprintf(stderr, "This build has only the headless platform: set ZIB_PLATFORM=headless.\n");
    return 2;
#endif
}

} // namespace plat
