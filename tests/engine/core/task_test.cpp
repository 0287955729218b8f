/*
 * Drives the task scheduler frame by frame with a hand-set clock and checks the order in which
 * coroutine bodies are stepped, put to sleep, reset, finished and freed. Scripted tasks write to
 * one shared trace, and a test compares that trace with the expected lines after a few frames. The
 * expected orders rest on a tick that walks the task list by position: an entry appended behind
 * the current position is still stepped in that frame, while removing an entry at or before it
 * makes the tick pass over the next one. Task destructions go to a second shared list, and the
 * fixture empties both before a test.
 */
#include "engine/core/debug.h"
#include "engine/core/scene.h"
#include "engine/core/stage.h"
#include "engine/core/task.h"

#include <platform/headless/backend.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Ombrel::Service;
using Ombrel::Task;
using Ombrel::TaskBody;

// Shared by all scripts and handlers in these tests. SetUp() empties it before a test, and tests
// clear it again midway to look at one frame alone.
std::vector<std::string> trace;

void log(const std::string& text) { trace.push_back(text); }

// Reads the frame time at the moment of the call, so a line logged after a co_await carries the
// time of the frame that resumed the body.
std::string at(const std::string& text) { return text + "@" + std::to_string(Ombrel::frameTime()); }

// Sets the frame time and runs the task tick.
void runFrameAt(int ms)
{
    // The time has to be set before the tick, because wake-up checks and the times in the trace
    // both use it.
    Ombrel::currentFrameTime = ms;
    Ombrel::runTasks();
}

// A task whose body is a script (a coroutine lambda taking the task) and whose
// notification slots append to the trace and may act.
class ScriptTask : public Task {
public:
    using Script = std::function<TaskBody(ScriptTask&)>;

    // Without a script the task falls back to the base class body, which suits tasks that serve
    // just as parents.
    explicit ScriptTask(const char* name, Script script = {}) : Task(name), script_(std::move(script)) {}
    // Records the name while the object still exists, which lets a test check when and in which
    // order tasks were freed without touching them.
    ~ScriptTask() override { destroyed.push_back(name()); }

    const char* className() const override { return "ScriptTask"; }
    TaskBody run() override { return script_ ? script_(*this) : Task::run(); }
    // Does not call onNotify() itself. Where both lines show up in a trace, the finishing code
    // made both calls, with this one first.
    void notify(Service* sender) override
    {
        // Must come before the action, since some actions delete the sender and its name could not
        // be read afterwards.
        log(std::string(name()) + ".notify(" + sender->name() + ")");
        if (onNotifyAction) {
            onNotifyAction(sender);
        }
    }
    void onNotify(Service* sender) override { log(std::string(name()) + ".onNotify(" + sender->name() + ")"); }

    // May delete, release or restart the sender, or start new children. An empty function means
    // that the notification is just logged.
    std::function<void(Service*)> onNotifyAction;
    int counter = 0;
    // Static so that it outlives the tasks whose destruction it records; SetUp() clears it between
    // tests.
    static inline std::vector<std::string> destroyed;

private:
    // A coroutine made from a capturing lambda reaches its captures through the lambda object, not
    // through its own frame. The task therefore keeps the script for as long as its body can be
    // resumed.
    Script script_;
};

// A body that logs each step with its frame time and then sleeps ms, forever.
ScriptTask::Script ticker(int ms)
{
    // Captures ms by value, because the script runs long after ticker() has returned.
    return [ms](ScriptTask& self) -> TaskBody {
        for (;;) {
            log(at(self.name()));
            co_await self.sleep(ms);
        }
    };
}

// Works for the task list, the finished list and a task's children alike, as all of them are
// chains of nodes whose payload has a name.
std::vector<std::string> names(Kestrum::Node& list)
{
    std::vector<std::string> result;
    for (Kestrum::Node* node = list.firstChild; node != nullptr; node = node->next) {
        // An entry without a payload becomes "<null>", so it shows up as a mismatch in the
        // comparison instead of crashing the test.
        result.emplace_back(node->payload != nullptr ? node->payload->name() : "<null>");
    }
    return result;
}

class TaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The trace, the destruction list and the frame time are globals that would otherwise
        // carry over from the test before.
        trace.clear();
        ScriptTask::destroyed.clear();
        Ombrel::currentFrameTime = 0;
    }
    // Searches for a substring, so the expected text may sit anywhere in the collected debug
    // output. Tests that include the line breaks also pin down where the message starts and ends.
    bool logged(const std::string& text) const { return backend.debugText().find(text) != std::string::npos; }

    // gtest builds a new fixture object for each test, so a test gets its own backend, which
    // exists before SetUp() and until the test is over.
    plat::headless::Backend backend;
};

TEST_F(TaskTest, TheTaskAndSceneManagersAreRegisteredInTableOrder)
{
    std::vector<std::string> found;
    for (Kestrum::Node* node = Ombrel::managerList().firstChild; node != nullptr; node = node->next) {
        auto* manager = static_cast<Service::Manager*>(node->payload);
        found.push_back(std::string(manager->name()) + " " + std::to_string(manager->priority()));
    }
    // The priorities rise along the list. Keyboard, Mouse and Task share priority 0, so their
    // order among themselves cannot come from the priority alone.
    EXPECT_EQ(found, (std::vector<std::string>{"Input -1000", "Keyboard 0", "Mouse 0", "Task 0", "Scene 10000"}));
}

// One timing scenario: the frame times fed to the scheduler and the subset of them at which the
// body is expected to run.
struct WakeCase {
    const char* name;
    int sleepMs;
    std::vector<int> frames;      // the first frame steps the fresh task, which then sleeps
    std::vector<int> steppedAt;
};

