/*
 * Checks that scenes are registered, found, switched, started and stopped in the right order, by
 * comparing the exact sequence of hooks that ran. Test scenes write each hook into one shared
 * trace, and can act inside a hook, for instance to ask for another scene. The first tests drive
 * the scene manager by hand: goToScene() or makePending() sets pendingScene, and the manager's
 * next tick() carries out the switch. The later ones mostly run the stage and its main loop on the
 * headless backend. Scenes are mostly locals, as their destruction takes them out of the engine's
 * global list and pointers before the next test.
 */
#include "engine/core/debug.h"
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/core/stage.h"
#include "engine/core/task.h"
#include "engine/input/input_events.h"

#include <platform/headless/backend.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Ombrel::Scene;
using Ombrel::Service;
using Ombrel::TaskBody;

// One list for all test scenes, so hooks of different scenes appear in the order in which they
// ran. Tests clear it again after their preparing steps, to compare just the part that matters.
std::vector<std::string> trace;

// A scene that traces every hook as "Name.hook" and may act in any of them.
class TraceScene : public Scene {
public:
    using Action = std::function<void(TraceScene&)>;
    using Script = std::function<TaskBody(TraceScene&)>;

    // Actions are keyed by hook name, such as "enter"; a key that matches no hook is ignored
    // without an error.
    explicit TraceScene(const char* name, std::map<std::string, Action> actions = {}, Script script = {})
        : Scene(name), actions_(std::move(actions)), script_(std::move(script))
    {
    }

    void startup() override { hook("startup"); }
    void shutdown() override { hook("shutdown"); }
    void init() override { hook("init"); }
    void enter() override { hook("enter"); }
    void leave() override { hook("leave"); }
    void postStartup() override { hook("postStartup"); }
    void preShutdown() override { hook("preShutdown"); }
    void addGraphics() override { hook("addGraphics"); }
    void begin() override { hook("begin"); }
    void end() override { hook("end"); }
    void frame() override
    {
        // With traceFrames off the whole hook is skipped, so an action given for "frame" does not
        // run either. Tests that run many frames turn it off to keep the trace independent of the
        // frame count.
        if (traceFrames) {
            hook("frame");
        }
    }
    // Scripts are coroutine lambdas, which reach their captures through the closure object;
    // script_ keeps that closure for as long as the scene exists. Without a script the base
    // class's body runs.
    TaskBody run() override { return script_ ? script_(*this) : Scene::run(); }

    void log(const std::string& text) { trace.push_back(std::string(name()) + "." + text); }
    bool traceFrames = true;

private:
    // Logs the hook and then runs its action, if there is one. The order matters when an action
    // switches scenes or throws: the entry of the hook that caused it is already in the trace,
    // ahead of what follows.
    void hook(const char* which)
    {
        log(which);
        const auto action = actions_.find(which);
        if (action != actions_.end()) {
            action->second(*this);
        }
    }

    std::map<std::string, Action> actions_;
    Script script_;
};

// Finds a manager in the engine's global list by its exact name, letter case included. A missing
// one throws, which fails the test at once instead of handing back a null reference.
Service::Manager& manager(const char* name)
{
    for (Kestrum::Node* node = Ombrel::managerList().firstChild; node != nullptr; node = node->next) {
        // The cast is unchecked and relies on this list holding nothing but managers.
        auto* found = static_cast<Service::Manager*>(node->payload);
        if (std::string(found->name()) == name) {
            return *found;
        }
    }
    throw std::logic_error(std::string("no manager ") + name);
}

// In the tests without a main loop, calling start(), tick() and stop() on this manager takes the
// place of the stage.
Service::Manager& sceneManager() { return manager("Scene"); }

// Makes an action that asks for a scene. The pointer is captured, not the text, so the name must
// outlive the action; the names used here are string literals.
TraceScene::Action request(const char* name)
{
    return [name](TraceScene&) { Ombrel::goToScene(name); };
}

// The backend is a member, so it outlives the scenes and stages that a test body declares as
// locals.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { trace.clear(); }
    bool logged(const std::string& text) const { return backend.debugText().find(text) != std::string::npos; }
    plat::headless::Backend backend;
};

