/*
 * Drives the application through a headless backend, either from WinMain, for start-up, the disc
 * look-up and fatal errors, or straight into the main loop, for timing and input. A test scripts
 * the backend with drive scans, box answers, events and a run limit, then reads the outcome from
 * its recorded boxes and debug text, from the trace and from the Ombrel globals. The stage has to
 * be constructed before the entry is called, because the call passes only a command line. The
 * globals outlive a run, so tests that enter more than once reset those that would change the next
 * pass.
 */
#include "engine/core/debug.h"
#include "engine/core/service.h"
#include "engine/core/stage.h"
#include "engine/input/input_events.h"
#include "tests/support/events.h"

#include <platform/headless/backend.h>
#include <platform/keys.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using plat::Answer;
using plat::Event;
using plat::EventKind;

// Raw bytes keep the comparison independent of the encoding of the source file. A hex escape
// swallows all hex digits that follow it, so text added right after one must not begin with 0-9 or
// A-F unless the literal is split there.
constexpr const char* discText =
    "\xCF\xEE\xE6\xE0\xEB\xF3\xE9\xF1\xF2\xE2\xE0, \xE2\xF1\xF2\xE0\xE2\xFC\xF2\xE5 \xE4\xE8\xF1\xEA "
    "\xE8\xE3\xF0\xFB \xE2 \xEF\xF0\xE8\xE2\xEE\xE4 \xE4\xEB\xFF \xF7\xF2\xE5\xED\xE8\xFF CD-ROM.\n"
    "\xC5\xF1\xEB\xE8 \xE4\xE8\xF1\xEA \xF3\xE6\xE5 \xED\xE0\xF5\xEE\xE4\xE8\xF2\xF1\xFF \xE2 "
    "\xEF\xF0\xE8\xE2\xEE\xE4\xE5 - \xEF\xEE\xEF\xF0\xEE\xE1\xF3\xE9\xF2\xE5 \xEF\xEE\xF7\xE8\xF1\xF2"
    "\xE8\xF2\xFC \xE5\xE3\xEE.";

std::vector<std::string> trace;

class TestStage : public Ombrel::Stage {
public:
    // The part before the first backslash is the disc label and the rest is the folder on it. With
    // this default, a run outside developer mode needs a drive scan that finds the label, or it
    // stops at the disc box.
    explicit TestStage(const char* disc = "Dureduvu Ro\\setup\\game")
        : Ombrel::Stage("Test Stage", "IntroScene", disc, 640, 480)
    {
    }
    void beforeServicesStart() override { trace.emplace_back("beforeServicesStart"); }
    void afterServicesStarted() override { trace.emplace_back("afterServicesStarted"); }
    void shutdownBegin() override { trace.emplace_back("shutdownBegin"); }
    void afterWindowDestroyed() override { trace.emplace_back("afterWindowDestroyed"); }
    void activationChanged() override
    {
        trace.push_back(Ombrel::isAppActive() ? "active" : "inactive");
        // Raises the error from inside the activation callback, at a moment when the application
        // already counts as inactive.
        if (failWhenInactive && !Ombrel::isAppActive()) {
            Ombrel::fatal("Lost %s.", "the display");
        }
    }
    bool failWhenInactive = false;
};

// Records every frame's delta and fails on request at a given frame.
class FrameManager : public Ombrel::Service::Manager {
public:
    FrameManager(const char* name, int priority) : Ombrel::Service::Manager(name, priority) {}
    void start() override
    {
        trace.push_back(std::string("start ") + name());
        // Called while the managers are being started, so an error raised here comes before the
        // start scene is looked for.
        if (onStart) {
            onStart();
        }
    }
    void stop() override { trace.push_back(std::string("stop ") + name()); }
    void tick() override
    {
        // The three lists grow together, so one index means the same frame in each.
        deltas.push_back(Ombrel::frameDelta);
        times.push_back(Ombrel::frameTime());
        fps.push_back(Ombrel::framesPerSecond());
        if (failAtFrame != 0 && static_cast<int>(deltas.size()) == failAtFrame) {
            Ombrel::fatal("Frame %d failed.", failAtFrame);
        }
    }
    std::function<void()> onStart;
    std::vector<int> deltas;
    std::vector<int> times;
    std::vector<float> fps;
    int failAtFrame = 0;
};