TEST_F(TaskTest, WakeUpTiming)
{
    // The rule behind the table is that a step needs a frame time strictly greater than the wake
    // time. Sleeping 17 at 1000 gives wake time 1017, so the frame at 1017 is passed over and 1034
    // steps; that sets 1051, and the frame at 1051 is passed over again.
    const WakeCase cases[] = {
        {"a new task is stepped at its first tick", 0, {1}, {1}},
        {"sleep 0: the next frame with a greater time", 0, {1000, 1001}, {1000, 1001}},
        {"sleep 0: a frame with the same time does not step", 0, {1000, 1000, 1016}, {1000, 1016}},
        {"sleep 500 at 1000: not at 1500, at the first frame after", 500, {1000, 1499, 1500, 1516}, {1000, 1516}},
        {"sleep 500 at 1000: 1501 is the first frame after", 500, {1000, 1501, 1502}, {1000, 1501}},
        {"sleep 16 steps every frame of 17 ms", 16, {1000, 1017, 1034}, {1000, 1017, 1034}},
        {"sleep 17 skips a frame of exactly 17 ms", 17, {1000, 1017, 1034, 1051}, {1000, 1034}},
    };
    for (const WakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp() runs once for the whole test, so the loop has to empty the trace for each case
        // itself.
        trace.clear();
        // The task is local to the loop pass, so its destructor takes it off the task list before
        // the next case begins. The script may hold the case by reference because the table
        // outlives the task.
        ScriptTask task("t", [&c](ScriptTask& self) -> TaskBody {
            for (;;) {
                log(std::to_string(Ombrel::frameTime()));
                co_await self.sleep(c.sleepMs);
            }
        });
        task.activate();
        for (int frame : c.frames) {
            runFrameAt(frame);
        }
        std::vector<std::string> expected;
        for (int t : c.steppedAt) {
            expected.push_back(std::to_string(t));
        }
        EXPECT_EQ(trace, expected);
    }
    // Holds because destroying an active task also removes its entry from the list.
    EXPECT_TRUE(Ombrel::taskList().firstChild == nullptr);
}

TEST_F(TaskTest, SleepSetsTheWakeTimeAndTheSuspendedFlag)
{
    ScriptTask task("t", ticker(250));
    EXPECT_EQ(task.wakeTime(), 0u);
    EXPECT_FALSE(task.isSuspended());
    task.activate();
    runFrameAt(1000);
    // The wake time is the frame time of the step plus the sleep: 1000 + 250 = 1250.
    EXPECT_EQ(task.wakeTime(), 1250u);
    EXPECT_TRUE(task.isSuspended());
    EXPECT_TRUE(task.hasBody());
    task.resetWait();
    // Zero is also the wake time of a task that has not run yet, so after a reset the next frame
    // with a time above 0 steps it.
    EXPECT_EQ(task.wakeTime(), 0u);
    EXPECT_FALSE(task.isSuspended());
}

TEST_F(TaskTest, TasksAreSteppedInActivationOrderNotConstructionOrder)
{
    ScriptTask a("a", ticker(0));
    ScriptTask b("b", ticker(0));
    ScriptTask c("c", ticker(0));
    c.activate();
    a.activate();
    b.activate();
    a.activate();  // already active: keeps its place
    runFrameAt(100);
    EXPECT_EQ(trace, (std::vector<std::string>{"c@100", "a@100", "b@100"}));
    trace.clear();
    a.deactivate();
    a.activate();  // re-activation appends it at the end
    runFrameAt(200);
    EXPECT_EQ(trace, (std::vector<std::string>{"c@200", "b@200", "a@200"}));
}

TEST_F(TaskTest, ATaskActivatedDuringAStepIsSteppedInTheSameFrame)
{
    ScriptTask late("late", ticker(0));
    ScriptTask starter("starter", [&late](ScriptTask& self) -> TaskBody {
        log(at("starter"));
        // Appends the task behind the position the tick has reached, so the same walk still gets
        // to it. Its wake time is 0, which makes it due at once.
        late.activate();
        co_await self.sleep(1000);
    });
    starter.activate();
    runFrameAt(100);
    EXPECT_EQ(trace, (std::vector<std::string>{"starter@100", "late@100"}));
}

TEST_F(TaskTest, TheEntryBehindATaskThatDeactivatesItselfIsSkippedThatFrame)
{
    ScriptTask quitter("quitter", [](ScriptTask& self) -> TaskBody {
        log(at("quitter"));
        // Leaving the list moves "behind" from position 1 to 0 while the tick goes on to position
        // 1, which now holds "last". The following frame starts at position 0 again and steps
        // both.
        self.deactivate();
        co_await self.sleep(0);
    });
    ScriptTask behind("behind", ticker(0));
    ScriptTask last("last", ticker(0));
    quitter.activate();
    behind.activate();
    last.activate();
    runFrameAt(100);
    EXPECT_EQ(trace, (std::vector<std::string>{"quitter@100", "last@100"}));
    trace.clear();
    runFrameAt(200);
    EXPECT_EQ(trace, (std::vector<std::string>{"behind@200", "last@200"}));
}

TEST_F(TaskTest, ResetAndActivateStartFromTheTop)
{
    // Separates the two ways back into the list: activate() alone resumes the body at its last
    // yield, while resetWait() makes the next step start a new one.
    ScriptTask task("t", [](ScriptTask& self) -> TaskBody {
        log(at("top"));
        for (;;) {
            co_await self.sleep(10);
            log(at("loop"));
        }
    });
    task.activate();
    runFrameAt(100);
    runFrameAt(200);
    task.deactivate();
    runFrameAt(300);  // inactive: not stepped, keeps its place in the body
    task.activate();
    runFrameAt(400);  // continues where it stopped
    // Without this call the activation below would change nothing, since the task is already
    // active, and the frame at 500 would log "loop" again.
    task.resetWait();
    task.activate();
    runFrameAt(500);
    runFrameAt(600);
    EXPECT_EQ(trace, (std::vector<std::string>{"top@100", "loop@200", "loop@400", "top@500", "loop@600"}));

    // A reset from outside while active restarts it too.
    trace.clear();
    task.resetWait();
    runFrameAt(700);
    EXPECT_EQ(trace, (std::vector<std::string>{"top@700"}));
}