// One row of the switching table. The ticks for "before" prepare the state, one tick then handles
// all of "requests" and is compared with "expected", and a last tick without new requests is
// compared with "nextTick".
struct SwitchCase {
    const char* name;
    // Requests made inside hooks: scene -> hook -> requested scene name.
    std::map<std::string, std::map<std::string, const char*>> hookRequests;
    // Scenes switched to, one tick each, before the traced tick.
    std::vector<const char*> before;
    // Requests made just before the traced tick.
    std::vector<const char*> requests;
    // The complete trace of that one tick; an extra hook fails the case just as a missing one
    // does.
    std::vector<std::string> expected;
    const char* current;   // "" for none
    const char* previous;  // of the current scene, "" for none
    // Counts the entries made in "before" too: Alpha, Beta, then Alpha again gives 2.
    int entries;           // of the current scene
    // The tick after the traced one.
    std::vector<std::string> nextTick;
};

TEST_F(SceneTest, Switching)
{
    // The cases fix until when a target can still be replaced. A request from the old scene's end
    // or leave, or from the target's init, takes effect in the same tick; one from enter or begin
    // is dropped. With Alpha current and Beta asking for Gamma in its init, Beta still gets
    // addGraphics, then Gamma is entered without init, and Gamma's previous scene is Alpha because
    // Beta was not entered.
    const SwitchCase cases[] = {
        {"a name in other letter case finds the scene", {}, {}, {"bEtA"},
         {"Beta.init", "Beta.addGraphics", "Beta.enter", "Beta.begin"}, "Beta", "", 1, {"Beta.frame"}},
        {"of two requests the second wins", {}, {}, {"Alpha", "Beta"},
         {"Beta.init", "Beta.addGraphics", "Beta.enter", "Beta.begin"}, "Beta", "", 1, {"Beta.frame"}},
        {"first entry: init and addGraphics before enter and begin", {}, {"Alpha"}, {"Beta"},
         {"Alpha.end", "Alpha.leave", "Beta.init", "Beta.addGraphics", "Beta.enter", "Beta.begin"}, "Beta",
         "Alpha", 1, {"Beta.frame"}},
        {"a later entry runs neither init nor addGraphics", {}, {"Alpha", "Beta"}, {"Alpha"},
         {"Beta.end", "Beta.leave", "Alpha.enter", "Alpha.begin"}, "Alpha", "Beta", 2, {"Alpha.frame"}},
        {"re-entering the current scene", {}, {"Alpha"}, {"alpha"},
         {"Alpha.end", "Alpha.leave", "Alpha.enter", "Alpha.begin"}, "Alpha", "Alpha", 2, {"Alpha.frame"}},
        {"a request inside leave replaces the target", {{"Alpha", {{"leave", "Gamma"}}}}, {"Alpha"}, {"Beta"},
         {"Alpha.end", "Alpha.leave", "Gamma.init", "Gamma.addGraphics", "Gamma.enter", "Gamma.begin"}, "Gamma",
         "Alpha", 1, {"Gamma.frame"}},
        {"a request inside end replaces the target", {{"Alpha", {{"end", "Gamma"}}}}, {"Alpha"}, {"Beta"},
         {"Alpha.end", "Alpha.leave", "Gamma.init", "Gamma.addGraphics", "Gamma.enter", "Gamma.begin"}, "Gamma",
         "Alpha", 1, {"Gamma.frame"}},
        {"a request inside init replaces the target, which is entered without its own init",
         {{"Beta", {{"init", "Gamma"}}}}, {"Alpha"}, {"Beta"},
         {"Alpha.end", "Alpha.leave", "Beta.init", "Beta.addGraphics", "Gamma.enter", "Gamma.begin"}, "Gamma",
         "Alpha", 1, {"Gamma.frame"}},
        {"a request inside enter is dropped", {{"Beta", {{"enter", "Gamma"}}}}, {"Alpha"}, {"Beta"},
         {"Alpha.end", "Alpha.leave", "Beta.init", "Beta.addGraphics", "Beta.enter", "Beta.begin"}, "Beta",
         "Alpha", 1, {"Beta.frame"}},
        {"a request inside begin is dropped", {{"Beta", {{"begin", "Gamma"}}}}, {}, {"Beta"},
         {"Beta.init", "Beta.addGraphics", "Beta.enter", "Beta.begin"}, "Beta", "", 1, {"Beta.frame"}},
        {"a request for the current scene inside its own enter is dropped too", {{"Beta", {{"enter", "Beta"}}}},
         {}, {"Beta"}, {"Beta.init", "Beta.addGraphics", "Beta.enter", "Beta.begin"}, "Beta", "", 1,
         {"Beta.frame"}},
        {"without a request the current scene gets its frame hook", {}, {"Alpha"}, {}, {"Alpha.frame"}, "Alpha",
         "", 1, {"Alpha.frame"}},
        {"without a request or a current scene nothing happens", {}, {}, {}, {}, "", "", 0, {}},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Turns the case's requests for one scene into hook actions; a scene without an entry gets
        // an empty map and just traces.
        auto actions = [&c](const char* scene) {
            std::map<std::string, TraceScene::Action> result;
            const auto found = c.hookRequests.find(scene);
            if (found != c.hookRequests.end()) {
                for (const auto& [hook, target] : found->second) {
                    result[hook] = request(target);
                }
            }
            return result;
        };
        // Fresh scenes for each case, so entry counts start at 0 and the first entry runs init
        // again.
        TraceScene alpha("Alpha", actions("Alpha"));
        TraceScene beta("Beta", actions("Beta"));
        TraceScene gamma("Gamma", actions("Gamma"));
        for (const char* name : c.before) {
            Ombrel::goToScene(name);
            // A tick after each name, because a second request before the tick would replace the
            // first.
            sceneManager().tick();
        }
        trace.clear();
        for (const char* name : c.requests) {
            Ombrel::goToScene(name);
        }
        // All requests are made before this single tick, so with Alpha and then Beta requested
        // just Beta is entered.
        sceneManager().tick();
        EXPECT_EQ(trace, c.expected);
        // Holds for dropped requests too: they are discarded, not kept for the next tick.
        EXPECT_EQ(Ombrel::pendingScene, nullptr);
        EXPECT_STREQ(Ombrel::currentScene != nullptr ? Ombrel::currentScene->name() : "", c.current);
        // The last case ends without a current scene, so there is no previous scene or entry count
        // to compare.
        if (Ombrel::currentScene != nullptr) {
            const Scene* previous = Ombrel::currentScene->previousScene();
            EXPECT_STREQ(previous != nullptr ? previous->name() : "", c.previous);
            EXPECT_EQ(Ombrel::currentScene->entryCount(), c.entries);
        }
        trace.clear();
        // Shows that nothing of the switch is left over: a current scene gets its frame hook and
        // nothing else.
        sceneManager().tick();
        EXPECT_EQ(trace, c.nextTick);
    }
    EXPECT_EQ(Ombrel::currentScene, nullptr);  // the destroyed scenes cleared themselves out
}

