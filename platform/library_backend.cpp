/*
 * Builds the services a library needs inside a host program it did not start, so the arguments
 * come from the kernel instead of main. One Parts object owns every service, and the table given
 * to install holds plain pointers into it, so the table must be withdrawn before Parts goes.
 * Installation runs twice, because creating the registry already needs the debug service.
 * Instance, drives, audio, display, movies and links stay null.
 */
#include "platform/real/library.h"

#include "platform/real/posix.h"
#include "platform/registry.h"
#include "platform/sdl/dialog_window.h"
#include "platform/sdl/dialogs.h"
#include "platform/sdl/window.h"
#include "platform/services.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace plat::real {
namespace {

// The NUL-separated arguments of the running process, its program name first.
std::vector<std::string> commandLine()
{
    std::vector<std::string> arguments;
    std::FILE* file = std::fopen("/proc/self/cmdline", "rbe");
    if (file == nullptr) {
        return arguments;
    }
    std::string text;
    char buffer[4096];
    std::size_t got = 0;
    // Reads until nothing more comes, since files under /proc report no usable size beforehand.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    std::fclose(file);
    std::size_t start = 0;
    while (start < text.size()) {
        // Empty arguments are kept: "a\0\0b\0" gives "a", "" and "b". A last argument without its
        // NUL runs to the end of the text.
        std::size_t end = text.find('\0', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

std::string environmentVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

// Members are built in this order and destroyed in reverse: argv points into arguments, the
// dialogs take references to window, dialogWindows and text, and the registry goes before the
// files it writes through.
struct LibraryBackend::Parts {
    std::vector<std::string> arguments = commandLine();
    std::vector<char*> argv;
    StderrDebug debug;
    MonotonicClock clock;
    PosixProcess process;
    SdlWindow window;
    std::unique_ptr<FileSystem> files = makePosixFileSystem();
    std::unique_ptr<TextService> text = makeFreetypeFonts(FontSet::system);
    SdlDialogWindows dialogWindows{*text, debug};
    SdlDialogs dialogs{window, dialogWindows, *text};
    std::unique_ptr<UserFolders> folders = makeXdgUserFolders();
    std::unique_ptr<Registry> registry;

    static std::vector<char*> pointers(std::vector<std::string>& strings)
    {
        std::vector<char*> result;
        for (std::string& s : strings) {
            result.push_back(s.data());
        }
        // The closing null follows the argv convention and is not counted in the argc passed to
        // process.
        result.push_back(nullptr);
        return result;
    }

    Parts()
        : argv(pointers(arguments))
        , process(static_cast<int>(arguments.size()), argv.data(), debug)
        , window(debug)
    {
    }
};

LibraryBackend::LibraryBackend()
    : parts_(std::make_unique<Parts>())
{
    Services services;
    services.clock = &parts_->clock;
    services.process = &parts_->process;
    services.window = &parts_->window;
    services.events = &parts_->window;
    services.dialogs = &parts_->dialogs;
    services.text = parts_->text.get();
    services.dialogWindows = &parts_->dialogWindows;
    services.debug = &parts_->debug;
    services.files = parts_->files.get();
    services.folders = parts_->folders.get();
    install(services);
    // After the install: reading the file reports its errors through the debug service.
    // Without a home for the file the registry is an empty one in memory.
    const std::string path = registryFilePath(environmentVariable);
    if (path.empty()) {
        parts_->registry = std::make_unique<MemoryRegistry>();
    } else {
        parts_->registry = makeFileRegistry(*parts_->files, path);
    }
    services.registry = parts_->registry.get();
    // The first install passed a null registry; this one supplies it.
    install(services);
}

LibraryBackend::~LibraryBackend()
{
    // Comes first, so that the installed table never points at destroyed services.
    uninstall();
    parts_.reset();
}

} // namespace plat::real