TEST_F(TaskTest, ASelfResetFollowedByAYieldResumesAfterThatYield)
{
    ScriptTask task("t", [](ScriptTask& self) -> TaskBody {
        log(at("top"));
        co_await self.sleep(10);
        // A reset inside the running step does not cut that step short. The sleep that follows
        // suspends the same body again with wake time 210, so the frame at 300 goes on after it
        // and "top" is not logged a second time.
        self.resetWait();
        log(at("reset"));
        co_await self.sleep(10);
        log(at("after"));
        co_await self.sleep(10000);
    });
    task.activate();
    runFrameAt(100);
    runFrameAt(200);
    runFrameAt(300);
    EXPECT_EQ(trace, (std::vector<std::string>{"top@100", "reset@200", "after@300"}));
}

TEST_F(TaskTest, RestartingDestroysTheOldFrameAndItsLocals)
{
    // Its destructor makes the end of a coroutine frame visible in the trace.
    struct Local {
        ~Local() { log("local destroyed"); }
    };
    ScriptTask task("t", [](ScriptTask& self) -> TaskBody {
        Local local;
        log(at("top"));
        co_await self.sleep(10);
        log(at("never"));
    });
    task.activate();
    runFrameAt(100);
    task.resetWait();
    runFrameAt(200);
    // The old locals must be gone before the new body begins, so that two frames of one task do
    // not overlap. The trace proves that order but not whether the destruction happens at the
    // reset or at the next step.
    EXPECT_EQ(trace, (std::vector<std::string>{"top@100", "local destroyed", "top@200"}));
}

TEST_F(TaskTest, ModalChildPausesItsParentUntilItFinishes)
{
    ScriptTask child("child", [](ScriptTask& self) -> TaskBody {
        log(at("child start"));
        co_await self.sleep(100);
        log(at("child end"));
        // Finishing has to be explicit. A plain return would leave the child active and the parent
        // paused.
        self.finish();
        co_return;
    });
    ScriptTask parent("parent", [&child](ScriptTask& self) -> TaskBody {
        log(at("parent start"));
        // Starts the child and suspends this body in one expression. The body goes on from here
        // once the child has finished and a later frame steps the parent.
        co_await self.runModal(&child);
        log(at("parent after child"));
        co_await self.sleep(10000);
    });
    ScriptTask other("other", ticker(50));
    parent.activate();
    other.activate();

    runFrameAt(1000);
    // The parent left the list during its own step, so "other", which moved
    // into its place, is not stepped in this frame; the child is appended and is.
    EXPECT_EQ(trace, (std::vector<std::string>{"parent start@1000", "child start@1000"}));
    // Traced by position: the list begins as parent, other. Removing the parent gives other, and
    // appending the child gives other, child, so the tick moves on to position 1 and finds the
    // child.
    EXPECT_EQ(names(Ombrel::taskList()), (std::vector<std::string>{"other", "child"}));
    EXPECT_TRUE(parent.isPausedByModalChild());
    EXPECT_FALSE(parent.isActive());
    EXPECT_EQ(child.parent(), &parent);
    EXPECT_EQ(child.linkKind(), Task::modalChild);
    EXPECT_EQ(names(parent.children()), (std::vector<std::string>{"child"}));

    trace.clear();
    // The child went to sleep at 1000 for 100, so its wake time is 1100 and 1101 is the first time
    // that gets past it.
    runFrameAt(1101);
    // The child finishes: the parent is appended at the end and notified with
    // the child. It took the child's place behind the index, so it goes on
    // after its last yield at the next frame.
    EXPECT_EQ(trace, (std::vector<std::string>{"other@1101", "child end@1101", "parent.notify(child)",
                                               "parent.onNotify(child)"}));
    EXPECT_EQ(names(Ombrel::taskList()), (std::vector<std::string>{"other", "parent"}));
    EXPECT_FALSE(parent.isPausedByModalChild());
    EXPECT_EQ(child.parent(), nullptr);
    EXPECT_TRUE(parent.children().firstChild == nullptr);
    trace.clear();
    runFrameAt(1102);
    EXPECT_EQ(trace, (std::vector<std::string>{"parent after child@1102"}));
}

TEST_F(TaskTest, ModalChildFinishedByAnotherTaskGivesTheParentBackAtTheEnd)
{
    ScriptTask child("child", ticker(0));
    ScriptTask parent("parent", [&child](ScriptTask& self) -> TaskBody {
        log(at("parent start"));
        // The two-step form of a modal wait: this call takes the parent off the list, and the
        // sleep below then suspends the body. The sleep of 0 adds no delay of its own once the
        // parent is back.
        self.startModalChild(&child);
        co_await self.sleep(0);
        log(at("parent continues"));
        co_await self.sleep(10000);
    });
    ScriptTask killer("killer", [&child](ScriptTask& self) -> TaskBody {
        log(at("killer"));
        // The child leaves position 1, which moves the killer from 2 to 1 and puts the returning
        // parent at 2. The tick goes on to position 3 and ends, so the parent has to wait for the
        // next frame.
        child.finish();
        co_await self.sleep(10000);
    });
    ScriptTask other("other", ticker(100));
    parent.activate();
    other.activate();
    runFrameAt(1000);
    killer.activate();
    EXPECT_EQ(names(Ombrel::taskList()), (std::vector<std::string>{"other", "child", "killer"}));
    trace.clear();
    runFrameAt(1200);
    EXPECT_EQ(trace, (std::vector<std::string>{"other@1200", "child@1200", "killer@1200", "parent.notify(child)",
                                               "parent.onNotify(child)"}));
    EXPECT_EQ(names(Ombrel::taskList()), (std::vector<std::string>{"other", "killer", "parent"}));
    trace.clear();
    runFrameAt(1201);
    // The others are still asleep: "other" until 1300 and the killer until 11200. The parent's
    // wake time is 1000, so it alone is due.
    EXPECT_EQ(trace, (std::vector<std::string>{"parent continues@1201"}));
}

