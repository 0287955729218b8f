/*
 * Tests the platform services built on SDL, which are reached through free functions such as
 * window() and events() while a Backend is alive. One fixture clears the display variables, so
 * that boxes go to standard error. A second one adds SDL's dummy video driver, pushes hand-made
 * SDL events, polls the translated ones and compares them in order. Events handed over by show()
 * land in a shared vector instead, which is cleared before the show under test. The last test
 * wants a real display and is skipped without one.
 */
#include "platform/real/backend.h"

#include "platform/keys.h"
#include "platform/services.h"
#include "scoped_env.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plat::real {
namespace {

char programName[] = "zib";
char sceneName[] = "Main";
// Ends in a null pointer like main's argv, so a count of 2 includes the scene name and a count of
// 1 leaves it out.
char* testArgv[] = {programName, sceneName, nullptr};

// What the window hands over while it is shown.
std::vector<Event> delivered;
void deliver(const Event& event) { delivered.push_back(event); }

// A backend with no display to reach: boxes fall back to standard error.
class NoDisplay : public testing::Test {
protected:
    // As fixture members these outlast the test body, and so any Backend local to it.
    ScopedEnv display_{"DISPLAY", nullptr};
    ScopedEnv wayland_{"WAYLAND_DISPLAY", nullptr};
};

TEST_F(NoDisplay, BackendInstallsEveryServiceWithoutOpeningAWindow)
{
    {
        // The inner scope ends the backend's life, so the check after it sees the services
        // uninstalled.
        Backend backend(2, testArgv);
        ASSERT_TRUE(installed());
        // The program name is dropped: of two argv entries one argument is left.
        EXPECT_EQ(process().arguments(), std::vector<std::string>{"Main"});
        EXPECT_FALSE(window().exists());
        EXPECT_EQ(backend.sdlWindow(), nullptr);
        EXPECT_NE(clock().milliseconds(), 0u);
        Event event;
        EXPECT_FALSE(events().poll(event));
    }
    EXPECT_FALSE(installed());
}

// A static object whose destructor must not run once a library has called exit()
// in the middle of a run.
struct ExitWitness {
    // Leaves through _Exit() with 3, so a static destructor that does run turns up as a wrong exit
    // code in the tests below.
    ~ExitWitness()
    {
        if (armed) {
            std::fputs("static destructor ran\n", stderr);
            std::_Exit(3);
        }
    }
    // Set only in the child process of the exit test, so the destructor stays quiet when the test
    // program itself ends.
    bool armed = false;
};
ExitWitness exitWitness;

TEST_F(NoDisplay, AnExitInTheMiddleOfARunEndsItWithoutStaticDestructors)
{
    // exit(0) is called with a live backend, yet the expected code is 1: the run is cut short
    // before the witness could turn it into 3.
    EXPECT_EXIT(
        {
            Backend backend(2, testArgv);
            exitWitness.armed = true;
            std::exit(0);   // as Xlib does when the X server goes away
        },
        testing::ExitedWithCode(1), "");
    // After the backend has gone an exit is an ordinary one.
    EXPECT_EXIT(
        {
            { Backend backend(2, testArgv); }
            std::exit(5);
        },
        testing::ExitedWithCode(5), "");
}

TEST_F(NoDisplay, BoxesGoToStandardErrorWithTheSafeAnswer)
{
    struct Case {
        const char* name;
        Buttons buttons;
        BoxIcon icon;
        Answer answer;
    };
    // The expected answer is Cancel where there is such a button, No where there is not, and Ok
    // when it is the only one.
    const Case cases[] = {
        {"ok", Buttons::Ok, BoxIcon::None, Answer::Ok},
        {"retry or cancel", Buttons::RetryCancel, BoxIcon::Error, Answer::Cancel},
        {"yes or no", Buttons::YesNo, BoxIcon::Question, Answer::No},
    };
    Backend backend(1, testArgv);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing afresh for each case keeps one box's text from satisfying the check on the
        // next.
        testing::internal::CaptureStderr();
        // "Вставьте диск" and "Зиб" in code page 1251.
        const Answer answer = dialogs().messageBox("\xC2\xF1\xF2\xE0\xE2\xFC\xF2\xE5 \xE4\xE8\xF1\xEA", "\xC7\xE8\xE1",
                                                   c.buttons, c.icon, false);
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer);
        // The text went in as code page 1251 and is looked for in UTF-8, so bytes copied unchanged
        // would not match.
        EXPECT_NE(written.find("Зиб"), std::string::npos) << written;
        EXPECT_NE(written.find("Вставьте диск"), std::string::npos) << written;
    }
}