// The mount folder is fixed because the look-up tests depend only on letter and label; the folder
// has a test of its own.
plat::Drive disc(char letter, const char* label) { return plat::Drive{letter, label, "/media/cdrom/"}; }

using ZibTest::key;
using ZibTest::pointer;

class StageTest : public ::testing::Test {
protected:
    void SetUp() override { trace.clear(); }
    // Calls the entry as an ordinary function, so its return value is the exit code and the
    // globals can be inspected afterwards.
    int run(const char* commandLine) { return WinMain(nullptr, nullptr, commandLine, 1); }
    // A plain substring search: line breaks inside the text are what tie a match to whole lines.
    bool logged(const std::string& text) const { return backend.debugText().find(text) != std::string::npos; }

    // Tests with several passes construct another Backend in an inner scope and expect that pass
    // to be recorded there, not here.
    plat::headless::Backend backend;
};

struct CommandLineCase {
    const char* name;
    const char* commandLine;
    const char* message;
    bool developerMode;
    bool changesFolder;
};

// No scene is registered, so each run aborts with 1 and the message reveals which scene was
// chosen. A bare name becomes the start scene and turns developer mode on; a path keeps IntroScene
// and leaves the mode off. The row with format characters demands that the name is inserted as
// data: used as a format itself, it would read arguments that do not exist.
TEST_F(StageTest, CommandLineChoosesTheStartSceneOrIsADocument)
{
    const CommandLineCase cases[] = {
        {"empty", "", "Scene IntroScene not available.", false, false},
        {"scene name", "Main", "Scene Main not available.", true, false},
        {"document path", "/home/kid/Desktop/LunchRoom.zib", "Scene IntroScene not available.", false, true},
        {"windows document path", "C:\\Desktop\\LunchRoom.zib", "Scene IntroScene not available.", false, true},
        {"format characters stay text", "%s%n%d", "Scene %s%n%d not available.", true, false},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        plat::headless::Backend fresh;
        // Needed by the rows outside developer mode, which look for the disc before they reach the
        // scene.
        fresh.driveScans.push_back({disc('E', "Dureduvu Ro")});
        TestStage stage;
        // The previous row leaves these set. A remaining developer mode would skip the disc
        // look-up, and a remaining quit request would suppress the error box.
        Ombrel::developerMode = 0;
        Ombrel::quitRequested = 0;
        Ombrel::aborted = 0;

        EXPECT_EQ(run(c.commandLine), 1);
        // An assertion, not an expectation, since the lines below read the first box.
        ASSERT_EQ(fresh.boxes.size(), 1u);
        EXPECT_EQ(fresh.boxes[0].text, c.message);
        EXPECT_EQ(fresh.boxes[0].caption, "Test Stage aborting...");
        EXPECT_EQ(fresh.boxes[0].buttons, plat::Buttons::Ok);
        EXPECT_TRUE(fresh.boxes[0].ownedByStageWindow);
        EXPECT_EQ(Ombrel::developerMode != 0, c.developerMode);
        EXPECT_EQ(fresh.folderChanges, c.changesFolder ? std::vector<std::string>{"/opt/zib"}
                                                       : std::vector<std::string>{});
    }
}

struct DiscCase {
    const char* name;
    const char* specification;
    const char* commandLine;
    // One inner list for each look-up, holding the drives it finds, so {{}} is a single scan
    // without drives. A second list is what the look-up after a Retry sees.
    std::vector<std::vector<plat::Drive>> scans;
    std::vector<Answer> answers;
    int discBoxes;
    bool windowOpened;
    // The expected root ends in a backslash; it is empty when no disc was found or none was looked
    // for.
    const char* discRoot;
};