// The valid request for Alpha comes first so that the failed one has something it could damage;
// Alpha must still be pending afterwards.
TEST_F(SceneTest, AnUnknownNameIsFatalAndChangesNothing)
{
    TraceScene alpha("Alpha");
    Ombrel::goToScene("Alpha");
    // Caught by hand instead of with EXPECT_THROW, because the message is compared as well.
    try {
        Ombrel::goToScene("Nowhere");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Scene Nowhere not available.");
    }
    EXPECT_EQ(Ombrel::pendingScene, &alpha);
    EXPECT_EQ(Ombrel::findScene("Nowhere"), nullptr);
    EXPECT_EQ(Ombrel::findScene(nullptr), nullptr);
}

TEST_F(SceneTest, MakePendingNeedsNoName)
{
    TraceScene alpha("Alpha");
    alpha.makePending();
    EXPECT_EQ(Ombrel::pendingScene, &alpha);
    sceneManager().tick();
    EXPECT_EQ(Ombrel::currentScene, &alpha);
    EXPECT_EQ(Ombrel::pendingScene, nullptr);
}

TEST_F(SceneTest, ASwitchSetsDrainInputAndEndsARunningDispatch)
{
    TraceScene alpha("Alpha");
    alpha.traceFrames = false;
    // Set by hand as if a dispatch were running with no input to be drained; the first tick must
    // leave both values alone, the one that switches must change both.
    Ombrel::dispatchActive = 1;
    Ombrel::drainInput = 0;
    sceneManager().tick();  // no switch: nothing changes
    EXPECT_EQ(Ombrel::dispatchActive, 1);
    EXPECT_EQ(Ombrel::drainInput, 0);
    Ombrel::goToScene("Alpha");
    sceneManager().tick();
    EXPECT_EQ(Ombrel::dispatchActive, 0);
    EXPECT_EQ(Ombrel::drainInput, 1);
}