TEST_F(NoDisplay, WindowCannotBeCreated)
{
    // SDL can drive the graphics devices directly, without either display variable, and create()
    // might then succeed.
    if (std::filesystem::exists("/dev/dri")) {
        GTEST_SKIP() << "SDL may reach a display through /dev/dri";
    }
    // A driver inherited from the caller, such as dummy, would let the window open.
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    ScopedEnv debugOutput("ZIB_DEBUG", "1");
    Backend backend(1, testArgv);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(window().create("zib", 640, 480));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no display"), std::string::npos);
    EXPECT_FALSE(window().exists());
}

// SDL's dummy video driver: a window without a display, fed with SDL events by hand.
// Its desktop is 1024×768, so a 640×480 stage is scaled by 1.6 without borders.
class DummyWindow : public NoDisplay {
protected:
    // Runs once all members exist, so the environment is in place before the backend is built;
    // hence the optional.
    void SetUp() override
    {
        backend_.emplace(1, testArgv);
        ASSERT_TRUE(window().registerClass("zib"));
        ASSERT_TRUE(window().create("\xC7\xE8\xE1", 640, 480));
        delivered.clear();
        window().show(deliver);
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(backend_->sdlWindow(), &width, &height);
        // The pointer tests' numbers hold for this desktop size alone. A failed ASSERT here keeps
        // the test body from running.
        ASSERT_EQ(width, 1024);
        ASSERT_EQ(height, 768);
        id_ = SDL_GetWindowID(backend_->sdlWindow());
    }
    void TearDown() override
    {
        // Puts back the modifiers that some tests set in SDL's global state.
        SDL_SetModState(KMOD_NONE);
        // Ends the backend while the environment still names the dummy driver.
        backend_.reset();
    }

    // Polls until nothing is left and keeps the order. Tests also call it first, to throw away
    // whatever showing the window queued.
    std::vector<Event> drain()
    {
        std::vector<Event> taken;
        Event event;
        while (events().poll(event)) {
            taken.push_back(event);
        }
        return taken;
    }
    void push(SDL_Event event)
    {
        // SDL returns 0 for an event that a filter dropped and -1 for an error, so both fail here.
        // The ASSERT leaves only push(); the calling test goes on.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    // The modifiers travel inside the event and do not change SDL_GetModState(); tests that need
    // that state set it themselves.
    void key(Uint32 type, SDL_Keycode keycode, SDL_Scancode scancode, Uint16 mod = KMOD_NONE)
    {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = id_;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        // SDL_Keysym takes the scancode first, the reverse of this function's parameters.
        event.key.keysym = SDL_Keysym{scancode, keycode, mod, 0};
        push(event);
    }
    void text(const char* utf8)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = id_;
        // The event was zeroed and the last byte is not written, so the text stays terminated;
        // longer text is cut.
        std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
        push(event);
    }
    // Takes window pixels, not stage pixels; buttons is a mask such as SDL_BUTTON_LMASK, whereas
    // button() takes a button number.
    void motion(int x, int y, Uint32 buttons = 0)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = id_;
        event.motion.x = x;
        event.motion.y = y;
        event.motion.state = buttons;
        push(event);
    }
    void button(Uint32 type, Uint8 which, int x, int y)
    {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = id_;
        event.button.button = which;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
        push(event);
    }
    // Announces a change without making it: SDL's own window state stays as it was.
    void windowEvent(SDL_WindowEventID what)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = id_;
        event.window.event = static_cast<Uint8>(what);
        push(event);
    }

    // Declared ahead of backend_, so it is also destroyed after it.
    ScopedEnv driver_{"SDL_VIDEODRIVER", "dummy"};
    ScopedEnv windowed_{"ZIB_WINDOWED", nullptr};
    std::optional<Backend> backend_;
    // Id of the window made in SetUp(), carried by the events the helpers build; a window created
    // later in a test has its own.
    Uint32 id_ = 0;
};

