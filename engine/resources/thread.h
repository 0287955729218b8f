#pragma once
#include "engine/kestrum/object.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

// A re-entrant lock with its entry depth.
class Lock {
public:
    Lock() { init(); }
    ~Lock() { destroy(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    void init();
    void enter();
    void leave();
    void destroy();
    // Entries of the thread that holds it; read it only while holding it.
    int depth() const { return depth_; }

    // Holds the lock for a scope.
    class Hold {
    public:
        explicit Hold(Lock& lock) : lock_(lock) { lock_.enter(); }
        ~Hold() { lock_.leave(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        Lock& lock_;
    };

private:
    std::recursive_mutex* section_ = nullptr;
    int depth_ = 0;
};

namespace Ombrel {

// One operating-system thread at a time, running begin, run and end. Each
// start runs a new thread on the same object; the previous one is joined
// first, and destruction joins the running one.
class Thread : public Kestrum::Object {
public:
    explicit Thread(const char* name = nullptr);
    ~Thread() override;

    // Starts a new thread on this object (the previous one must have ended or
    // be about to).
    void start();
    // Sleeps in 50 ms slices while no stop is requested; false as soon as one
    // is. Called with 0 it sleeps 1 ms.
    bool sleep(unsigned ms);

    virtual void begin();
    virtual void end();
    // The thread's work. An exception escaping it ends the work and is kept in
    // failure for the owner.
    virtual void run() = 0;

    // Whether a thread is between start and the end of its body.
    bool running() const { return handle_.load(std::memory_order_acquire); }

    Lock lock;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> destroying{false};
    std::atomic<bool> starting{false};
    // What escaped the last run; read it once running() is false.
    std::exception_ptr failure;

protected:
    // Requests a stop and waits for the running thread. A derived class calls it
    // first in its destructor, before its own members go.
    void stopAndJoin();

private:
    void body();

    std::thread thread_;
    // Set while a thread runs the body: the handle of the design, cleared by the
    // thread itself under the lock at its end.
    std::atomic<bool> handle_{false};
    std::thread::id id_;
};

} // namespace Ombrel