TEST_F(TaskTest, AWeakChildOutlivesItsFinishedParent)
{
    ScriptTask child("child", ticker(0));
    ScriptTask parent("parent", [&child](ScriptTask& self) -> TaskBody {
        self.startWeakChild(&child);
        co_await self.sleep(50);
        log(at("parent finishes"));
        // Finishing cuts the link to a weak child instead of finishing the child, which stays on
        // the task list and keeps running without a parent.
        self.finish();
    });
    parent.activate();
    runFrameAt(100);
    EXPECT_EQ(child.linkKind(), Task::weakChild);
    EXPECT_EQ(child.parent(), &parent);
    EXPECT_TRUE(parent.isActive());  // a weak child does not pause its parent
    runFrameAt(200);
    EXPECT_EQ(child.linkKind(), Task::detached);
    EXPECT_EQ(child.parent(), nullptr);
    EXPECT_TRUE(parent.children().firstChild == nullptr);
    EXPECT_FALSE(parent.isActive());
    // Drops the lines from the first two frames; what matters here is that the orphan is stepped
    // in the frames that follow.
    trace.clear();
    runFrameAt(300);
    runFrameAt(400);
    EXPECT_EQ(trace, (std::vector<std::string>{"child@300", "child@400"}));
}

TEST_F(TaskTest, ATaskFinishedByAnotherInTheSameFrameIsNotSteppedAndIsFreedAtTheNextTick)
{
    // Both tasks are allocated on the heap because the scheduler is expected to delete them after
    // they finish.
    auto* victim = new ScriptTask("victim", ticker(0));
    auto* killer = new ScriptTask("killer", [victim](ScriptTask& self) -> TaskBody {
        co_await self.sleep(50);
        log(at("killer"));
        // The victim stands behind the killer and is due in this frame too. Taking it off the list
        // before the tick gets there keeps it from being stepped.
        victim->finish();
        // The body is still executing inside the task here. Finishing just moves the task to the
        // finished list, and the deletion waits for the next tick, when no step is using the
        // frame.
        self.finish();
    });
    killer->activate();
    victim->activate();
    runFrameAt(100);
    EXPECT_EQ(trace, (std::vector<std::string>{"victim@100"}));
    trace.clear();
    runFrameAt(200);
    EXPECT_EQ(trace, (std::vector<std::string>{"killer@200"}));
    EXPECT_TRUE(ScriptTask::destroyed.empty());
    EXPECT_EQ(names(Ombrel::finishedTasks()), (std::vector<std::string>{"victim", "killer"}));
    // This one reference belongs to the finished list. The next tick drops it, which deletes the
    // task.
    EXPECT_EQ(victim->refCount(), 1);
    runFrameAt(300);
    EXPECT_EQ(ScriptTask::destroyed, (std::vector<std::string>{"victim", "killer"}));
    EXPECT_TRUE(Ombrel::finishedTasks().firstChild == nullptr);
    EXPECT_TRUE(Ombrel::taskList().firstChild == nullptr);
}

TEST_F(TaskTest, AFinishedTaskThatIsRetainedSurvivesTheTick)
{
    auto* task = new ScriptTask("kept", ticker(0));
    // A new task starts with a count of 0, so this makes it 1. The finished list later adds its
    // own reference, and the tick at 200 takes that one away again and leaves 1.
    task->retain();
    task->activate();
    runFrameAt(100);
    task->finish();
    runFrameAt(200);
    EXPECT_TRUE(ScriptTask::destroyed.empty());
    EXPECT_EQ(task->refCount(), 1);
    // Drops the last reference, so the task is destroyed right here without waiting for a tick.
    task->release();
    EXPECT_EQ(ScriptTask::destroyed, (std::vector<std::string>{"kept"}));
}

TEST_F(TaskTest, FinishAllTasksFinishesScenesTooLastActivatedFirst)
{
    ScriptTask first("first", ticker(0));
    Ombrel::Scene scene("SomeScene");
    ScriptTask last("last", ticker(0));
    ScriptTask paused("paused", ticker(0));
    ScriptTask modal("modal", ticker(0));
    first.activate();
    scene.activate();
    last.activate();
    paused.activate();
    // Takes "paused" off the list and appends "modal", which leaves four entries even though five
    // tasks were started.
    paused.startModalChild(&modal);
    EXPECT_EQ(names(Ombrel::taskList()), (std::vector<std::string>{"first", "SomeScene", "last", "modal"}));
    Ombrel::finishAllTasks();
    EXPECT_TRUE(Ombrel::taskList().firstChild == nullptr);
    // The modal child gives its parent back at the end, which is then finished next.
    EXPECT_EQ(names(Ombrel::finishedTasks()),
              (std::vector<std::string>{"modal", "paused", "last", "SomeScene", "first"}));
    // Of the finished tasks, "modal" alone had a parent when it finished, so there is one pair of
    // notifications.
    EXPECT_EQ(trace, (std::vector<std::string>{"paused.notify(modal)", "paused.onNotify(modal)"}));
}

TEST_F(TaskTest, FinishChildrenFinishesEveryChild)
{
    ScriptTask parent("parent");
    ScriptTask a("a", ticker(0));
    ScriptTask b("b", ticker(0));
    parent.activate();
    parent.startWeakChild(&a);
    parent.startWeakChild(&b);
    parent.finishChildren();
    EXPECT_TRUE(parent.children().firstChild == nullptr);
    EXPECT_FALSE(a.isActive());
    EXPECT_FALSE(b.isActive());
    // Children are finished in the order they were started, unlike finishAllTasks(), which begins
    // with the last one activated.
    EXPECT_EQ(trace, (std::vector<std::string>{"parent.notify(a)", "parent.onNotify(a)", "parent.notify(b)",
                                               "parent.onNotify(b)"}));
}

TEST_F(TaskTest, ABodyThatReturnsAfterAYieldWithoutFinishingRestartsFromTheTop)
{
    ScriptTask task("wanderer", [](ScriptTask& self) -> TaskBody {
        log(at("top"));
        co_await self.sleep(10);
        // Running off the end after a yield counts as a probable mistake and is reported in the
        // debug output. The task stays active, and its used-up body is dropped so that the next
        // due frame builds a new one.
        log(at("tail"));
    });
    task.activate();
    runFrameAt(100);
    runFrameAt(200);
    EXPECT_TRUE(logged("\nTask wanderer returned without finishing; its next step starts the body from the top.\n"));
    EXPECT_FALSE(task.hasBody());
    runFrameAt(300);
    EXPECT_EQ(trace, (std::vector<std::string>{"top@100", "tail@200", "top@300"}));
}