// code stays 0 for kinds listed without one, such as Quit, and is compared there too.
struct Expected {
    EventKind kind;
    int code = 0;
};

void expectKinds(const std::vector<Event>& taken, const std::vector<Expected>& expected)
{
    // Leaves before the loop on a mismatch, which keeps both indexes in range.
    ASSERT_EQ(taken.size(), expected.size());
    for (std::size_t i = 0; i < taken.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(taken[i].kind, expected[i].kind);
        EXPECT_EQ(taken[i].code, expected[i].code);
    }
}

TEST_F(DummyWindow, ShowingActivatesOnceAndDestroyingIsIdempotent)
{
    // SetUp() has already shown the window, so its one activation is here.
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].kind, EventKind::Activation);
    EXPECT_TRUE(delivered[0].active);
    window().show(deliver);
    EXPECT_EQ(delivered.size(), 1u);
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    // No drain() came before, so this also covers whatever SDL queued by itself while the window
    // was shown.
    EXPECT_TRUE(drain().empty());
    EXPECT_NE(backend_->sdlRenderer(), nullptr);

    window().destroy();
    EXPECT_FALSE(window().exists());
    EXPECT_EQ(backend_->sdlWindow(), nullptr);
    window().destroy();
    EXPECT_FALSE(window().exists());

    // A new window can follow a destroyed one under the same backend, without registering the
    // class again.
    ASSERT_TRUE(window().create("zib", 640, 480));
    EXPECT_TRUE(window().exists());
}

TEST_F(DummyWindow, KeysBecomeVirtualKeysAndCharacters)
{
    drain();
    key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A);
    text("a");
    key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A);
    key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN);
    key(SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    key(SDL_KEYDOWN, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
    key(SDL_KEYDOWN, SDLK_TAB, SDL_SCANCODE_TAB);
    key(SDL_KEYDOWN, SDLK_UP, SDL_SCANCODE_UP);
    // One text event with two characters gives two Char events in code page 1251: 0xE6 and 0xA8.
    text("жЁ");
    // Return, Escape, Backspace and Tab give their control characters from the key-down alone, as
    // no text was pushed for them. The letter gets its character from the text event, and Up gets
    // none.
    expectKinds(drain(), {{EventKind::KeyDown, vk::KeyA},
                          {EventKind::Char, 'a'},
                          {EventKind::KeyUp, vk::KeyA},
                          {EventKind::KeyDown, vk::Return},
                          {EventKind::Char, 13},
                          {EventKind::KeyDown, vk::Escape},
                          {EventKind::Char, 27},
                          {EventKind::KeyDown, vk::Back},
                          {EventKind::Char, 8},
                          {EventKind::KeyDown, vk::Tab},
                          {EventKind::Char, 9},
                          {EventKind::KeyDown, vk::Up},
                          {EventKind::Char, 0xE6},
                          {EventKind::Char, 0xA8}});
}

// The space bar is both a key (the arrow-key services see its key-down) and
// a character (the parking lot starts on the character 32).
TEST_F(DummyWindow, TheSpaceBarGivesAKeyDownAndACharacter)
{
    drain();
    key(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE);
    text(" ");
    key(SDL_KEYUP, SDLK_SPACE, SDL_SCANCODE_SPACE);
    key(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT);
    key(SDL_KEYUP, SDLK_LEFT, SDL_SCANCODE_LEFT);
    // Unlike Return, the space key-down makes no character of its own; otherwise 32 would arrive
    // twice.
    expectKinds(drain(), {{EventKind::KeyDown, vk::Space},
                          {EventKind::Char, 32},
                          {EventKind::KeyUp, vk::Space},
                          {EventKind::KeyDown, vk::Left},
                          {EventKind::KeyUp, vk::Left}});
}

TEST_F(DummyWindow, SystemKeysNeverArrive)
{
    drain();
    key(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT);
    key(SDL_KEYDOWN, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT);
    key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_RALT);
    key(SDL_KEYUP, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT);
    // This release carries no modifier, so Alt has to be recognised by the key itself.
    key(SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT);
    key(SDL_KEYDOWN, SDLK_F10, SDL_SCANCODE_F10);
    key(SDL_KEYUP, SDLK_F10, SDL_SCANCODE_F10);
    // A text event has no modifier field, so Alt must come from SDL's global state.
    SDL_SetModState(KMOD_LALT);
    text("x");
    EXPECT_TRUE(drain().empty());
}

