#pragma once
#include <memory>

struct SDL_Window;
struct SDL_Renderer;

namespace plat::real {

// The platform of the shipped program: POSIX for the system services, SDL2 for the
// window, input and message boxes. Constructing it installs its services and opens
// no window, so it works without a display; destroying it uninstalls them and shuts
// SDL down.
class Backend {
public:
    Backend(int argc, char** argv);
    ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // The stage window and its renderer, for the display; null while there is no window.
    SDL_Window* sdlWindow() const;
    SDL_Renderer* sdlRenderer() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace plat::real