TEST_F(TaskTest, ABodyThatNeverYieldsStartsFromTheTopEveryFrameWithoutADebugLine)
{
    ScriptTask task("plain", [](ScriptTask&) -> TaskBody {
        log(at("step"));
        // A body that did not yield in this run is an ordinary once-per-frame step, so its return
        // produces no debug line.
        co_return;
    });
    // Covers the default body as well: the task stays active over both frames and adds no debug
    // line.
    Task base("base");
    task.activate();
    base.activate();
    runFrameAt(100);
    runFrameAt(200);
    EXPECT_EQ(trace, (std::vector<std::string>{"step@100", "step@200"}));
    EXPECT_FALSE(logged("returned without finishing"));
    EXPECT_TRUE(base.isActive());
}

TEST_F(TaskTest, HelpersWaitInsideTheBody)
{
    // Shows when the helper's own frame ends, as opposed to the frame of the body that awaits it.
    struct Probe {
        ~Probe() { log("helper frame destroyed"); }
    };
    struct Voice : ScriptTask {
        Voice() : ScriptTask("voice") {}
        int playing = 0;
        // A helper that waits is itself a TaskBody, awaited by the body.
        TaskBody waitWhilePlaying()
        {
            Probe probe;
            while (playing > 0) {
                --playing;
                // Suspends the whole task, not just the helper, and the next step resumes right
                // here. With playing at 2 the helper sleeps at 1000 and 1101, then finds 0 at 1202
                // and ends.
                co_await sleep(100);
            }
            log(at("quiet"));
        }
        TaskBody run() override
        {
            log(at("say"));
            playing = 2;
            // When the helper ends, the body continues in the same step, so "quiet" and "next"
            // carry the same time. The helper's locals are destroyed before the body goes on.
            co_await waitWhilePlaying();
            log(at("next"));
            // Large enough that the helper is still waiting when the test resets the task: the
            // frames at 1202 and 1303 bring it down to 3.
            playing = 5;
            co_await waitWhilePlaying();
            log(at("unreached"));
        }
    } task;
    task.activate();
    runFrameAt(1000);
    runFrameAt(1101);
    runFrameAt(1202);
    runFrameAt(1303);
    EXPECT_EQ(trace, (std::vector<std::string>{"say@1000", "quiet@1202", "helper frame destroyed", "next@1202"}));
    trace.clear();
    // A reset while inside a helper destroys the helper's frame with the body's.
    task.resetWait();
    runFrameAt(1404);
    EXPECT_EQ(trace, (std::vector<std::string>{"helper frame destroyed", "say@1404"}));
}

TEST_F(TaskTest, AnExceptionFromABodyIsRethrownByRunTasks)
{
    ScriptTask thrower("thrower", [](ScriptTask& self) -> TaskBody {
        co_await self.sleep(10);
        // Formats the message and throws it as a std::runtime_error. It happens after a yield, so
        // the exception has to travel out of a resumed coroutine and through runTasks().
        Ombrel::fatal("Level %d broken.", 7);
    });
    ScriptTask after("after", ticker(0));
    thrower.activate();
    after.activate();
    runFrameAt(100);
    trace.clear();
    try {
        runFrameAt(200);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Level 7 broken.");
    }
    EXPECT_TRUE(trace.empty());  // the frame ended there, as in the main loop
    // The scheduler has to clean up on the way out as well: the failed body is dropped and no task
    // is left marked as running, or later ticks would be taken for nested ones.
    EXPECT_FALSE(thrower.hasBody());
    EXPECT_EQ(Ombrel::runningTask(), nullptr);
}

TEST_F(TaskTest, AHelperExceptionReachesTheAwaitingBody)
{
    struct Catcher : ScriptTask {
        Catcher() : ScriptTask("catcher") {}
        TaskBody failing()
        {
            co_await sleep(10);
            // Thrown after a yield, when the scheduler has resumed the helper directly. It still
            // has to surface at the co_await in run(), where the catch block logs it in the same
            // step.
            throw std::runtime_error("helper failed");
        }
        TaskBody run() override
        {
            try {
                co_await failing();
            } catch (const std::runtime_error& error) {
                log(at(error.what()));
            }
            // Placed after the try statement because co_await is not allowed inside a catch
            // handler.
            co_await sleep(100000);
        }
    } task;
    task.activate();
    runFrameAt(100);
    runFrameAt(200);
    EXPECT_EQ(trace, (std::vector<std::string>{"helper failed@200"}));
}

// The activities' level restart: the scene's own task runs, inside its own
// step, the end hook (finishAllTasks, which finishes the running task itself),
// then resetWait and the begin hook, which activates it again.
class LevelScene : public Ombrel::Scene {
public:
    LevelScene() : Ombrel::Scene("Level") {}
    // The scene activates itself first, which puts it ahead of the child and the helper. After a
    // restart it therefore takes position 0, and both new tasks lie behind the running position.
    void begin() override
    {
        log("begin");
        ++level;
        activate();
        child = new ScriptTask("child", ticker(0));
        startWeakChild(child);
        helper = new ScriptTask("helper", ticker(0));
        helper->activate();
    }
    void end() override
    {
        log("end");
        // A child destroyed in the end hook leaves taskList.
        delete child;
        child = nullptr;
        // Includes the scene itself when it is active, even while its own step is running.
        // Finishing does not stop the body, which goes on to the reset and the next begin().
        Ombrel::finishAllTasks();
    }
    TaskBody run() override
    {
        log(at("level " + std::to_string(level) + " top"));
        co_await sleep(10);
        log(at("level " + std::to_string(level) + " won"));
        end();
        // Stands between the two hooks so that the scene activated by begin() counts as reset. If
        // the body then returns without another yield, the next step starts it from the top and no
        // debug line is written.
        resetWait();
        begin();
        if (yieldAfterRestart) {
            co_await sleep(10);
            log(at("after the yield"));
            co_await sleep(100000);
        }
    }
    int level = 0;
    // Selects how the body ends after a restart: by returning, which leads to a new start from the
    // top, or by yielding, which keeps this body alive past the reset.
    bool yieldAfterRestart = false;
    // Owned by the scene: begin() allocates it and end() deletes it.
    ScriptTask* child = nullptr;
    // Not owned by the scene. finishAllTasks() hands it to the finished list, the next tick frees
    // it, and begin() overwrites the pointer with a new task.
    ScriptTask* helper = nullptr;
};

