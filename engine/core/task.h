#pragma once
#include "engine/core/service.h"
#include "engine/kestrum/node.h"

#include <coroutine>
#include <exception>
#include <type_traits>

namespace Ombrel {

class Task;

// What `co_await sleep(ms)` waits on: Task::sleep has already set the wake time
// and the suspended flag, so awaiting it only ends the step. The next step
// resumes right after the co_await.
class [[nodiscard]] Sleep {
public:
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};

// The coroutine of a task body (Task::run) and of helper routines that wait.
//
// A body is written as a C++20 coroutine returning TaskBody:
//
//     Ombrel::TaskBody run() override
//     {
//         while (!done) {
//             step();
//             co_await sleep(100);        // yields; the next step goes on here
//         }
//         finish();
//         co_return;
//     }
//
// A helper that waits is itself a TaskBody and is awaited from the body:
// `co_await waitForVoice();`. The body's frame (its locals, the helper's frame)
// lives until the body returns or the task is reset, restarted or destroyed.
// Only Sleep and TaskBody can be awaited inside a body.
class [[nodiscard]] TaskBody {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        // The run() body that this routine serves (itself for a body).
        promise_type* root = this;
        // For a body: the innermost routine, which the next step resumes.
        std::coroutine_handle<> leaf;
        // For a helper: the routine that awaits it.
        std::coroutine_handle<> continuation;
        // An exception that escaped the routine; rethrown to its awaiter (a
        // helper) or by the scheduler (a body).
        std::exception_ptr error;

        TaskBody get_return_object() noexcept;
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() const noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle done) const noexcept;
            void await_resume() const noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        Sleep await_transform(Sleep sleep) noexcept { return sleep; }
        TaskBody&& await_transform(TaskBody&& helper) noexcept { return static_cast<TaskBody&&>(helper); }
        TaskBody& await_transform(TaskBody& helper) noexcept { return helper; }
        // Anything else would suspend the body without a wake time.
        template <class Other>
        void await_transform(Other&&) = delete;
    };

    constexpr TaskBody() noexcept = default;
    TaskBody(TaskBody&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    TaskBody& operator=(TaskBody&& other) noexcept;
    TaskBody(const TaskBody&) = delete;
    TaskBody& operator=(const TaskBody&) = delete;
    ~TaskBody() { reset(); }

    // Destroys the frame (not while it runs).
    void reset() noexcept;
    // Gives up the frame without destroying it.
    Handle release() noexcept;
    Handle handle() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return static_cast<bool>(handle_); }

    // Awaiting a helper runs it inside the awaiting body until it returns.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle awaiting) noexcept;
    void await_resume() const;

private:
    explicit TaskBody(Handle handle) noexcept : handle_(handle) {}
    Handle handle_ = nullptr;
};

// A cooperative coroutine service: its run body is stepped by the
// task manager once per frame whenever the frame time has passed its wake time.
class Task : public Service {
public:
    class Manager;

    // How a task hangs on its parent.
    enum LinkKind : int {
        noParent = 0,
        detached = 1,   // was a weak child of a task that finished
        weakChild = 2,  // runs beside its parent
        strongChild = 3, // activated, deactivated and finished with its parent, owned by it
        modalChild = 4, // pauses its parent until it finishes
    };

    explicit Task(const char* name = nullptr);
    ~Task() override;

    const char* className() const override { return "Task"; }
    // A new unnamed task.
    Kestrum::Object* clone() const override;
    Kestrum::Node& managerList() override;
    void activate() override;
    void deactivate() override;
    // The body; the base body does nothing.
    virtual TaskBody run();

    // Wake time := frameTime + ms; suspended := 1. Awaited at once in a body:
    // `co_await sleep(500);` ends the step, and the task is stepped again at the
    // first frame whose time is greater than the wake time.
    Sleep sleep(int ms);
    // Wake time and suspended := 0, also for strong children: the next step
    // starts the body from the top (a reset from inside the body's own step
    // followed by a yield resumes after that yield).
    void resetWait();
    // Starts task as a child of this one (kind weakChild, strongChild or modalChild).
    void startChild(Task* task, int kind);
    void startWeakChild(Task* task) { startChild(task, weakChild); }
    void startModalChild(Task* task) { startChild(task, modalChild); }
    // startModalChild, then a yield: `co_await runModal(&child);` goes on once
    // the child has finished (and this task was notified of it).
    Sleep runModal(Task* child);
    // Ends the task: inactive, the parent notified, weak children detached, held
    // in finishedTasks until the next task tick. A body that finishes itself
    // should co_return right after: its parent may have deleted it.
    void finish();
    // Finishes the first child until none is left.
    void finishChildren();

    int linkKind() const { return kind_; }
    unsigned wakeTime() const { return wake_; }
    bool isSuspended() const { return suspended_ != 0; }
    bool isPausedByModalChild() const { return pausedByModal_ != 0; }
    Task* parent() const { return parent_; }
    Kestrum::Node& children() { return children_; }
    // Whether the body has a frame (started and neither returned nor restarted).
    bool hasBody() const { return static_cast<bool>(body_); }

private:
    friend class TaskScheduler;

    void detachChild(Kestrum::Node* node);

    int kind_ = noParent;
    unsigned wake_ = 0;
    unsigned char suspended_ = 0;
    unsigned char pausedByModal_ = 0;
    unsigned char running_ = 0;     // its body is executing (inside its step)
    unsigned char notifying_ = 0;   // inside finish, notifying its parent
    unsigned starts_ = 0;           // times started as a child
    int finishedRefs_ = 0;          // its entries in finishedTasks
    TaskBody body_;                 // the saved context
    Kestrum::Node children_;
    Task* parent_ = nullptr;
    Kestrum::Node* linkNode_ = nullptr;
};

// A task with three more hooks, for overlays and animated sequences.
class Act : public Task {
public:
    explicit Act(const char* name = nullptr) : Task(name) {}
    const char* className() const override { return "Act"; }
    Kestrum::Object* clone() const override;
    // A hook that nothing in the engine calls.
    virtual void refresh();
    virtual void attach();
    virtual void detach();
};

// "Task", priority 0: its tick is runTasks.
class Task::Manager : public Service::Manager {
public:
    Manager();
    void tick() override;
};

// The active tasks and scenes in activation order (unowned).
Kestrum::Node& taskList();
// Tasks finished since the last task tick, each held by one reference.
Kestrum::Node& finishedTasks();
// The task whose body is executing, null between steps.
Task* runningTask();

// The task tick: frees the tasks finished in the previous frame, then steps
// every due task of taskList in list order, re-reading the list at every step.
void runTasks();
// While taskList is not empty, finishes its last entry.
void finishAllTasks();

} // namespace Ombrel