// A service for the dispatch test, listed in a list of its own.
class Button : public Service {
public:
    // The owner becomes the client, so a dispatch to the button arrives in the owner's notify().
    Button(const char* name, Service* owner) : Service(name) { setClient(owner); }
    Kestrum::Node& managerList() override
    {
        // Static, so all buttons share it; older and newer must be in the same list for one
        // dispatch to pass over both.
        static Kestrum::Node list;
        return list;
    }
};

// A scene that switches while an input dispatch is running: the switch ends
// the dispatch, so older services receive nothing.
class SwitchingScene : public TraceScene {
public:
    SwitchingScene() : TraceScene("Switching") {}
    // Runs the manager's tick from inside the dispatch, so the whole switch happens before
    // notify() returns to the dispatching loop.
    void notify(Service* sender) override
    {
        log(std::string("notify(") + sender->name() + ")");
        Ombrel::goToScene("Switching");
        sceneManager().tick();
    }
};

TEST_F(SceneTest, AClientThatSwitchesDuringADispatchEndsIt)
{
    // Declared before the buttons and therefore destroyed after them, as they refer to it as their
    // client.
    SwitchingScene scene;
    Button older("older", &scene);
    Button newer("newer", &scene);
    older.activate();
    newer.activate();
    // The button activated last is served first. Its notification switches the scene and ends the
    // dispatch, so the trace has no notify(older).
    Ombrel::dispatchToServices(newer.managerList());
    EXPECT_EQ(trace, (std::vector<std::string>{"Switching.notify(newer)", "Switching.init", "Switching.addGraphics",
                                               "Switching.enter", "Switching.begin"}));
}

// Names equal but for case keep their order of construction: "Alpha" was made before "alpha" and
// stays ahead of it. Sorting with case would have put "Bravo" between the two. Each scene finishes
// postStartup before the next one's startup.
TEST_F(SceneTest, StartSortsByNameWithoutCaseAndRunsStartupThenPostStartup)
{
    TraceScene delta("delta");
    TraceScene alphaUpper("Alpha");
    TraceScene charlie("charlie");
    TraceScene bravo("Bravo");
    TraceScene alphaLower("alpha");
    sceneManager().start();
    EXPECT_EQ(trace, (std::vector<std::string>{"Alpha.startup", "Alpha.postStartup", "alpha.startup",
                                               "alpha.postStartup", "Bravo.startup", "Bravo.postStartup",
                                               "charlie.startup", "charlie.postStartup", "delta.startup",
                                               "delta.postStartup"}));
    std::vector<std::string> listed;
    for (Kestrum::Node* node = Ombrel::sceneList().firstChild; node != nullptr; node = node->next) {
        listed.emplace_back(node->payload->name());
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"Alpha", "alpha", "Bravo", "charlie", "delta"}));
    // Both "Alpha" and "alpha" match; the first in the list is returned.
    EXPECT_EQ(Ombrel::findScene("ALPHA"), &alphaUpper);
    EXPECT_EQ(Ombrel::findScene("Charlie"), &charlie);
}

// The scenes are made out of order on purpose: start() sorts them, and the shutdown hooks then
// follow the sorted list, with preShutdown and shutdown paired for each scene.
TEST_F(SceneTest, StopEndsTheCurrentSceneBeforeAnySceneIsShutDown)
{
    TraceScene gamma("Gamma");
    TraceScene alpha("Alpha");
    TraceScene beta("Beta");
    sceneManager().start();
    Ombrel::goToScene("Beta");
    sceneManager().tick();
    trace.clear();
    sceneManager().stop();
    EXPECT_EQ(trace, (std::vector<std::string>{"Beta.end", "Beta.leave", "Alpha.preShutdown", "Alpha.shutdown",
                                               "Beta.preShutdown", "Beta.shutdown", "Gamma.preShutdown",
                                               "Gamma.shutdown"}));
    EXPECT_EQ(Ombrel::currentScene, nullptr);
}