TEST_F(TaskTest, ASceneTaskThatRestartsItsLevelInsideItsOwnStepRunsFromTheTop)
{
    LevelScene scene;
    scene.begin();
    runFrameAt(1000);
    EXPECT_EQ(names(Ombrel::taskList()), (std::vector<std::string>{"Level", "child", "helper"}));
    trace.clear();
    // The first step slept at 1000 for 10, so 1011 is past the wake time of 1010.
    runFrameAt(1011);
    // The level script ran the end hook (which finished every task, the scene
    // itself included, and deleted the child) and the begin hook (which
    // activated the scene again and started a new child and helper), then
    // returned. The scene was appended to an empty list, behind the index, so
    // the new child and helper are stepped in this frame and the scene is not.
    EXPECT_EQ(trace, (std::vector<std::string>{"level 1 won@1011", "end", "begin", "child@1011", "helper@1011"}));
    EXPECT_EQ(ScriptTask::destroyed, (std::vector<std::string>{"child"}));
    EXPECT_EQ(names(Ombrel::taskList()), (std::vector<std::string>{"Level", "child", "helper"}));
    // Last activated first: the helper, then the scene. The scene is active again at the same
    // time, so one task can be on both lists until the next tick clears this one.
    EXPECT_EQ(names(Ombrel::finishedTasks()), (std::vector<std::string>{"helper", "Level"}));
    EXPECT_FALSE(logged("returned without finishing"));
    EXPECT_TRUE(scene.isActive());
    EXPECT_FALSE(scene.isSuspended());
    EXPECT_FALSE(scene.hasBody());
    EXPECT_EQ(scene.wakeTime(), 0u);
    EXPECT_EQ(names(scene.children()), (std::vector<std::string>{"child"}));
    EXPECT_EQ(Ombrel::runningTask(), nullptr);

    trace.clear();
    runFrameAt(1022);
    // The old helper is freed at this tick; the scene (not a heap object)
    // stays; its script starts from the top with the new level.
    EXPECT_EQ(ScriptTask::destroyed, (std::vector<std::string>{"child", "helper"}));
    EXPECT_EQ(trace, (std::vector<std::string>{"level 2 top@1022", "child@1022", "helper@1022"}));
    EXPECT_TRUE(Ombrel::finishedTasks().firstChild == nullptr);

    // And once more: the cycle is stable.
    trace.clear();
    runFrameAt(1033);
    EXPECT_EQ(trace, (std::vector<std::string>{"level 2 won@1033", "end", "begin", "child@1033", "helper@1033"}));
    runFrameAt(1044);
    EXPECT_EQ(trace.back(), "helper@1044");
    EXPECT_EQ(names(Ombrel::taskList()), (std::vector<std::string>{"Level", "child", "helper"}));
    // Deletes the current child and takes the scene and the helper off the task list before the
    // scene goes out of scope.
    scene.end();
    EXPECT_TRUE(Ombrel::taskList().firstChild == nullptr);
}

TEST_F(TaskTest, ASceneTaskThatRestartsItsLevelAndThenYieldsResumesAfterTheYield)
{
    LevelScene scene;
    scene.yieldAfterRestart = true;
    scene.begin();
    runFrameAt(1000);
    runFrameAt(1011);
    // Reset inside its own step and then yielding: it resumes after that yield.
    EXPECT_TRUE(scene.isSuspended());
    EXPECT_TRUE(scene.hasBody());
    trace.clear();
    runFrameAt(1022);
    EXPECT_EQ(trace, (std::vector<std::string>{"after the yield@1022", "child@1022", "helper@1022"}));
    EXPECT_EQ(names(Ombrel::taskList()), (std::vector<std::string>{"Level", "child", "helper"}));
    scene.end();
}

TEST_F(TaskTest, ATaskDeletedDuringAnotherTasksStepLeavesNoDanglingEntry)
{
    auto* before = new ScriptTask("before", ticker(0));
    auto* behind = new ScriptTask("behind", ticker(0));
    auto* finished = new ScriptTask("finished", ticker(0));
    ScriptTask deleter("deleter", [&](ScriptTask& self) -> TaskBody {
        co_await self.sleep(50);
        log(at("deleter"));
        // Puts the task on the finished list first, so that deleting it below has to remove an
        // entry from that list instead of the task list.
        finished->finish();  // now held by finishedTasks
        // The deleter stands at position 1. With "finished" already off the list, the two
        // deletions leave deleter, after at positions 0 and 1, and the tick goes on to position 2,
        // beyond the end.
        delete before;       // earlier in the list
        delete behind;       // later in the list, suspended in its body
        delete finished;
        co_await self.sleep(100000);
    });
    ScriptTask after("after", ticker(0));
    before->activate();
    deleter.activate();
    behind->activate();
    finished->activate();
    after.activate();
    runFrameAt(100);
    trace.clear();
    runFrameAt(200);
    // "before" left the list in front of the index, so the entry behind the
    // deleter ("after", which moved down three places) is skipped this frame.
    EXPECT_EQ(trace, (std::vector<std::string>{"before@200", "deleter@200"}));
    EXPECT_EQ(names(Ombrel::taskList()), (std::vector<std::string>{"deleter", "after"}));
    EXPECT_TRUE(Ombrel::finishedTasks().firstChild == nullptr);
    // Names are recorded in the order of the delete statements, and none appears twice, so the
    // finished list did not free its former entry again.
    EXPECT_EQ(ScriptTask::destroyed, (std::vector<std::string>{"before", "behind", "finished"}));
    trace.clear();
    runFrameAt(300);
    EXPECT_EQ(trace, (std::vector<std::string>{"after@300"}));
}

TEST_F(TaskTest, AStackTaskThatWasFinishedAndDestroyedLeavesFinishedTasks)
{
    {
        ScriptTask scoped("scoped", ticker(0));
        scoped.activate();
        runFrameAt(100);
        scoped.finish();
        EXPECT_EQ(names(Ombrel::finishedTasks()), (std::vector<std::string>{"scoped"}));
    }
    EXPECT_TRUE(Ombrel::finishedTasks().firstChild == nullptr);
    // The finished list had an entry for a task that no longer exists. This tick would touch it if
    // the destructor had not taken the entry out.
    runFrameAt(200);
}

