#pragma once

namespace plat {

// Installs the backend that the environment chooses (ZIB_PLATFORM=headless for the
// scripted one, else the real one), calls body with the command line (the
// arguments joined by blanks) and returns its status.
int runProgram(int argc, char** argv, int (*body)(const char* commandLine));

} // namespace plat
