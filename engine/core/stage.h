#pragma once
#include "engine/kestrum/string.h"

#include <cstdint>

namespace plat {
struct Event;
}

namespace Ombrel {

// The application object: title, start scene, game-disc specification and size.
// One per program; constructing it makes it theStage.
class Stage {
public:
    Stage(const char* name, const char* startScene, const char* discSpecification, int width, int height);
    virtual ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // One frame: sample the frame time, tick every manager from the highest
    // priority down, sleep 1 ms.
    virtual void tick();
    virtual bool canStart();
    virtual void beforeServicesStart();
    virtual void afterWindowDestroyed();
    virtual void afterServicesStarted();
    virtual void shutdownBegin();
    virtual void activationChanged();
    virtual void afterInputEvent();

    Kestrum::String name;               // window title, window class and instance name
    int width;
    int height;
    Kestrum::String startScene;
    Kestrum::String discSpecification;  // volume label, backslash, data folder
};

extern Stage* theStage;
extern void* stageWindow;
extern void* appInstance;

extern unsigned char quitRequested;
extern unsigned char shuttingDown;
extern unsigned char aborted;
extern unsigned char developerMode;
extern unsigned char drainInput;
extern unsigned char stagePaused;

// The game disc's data folder as a drive path ("E:\setup\game\"), empty without a disc.
extern Kestrum::String discRoot;
extern Kestrum::String fileDiscRoot;

// Engine clock state.
extern unsigned char appActive;
extern int inactiveTotal;
extern int inactiveSince;
extern int currentFrameTime;
extern int previousFrameTime;
extern int frameDelta;
extern float fpsValue;
extern int fpsFrameCount;
extern int fpsPeriodStart;

bool createStageWindow();
// Takes one message per pass until the quit: with none queued, an active program
// ticks the stage and an inactive one waits for messages.
void runMainLoop();
void shutdownStage();
// Turns one window message into the engine's reaction.
void windowProc(const plat::Event& event);
void requestQuit();
bool isShuttingDown();
bool isAppActive();
bool isStagePaused();

// Milliseconds of the system timer less the time spent inactive.
int engineClock();
// The current frame's engine time, in milliseconds and in seconds.
int frameTime();
float nowSeconds();
float framesPerSecond();
void onActivateApp(bool active);
void updateFrameTime();

// Shows a fatal error once; true when it reported and the program is to shut down.
bool reportFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The letter of the first CD-ROM drive whose volume label matches (case-insensitive),
// 0 when none; with a null label the first CD-ROM drive.
char findGameDisc(const char* label);
// The folder of a drive letter found by findGameDisc, "" when unknown.
const char* driveFolder(char letter);

void keyEvent(int code, bool up, bool down, bool character);
void mouseEvent(const plat::Event& event, bool up, bool down, bool moved, bool right);

} // namespace Ombrel

// The program entry: single instance, command line, disc, window, main loop and
// shutdown. Returns the process status: 0, or 1 after a reported fatal error.
int WinMain(void* instance, void* previousInstance, const char* commandLine, int showFlag);
