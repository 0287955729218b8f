/*
 * Runs the program from its entry to its exit. WinMain settles the command line and calls
 * runStage, which claims the single instance, looks for the game disc, creates the window, runs
 * the main loop and shuts down. The loop hands each polled event to windowProc, which passes key
 * and mouse input on through keyEvent and mouseEvent; with no event queued, an active program
 * ticks its managers. Flags and clock values at namespace scope carry the state between these
 * steps. An exception that leaves runStage reaches reportFatal, whose result decides whether
 * WinMain shuts the managers down itself.
 */
#include "engine/core/stage.h"

#include "engine/core/debug.h"
#include "engine/core/reset.h"
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/input/input_events.h"
#include "engine/kestrum/node.h"

#include <platform/keys.h>
#include <platform/services.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace Ombrel {

// Constant-initialised, so a static Stage built in another file can set it before main without
// this definition overwriting it afterwards.
Stage* theStage = nullptr;
void* stageWindow = nullptr;
void* appInstance = nullptr;

unsigned char quitRequested = 0;
unsigned char shuttingDown = 0;
unsigned char aborted = 0;
unsigned char developerMode = 0;
// A request for one discard: the main loop clears it before throwing the queued input away.
unsigned char drainInput = 0;
unsigned char stagePaused = 0;

Kestrum::String discRoot;
Kestrum::String fileDiscRoot;

unsigned char appActive = 0;
int inactiveTotal = 0;
// The engine clock when the program became inactive; 0 means that no inactive span is open.
int inactiveSince = 0;
int currentFrameTime = 0;
int previousFrameTime = 0;
int frameDelta = 0;
float fpsValue = 0;
int fpsFrameCount = 0;
int fpsPeriodStart = 0;

namespace {

// "Please insert the game disc into the CD-ROM drive. If the disc is already in
// the drive, try cleaning it." (code page 1251, as the game has always shown it)
constexpr const char* insertDiscText =
    "\xCF\xEE\xE6\xE0\xEB\xF3\xE9\xF1\xF2\xE2\xE0, \xE2\xF1\xF2\xE0\xE2\xFC\xF2\xE5 \xE4\xE8\xF1\xEA "
    "\xE8\xE3\xF0\xFB \xE2 \xEF\xF0\xE8\xE2\xEE\xE4 \xE4\xEB\xFF \xF7\xF2\xE5\xED\xE8\xFF CD-ROM.\n"
    "\xC5\xF1\xEB\xE8 \xE4\xE8\xF1\xEA \xF3\xE6\xE5 \xED\xE0\xF5\xEE\xE4\xE8\xF2\xF1\xFF \xE2 "
    "\xEF\xF0\xE8\xE2\xEE\xE4\xE5 - \xEF\xEE\xEF\xF0\xEE\xE1\xF3\xE9\xF2\xE5 \xEF\xEE\xF7\xE8\xF1\xF2"
    "\xE8\xF2\xFC \xE5\xE3\xEE.";

// Stands in for the window handle, which the engine only tests for being set.
int windowToken = 0;

// A local static is built at its first use, so a call made during static initialisation finds the
// map ready.
std::map<char, std::string>& driveFolders()
{
    static std::map<char, std::string> folders;
    return folders;
}

// An argument naming a file (a document opened with the program) holds a path separator.
bool holdsPath(const char* commandLine)
{
    return std::strchr(commandLine, '\\') != nullptr || std::strchr(commandLine, '/') != nullptr;
}

// Steps 3 to 8 of the entry: instance, command line, disc, window, loop, shutdown.
void runStage(const char* commandLine)
{
    // A second copy under the same name asks the first to restore itself and leaves before it
    // touches the disc or the window.
    if (!plat::instance().claim(theStage->name.chars())) {
        plat::instance().askToRestore(theStage->name.chars());
        return;
    }

    appInstance = &windowToken;
    if (commandLine[0] != 0) {
        // A command line without a path separator names the scene to start in and also turns on
        // developer mode, in which Escape quits and a missing disc is tolerated.
        theStage->startScene.assign(commandLine);
        developerMode = 1;
    }

    if (theStage->discSpecification.length() > 0) {
        const Kestrum::String& spec = theStage->discSpecification;
        // The label takes slash - 1 characters, so a positive result counts from one. Without a
        // positive result the whole specification is the label and the folder stays empty.
        const int slash = spec.findChar('\\', 0);
        Kestrum::String label = slash > 0 ? Kestrum::String(slash - 1, spec.chars()) : spec;
        Kestrum::String folder = slash > 0 ? spec.substring(slash, 0) : Kestrum::String();
        // The drives are searched again after each Retry, so a disc inserted while the box is open
        // is found. Cancel leaves before a window exists; developer mode goes on with discRoot as
        // it was.
        for (;;) {
            const char letter = findGameDisc(label.chars());
            if (letter != 0) {
                if (slash > 0) {
                    // With letter E and folder setup\game this gives E:\setup\game\. The closing
                    // backslash lets a file name be appended directly.
                    discRoot.format("%c:\\%s\\", letter, folder.chars());
                } else {
                    discRoot.format("%c:\\", letter);
                }
                fileDiscRoot.copyFrom(discRoot);
                break;
            }
            if (developerMode) {
                break;
            }
            const plat::Answer answer = plat::dialogs().messageBox(
                insertDiscText, theStage->name.chars(), plat::Buttons::RetryCancel, plat::BoxIcon::Error, false);
            if (answer != plat::Answer::Retry) {
                return;
            }
        }
    }

    // On failure no manager has been started yet, so there is nothing for shutdownStage to stop.
    if (!createStageWindow()) {
        return;
    }

    runMainLoop();
    shutdownStage();
}

} // namespace