// A failed switch stops halfway, and what the stop has to undo depends on how far it came. If the
// target fails before its enter hook, no scene is current and no end or leave runs; from enter on,
// the target is current and gets both. Alpha was left during the switch and must not be left
// again.
TEST_F(SceneTest, AfterAFatalErrorInTheTargetsHooksTheStopLeavesEachSceneOnce)
{
    const auto fail = [](TraceScene& self) { Ombrel::fatal("%s broken.", self.name()); };
    struct Case {
        const char* hook;
        std::vector<std::string> stopped;   // the hooks the stop runs
    };
    const Case cases[] = {
        {"init", {}},                                   // Alpha was left, Beta never entered
        {"addGraphics", {}},
        {"enter", {"Beta.end", "Beta.leave"}},          // Beta is current, entered in part
        {"begin", {"Beta.end", "Beta.leave"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hook);
        TraceScene alpha("Alpha");
        TraceScene beta("Beta", {{c.hook, fail}});
        alpha.traceFrames = false;
        Ombrel::goToScene("Alpha");
        sceneManager().tick();
        Ombrel::goToScene("Beta");
        // The error leaves tick() without being handled there, so the test calls stop() itself, as
        // a stage would after an abort.
        EXPECT_THROW(sceneManager().tick(), std::runtime_error);
        trace.clear();
        sceneManager().stop();
        // Every scene gets its shutdown hooks, whichever hook failed. start() was not called, so
        // the list is in order of construction, Alpha before Beta.
        std::vector<std::string> expected = c.stopped;
        for (const char* name : {"Alpha", "Beta"}) {
            expected.push_back(std::string(name) + ".preShutdown");
            expected.push_back(std::string(name) + ".shutdown");
        }
        EXPECT_EQ(trace, expected);
        EXPECT_EQ(Ombrel::currentScene, nullptr);
        // Lets the next case begin without a request, whatever the interrupted tick left behind.
        Ombrel::pendingScene = nullptr;
    }
}

TEST_F(SceneTest, ScenesRegisterByNameAndLeaveTheListWhenDestroyed)
{
    // Needs an empty list at the start: a scene left over from another test, or a static one in
    // the same program, would fail here.
    EXPECT_TRUE(Ombrel::sceneList().firstChild == nullptr);
    {
        // Spaces around the name are removed before it is stored, so the lookup below works
        // without them.
        TraceScene alpha("  Alpha  ");
        EXPECT_STREQ(alpha.name(), "Alpha");
        EXPECT_STREQ(alpha.className(), "Scene");
        EXPECT_TRUE(alpha.isRegistered());
        EXPECT_EQ(alpha.entryCount(), 0);
        EXPECT_EQ(Ombrel::findScene("alpha"), &alpha);
        Ombrel::goToScene("Alpha");
        sceneManager().tick();
        // A clone has neither the name nor the registration of its original, and belongs to the
        // caller, who deletes it.
        Kestrum::Object* copy = alpha.clone();
        EXPECT_STREQ(copy->className(), "Scene");
        EXPECT_STREQ(copy->name(), "");
        EXPECT_FALSE(static_cast<Scene*>(copy)->isRegistered());
        delete copy;
        // Alpha is already current; this makes it pending as well, so its destruction has both
        // global pointers to clear.
        Ombrel::goToScene("Alpha");
    }
    EXPECT_TRUE(Ombrel::sceneList().firstChild == nullptr);
    EXPECT_EQ(Ombrel::pendingScene, nullptr);
    EXPECT_EQ(Ombrel::currentScene, nullptr);
}

TEST_F(SceneTest, ACurrentSceneDestroyedInItsOwnEndHookIsNotLeft)
{
    // Created with new because its own end hook deletes it during the second tick; the test must
    // not delete it again.
    auto* doomed = new TraceScene("Doomed", {{"end", [](TraceScene& self) { delete &self; }}});
    TraceScene next("Next");
    Ombrel::goToScene("Doomed");
    sceneManager().tick();
    trace.clear();
    Ombrel::goToScene("Next");
    sceneManager().tick();
    // There is no Doomed.leave: once the scene is gone the switch goes straight on to the target.
    EXPECT_EQ(trace, (std::vector<std::string>{"Doomed.end", "Next.init", "Next.addGraphics", "Next.enter",
                                               "Next.begin"}));
    // The new scene must not keep a pointer to the destroyed one.
    EXPECT_EQ(next.previousScene(), nullptr);
    EXPECT_EQ(Ombrel::findScene("Doomed"), nullptr);
    (void)doomed;
}

TEST_F(SceneTest, ScenesShareTaskListWithTasks)
{
    // The endless loop gives one entry per pass over the tasks, since sleep(0) suspends the body
    // until a later pass.
    TraceScene scene("Alpha", {}, [](TraceScene& self) -> TaskBody {
        for (;;) {
            self.log("run@" + std::to_string(Ombrel::frameTime()));
            co_await self.sleep(0);
        }
    });
    Ombrel::Task task("task");
    task.activate();
    scene.activate();
    EXPECT_EQ(scene.managerList().children.count, 2);
    EXPECT_EQ(&scene.managerList(), &Ombrel::taskList());
    // Set by hand because no main loop runs here; frameTime() then gives the 5 in "run@5".
    Ombrel::currentFrameTime = 5;
    Ombrel::runTasks();
    EXPECT_EQ(trace, (std::vector<std::string>{"Alpha.run@5"}));
}

// --- Through the stage and its main loop -----------------------------------

class TestStage : public Ombrel::Stage {
public:
    TestStage() : Ombrel::Stage("Test Stage", "IntroScene", "", 640, 480) {}
    // Records the key of each event that is really delivered, so a drained event leaves no entry.
    void afterInputEvent() override { keys.push_back(Ombrel::keyCode); }
    std::vector<int> keys;
};

plat::Event key(int code)
{
    plat::Event event;
    event.kind = plat::EventKind::KeyDown;
    event.code = code;
    return event;
}

// As the game's base scene does: the scene's own task runs while it is current.
std::map<std::string, TraceScene::Action> ownTask(std::map<std::string, TraceScene::Action> more = {})
{
    // emplace() keeps an action already given for enter or leave; that action must then activate
    // or deactivate the task itself.
    more.emplace("enter", [](TraceScene& self) { self.activate(); });
    more.emplace("leave", [](TraceScene& self) { self.deactivate(); });
    return more;
}

TEST_F(SceneTest, InputQueuedBeforeASwitchCompletesIsNotDelivered)
{
    TestStage stage;
    // Q is queued in the middle of the switch and is drained with it. W arrives at 200, long
    // after, and shows that later input gets through again.
    TraceScene next("Next", {{"enter", [this](TraceScene&) { backend.queue(key('Q')); }}});
    next.traceFrames = false;
    Ombrel::goToScene("Next");
    backend.schedule(200, key('W'));
    backend.runLimit = 400;
    // The loop is run directly, without WinMain, so the test marks the application as active
    // itself. The scene is requested above, and the stage's start scene need not exist.
    Ombrel::onActivateApp(true);
    Ombrel::runMainLoop();
    EXPECT_EQ(stage.keys, (std::vector<int>{'W'}));
    EXPECT_EQ(Ombrel::currentScene, &next);
}

TEST_F(SceneTest, ASceneTaskAsksForAnotherSceneWhichIsEnteredAtTheStartOfTheNextFrame)
{
    TestStage stage;
    TraceScene intro("IntroScene", ownTask(), [](TraceScene& self) -> TaskBody {
        self.log("run@" + std::to_string(Ombrel::frameTime()));
        // Asleep from 5016 until 5046; frames come at 5016, 5033 and 5050, so the body goes on at
        // 5050.
        co_await self.sleep(30);
        self.log("asks@" + std::to_string(Ombrel::frameTime()));
        Ombrel::goToScene("Locker");
        // goToScene() just records the request and returns. This long sleep holds the body until
        // the next frame's switch, where the leave action deactivates the task.
        co_await self.sleep(100000);
    });
    TraceScene locker("Locker", ownTask(), [](TraceScene& self) -> TaskBody {
        self.log("run@" + std::to_string(Ombrel::frameTime()));
        co_await self.sleep(100000);
    });
    intro.traceFrames = false;
    locker.traceFrames = false;
    backend.driveScans.push_back({});
    // Ends the run normally while Locker is still asleep, so its end and leave come from the stop.
    backend.runLimit = 200;
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);
    // 17 ms per frame: the first at 5016, each task step in the frame of its scene tick.
    EXPECT_EQ(trace, (std::vector<std::string>{"IntroScene.startup", "IntroScene.postStartup", "Locker.startup",
                                               "Locker.postStartup", "IntroScene.init", "IntroScene.addGraphics",
                                               "IntroScene.enter", "IntroScene.begin", "IntroScene.run@5016",
                                               "IntroScene.asks@5050", "IntroScene.end", "IntroScene.leave",
                                               "Locker.init", "Locker.addGraphics", "Locker.enter", "Locker.begin",
                                               "Locker.run@5067", "Locker.end", "Locker.leave",
                                               "IntroScene.preShutdown", "IntroScene.shutdown",
                                               "Locker.preShutdown", "Locker.shutdown"}));
    EXPECT_EQ(locker.previousScene(), &intro);
    EXPECT_TRUE(backend.boxes.empty());
}