// Labels match regardless of case, and the root is built from drive letter and folder. In "retry
// then found" the first scan is empty, one box appears and is answered with Retry, and the second
// scan finds E, which gives E:\setup\game\. A box with no scripted answer counts as cancelled.
TEST_F(StageTest, DiscLookUp)
{
    const DiscCase cases[] = {
        {"found at once", "Dureduvu Ro\\setup\\game", "", {{disc('E', "Dureduvu Ro")}}, {}, 0, true,
         "E:\\setup\\game\\"},
        {"label differs in case", "Dureduvu Ro\\setup\\game", "", {{disc('D', "DUREDUVU RO")}}, {}, 0, true,
         "D:\\setup\\game\\"},
        {"other discs skipped", "Dureduvu Ro\\setup\\game", "",
         {{disc('D', "MUSIC"), disc('F', "dureduvu ro")}}, {}, 0, true, "F:\\setup\\game\\"},
        {"no folder in the specification", "Dureduvu Ro", "", {{disc('E', "Dureduvu Ro")}}, {}, 0, true, "E:\\"},
        {"retry then found", "Dureduvu Ro\\setup\\game", "", {{}, {disc('E', "Dureduvu Ro")}}, {Answer::Retry}, 1,
         true, "E:\\setup\\game\\"},
        {"cancel ends without a window", "Dureduvu Ro\\setup\\game", "", {{}}, {Answer::Cancel}, 1, false, ""},
        {"unanswered box is cancelled", "Dureduvu Ro\\setup\\game", "", {{}}, {}, 1, false, ""},
        {"developer mode needs no disc", "Dureduvu Ro\\setup\\game", "Main", {{}}, {}, 0, true, ""},
        {"no specification, no look-up", "", "", {{}}, {}, 0, true, ""},
    };
    for (const DiscCase& c : cases) {
        SCOPED_TRACE(c.name);
        plat::headless::Backend fresh;
        fresh.driveScans.assign(c.scans.begin(), c.scans.end());
        fresh.answers.assign(c.answers.begin(), c.answers.end());
        TestStage stage(c.specification);
        Ombrel::developerMode = 0;
        Ombrel::quitRequested = 0;
        // Rows that expect an empty root would otherwise see the one found by the row before.
        Ombrel::discRoot.clear();
        Ombrel::fileDiscRoot.clear();

        // The exit code is not compared, because the rows end in different ways: some at the disc
        // box, others later at the unavailable scene.
        run(c.commandLine);
        int discBoxes = 0;
        for (const plat::headless::BoxRecord& box : fresh.boxes) {
            // Runs that get past the disc also show the box for the missing scene, which has only
            // an Ok button; the button set tells the two apart.
            if (box.buttons == plat::Buttons::RetryCancel) {
                ++discBoxes;
                EXPECT_EQ(box.text, discText);
                EXPECT_EQ(box.caption, "Test Stage");
                EXPECT_EQ(box.icon, plat::BoxIcon::Error);
                // The disc is looked for before the window is created, so there is no window yet
                // to own the box.
                EXPECT_FALSE(box.ownedByStageWindow);
            }
        }
        EXPECT_EQ(discBoxes, c.discBoxes);
        EXPECT_EQ(fresh.windowsCreated, c.windowOpened ? 1 : 0);
        EXPECT_STREQ(Ombrel::discRoot.chars(), c.discRoot);
        EXPECT_STREQ(Ombrel::fileDiscRoot.chars(), c.discRoot);
    }
}

// The result is the drive letter, or 0 when no label matches. A null label is accepted as well and
// gives G here. The folder under which the drive is mounted can be asked for by letter after the
// look-up.
TEST_F(StageTest, FindGameDiscRemembersTheDriveFolder)
{
    backend.driveScans.push_back({plat::Drive{'G', "Dureduvu Ro", "/run/media/kid/DUREDUVU/"}});
    EXPECT_EQ(Ombrel::findGameDisc("dureduvu ro"), 'G');
    EXPECT_STREQ(Ombrel::driveFolder('G'), "/run/media/kid/DUREDUVU/");
    EXPECT_EQ(Ombrel::findGameDisc(nullptr), 'G');
    EXPECT_EQ(Ombrel::findGameDisc("Other"), 0);
}