Stage::Stage(const char* stageName, const char* start, const char* discSpec, int w, int h)
    : name(stageName), width(w), height(h), startScene(start), discSpecification(discSpec)
{
    theStage = this;
}

Stage::~Stage()
{
    // A stage constructed later may have taken the pointer over; it is cleared only while it still
    // names this object.
    if (theStage == this) {
        theStage = nullptr;
    }
}

void runMainLoop()
{
    plat::Events& events = plat::events();
    // The flag is tested once per pass, so a quit requested during a tick lets that tick finish
    // for the remaining managers.
    while (!quitRequested) {
        if (drainInput) {
            drainInput = 0;
            events.discardInput();
        }
        plat::Event event;
        if (events.poll(event)) {
            if (event.kind == plat::EventKind::Quit) {
                break;
            }
            // Handling an event ends the pass without a tick, so queued events are worked off
            // before the next frame.
            windowProc(event);
        } else if (appActive) {
            plat::clock().beginFrame();
            theStage->tick();
        } else {
            // An inactive program blocks here instead of spinning. Since appActive starts at 0, no
            // frame runs until an activation event has arrived.
            events.wait();
        }
    }
}

void Stage::tick()
{
    // Sampled once before the managers run, so frameTime and frameDelta stay the same for all of
    // them within the frame.
    updateFrameTime();
    Kestrum::Node& managers = managerList();
    for (Kestrum::Node* node = managers.lastChild; node != nullptr; node = node->prev) {
        auto* manager = static_cast<Service::Manager*>(node->payload);
        // Tested for each manager: when one sets the pause during its tick, those of lower
        // priority get idleTick in the same frame.
        if (stagePaused) {
            manager->idleTick();
        } else {
            manager->tick();
        }
    }
    sleepMs(1);
}

bool Stage::canStart() { return true; }
void Stage::beforeServicesStart() {}
void Stage::afterWindowDestroyed() {}
void Stage::afterServicesStarted() {}
void Stage::shutdownBegin() {}
void Stage::activationChanged() {}
void Stage::afterInputEvent() {}

bool createStageWindow()
{
    // While this flag is set services stay in their lists on deactivation, so it must be clear
    // before any manager starts.
    shuttingDown = 0;
    const char* name = theStage->name.chars();
    plat::Window& window = plat::window();
    if (!window.registerClass(name)) {
        debugPrint("ABORT: RegisterClass %s failed.", name);
        return false;
    }
    if (!window.create(name, theStage->width, theStage->height)) {
        debugPrint("ABORT: CreateWindow %s failed.", name);
        return false;
    }
    stageWindow = &windowToken;

    theStage->beforeServicesStart();
    debugPrint("Services:");
    Kestrum::Node& managers = managerList();
    for (Kestrum::Node* node = managers.firstChild; node != nullptr; node = node->next) {
        auto* manager = static_cast<Service::Manager*>(node->payload);
        debugPrint("%s", manager->name());
        manager->start();
    }
    theStage->afterServicesStarted();
    window.show(windowProc);

    // Comes last because the start scene may need every manager already started.
    goToScene(theStage->startScene.chars());
    return true;
}

void shutdownStage()
{
    theStage->shutdownBegin();
    Kestrum::Node& managers = managerList();
    // The node is read again after stop returns, so a manager must keep its list entry alive
    // through its own stop.
    for (Kestrum::Node* node = managers.lastChild; node != nullptr; node = node->prev) {
        static_cast<Service::Manager*>(node->payload)->stop();
    }
    if (aborted) {
        debugPrint("\nApplication %s Stage_aborted.\n", theStage->name.chars());
    }
    plat::window().destroy();
    stageWindow = nullptr;
    theStage->afterWindowDestroyed();
    // Set only after the managers have stopped and the window is gone: until then services can
    // still leave their lists and nodes can still be deleted.
    shuttingDown = 1;
    Kestrum::noFree = true;
}