TEST_F(SceneTest, AFatalErrorInASceneTaskReachesTheStageLikeOneInTheMainLoop)
{
    TestStage stage;
    TraceScene intro("IntroScene", ownTask(), [](TraceScene& self) -> TaskBody {
        self.log("run");
        co_await self.sleep(20);
        self.log("fails");
        // Thrown inside a coroutine, the error must still get out to the stage, which reports it
        // once and then ends, leaves and shuts down the scene as in a normal stop.
        Ombrel::fatal("Level data of %s broken.", self.name());
    });
    intro.traceFrames = false;
    backend.runLimit = 100000;
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 1);
    EXPECT_EQ(trace, (std::vector<std::string>{"IntroScene.startup", "IntroScene.postStartup", "IntroScene.init",
                                               "IntroScene.addGraphics", "IntroScene.enter", "IntroScene.begin",
                                               "IntroScene.run", "IntroScene.fails", "IntroScene.end",
                                               "IntroScene.leave", "IntroScene.preShutdown",
                                               "IntroScene.shutdown"}));
    ASSERT_EQ(backend.boxes.size(), 1u);
    EXPECT_EQ(backend.boxes[0].text, "Level data of IntroScene broken.");
    EXPECT_EQ(backend.boxes[0].caption, "Test Stage aborting...");
    EXPECT_EQ(backend.windowsDestroyed, 1);
    // Far below the run limit of 100000, so it was the error that ended the run.
    EXPECT_LT(backend.elapsed, 1000u);
    EXPECT_TRUE(logged("\n\nApplication Test Stage Stage_aborted.\n\n"));
    // The pointer to the running task must be cleared even though the task ended by an exception.
    EXPECT_EQ(Ombrel::runningTask(), nullptr);
}

