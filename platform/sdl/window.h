#pragma once
#include "platform/debug.h"
#include "platform/window.h"

#include <SDL.h>

#include <cstdint>
#include <deque>

namespace plat::real {

// The stage window and the program's message queue over SDL. SDL events are pumped
// into a queue of engine events, so that the queue can be filtered and extended.
class SdlWindow final : public Window, public Events {
public:
    explicit SdlWindow(Debug& debug);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    bool registerClass(std::string_view) override { return true; }
    bool create(std::string_view title, int width, int height) override;
    void show(void (*deliver)(const Event& event)) override;
    void destroy() override;
    bool exists() override { return window_ != nullptr; }

    bool poll(Event& event) override;
    void wait() override;
    void discardInput() override;
    void postQuit() override;
    bool keyHeld(int virtualKey) override;
    void pointerPosition(int& x, int& y) override;

    // Asks for the window to be restored when minimised; safe from any thread.
    void requestRestore() const;

    // While one of our message boxes is open, focus changes are not the program's.
    void beginBox() { boxOpen_ = true; }
    void endBox();

    SDL_Window* handle() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    // Counts the times the window's contents were lost to the screen (shown,
    // uncovered, resized): what is on it must then be put there again.
    unsigned repaints() const { return repaints_; }

private:
    void pump();
    void translate(const SDL_Event& event);
    void translateWindowEvent(const SDL_WindowEvent& event);
    void translateKey(const SDL_KeyboardEvent& event, bool down);
    void translateText(const char* text);
    void queuePointer(EventKind kind, int x, int y);
    void queueActivation(bool active);
    void queueDestroyed();
    void presentBlack();

    Debug& debug_;
    std::uint32_t restoreEvent_ = 0;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool shown_ = false;
    bool active_ = false;
    bool destroyedQueued_ = false;
    bool leftHeld_ = false;
    bool boxOpen_ = false;
    unsigned repaints_ = 0;
    std::deque<Event> queue_;
};

} // namespace plat::real