TEST_F(StageTest, SecondInstanceRestoresAMinimisedFirstAndEnds)
{
    for (const bool minimised : {true, false}) {
        SCOPED_TRACE(minimised ? "minimised" : "not minimised");
        plat::headless::Backend fresh;
        // Indexing the map creates the entry, so another instance exists in both passes and only
        // its minimised state differs. The key is the stage title.
        fresh.otherInstances["Test Stage"].minimised = minimised;
        fresh.driveScans.push_back({disc('E', "Dureduvu Ro")});
        TestStage stage;
        EXPECT_EQ(run(""), 0);
        EXPECT_EQ(fresh.otherInstances["Test Stage"].restores, minimised ? 1 : 0);
        EXPECT_EQ(fresh.windowsCreated, 0);
        EXPECT_TRUE(fresh.boxes.empty());
    }
}

// Each pass lets exactly one of the two window calls fail. Both end with 0 and a line in the debug
// text but no message box, unlike a fatal error. The empty disc specification keeps the look-up
// out of the way.
TEST_F(StageTest, WindowFailuresEndWithTheDebugLine)
{
    for (const bool classFails : {true, false}) {
        plat::headless::Backend fresh;
        fresh.failRegisterClass = classFails;
        fresh.failCreateWindow = !classFails;
        TestStage stage("");
        EXPECT_EQ(run(""), 0);
        EXPECT_NE(fresh.debugText().find(classFails ? "\nABORT: RegisterClass Test Stage failed.\n"
                                                    : "\nABORT: CreateWindow Test Stage failed.\n"),
                  std::string::npos);
        EXPECT_TRUE(fresh.boxes.empty());
    }
}

// The missing start scene causes the abort, after the services have started and the application is
// active. Managers start by ascending priority (-10, 0, 10) and stop in reverse, between
// shutdownBegin and the destruction of the window.
TEST_F(StageTest, FatalErrorWhileActiveShutsDownInOrder)
{
    backend.driveScans.push_back({disc('E', "Dureduvu Ro")});
    TestStage stage;
    FrameManager low("Low", -10);
    FrameManager mid("Mid", 0);
    FrameManager high("High", 10);

    EXPECT_EQ(run(""), 1);
    EXPECT_EQ(trace, (std::vector<std::string>{"beforeServicesStart", "start Low", "start Mid", "start High",
                                               "afterServicesStarted", "active", "shutdownBegin", "stop High",
                                               "stop Mid", "stop Low", "afterWindowDestroyed"}));
    // The engine's Task (0, registered before Mid) and Scene (10000) managers are among them.
    EXPECT_TRUE(logged("\nServices:\n\nInput\n\nLow\n\nKeyboard\n\nMouse\n\nTask\n\nMid\n\nHigh\n\nScene\n"));
    EXPECT_TRUE(logged("\nScene IntroScene not available.\n"));
    EXPECT_TRUE(logged("\nApplication aborted!\n\n"));
    EXPECT_TRUE(logged("\n\nApplication Test Stage Stage_aborted.\n\n"));
    EXPECT_EQ(backend.boxes.size(), 1u);
    EXPECT_EQ(backend.windowsDestroyed, 1);
    EXPECT_TRUE(Ombrel::aborted);
    // These flags stay set after the run, which is why a second run in the same process has to
    // clear them.
    EXPECT_TRUE(Kestrum::noFree);
    EXPECT_TRUE(Ombrel::isShuttingDown());
}

