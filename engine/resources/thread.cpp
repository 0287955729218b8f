#include "engine/resources/thread.h"

#include "engine/core/debug.h"

void Lock::init()
{
    if (section_ == nullptr) {
        section_ = new std::recursive_mutex;
        depth_ = 0;
    }
}

void Lock::enter()
{
    section_->lock();
    ++depth_;
}

void Lock::leave()
{
    --depth_;
    section_->unlock();
}

void Lock::destroy()
{
    delete section_;
    section_ = nullptr;
}

namespace Ombrel {

namespace {
constexpr unsigned sleepSlice = 50;
}

Thread::Thread(const char* name) : Kestrum::Object(name) {}

Thread::~Thread() { stopAndJoin(); }

void Thread::start()
{
    // The body takes the lock at its end, so the previous thread is joined
    // before the lock is taken here.
    if (thread_.joinable()) {
        thread_.join();
    }
    starting = true;
    failure = nullptr;
    destroying = false;
    stopRequested = false;
    Lock::Hold hold(lock);
    handle_.store(true, std::memory_order_release);
    thread_ = std::thread(&Thread::body, this);
    id_ = thread_.get_id();
}

void Thread::body()
{
    starting = false;
    retain();
    try {
        begin();
        run();
        end();
    } catch (...) {
        failure = std::current_exception();
    }
    {
        Lock::Hold hold(lock);
        handle_.store(false, std::memory_order_release);
    }
    if (!destroying) {
        // A heap object nobody else holds is deleted here, on its own thread.
        release();
    }
}

bool Thread::sleep(unsigned ms)
{
    const bool one = ms == 0;
    while (ms >= sleepSlice) {
        if (stopRequested) {
            return false;
        }
        sleepMs(sleepSlice);
        ms -= sleepSlice;
    }
    if (stopRequested) {
        return false;
    }
    sleepMs(one ? 1 : ms);
    return true;
}

void Thread::begin() {}

void Thread::end() {}

void Thread::stopAndJoin()
{
    destroying = true;
    stopRequested = true;
    if (!thread_.joinable()) {
        return;
    }
    if (thread_.get_id() == std::this_thread::get_id()) {
        // Deleted by the last release at the end of its own body.
        thread_.detach();
    } else {
        thread_.join();
    }
}

} // namespace Ombrel