void windowProc(const plat::Event& event)
{
    using plat::EventKind;
    switch (event.kind) {
    case EventKind::Destroyed:
        // The posted quit comes back through the queue as a Quit event, which ends runMainLoop.
        plat::events().postQuit();
        break;
    case EventKind::Activation:
        // Runs before the hook, so activationChanged already sees the new appActive and the
        // corrected clock.
        onActivateApp(event.active);
        theStage->activationChanged();
        break;
    case EventKind::KeyDown:
        if (developerMode && event.code == plat::vk::Escape) {
            requestQuit();
        } else {
            keyEvent(event.code, false, true, false);
        }
        break;
    case EventKind::KeyUp: keyEvent(event.code, true, false, false); break;
    case EventKind::Char: keyEvent(event.code, false, false, true); break;
    case EventKind::MouseMove: mouseEvent(event, false, false, true, false); break;
    case EventKind::LeftDown: mouseEvent(event, false, true, false, false); break;
    case EventKind::LeftUp: mouseEvent(event, true, false, false, false); break;
    case EventKind::RightDown: mouseEvent(event, false, true, false, true); break;
    case EventKind::RightUp: mouseEvent(event, true, false, false, true); break;
    case EventKind::None:
    case EventKind::Quit: break;
    }
}

void resetStage()
{
    // Returns the state in this file to its starting values, except theStage, which belongs to the
    // Stage object's lifetime.
    stageWindow = appInstance = nullptr;
    quitRequested = shuttingDown = aborted = developerMode = drainInput = stagePaused = appActive = 0;
    discRoot.clear();
    fileDiscRoot.clear();
    inactiveTotal = inactiveSince = currentFrameTime = previousFrameTime = frameDelta = 0;
    fpsValue = 0;
    fpsFrameCount = fpsPeriodStart = 0;
    driveFolders().clear();
}

void requestQuit() { quitRequested = 1; }
bool isShuttingDown() { return shuttingDown != 0; }
bool isAppActive() { return appActive != 0; }
bool isStagePaused() { return stagePaused != 0; }

namespace {

// The milliseconds from one clock reading to a later one; the clock wraps as the
// system's timer does.
int clockDifference(int from, int to)
{
    // Unsigned subtraction gives the right span across the wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    return static_cast<int>(static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from));
}

} // namespace

int engineClock()
{
    return static_cast<int>(plat::clock().milliseconds() - static_cast<std::uint32_t>(inactiveTotal));
}

int frameTime() { return currentFrameTime; }
// The frame time is an unsigned millisecond count: one past 2^31 is still later.
float nowSeconds()
{
    return static_cast<float>(static_cast<std::int64_t>(static_cast<std::uint32_t>(currentFrameTime))) * 0.001f;
}
float framesPerSecond() { return fpsValue; }

void onActivateApp(bool active)
{
    appActive = active;
    // The sound output holds while the program is inactive, as the engine clock does.
    plat::audio().setPaused(!active);
    if (!active) {
        inactiveSince = engineClock();
    } else if (inactiveSince != 0) {
        // Both readings subtract the same old total, so their difference is just the inactive
        // span. Deactivated at 5000 and activated at 8000, the total grows by 3000 and the engine
        // clock continues from 5000.
        inactiveTotal = static_cast<int>(static_cast<std::uint32_t>(inactiveTotal) +
                                         static_cast<std::uint32_t>(clockDifference(inactiveSince, engineClock())));
        inactiveSince = 0;
    }
}

void updateFrameTime()
{
    previousFrameTime = currentFrameTime;
    currentFrameTime = engineClock();
    // A previous time of 0 stands for no frame yet: the delta is 0 rather than all the time since
    // the clock began, and the rate count starts here.
    if (previousFrameTime == 0) {
        frameDelta = 0;
        fpsPeriodStart = currentFrameTime;
        fpsFrameCount = 0;
    } else {
        frameDelta = clockDifference(previousFrameTime, currentFrameTime);
    }
    ++fpsFrameCount;
    const int passed = clockDifference(fpsPeriodStart, currentFrameTime);
    if (passed >= 1000) {
        // Divides by the time really passed, not a nominal second: 50 frames in 1250 ms give 40.
        // The value then holds until the next period of at least 1000 ms ends.
        fpsValue = static_cast<float>(fpsFrameCount) * 1000.0f / static_cast<float>(passed);
        fpsFrameCount = 0;
        fpsPeriodStart = currentFrameTime;
    }
}