// The first block leaves error 2 pending and raises an ordinary fatal: its text must not appear.
// The second raises the error through fatalAfterSystemCall, which puts the system text in front;
// the line break between the two sentences comes from that text.
TEST_F(StageTest, SystemErrorTextComesFirstOnlyForTheFailedSystemCall)
{
    backend.driveScans.push_back({disc('E', "Dureduvu Ro")});
    backend.errorTexts[2] = "The system cannot find the file specified.\r\n";
    {
        // An error an earlier call left behind does not lead a fatal of another kind.
        backend.lastErrorCode = 2;
        TestStage stage;
        run("");
        ASSERT_EQ(backend.boxes.size(), 1u);
        EXPECT_EQ(backend.boxes[0].text, "Scene IntroScene not available.");
    }
    {
        plat::headless::Backend fresh;
        fresh.driveScans.push_back({disc('E', "Dureduvu Ro")});
        fresh.errorTexts[2] = "The system cannot find the file specified.\r\n";
        // Undoes what the abort in the first block left behind, before the new stage and manager
        // are constructed.
        Ombrel::quitRequested = 0;
        Ombrel::shuttingDown = 0;
        Kestrum::noFree = false;
        TestStage stage;
        FrameManager failing("Failing", 0);
        // Failing during start keeps the unavailable scene from being reported first, so the
        // single box is the one under test.
        failing.onStart = [&] {
            fresh.lastErrorCode = 2;    // the call that failed
            Ombrel::fatalAfterSystemCall("Reading %s failed.", "data\\pond.wad");
        };
        Ombrel::developerMode = 0;
        run("");
        ASSERT_EQ(fresh.boxes.size(), 1u);
        EXPECT_EQ(fresh.boxes[0].text, "The system cannot find the file specified.\r\nReading data\\pond.wad failed.");
    }
}

// The loop itself, entered the way the entry enters it once the start scene exists.
class LoopTest : public StageTest {
protected:
    void startLoop()
    {
        // Activation must come first: an inactive application waits for events and does not run
        // frames.
        Ombrel::onActivateApp(true);
        Ombrel::runMainLoop();
    }
    // As a member it is built after the backend in the base class and before the managers in a
    // test body, and destroyed in the reverse order.
    TestStage stage;
};

// The application is inactive from 100 to 10100, so of the 10300 only about 300 are active, or
// some 17 frames of 17 each. Were the pause counted, one delta would be near 10000. The first
// frame has no predecessor and gets 0.
TEST_F(LoopTest, ClockFirstFrameDeltaIsZeroAndInactiveTimeIsExcluded)
{
    FrameManager frames("Frames", 0);
    Event inactive;
    inactive.kind = EventKind::Activation;
    inactive.active = false;
    Event active = inactive;
    active.active = true;
    backend.schedule(100, inactive);
    backend.schedule(10100, active);
    backend.runLimit = 10300;
    startLoop();

    ASSERT_GT(frames.deltas.size(), 10u);
    EXPECT_EQ(frames.deltas[0], 0);
    for (std::size_t i = 1; i < frames.deltas.size(); ++i) {
        EXPECT_EQ(frames.deltas[i], 17) << "frame " << i;
    }
    // While inactive the loop has to block in a wait instead of spinning.
    EXPECT_GE(backend.waits, 1);
}

// With frames of 17 ms the rate is 1000 / 17, about 58.8. Over 3.5 seconds an update each second
// gives two or three changes; an update that repeats the old value is not counted, hence a range.
TEST_F(LoopTest, FramesPerSecondIsUpdatedAboutOncePerSecond)
{
    FrameManager frames("Frames", 0);
    backend.runLimit = 3500;
    startLoop();

    int changes = 0;
    for (std::size_t i = 1; i < frames.fps.size(); ++i) {
        if (frames.fps[i] != frames.fps[i - 1]) {
            ++changes;
            EXPECT_NEAR(frames.fps[i], 1000.0f / 17.0f, 1.5f);
        }
    }
    EXPECT_GE(changes, 2);
    EXPECT_LE(changes, 3);
}