TEST_F(SceneTest, RegisteringAddsAnUnregisteredSceneOnceAndLeavesARegisteredOneAsItIs)
{
    TraceScene named("Named");
    std::unique_ptr<Kestrum::Object> copy(named.clone());   // a clone is not registered
    auto& unnamed = static_cast<Scene&>(*copy);
    // A clone starts with an empty name, so it needs one before findScene() can find it.
    unnamed.setName("Unnamed");
    ASSERT_FALSE(unnamed.isRegistered());
    // Counts Named but not the clone; three calls to registerScene() may then add just one.
    const int before = Ombrel::sceneList().children.count;
    Ombrel::registerScene(named);
    Ombrel::registerScene(unnamed);
    Ombrel::registerScene(unnamed);
    EXPECT_EQ(Ombrel::sceneList().children.count, before + 1);
    EXPECT_EQ(Ombrel::findScene("unnamed"), &unnamed);
    EXPECT_EQ(Ombrel::findScene("Named"), &named);
}

// The start scene is looked up after the startup hooks have run, so Other is started and shut
// down, but not entered, before the error is shown.
TEST_F(SceneTest, WithoutTheStartSceneTheFirstSwitchIsFatal)
{
    TestStage stage;
    TraceScene other("Other");
    backend.runLimit = 1000;
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 1);
    ASSERT_EQ(backend.boxes.size(), 1u);
    EXPECT_EQ(backend.boxes[0].text, "Scene IntroScene not available.");
    EXPECT_EQ(trace, (std::vector<std::string>{"Other.startup", "Other.postStartup", "Other.preShutdown",
                                               "Other.shutdown"}));
}

} // namespace
