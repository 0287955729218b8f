/*
 * Prepares a Backend for a run as a program, from the command line, the process's folders and the
 * ZIB_ environment variables. The numbers are checked first and the script is loaded last. The
 * first bad setting stops the work with a message in error, and the backend then keeps what was
 * set before it.
 */
#include "platform/headless/program.h"

#include "platform/drive_list.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace plat::headless {
namespace {

std::string executableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return ".";
    }
    // readlink writes no terminating zero, so the length has to be passed on.
    std::string folder(path, static_cast<std::size_t>(length));
    const std::size_t slash = folder.rfind('/');
    // A program directly under the root has its only slash at 0, where substr would give an empty
    // name. Otherwise /opt/demo/run gives /opt/demo.
    return slash == 0 ? "/" : folder.substr(0, slash);
}

bool readNumber(const char* name, Millis& value, std::string& error)
{
    const char* text = std::getenv(name);
    // An unset or empty variable is no error and leaves the value the backend already had.
    if (text == nullptr || *text == 0) {
        return true;
    }
    const std::string_view view(text);
    unsigned long long number = 0;
    const auto result = std::from_chars(view.data(), view.data() + view.size(), number);
    // The whole text must be digits, so 100ms and -5 are refused, and the number must fit the 32
    // bits of Millis.
    if (result.ec != std::errc{} || result.ptr != view.data() + view.size() || number > 0xFFFFFFFFULL) {
        error = std::string(name) + " must be a number of milliseconds";
        return false;
    }
    value = static_cast<Millis>(number);
    return true;
}

} // namespace

bool configureForProgram(Backend& backend, int argc, char** argv, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        backend.arguments.emplace_back(argv[i]);
    }
    backend.programFolder = executableFolder();
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) != nullptr) {
        backend.workingFolder = cwd;
    }
    backend.applyFolderChanges = true;
    backend.exitsThrow = false;
    backend.echoDebug = true;
    backend.echoBoxes = true;

    if (!readNumber("ZIB_RUN_MS", backend.runLimit, error) ||
        !readNumber("ZIB_FRAME_MS", backend.frameStep, error) ||
        !readNumber("ZIB_CLOCK_BASE", backend.clockBase, error)) {
        return false;
    }
    // A clock reading of 0 means "not yet" to the engine, so the base must not allow one at the
    // start.
    if (backend.clockBase == 0) {
        error = "ZIB_CLOCK_BASE must not be 0";
        return false;
    }
    const char* audioOut = std::getenv("ZIB_AUDIO_OUT");
    backend.audio.outputFile = audioOut != nullptr ? audioOut : "";
    backend.audio.capture = !backend.audio.outputFile.empty();
    if (const char* drives = std::getenv("ZIB_DRIVES"); drives != nullptr) {
        backend.driveScans.push_back(parseDriveList(drives));
    }
    if (const char* scriptFile = std::getenv("ZIB_SCRIPT"); scriptFile != nullptr && *scriptFile != 0) {
        std::ifstream in(scriptFile, std::ios::binary);
        if (!in) {
            error = std::string("cannot read the script ") + scriptFile;
            return false;
        }
        std::ostringstream text;
        text << in.rdbuf();
        Script script;
        if (!parseScript(text.str(), script, error)) {
            error = std::string(scriptFile) + ": " + error;
            return false;
        }
        // Reached only when the whole script parsed, so a faulty script never loads in part.
        backend.load(script);
    }
    return true;
}

} // namespace plat::headless