bool reportFatal(const char* format, ...)
{
    // A quit already under way, whether from an earlier report or from requestQuit, suppresses the
    // message, and the caller gets false.
    if (quitRequested) {
        return false;
    }
    // Set before the message box opens, so a further fatal error raised meanwhile returns at once
    // instead of opening a second box.
    quitRequested = 1;

    plat::Debug& debug = plat::debug();
    // Read before the formatting and the dialog below, which could replace the system's last
    // error.
    const std::string systemText = debug.errorText(debug.lastError());
    char text[800] = "";
    if (format != nullptr) {
        std::va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    // Each part is at most 799 characters.
    Kestrum::String message;
    message.format("%.799s%s", systemText.c_str(), text);
    debugPrint("%s", message.chars());

    Kestrum::String caption;
    caption.format("%s aborting...", theStage->name.chars());
    plat::dialogs().messageBox(message.chars(), caption.chars(), plat::Buttons::Ok, plat::BoxIcon::Error,
                               stageWindow != nullptr);

    // An inactive program skips the orderly shutdown and exits with -1. This also covers errors
    // before the first activation, such as one while the managers start.
    if (!appActive) {
        debugPrint("Application aborted!\n");
        shuttingDown = 1;
        plat::process().exitNow(-1);
    }
    // The orderly shutdown that follows runs as after any quit: scenes and their
    // parts still take themselves out of their lists while the managers stop, so
    // nothing is left pointing at what a hook deleted. shutdownStage then sets
    // shuttingDown and noFree.
    quitRequested = 1;
    aborted = 1;
    debugPrint("Application aborted!\n");
    return true;
}

char findGameDisc(const char* label)
{
    for (const plat::Drive& drive : plat::drives().opticalDrives()) {
        // Recorded before the label is compared, so drives passed over are known to driveFolder
        // too; those after the match are not visited.
        driveFolders()[drive.letter] = drive.root;
        if (label == nullptr || Kestrum::compareNoCase(drive.label.c_str(), label) == 0) {
            return drive.letter;
        }
    }
    return 0;
}

const char* driveFolder(char letter)
{
    const auto found = driveFolders().find(letter);
    // The pointer refers to the map's own string: it holds until findGameDisc records that letter
    // again or resetStage clears the map.
    return found != driveFolders().end() ? found->second.c_str() : "";
}

void keyEvent(int code, bool up, bool down, bool character)
{
    // While paused the key is dropped entirely, and afterInputEvent is not called either.
    if (stagePaused) {
        return;
    }
    plat::Events& events = plat::events();
    deliverKeyEvent(code, up, down, character, events.keyHeld(plat::vk::Shift), events.keyHeld(plat::vk::Control));
    theStage->afterInputEvent();
}

void mouseEvent(const plat::Event& event, bool up, bool down, bool moved, bool right)
{
    if (stagePaused) {
        return;
    }
    const int halfWidth = theStage->width / 2;
    const int halfHeight = theStage->height / 2;
    // Moves the origin from the window's corner to its centre: in an 800 by 600 stage, (500, 200)
    // becomes (100, -100).
    deliverMouseEvent(event.x - halfWidth, event.y - halfHeight, up, down, moved, event.shift, event.ctrl,
                      event.leftHeld, right);
    theStage->afterInputEvent();
}

} // namespace Ombrel

int WinMain(void*, void*, const char* commandLine, int)
{
    using namespace Ombrel;
    // The program's Stage must exist before the entry runs, normally as a static object; without
    // one, or when canStart refuses, the status is 0.
    if (theStage == nullptr || !theStage->canStart()) {
        return 0;
    }
    if (commandLine == nullptr) {
        commandLine = "";
    }
    if (holdsPath(commandLine)) {
        plat::Process& process = plat::process();
        const std::string folder = process.programFolder();
        if (!process.changeWorkingFolder(folder)) {
            debugPrint("Cannot change to the program folder %s.", folder.c_str());
        }
        // The path is dropped, so opening a document neither names a start scene nor turns on
        // developer mode.
        commandLine = "";
    }

    int status = 0;
    try {
        runStage(commandLine);
    } catch (const std::exception& error) {
        // The system's error text leads only for the failure of a system call; an
        // error an earlier call left behind has nothing to do with this one.
        const auto* fatalError = dynamic_cast<const FatalError*>(&error);
        plat::debug().setLastError(fatalError != nullptr ? fatalError->systemError : 0);
        // False means that a quit was already requested: nothing is shown, no shutdown is started
        // here and the status stays 0.
        if (reportFatal("%s", error.what())) {
            status = 1;
            try {
                shutdownStage();
            } catch (const std::exception&) {
                // An error after the quit was requested is not reported.
                Kestrum::noFree = true;
            }
        }
    }
    // Also covers the early returns of runStage that never reach shutdownStage, so services
    // deactivated from here on stay in their lists.
    shuttingDown = 1;
    return status;
}