TEST_F(DummyWindow, PointerEventsComeInStagePixels)
{
    drain();
    SDL_SetModState(KMOD_LSHIFT);
    motion(512, 384);
    // Only the later of two moves in a row arrives: 16 / 1.6 = 10 and 8 / 1.6 = 5.
    motion(16, 8);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1023, 767);
    // 300 / 1.6 is 187.5 and comes out as 187, so positions are rounded down.
    motion(400, 300, SDL_BUTTON_LMASK);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 400, 300);
    // The middle button gives no event, so the right button's press comes next in the list.
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 400, 300);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 800, 600);
    button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 800, 600);
    motion(5000, -50);

    struct Pointer {
        const char* name;
        EventKind kind;
        int x;
        int y;
        bool leftHeld;
    };
    // leftHeld is the state after the event: true on the press itself, false on the release.
    const Pointer expected[] = {
        {"two moves are one", EventKind::MouseMove, 10, 5, false},
        {"left down at the far corner", EventKind::LeftDown, 639, 479, true},
        {"drag", EventKind::MouseMove, 250, 187, true},
        {"left up", EventKind::LeftUp, 250, 187, false},
        {"right down", EventKind::RightDown, 500, 375, false},
        {"right up", EventKind::RightUp, 500, 375, false},
        {"outside the window is clamped", EventKind::MouseMove, 639, 0, false},
    };
    const std::vector<Event> taken = drain();
    ASSERT_EQ(taken.size(), std::size(expected));
    for (std::size_t i = 0; i < taken.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(taken[i].kind, expected[i].kind);
        EXPECT_EQ(taken[i].x, expected[i].x);
        EXPECT_EQ(taken[i].y, expected[i].y);
        EXPECT_EQ(taken[i].leftHeld, expected[i].leftHeld);
        EXPECT_TRUE(taken[i].shift);
        EXPECT_FALSE(taken[i].ctrl);
    }
}

TEST_F(DummyWindow, ActivationReportsChangesOnly)
{
    drain();
    // Six events hold two changes. The window is active already, so this gain is dropped;
    // minimizing adds nothing to the loss, restoring and regaining focus make one activation, and
    // moving is ignored.
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    windowEvent(SDL_WINDOWEVENT_MOVED);
    const std::vector<Event> taken = drain();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].kind, EventKind::Activation);
    EXPECT_FALSE(taken[0].active);
    EXPECT_EQ(taken[1].kind, EventKind::Activation);
    EXPECT_TRUE(taken[1].active);
}

