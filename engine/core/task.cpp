#include "engine/core/task.h"

#include "engine/core/debug.h"
#include "engine/core/reset.h"
#include "engine/core/stage.h"

#include <vector>

namespace Ombrel {

// ---------------------------------------------------------------------------
// TaskBody: the coroutine type of bodies and of the helpers they await.

TaskBody TaskBody::promise_type::get_return_object() noexcept
{
    const Handle handle = Handle::from_promise(*this);
    leaf = handle;
    return TaskBody(handle);
}

std::coroutine_handle<> TaskBody::promise_type::FinalAwaiter::await_suspend(Handle done) const noexcept
{
    promise_type& promise = done.promise();
    if (promise.continuation) {
        // A helper returned: its awaiter goes on, within the same step.
        promise.root->leaf = promise.continuation;
        return promise.continuation;
    }
    // A body returned: back to the scheduler, which destroys the frame.
    return std::noop_coroutine();
}

TaskBody& TaskBody::operator=(TaskBody&& other) noexcept
{
    if (this != &other) {
        reset();
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

void TaskBody::reset() noexcept
{
    if (handle_) {
        handle_.destroy();
        handle_ = nullptr;
    }
}

TaskBody::Handle TaskBody::release() noexcept
{
    const Handle handle = handle_;
    handle_ = nullptr;
    return handle;
}

std::coroutine_handle<> TaskBody::await_suspend(Handle awaiting) noexcept
{
    promise_type& promise = handle_.promise();
    promise.continuation = awaiting;
    promise.root = awaiting.promise().root;
    promise.root->leaf = handle_;
    return handle_;
}

void TaskBody::await_resume() const
{
    if (handle_ && handle_.promise().error) {
        std::rethrow_exception(handle_.promise().error);
    }
}

// ---------------------------------------------------------------------------
// Scheduler state and the watches that keep walks safe from deleted tasks.

namespace {

// The scheduler's resume state: the task whose body runs, and the frame of a
// task that was destroyed during its own step (destroyed after the step).
struct SchedulerContext {
    Task* running = nullptr;
    TaskBody::Handle orphan = nullptr;
};
SchedulerContext schedulerContext;

// Task pointers that a routine holds across calls that may destroy tasks (a
// notification, a release). A destroyed task clears itself out of every watch.
// Trivially destructible, so static tasks torn down at exit may still look.
// A watch lives on the stack and unlinks itself in its destructor; GCC cannot
// see that and warns about the stored address.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
class TaskWatch {
public:
    TaskWatch(Task** slots, int count) : slots_(slots), count_(count), next_(head)
    {
        if (head != nullptr) {
            head->previous_ = this;
        }
        head = this;
    }
    ~TaskWatch()
    {
        if (previous_ != nullptr) {
            previous_->next_ = next_;
        } else {
            head = next_;
        }
        if (next_ != nullptr) {
            next_->previous_ = previous_;
        }
    }
    TaskWatch(const TaskWatch&) = delete;
    TaskWatch& operator=(const TaskWatch&) = delete;

    static void forget(const Task* task)
    {
        for (TaskWatch* watch = head; watch != nullptr; watch = watch->next_) {
            for (int i = 0; i < watch->count_; ++i) {
                if (watch->slots_[i] == task) {
                    watch->slots_[i] = nullptr;
                }
            }
        }
    }

private:
    static inline TaskWatch* head = nullptr;
    Task** slots_;
    int count_;
    TaskWatch* next_;
    TaskWatch* previous_ = nullptr;
};
#pragma GCC diagnostic pop

// Node deletion does nothing once noFree is set (the node would stay linked
// while its memory went), and services are not deactivated once shutdown has
// begun; the task links follow the same rule.
bool linksFrozen() { return isShuttingDown() || Kestrum::noFree; }

void deleteNode(Kestrum::Node* node)
{
    if (!linksFrozen()) {
        delete node;
    }
}

// A bound on finish loops, far above what finishing the tasks present needs.
int finishBound(int count) { return 2 * count + 1000; }

const char* label(const Task* task) { return task->name()[0] != 0 ? task->name() : task->className(); }

} // namespace

class TaskScheduler {
public:
    static void runTasks();
    static void step(Task* task);
    static void clearFinished();
    static void addFinished(Task* task);
    static void removeFinished(Task* task);
    static void finishSnapshot(std::vector<Task*> tasks);
    static void reset();
    static void resetState(Task& task);
    static void unlinkFrozen(Task& task);
};

// ---------------------------------------------------------------------------
// Task

Task::Task(const char* name) : Service(name)
{
    // Built before the first task, so that they outlive every static task.
    taskList();
    finishedTasks();
    resetWait();
}

Task::~Task()
{
    TaskWatch::forget(this);
    if (running_ != 0) {
        // Destroyed inside its own step: the frame is executing, the scheduler
        // destroys it once the step has returned.
        schedulerContext.orphan = body_.release();
    } else {
        // Before the links go: the frame's locals may be tasks linked to this one.
        body_.reset();
    }
    if (linksFrozen()) {
        TaskScheduler::unlinkFrozen(*this);
        return;
    }
    if (kind_ == modalChild && parent_ != nullptr && isActive() && notifying_ == 0) {
        debugPrint("Task %s: a running modal child was destroyed; finish it first.", label(this));
    }

    // 1. Children: weak ones are detached, strong and modal ones finished.
    int left = finishBound(children_.children.count);
    while (Kestrum::Node* node = children_.firstChild) {
        auto* child = static_cast<Task*>(node->payload);
        if (child != nullptr && (child->kind_ == strongChild || child->kind_ == modalChild) &&
            child->notifying_ == 0 && left-- > 0) {
            child->finish();
        }
        if (children_.firstChild == node && node->payload == child) {
            detachChild(node);
        }
    }

    // 2. Out of taskList, finishedTasks and the former parent's children.
    Service::deactivate();
    if (finishedRefs_ != 0) {
        TaskScheduler::removeFinished(this);
    }
    Task* formerParent = parent_;
    if (linkNode_ != nullptr) {
        linkNode_->owned = 0;
        linkNode_->payload = nullptr;
        deleteNode(linkNode_);
        linkNode_ = nullptr;
    }

    // 3. A modal child gives its parent back (unless finish is notifying it already).
    if (kind_ == modalChild && formerParent != nullptr && notifying_ == 0) {
        parent_ = nullptr;
        formerParent->activate();
        Task* watched[1] = {formerParent};
        TaskWatch watch(watched, 1);
        formerParent->notify(this);
        if (watched[0] != nullptr) {
            formerParent->onNotify(this);
        }
    }
}

Kestrum::Object* Task::clone() const { return new Task(); }

Kestrum::Node& Task::managerList() { return taskList(); }

void Task::activate()
{
    Service::activate();
    if (pausedByModal_ != 0) {
        pausedByModal_ = 0;
        return;
    }
    for (Kestrum::Node* node = children_.firstChild; node != nullptr; node = node->next) {
        auto* child = static_cast<Task*>(node->payload);
        if (child != nullptr && child->kind_ == strongChild) {
            child->activate();
        }
    }
}

void Task::deactivate()
{
    Service::deactivate();
    if (pausedByModal_ != 0) {
        return;
    }
    for (Kestrum::Node* node = children_.firstChild; node != nullptr; node = node->next) {
        auto* child = static_cast<Task*>(node->payload);
        if (child != nullptr && child->kind_ == strongChild) {
            child->deactivate();
        }
    }
}

TaskBody Task::run() { co_return; }

Sleep Task::sleep(int ms)
{
    wake_ = static_cast<unsigned>(frameTime()) + static_cast<unsigned>(ms);
    suspended_ = 1;
    return Sleep{};
}

void Task::resetWait()
{
    wake_ = 0;
    suspended_ = 0;
    for (Kestrum::Node* node = children_.firstChild; node != nullptr; node = node->next) {
        auto* child = static_cast<Task*>(node->payload);
        if (child != nullptr && child->kind_ == strongChild) {
            child->resetWait();
        }
    }
}

void Task::startChild(Task* task, int kind)
{
    if (task == nullptr) {
        return;
    }
    bool releaseOld = false;
    if (task->linkNode_ != nullptr) {
        // Still hanging on a parent: it moves to this one.
        Kestrum::Node* old = task->linkNode_;
        task->linkNode_ = nullptr;
        releaseOld = old->owned != 0;
        old->owned = 0;
        old->payload = nullptr;
        deleteNode(old);
    }
    ++task->starts_;
    task->kind_ = kind;
    if (kind == weakChild || kind == modalChild) {
        task->linkNode_ = children_.addChildUnowned(nullptr, task);
    } else if (kind == strongChild) {
        task->linkNode_ = children_.addChild(nullptr, task);
    }
    if (kind == modalChild) {
        pausedByModal_ = 1;
        deactivate();
    }
    task->resetWait();
    task->parent_ = this;
    task->activate();
    if (releaseOld) {
        // The reference its former strong link held.
        task->release();
    }
}

Sleep Task::runModal(Task* child)
{
    startModalChild(child);
    return sleep(0);
}

void Task::finish()
{
    // 1.
    resetWait();
    deactivate();
    if (notifying_ != 0) {
        // Finished again by a handler of its own notification: the finish that
        // is notifying completes it.
        return;
    }

    // 2. The parent: given back when this is its modal child, then notified.
    if (parent_ != nullptr) {
        Task* formerParent = parent_;
        if (kind_ == modalChild) {
            formerParent->activate();
        }
        Task* watched[2] = {this, formerParent};
        TaskWatch watch(watched, 2);
        const unsigned starts = starts_;
        notifying_ = 1;
        try {
            formerParent->notify(this);
            if (watched[0] != nullptr && watched[1] != nullptr) {
                formerParent->onNotify(this);
            }
        } catch (...) {
            if (watched[0] != nullptr) {
                notifying_ = 0;
            }
            throw;
        }
        if (watched[0] == nullptr) {
            // The handler deleted this task; its destructor has unlinked it.
            return;
        }
        notifying_ = 0;
        if (starts_ != starts) {
            // The handler started it again as a child: that start stands.
            return;
        }
        parent_ = nullptr;
    }

    // 3. Weak children go on without a parent.
    for (Kestrum::Node* node = children_.firstChild; node != nullptr;) {
        Kestrum::Node* next = node->next;
        auto* child = static_cast<Task*>(node->payload);
        if (child == nullptr || child->kind_ == weakChild) {
            detachChild(node);
        }
        node = next;
    }

    // 4. Held until the next task tick; not when a handler has activated it
    // again, since a heap task would then be freed while it runs.
    if (kind_ != strongChild && !isActive()) {
        TaskScheduler::addFinished(this);
    }

    // 5. Out of the former parent's children. A strong child's node holds a
    // reference, so deleting it may delete this task: nothing follows it.
    if (linkNode_ != nullptr) {
        Kestrum::Node* node = linkNode_;
        linkNode_ = nullptr;
        deleteNode(node);
    }
}

void Task::finishChildren()
{
    if (linksFrozen()) {
        std::vector<Task*> tasks;
        for (Kestrum::Node* node = children_.firstChild; node != nullptr; node = node->next) {
            tasks.push_back(static_cast<Task*>(node->payload));
        }
        TaskScheduler::finishSnapshot(std::move(tasks));
        return;
    }
    const int bound = finishBound(children_.children.count);
    int finishes = 0;
    while (Kestrum::Node* node = children_.firstChild) {
        if (finishes == bound) {
            debugPrint("Task %s: finishChildren stopped after %d finishes with %d children left "
                       "(a notification handler keeps starting children).",
                       label(this), finishes, children_.children.count);
            return;
        }
        ++finishes;
        Task* watched[1] = {this};
        TaskWatch watch(watched, 1);
        auto* child = static_cast<Task*>(node->payload);
        if (child != nullptr) {
            child->finish();
        }
        if (watched[0] == nullptr) {
            return;
        }
        if (children_.firstChild == node && node->payload == child) {
            // Its finish is still notifying this task (the handler called
            // finishChildren): the child leaves the list now.
            detachChild(node);
        }
    }
}

void Task::detachChild(Kestrum::Node* node)
{
    auto* child = static_cast<Task*>(node->payload);
    const bool owned = node->owned != 0;
    node->owned = 0;
    node->payload = nullptr;
    if (child != nullptr) {
        child->kind_ = detached;
        child->parent_ = nullptr;
        if (child->linkNode_ == node) {
            child->linkNode_ = nullptr;
        }
    }
    if (linksFrozen()) {
        node->unlink();
    } else {
        delete node;
    }
    if (owned && child != nullptr) {
        child->release();
    }
}

// ---------------------------------------------------------------------------
// Act

Kestrum::Object* Act::clone() const { return new Act(); }
void Act::refresh() {}
void Act::attach() {}
void Act::detach() {}

// ---------------------------------------------------------------------------
// The scheduler

Task::Manager::Manager() : Service::Manager("Task", 0) {}

void Task::Manager::tick() { runTasks(); }

Kestrum::Node& taskList()
{
    static Kestrum::Node list;
    return list;
}

Kestrum::Node& finishedTasks()
{
    static Kestrum::Node list;
    // Destroyed just before the list: frees what it still holds the way a task
    // tick does (a plain node teardown would let the tasks' destructors walk a
    // list that is half torn down).
    static struct Drain {
        Drain() = default;
        Drain(const Drain&) = delete;
        Drain& operator=(const Drain&) = delete;
        ~Drain()
        {
            for (int pass = 0; pass < 100 && list.firstChild != nullptr; ++pass) {
                TaskScheduler::clearFinished();
            }
        }
    } drain;
    return list;
}

Task* runningTask() { return schedulerContext.running; }

void runTasks() { TaskScheduler::runTasks(); }

void TaskScheduler::runTasks()
{
    if (schedulerContext.running != nullptr) {
        debugPrint("runTasks inside the step of task %s: ignored.", label(schedulerContext.running));
        return;
    }
    clearFinished();
    Kestrum::Node& list = taskList();
    for (int i = 0; i < list.children.count;) {
        auto* task = static_cast<Task*>(list.children.items[i]->payload);
        ++i;
        if (static_cast<unsigned>(frameTime()) > task->wake_) {
            step(task);
        }
    }
}

void TaskScheduler::step(Task* task)
{
    if (task->running_ != 0) {
        return;
    }
    if (task->suspended_ == 0 || !task->body_) {
        // Fresh or reset (or its body returned): a new body from the top.
        task->body_.reset();
        task->body_ = task->run();
    }
    const TaskBody::Handle root = task->body_.handle();

    Task* watched[1] = {task};
    TaskWatch watch(watched, 1);
    task->running_ = 1;
    schedulerContext.running = task;
    root.promise().leaf.resume();
    schedulerContext.running = nullptr;

    if (watched[0] == nullptr) {
        // Destroyed during its own step: its destructor handed the frame over.
        const TaskBody::Handle orphan = schedulerContext.orphan;
        schedulerContext.orphan = nullptr;
        std::exception_ptr error;
        if (orphan) {
            error = orphan.promise().error;
            orphan.destroy();
        }
        if (error) {
            std::rethrow_exception(error);
        }
        return;
    }
    task->running_ = 0;
    if (!root.done()) {
        return;
    }
    const std::exception_ptr error = root.promise().error;
    if (!error && task->suspended_ != 0) {
        debugPrint("Task %s returned without finishing; its next step starts the body from the top.",
                   label(task));
    }
    task->body_.reset();
    if (error) {
        std::rethrow_exception(error);
    }
}

void TaskScheduler::addFinished(Task* task)
{
    finishedTasks().addChild(nullptr, task);
    ++task->finishedRefs_;
}

void TaskScheduler::removeFinished(Task* task)
{
    Kestrum::Node& done = finishedTasks();
    for (Kestrum::Node* node = done.firstChild; node != nullptr;) {
        Kestrum::Node* next = node->next;
        if (node->payload == task) {
            // The task is being destroyed: its reference goes with the node.
            node->owned = 0;
            node->payload = nullptr;
            delete node;
        }
        node = next;
    }
    task->finishedRefs_ = 0;
}

void TaskScheduler::clearFinished()
{
    Kestrum::Node& done = finishedTasks();
    if (done.firstChild == nullptr || linksFrozen()) {
        return;
    }
    // Tasks finished by the destructors that run here stay for the next tick.
    Kestrum::Node marker;
    marker.appendTo(&done);
    while (done.firstChild != &marker) {
        Kestrum::Node* node = done.firstChild;
        auto* task = static_cast<Task*>(node->payload);
        const bool owned = node->owned != 0;
        node->owned = 0;
        node->payload = nullptr;
        delete node;
        if (task != nullptr) {
            --task->finishedRefs_;
            if (owned) {
                task->release();
            }
        }
    }
    marker.unlink();
}

// Once the links are frozen nothing is finished, notified or released, but a
// destroyed task must not stay in a list: its children's links, its finished
// entries and its own link are unlinked (their memory kept, as under noFree).
void TaskScheduler::unlinkFrozen(Task& task)
{
    while (Kestrum::Node* node = task.children_.firstChild) {
        if (auto* child = static_cast<Task*>(node->payload)) {
            child->parent_ = nullptr;
            child->kind_ = Task::detached;
            if (child->linkNode_ == node) {
                child->linkNode_ = nullptr;
            }
        }
        node->unlink();
    }
    if (task.finishedRefs_ != 0) {
        for (Kestrum::Node* node = finishedTasks().firstChild; node != nullptr;) {
            Kestrum::Node* next = node->next;
            if (node->payload == &task) {
                node->owned = 0;
                node->payload = nullptr;
                node->unlink();
            }
            node = next;
        }
        task.finishedRefs_ = 0;
    }
    if (task.linkNode_ != nullptr) {
        task.linkNode_->owned = 0;
        task.linkNode_->payload = nullptr;
        task.linkNode_->unlink();
        task.linkNode_ = nullptr;
    }
}

void TaskScheduler::resetState(Task& task)
{
    task.body_.reset();
    task.wake_ = 0;
    task.suspended_ = 0;
    task.pausedByModal_ = 0;
    task.running_ = 0;
    task.notifying_ = 0;
}

void TaskScheduler::reset()
{
    if (schedulerContext.orphan) {
        schedulerContext.orphan.destroy();
    }
    schedulerContext = SchedulerContext{};
    for (int pass = 0; pass < 100 && finishedTasks().firstChild != nullptr; ++pass) {
        clearFinished();
    }
    Kestrum::Node& list = taskList();
    for (Kestrum::Node* node = list.firstChild; node != nullptr; node = node->next) {
        if (auto* task = static_cast<Task*>(node->payload)) {
            resetState(*task);
        }
    }
    deactivateAll(list);
}

void resetTasks() { TaskScheduler::reset(); }

void resetTaskState(Task& task) { TaskScheduler::resetState(task); }

void TaskScheduler::finishSnapshot(std::vector<Task*> tasks)
{
    TaskWatch watch(tasks.data(), static_cast<int>(tasks.size()));
    for (Task*& slot : tasks) {
        if (slot != nullptr) {
            slot->finish();
        }
    }
}

void finishAllTasks()
{
    Kestrum::Node& list = taskList();
    if (linksFrozen()) {
        // Shutdown has begun: nothing leaves the list, so each task is finished once.
        std::vector<Task*> tasks;
        for (Kestrum::Node* node = list.lastChild; node != nullptr; node = node->prev) {
            tasks.push_back(static_cast<Task*>(node->payload));
        }
        TaskScheduler::finishSnapshot(std::move(tasks));
        return;
    }
    const int bound = finishBound(list.children.count);
    int finishes = 0;
    while (list.lastChild != nullptr) {
        if (finishes == bound) {
            debugPrint("finishAllTasks stopped after %d finishes with %d tasks still active "
                       "(a notification handler keeps starting tasks).",
                       finishes, list.children.count);
            return;
        }
        ++finishes;
        static_cast<Task*>(list.lastChild->payload)->finish();
    }
}

} // namespace Ombrel