TEST_F(LoopTest, EscapeQuitsOnlyInDeveloperMode)
{
    Ombrel::developerMode = 1;
    backend.queue(key(EventKind::KeyDown, plat::vk::Escape));
    backend.runLimit = 100000;
    startLoop();
    EXPECT_TRUE(Ombrel::quitRequested);
    // The Escape that quits is consumed: it does not reach the key globals.
    EXPECT_EQ(Ombrel::keyDown, 0);
    EXPECT_LT(backend.elapsed, 100u);

    Ombrel::developerMode = 0;
    // The first half ended by requesting a quit, which would also end the second loop.
    Ombrel::quitRequested = 0;
    backend.queue(key(EventKind::KeyDown, plat::vk::Escape));
    backend.queue(key(EventKind::KeyUp, plat::vk::Escape));
    // The limit is a point on the backend's clock, which runs on between loops, so it is set
    // relative to the elapsed time.
    backend.runLimit = backend.elapsed + 200;
    startLoop();
    EXPECT_EQ(Ombrel::keyCode, plat::vk::Escape);
    EXPECT_EQ(Ombrel::keyUp, 1);
}

TEST_F(LoopTest, KeyEventsCarryOneFlagAndTheModifiers)
{
    // Constructed after the fixture's stage, and it is this later one that is expected to receive
    // the input callbacks. It copies the globals at each event because the next event overwrites
    // them.
    struct Probe : Ombrel::Stage {
        Probe() : Ombrel::Stage("Probe", "X", "", 640, 480) {}
        void afterInputEvent() override
        {
            seen.push_back({Ombrel::keyCode, Ombrel::keyDown, Ombrel::keyUp, Ombrel::keyChar, Ombrel::keyShift});
        }
        struct Seen {
            int code;
            int down, up, character, shift;
        };
        std::vector<Seen> seen;
    } probe;
    backend.queue(key(EventKind::KeyDown, plat::vk::Shift));
    backend.queue(key(EventKind::KeyDown, 'A'));
    backend.queue(key(EventKind::Char, 'A'));
    backend.queue(key(EventKind::KeyUp, 'A'));
    backend.runLimit = 100;
    startLoop();
    // Shift is the first of the four events, so A down, its character and A up are at 1, 2 and 3.
    // Shift is never released and still counts at the last one.
    ASSERT_EQ(probe.seen.size(), 4u);
    EXPECT_EQ(probe.seen[1].code, 'A');
    // The sum is 1 only if the press sets a single flag, so a press cannot also pass for a release
    // or a character.
    EXPECT_EQ(probe.seen[1].down + probe.seen[1].up + probe.seen[1].character, 1);
    EXPECT_EQ(probe.seen[2].character, 1);
    EXPECT_EQ(probe.seen[3].up, 1);
    EXPECT_EQ(probe.seen[3].shift, 1);
}

// The origin is the centre of the 640 by 480 window, so 320 and 240 are subtracted. The point
// (-50, 1000) is first clamped to (0, 479) and becomes (-320, 239). Rows build on each other: the
// left button pressed in the second is still held in the third and let go in the fourth.
TEST_F(LoopTest, MousePositionsAreStageCoordinatesClampedToTheWindow)
{
    struct MouseCase {
        const char* name;
        Event event;
        int x, y;
        int down, up, moved, right, leftHeld;
    };
    backend.windowWidth = 640;
    backend.windowHeight = 480;
    const MouseCase cases[] = {
        {"centre", pointer(EventKind::MouseMove, 320, 240), 0, 0, 0, 0, 1, 0, 0},
        {"top left", pointer(EventKind::LeftDown, 0, 0), -320, -240, 1, 0, 0, 0, 1},
        {"captured outside", pointer(EventKind::MouseMove, -50, 1000), -320, 239, 0, 0, 1, 0, 1},
        {"left release", pointer(EventKind::LeftUp, 639, 479), 319, 239, 0, 1, 0, 0, 0},
        {"right press", pointer(EventKind::RightDown, 10, 20), -310, -220, 1, 0, 0, 1, 0},
        {"right release", pointer(EventKind::RightUp, 10, 20), -310, -220, 0, 1, 0, 1, 0},
    };
    for (const MouseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row enters the loop afresh, so a quit request from the last pass must not end it at
        // once.
        Ombrel::quitRequested = 0;
        backend.queue(c.event);
        // Room for about one frame after a single event, so the globals read below belong to that
        // event.
        backend.runLimit = backend.elapsed + 20;
        startLoop();
        EXPECT_EQ(Ombrel::mouseX, c.x);
        EXPECT_EQ(Ombrel::mouseY, c.y);
        EXPECT_EQ(Ombrel::mouseDown, c.down);
        EXPECT_EQ(Ombrel::mouseUp, c.up);
        EXPECT_EQ(Ombrel::mouseMoved, c.moved);
        EXPECT_EQ(Ombrel::mouseRight, c.right);
        EXPECT_EQ(Ombrel::mouseLeftHeld, c.leftHeld);
    }
}

