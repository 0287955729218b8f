/*
 * Runs the test scene by registering the engine managers, then handing WinMain to the platform's
 * program runner.
 */
#include "engine/core/engine_managers.h"
#include "engine/core/stage.h"

#include <platform/program.h>

namespace {

int startTestScene(const char* commandLine) { return WinMain(nullptr, nullptr, commandLine, 1); }

} // namespace

int main(int argc, char** argv)
{
    Ombrel::registerEngineManagers();
    return plat::runProgram(argc, argv, startTestScene);
}
