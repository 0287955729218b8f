#pragma once
#include "platform/headless/backend.h"

#include <string>

namespace plat::headless {

// Prepares a backend for a scripted run of a program: the real program and
// working folders, arguments, debug output and message boxes echoed to standard
// error, exits that end the process, and from the environment:
//   ZIB_SCRIPT    file with the script (docs/headless-script.md)
//   ZIB_RUN_MS    the run ends after this many engine milliseconds
//   ZIB_FRAME_MS  the frame step (default 16)
//   ZIB_DRIVES    folders that stand for discs, "LABEL=FOLDER;..."
//   ZIB_CLOCK_BASE  the clock's reading at the start (default 5000)
//   ZIB_AUDIO_OUT   WAV file for the mixed sound output, written when the device closes
// False with error set when a setting is bad.
bool configureForProgram(Backend& backend, int argc, char** argv, std::string& error);

} // namespace plat::headless