// --- Mends ---------------------------------------------------------------

TEST_F(TaskTest, FinishAllTasksStopsWhenAHandlerKeepsStartingTasks)
{
    ScriptTask spawner("spawner");
    // Each finish starts a replacement, so the list would not run empty on its own and
    // finishAllTasks() has to rely on its limit.
    spawner.onNotifyAction = [&spawner](Service*) { spawner.startWeakChild(new ScriptTask("spawn", ticker(0))); };
    spawner.startWeakChild(new ScriptTask("spawn", ticker(0)));
    Ombrel::finishAllTasks();
    EXPECT_TRUE(logged("\nfinishAllTasks stopped after 1002 finishes with 1 tasks still active "
                       "(a notification handler keeps starting tasks).\n"));
    runFrameAt(100);  // the finished ones are freed
    // Matches the number of finishes in the message. The last replacement is still active, so it
    // is not among the freed tasks.
    EXPECT_EQ(ScriptTask::destroyed.size(), 1002u);
}

TEST_F(TaskTest, FinishChildrenStopsWhenAHandlerKeepsStartingChildren)
{
    ScriptTask spawner("spawner");
    spawner.onNotifyAction = [&spawner](Service*) { spawner.startWeakChild(new ScriptTask("spawn", ticker(0))); };
    spawner.startWeakChild(new ScriptTask("spawn", ticker(0)));
    spawner.startWeakChild(new ScriptTask("spawn", ticker(0)));
    spawner.finishChildren();
    EXPECT_TRUE(logged("\nTask spawner: finishChildren stopped after 1004 finishes with 2 children left "
                       "(a notification handler keeps starting children).\n"));
    // With the handler gone, no replacements appear and the second call can finish the two
    // remaining children. That makes 1004 + 2 = 1006 freed tasks.
    spawner.onNotifyAction = nullptr;
    spawner.finishChildren();
    runFrameAt(100);
    EXPECT_EQ(ScriptTask::destroyed.size(), 1006u);
}

TEST_F(TaskTest, AParentMayDeleteAChildThatFinishesItselfInItsNotification)
{
    ScriptTask parent("parent");
    // Runs inside the child's finish(), so that call must not touch the child once the handler
    // returns. The trace shows the consequence: onNotify() is not called with a sender that is
    // gone.
    parent.onNotifyAction = [](Service* sender) { delete sender; };
    auto* child = new ScriptTask("child", [](ScriptTask& self) -> TaskBody {
        co_await self.sleep(10);
        log(at("child done"));
        self.finish();  // deleted by the parent in here; nothing follows
    });
    ScriptTask after("after", ticker(0));
    parent.startWeakChild(child);
    after.activate();
    runFrameAt(100);
    trace.clear();
    runFrameAt(200);
    // The child left the list in front of "after", which is therefore not
    // stepped in this frame.
    EXPECT_EQ(trace, (std::vector<std::string>{"child done@200", "parent.notify(child)"}));
    EXPECT_EQ(ScriptTask::destroyed, (std::vector<std::string>{"child"}));
    EXPECT_TRUE(parent.children().firstChild == nullptr);
    EXPECT_TRUE(Ombrel::finishedTasks().firstChild == nullptr);
    EXPECT_EQ(names(Ombrel::taskList()), (std::vector<std::string>{"after"}));
    runFrameAt(300);
    EXPECT_EQ(trace.back(), "after@300");
}

TEST_F(TaskTest, AParentMayDeleteAModalChildFinishedByAnother)
{
    ScriptTask parent("parent", [](ScriptTask& self) -> TaskBody {
        co_await self.runModal(new ScriptTask("child", ticker(0)));
        log(at("parent goes on"));
        co_await self.sleep(100000);
    });
    parent.onNotifyAction = [](Service* sender) { delete sender; };
    parent.activate();
    runFrameAt(100);
    // The body created the child without keeping a pointer, so the test gets it from the parent's
    // list of children.
    auto* child = static_cast<ScriptTask*>(parent.children().firstChild->payload);
    // Called between two ticks: the parent is put back on the task list, notified, and its handler
    // deletes the child before this call returns.
    child->finish();
    EXPECT_EQ(ScriptTask::destroyed, (std::vector<std::string>{"child"}));
    EXPECT_EQ(names(Ombrel::taskList()), (std::vector<std::string>{"parent"}));
    EXPECT_TRUE(Ombrel::finishedTasks().firstChild == nullptr);
    runFrameAt(200);
    // The child took the paused parent's place behind the index at 100, so it never ran.
    EXPECT_EQ(trace, (std::vector<std::string>{"parent.notify(child)", "parent goes on@200"}));
}

TEST_F(TaskTest, AParentMayReleaseARetainedChildInItsNotification)
{
    ScriptTask parent("parent");
    auto* child = new ScriptTask("child", ticker(0));
    // The sole reference at the time of the notification. The release in the handler takes the
    // count from 1 to 0 and destroys the child while finish() is still running.
    child->retain();
    parent.onNotifyAction = [](Service* sender) { static_cast<Task*>(sender)->release(); };
    parent.startWeakChild(child);
    runFrameAt(100);
    child->finish();
    EXPECT_EQ(ScriptTask::destroyed, (std::vector<std::string>{"child"}));
    EXPECT_TRUE(parent.children().firstChild == nullptr);
    runFrameAt(200);
}

