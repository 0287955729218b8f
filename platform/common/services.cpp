/*
 * Holds the one table of service pointers that the platform accessors read. A backend fills it
 * with install, callers then reach each service through its accessor, and uninstall empties it
 * again. An accessor used outside that span ends the program.
 */
#include "platform/services.h"

#include <cstdio>
#include <cstdlib>

namespace plat {
namespace {

Services current;

// Hands back a reference, so callers need no null check of their own; a missing service is named
// on stderr before the abort.
template <typename T>
T& need(T* service, const char* what)
{
    if (service == nullptr) {
        std::fprintf(stderr, "platform: no %s service installed\n", what);
        std::abort();
    }
    return *service;
}

} // namespace

// Replaces the whole table, so a pointer left null in the new one drops the service installed
// before.
void install(const Services& services) { current = services; }
void uninstall() { current = Services{}; }
bool installed() { return current.clock != nullptr; }

Clock& clock() { return need(current.clock, "clock"); }
Process& process() { return need(current.process, "process"); }
SingleInstance& instance() { return need(current.instance, "instance"); }
DriveTable& drives() { return need(current.drives, "drive table"); }
Window& window() { return need(current.window, "window"); }
Events& events() { return need(current.events, "events"); }
Dialogs& dialogs() { return need(current.dialogs, "dialogs"); }
Debug& debug() { return need(current.debug, "debug"); }
FileSystem& files() { return need(current.files, "file system"); }
Audio& audio() { return need(current.audio, "audio"); }
Display& display() { return need(current.display, "display"); }
TextService& text() { return need(current.text, "text"); }
MovieService& movies() { return need(current.movies, "movie"); }
UserFolders& userFolders() { return need(current.folders, "user folders"); }
DialogWindows& dialogWindows() { return need(current.dialogWindows, "dialog window"); }
Links& links() { return need(current.links, "link"); }
Registry& registry() { return need(current.registry, "registry"); }

} // namespace plat