// Q and the click are already queued when the loop starts and are thrown away; W arrives at 50,
// after the drain, and gets through. The loop clears the flag itself, so draining happens once per
// request.
TEST_F(LoopTest, DrainDropsInputQueuedBeforeTheSwitch)
{
    backend.queue(key(EventKind::KeyDown, 'Q'));
    backend.queue(pointer(EventKind::LeftDown, 5, 5));
    backend.schedule(50, key(EventKind::KeyDown, 'W'));
    Ombrel::drainInput = 1;
    backend.runLimit = 100;
    startLoop();
    EXPECT_EQ(Ombrel::keyCode, 'W');
    EXPECT_EQ(Ombrel::mouseDown, 0);
    EXPECT_EQ(Ombrel::drainInput, 0);
}

// The event comes at 40 and the limit is far off at 100000, so an elapsed time under 100 shows
// that the event ended the loop.
TEST_F(LoopTest, ClosingTheWindowEndsTheLoop)
{
    Event closed;
    closed.kind = EventKind::Destroyed;
    backend.schedule(40, closed);
    backend.runLimit = 100000;
    startLoop();
    EXPECT_LT(backend.elapsed, 100u);
}

// With the application inactive there is no orderly shutdown: the error is shown and the process
// ends with -1. The abort flag, set when the error strikes an active application, stays clear.
TEST_F(LoopTest, FatalErrorWhileInactiveEndsAtOnceWithMinusOne)
{
    stage.failWhenInactive = true;
    Event inactive;
    inactive.kind = EventKind::Activation;
    inactive.active = false;
    backend.schedule(30, inactive);
    backend.driveScans.push_back({disc('E', "Dureduvu Ro")});
    backend.runLimit = 1000;
    // The inner try hands the error to reportFatal, and the outer one catches ProcessExit, the
    // exception by which the headless backend stands in for the end of the process.
    try {
        Ombrel::onActivateApp(true);
        try {
            Ombrel::runMainLoop();
        } catch (const std::exception& error) {
            // The error text goes through "%s" so that percent signs in it are not taken as a
            // format.
            Ombrel::reportFatal("%s", error.what());
        }
        // Reached only if reportFatal returned, or if the loop ended without an error.
        FAIL() << "the process should have ended";
    } catch (const plat::headless::ProcessExit& exit) {
        EXPECT_EQ(exit.code, -1);
    }
    ASSERT_EQ(backend.boxes.size(), 1u);
    EXPECT_EQ(backend.boxes[0].text, "Lost the display.");
    EXPECT_TRUE(logged("\nApplication aborted!\n\n"));
    EXPECT_FALSE(Ombrel::aborted);
}

// Once a quit is requested, a late error is dropped: reportFatal returns false and shows no box.
TEST_F(LoopTest, ErrorAfterQuitIsNotReported)
{
    Ombrel::requestQuit();
    EXPECT_FALSE(Ombrel::reportFatal("%s", "late"));
    EXPECT_TRUE(backend.boxes.empty());
}

} // namespace