TEST_F(DummyWindow, OurOwnBoxDoesNotDeactivate)
{
    drain();
    // Queued before the box opens but not polled until it has closed, when it counts as the box's
    // doing and is dropped.
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    testing::internal::CaptureStderr();
    EXPECT_EQ(dialogs().messageBox("text", "caption", Buttons::Ok, BoxIcon::Error, true), Answer::Ok);
    // The text is not needed, but the capture has to be ended before another can start.
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(drain().empty());

    // The exception ends with the box: a later loss is reported again.
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    const std::vector<Event> after = drain();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_FALSE(after[0].active);
}

TEST_F(DummyWindow, OwnedBoxLeavesFullScreen)
{
    // Without this the last check would also pass for a window that was never full screen.
    ASSERT_NE(SDL_GetWindowFlags(backend_->sdlWindow()) & SDL_WINDOW_FULLSCREEN, 0u);
    testing::internal::CaptureStderr();
    dialogs().messageBox("text", "caption", Buttons::Ok, BoxIcon::Error, true);
    testing::internal::GetCapturedStderr();
    // Read after the box has closed, so the window is not put back to full screen by then.
    EXPECT_EQ(SDL_GetWindowFlags(backend_->sdlWindow()) & SDL_WINDOW_FULLSCREEN, 0u);
}

TEST_F(DummyWindow, ClosingGivesOneDestroyed)
{
    drain();
    windowEvent(SDL_WINDOWEVENT_CLOSE);
    // SDL follows the closing of its last window with a quit event, so the pair must count as one.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    expectKinds(drain(), {{EventKind::Destroyed}});
    // The event only reports the wish to close; the window stays until destroy().
    EXPECT_TRUE(window().exists());
}

TEST_F(DummyWindow, DiscardDropsInputButKeepsTheRest)
{
    drain();
    key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN);
    motion(10, 10);
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10);
    text("q");
    // The focus loss sits between input events and still survives, ahead of the quit posted
    // afterwards.
    events().discardInput();
    events().postQuit();
    expectKinds(drain(), {{EventKind::Activation}, {EventKind::Quit}});
}

TEST_F(DummyWindow, WaitReturnsOnceSomethingIsQueued)
{
    drain();
    events().postQuit();
    // wait() leaves the event in the queue for drain(). If it missed the event, the test would
    // hang rather than fail.
    events().wait();
    expectKinds(drain(), {{EventKind::Quit}});

    key(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE);
    events().wait();
    expectKinds(drain(), {{EventKind::KeyDown, vk::Space}});
}

TEST_F(DummyWindow, PointerPositionStaysOnTheStage)
{
    // -1 lies outside both ranges, so a call that leaves the variables alone fails.
    int x = -1;
    int y = -1;
    events().pointerPosition(x, y);
    EXPECT_GE(x, 0);
    EXPECT_LT(x, 640);
    EXPECT_GE(y, 0);
    EXPECT_LT(y, 480);
    EXPECT_FALSE(events().keyHeld(vk::Shift));
}

// Uses no fixture, so the caller's DISPLAY stays in place.
TEST(RealDisplay, WindowOpensAndRunsItsQueue)
{
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no DISPLAY";
    }
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    Backend backend(1, testArgv);
    ASSERT_TRUE(window().create("\xC7\xE8\xE1", 640, 480));
    delivered.clear();
    window().show(deliver);
    ASSERT_NE(backend.sdlWindow(), nullptr);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_TRUE(delivered[0].active);
    Event event;
    events().postQuit();
    bool quit = false;
    // A real display may queue other events ahead of the quit; they are skipped, and an empty
    // queue ends the loop with quit still false.
    while (!quit && events().poll(event)) {
        quit = event.kind == EventKind::Quit;
    }
    EXPECT_TRUE(quit);
    int x = -1;
    int y = -1;
    events().pointerPosition(x, y);
    EXPECT_GE(x, 0);
    EXPECT_LT(x, 640);
    window().destroy();
    EXPECT_FALSE(window().exists());
}

} // namespace
} // namespace plat::real