TEST_F(TaskTest, AChildRestartedInItsFinishNotificationKeepsRunning)
{
    ScriptTask parent("parent");
    auto* child = new ScriptTask("child", ticker(0));
    int restarts = 0;
    parent.onNotifyAction = [&](Service* sender) {
        // Restarts the child the first time only, so that the second finish below can go through
        // and lead to the task being freed.
        if (restarts++ == 0) {
            parent.startWeakChild(static_cast<Task*>(sender));
        }
    };
    parent.startWeakChild(child);
    runFrameAt(100);
    // After the notification the child is active again with a parent, so it must not be put on the
    // finished list, or the next tick would free a running task.
    child->finish();
    EXPECT_TRUE(child->isActive());
    EXPECT_EQ(child->parent(), &parent);
    EXPECT_EQ(names(parent.children()), (std::vector<std::string>{"child"}));
    EXPECT_TRUE(Ombrel::finishedTasks().firstChild == nullptr);
    trace.clear();
    runFrameAt(200);
    EXPECT_EQ(trace, (std::vector<std::string>{"child@200"}));
    EXPECT_TRUE(ScriptTask::destroyed.empty());
    child->finish();
    runFrameAt(300);
    EXPECT_EQ(ScriptTask::destroyed, (std::vector<std::string>{"child"}));
}

TEST_F(TaskTest, DestroyingARunningModalChildGivesTheParentBackWithADebugLine)
{
    ScriptTask parent("parent", [](ScriptTask& self) -> TaskBody {
        co_await self.runModal(new ScriptTask("child", ticker(0)));
        log(at("parent goes on"));
        co_await self.sleep(100000);
    });
    parent.activate();
    runFrameAt(100);
    // Deletes the child without finishing it. Its destructor has to give control back, as the
    // parent would otherwise stay paused for good; both notifications are still delivered.
    delete static_cast<ScriptTask*>(parent.children().firstChild->payload);
    EXPECT_TRUE(logged("\nTask child: a running modal child was destroyed; finish it first.\n"));
    EXPECT_TRUE(parent.isActive());
    EXPECT_FALSE(parent.isPausedByModalChild());
    runFrameAt(200);
    EXPECT_EQ(trace, (std::vector<std::string>{"parent.notify(child)", "parent.onNotify(child)",
                                               "parent goes on@200"}));
}

TEST_F(TaskTest, DestroyingAParentDetachesWeakChildrenAndFinishesModalOnes)
{
    ScriptTask weak("weak", ticker(0));
    ScriptTask modal("modal", ticker(0));
    {
        ScriptTask parent("parent");
        parent.activate();
        parent.startWeakChild(&weak);
        // Takes the parent off the task list, so it is paused and has both kinds of children when
        // the scope ends.
        parent.startModalChild(&modal);
    }
    EXPECT_EQ(weak.linkKind(), Task::detached);
    EXPECT_EQ(weak.parent(), nullptr);
    EXPECT_TRUE(weak.isActive());
    EXPECT_FALSE(modal.isActive());
    EXPECT_EQ(modal.parent(), nullptr);
    EXPECT_EQ(names(Ombrel::taskList()), (std::vector<std::string>{"weak"}));
    // The modal child is still an object in this scope, so being finished means here that it moves
    // to the finished list; it is not deleted.
    EXPECT_EQ(names(Ombrel::finishedTasks()), (std::vector<std::string>{"modal"}));
}

TEST_F(TaskTest, ATaskDestroyedInsideItsOwnStepHasItsFrameDestroyedAfterTheStep)
{
    struct Local {
        ~Local() { log("frame destroyed"); }
    };
    ScriptTask owner("owner");
    auto* doomed = new ScriptTask("doomed", [&owner](ScriptTask& self) -> TaskBody {
        Local local;
        co_await self.sleep(10);
        log(at("doomed deletes itself"));
        // Set just before the finish below, which calls it. The task object is deleted while its
        // body is still on the way to its end.
        owner.onNotifyAction = [](Service* sender) { delete sender; };
        self.finish();
        // The coroutine frame outlives the task object until the step ends, so locals and plain
        // calls still work here. The self reference and the script's captures are gone and must
        // not be used after the finish.
        log("still in the frame");
    });
    owner.startWeakChild(doomed);
    runFrameAt(100);
    runFrameAt(200);
    EXPECT_EQ(trace, (std::vector<std::string>{"doomed deletes itself@200", "owner.notify(doomed)",
                                               "still in the frame", "frame destroyed"}));
    EXPECT_EQ(Ombrel::runningTask(), nullptr);
}

TEST_F(TaskTest, RunTasksInsideAStepIsIgnored)
{
    ScriptTask nested("nested", [](ScriptTask& self) -> TaskBody {
        log(at("nested"));
        // The tick notices that a step is already running, writes a debug line and returns. The
        // trace shows that the body was not entered a second time.
        Ombrel::runTasks();
        co_await self.sleep(100000);
    });
    nested.activate();
    runFrameAt(100);
    EXPECT_EQ(trace, (std::vector<std::string>{"nested@100"}));
    EXPECT_TRUE(logged("\nrunTasks inside the step of task nested: ignored.\n"));
}

TEST_F(TaskTest, ActHasItsHooksAndClonesAreUnnamed)
{
    Ombrel::Act act("overlay");
    // The three hooks are called just to show that they can be used on a plain Act; their effects
    // are not checked.
    act.refresh();
    act.attach();
    act.detach();
    EXPECT_STREQ(act.className(), "Act");
    Kestrum::Object* copy = act.clone();
    EXPECT_STREQ(copy->className(), "Act");
    EXPECT_STREQ(copy->name(), "");
    delete copy;
    Task task("t");
    Kestrum::Object* taskCopy = task.clone();
    EXPECT_STREQ(taskCopy->className(), "Task");
    EXPECT_STREQ(taskCopy->name(), "");
    // A clone starts without references and belongs to the caller, who may delete it directly.
    EXPECT_EQ(taskCopy->refCount(), 0);
    delete taskCopy;
}

TEST_F(TaskTest, TheTaskManagerTicksRunTasks)
{
    ScriptTask task("t", ticker(0));
    task.activate();
    for (Kestrum::Node* node = Ombrel::managerList().firstChild; node != nullptr; node = node->next) {
        auto* manager = static_cast<Service::Manager*>(node->payload);
        if (std::string(manager->name()) == "Task") {
            // Set by hand because the manager is ticked directly here, without runFrameAt(). At
            // time 0 the new task would not be past its wake time of 0.
            Ombrel::currentFrameTime = 100;
            manager->tick();
        }
    }
    EXPECT_EQ(trace, (std::vector<std::string>{"t@100"}));
}

} // namespace
