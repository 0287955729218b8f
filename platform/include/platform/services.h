#pragma once
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/debug.h"
#include "platform/dialog_window.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/drives.h"
#include "platform/file_system.h"
#include "platform/instance.h"
#include "platform/movie.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/user_folders.h"
#include "platform/window.h"

namespace plat {

// The platform services in use. A backend fills this in and installs it before
// the engine runs; the engine reaches the operating system only through it.
struct Services {
    Clock* clock = nullptr;
    Process* process = nullptr;
    SingleInstance* instance = nullptr;
    DriveTable* drives = nullptr;
    Window* window = nullptr;
    Events* events = nullptr;
    Dialogs* dialogs = nullptr;
    Debug* debug = nullptr;
    FileSystem* files = nullptr;
    Audio* audio = nullptr;
    Display* display = nullptr;
    TextService* text = nullptr;
    MovieService* movies = nullptr;
    UserFolders* folders = nullptr;
    DialogWindows* dialogWindows = nullptr;
    Links* links = nullptr;
    Registry* registry = nullptr;
};

void install(const Services& services);
void uninstall();
bool installed();

// Each aborts with a message when no backend has been installed.
Clock& clock();
Process& process();
SingleInstance& instance();
DriveTable& drives();
Window& window();
Events& events();
Dialogs& dialogs();
Debug& debug();
FileSystem& files();
Audio& audio();
Display& display();
TextService& text();
MovieService& movies();
UserFolders& userFolders();
DialogWindows& dialogWindows();
Links& links();
Registry& registry();

} // namespace plat
