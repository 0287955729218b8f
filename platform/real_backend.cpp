#include "platform/real/backend.h"

#include "platform/real/posix.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/dialog_window.h"
#include "platform/sdl/dialogs.h"
#include "platform/sdl/display.h"
#include "platform/sdl/window.h"
#include "platform/services.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace plat::real {
namespace {

// Set while a backend is installed. A library that calls exit() in the middle of
// a run (Xlib does when the X server goes away) would otherwise run the static
// destructors of scenes and sounds whose lists were destroyed before them; the
// run ends there and then instead, with status 1.
std::atomic<bool> running{false};

void endRunAtExit()
{
    if (running.load()) {
        std::fflush(nullptr);
        std::_Exit(1);
    }
}

} // namespace

struct Backend::Parts {
    StderrDebug debug;
    MonotonicClock clock;
    PosixProcess process;
    MountedDrives drives;
    SdlWindow window;
    SdlAudio audio;
    // After the window: its texture goes before the window's renderer.
    SdlDisplay display;
    std::unique_ptr<FileSystem> files = makePosixFileSystem();
    std::unique_ptr<TextService> text = makeFreetypeFonts(FontSet::system);
    std::unique_ptr<MovieService> movies = makeFfmpegMovies();
    std::unique_ptr<UserFolders> folders = makeXdgUserFolders();
    SdlDialogWindows dialogWindows{*text, debug};
    SdlDialogs dialogs{window, dialogWindows, *text};
    XdgLinks links{debug};
    // Last, so that its listener thread stops before the window goes.
    LockFileInstance instance;

    Parts(int argc, char** argv)
        : process(argc, argv, debug)
        , window(debug)
        , audio(debug)
        , display(window, debug)
        , instance(debug, [this] { window.requestRestore(); })
    {
    }
};

Backend::Backend(int argc, char** argv)
{
    // SDL's software renderer draws into the window's own surface: by measurement the
    // cheapest way to scale and present the frame on a machine without a GPU, and it
    // starts no threads. Without the second hint, the first window surface would load
    // OpenGL (and its rasteriser threads) only to find out whether to use it instead.
    // The environment's SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION still win.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Only the event queue now: video starts with the window, so that the program runs
    // up to its window (and shows its boxes on standard error) without a display.
    if (SDL_Init(SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "\nSDL: %s\n", SDL_GetError());
    }
    parts_ = std::make_unique<Parts>(argc, argv);
    Services services;
    services.clock = &parts_->clock;
    services.process = &parts_->process;
    services.instance = &parts_->instance;
    services.drives = &parts_->drives;
    services.window = &parts_->window;
    services.events = &parts_->window;
    services.dialogs = &parts_->dialogs;
    services.debug = &parts_->debug;
    services.files = parts_->files.get();
    services.audio = &parts_->audio;
    services.display = &parts_->display;
    services.text = parts_->text.get();
    services.movies = parts_->movies.get();
    services.folders = parts_->folders.get();
    services.dialogWindows = &parts_->dialogWindows;
    services.links = &parts_->links;
    install(services);
    static const bool registered = std::atexit(endRunAtExit) == 0;
    running = registered;
}

Backend::~Backend()
{
    running = false;
    uninstall();
    parts_.reset();
    SDL_Quit();
}

SDL_Window* Backend::sdlWindow() const { return parts_->window.handle(); }
SDL_Renderer* Backend::sdlRenderer() const { return parts_->window.renderer(); }

} // namespace plat::real
