// The loader threads. The headless clock is not thread-safe, so only the main
// thread sleeps through it; loader threads here never sleep, and the test
// threads that open a gate use the standard library's own sleep.
#include "ras_fixture.h"

#include "engine/resources/thread.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace {

using Ombrel::Ras;

class ThreadTest : public RasFixture {};

// Gives Thread a body that does nothing, so that sleep can be called on an object whose thread is
// not started.
struct Idle : Ombrel::Thread {
    void run() override {}
};

TEST_F(ThreadTest, SleepGoesInSlicesOf50)
{
    struct Case {
        const char* name;
        unsigned ms;
        bool stop;
        std::vector<plat::Millis> sleeps;
        bool result;
    };
    // Full slices of 50 are taken while at least 50 ms remain, then the rest is slept in one go,
    // even when it is 0: 120 gives 50, 50, 20 and 100 gives 50, 50, 0. A request for 0 ms is
    // raised to 1. The stop request is looked at before the first slice, and the result false
    // tells the caller of it.
    const Case cases[] = {
        {"120 ms", 120, false, {50, 50, 20}, true},
        {"100 ms ends with a sleep of 0", 100, false, {50, 50, 0}, true},
        {"49 ms in one", 49, false, {49}, true},
        {"0 ms sleeps 1", 0, false, {1}, true},
        {"a stop request ends it before any sleep", 120, true, {}, false},
        {"a stop request ends a short one too", 10, true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Idle thread;
        thread.stopRequested = c.stop;
        backend.sleeps.clear();
        EXPECT_EQ(thread.sleep(c.ms), c.result);
        EXPECT_EQ(backend.sleeps, c.sleeps);
    }
}

TEST_F(ThreadTest, TheLockIsReentrant)
{
    // The lock counts its entries, so each enter needs its own leave before the depth is back at
    // 0.
    Lock lock;
    lock.enter();
    lock.enter();
    EXPECT_EQ(lock.depth(), 2);
    lock.leave();
    lock.leave();
    EXPECT_EQ(lock.depth(), 0);
}

// A device whose loads wait at a gate, recording what they load.
class GateDevice : public Ras::Device {
public:
    GateDevice() : Ras::Device("data") {}
    // The join has to happen here and not in a base destructor: run uses the gate and the list of
    // loads, which are destroyed as soon as this destructor's body ends.
    ~GateDevice() override { stopAndJoin(); }

    void begin() override { ++threadsBegun; }
    // The name is noted before the real load, and finished is set after it, so a true there proves
    // that the load has returned. The wait looks only at the gate: a stop request does not end it,
    // and a test that closes the gate must see to it that it opens again.
    void run() override
    {
        started = true;
        while (!gateOpen) {
            std::this_thread::yield();
        }
        loads.emplace_back(current.load()->name());
        Ras::Device::run();
        if (finished != nullptr) {
            *finished = true;
        }
    }

    // Open by default, so that loads pass straight through; a test that wants to hold one closes
    // the gate before the tick that starts it.
    std::atomic<bool> gateOpen{true};
    std::atomic<bool> started{false};
    std::atomic<int> threadsBegun{0};
    // Points to a flag outside the device, which can still be read after the device is gone.
    std::atomic<bool>* finished = nullptr;
    // Written by the loader threads one after the other; read once they are done.
    std::vector<std::string> loads;
};

// Done means only that the loader thread has finished its work. The archive is handed back, and
// counts as loaded, at the manager's next tick.
void waitUntilDone(const Ras::Device& device)
{
    while (!device.done) {
        std::this_thread::yield();
    }
}

// Opens the gate from another thread a little later.
std::thread openLater(std::atomic<bool>& gate)
{
    // The gate is held by reference and lies inside a device, so that device must not be gone
    // before the gate is written.
    return std::thread([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate = true;
    });
}

TEST_F(ThreadTest, TwoQueuedArchivesLoadOnTwoThreadsNewestFirst)
{
    putLocal("data/first.wad", wad({picture("a")}));
    putLocal("data/second.wad", wad({picture("b")}));
    GateDevice device;
    Ras* first = Ras::open("first", nullptr, &device);
    Ras* second = Ras::open("second", nullptr, &device);
    ASSERT_EQ(names(device.queue), (std::vector<std::string>{"first", "second"}));

    Ombrel::rasManager().tick();
    EXPECT_EQ(device.current.load(), second);
    // The loader may already have finished by the time this is checked, so either state is right.
    EXPECT_TRUE(second->isBusy() || device.done);
    waitUntilDone(device);
    Ombrel::rasManager().tick();   // hands the second back and starts the first
    EXPECT_TRUE(second->loaded);
    EXPECT_NE(second->findResource("b", "sp5"), nullptr);
    EXPECT_EQ(device.current.load(), first);
    waitUntilDone(device);
    Ombrel::rasManager().tick();
    EXPECT_TRUE(first->loaded);
    EXPECT_EQ(device.current.load(), nullptr);
    EXPECT_EQ(device.threadsBegun, 2);
    EXPECT_EQ(device.loads, (std::vector<std::string>{"second", "first"}));
    first->release();
    second->release();
}

TEST_F(ThreadTest, AWaiterLoadsAStillQueuedArchiveItself)
{
    putLocal("data/first.wad", wad({picture("a")}));
    GateDevice device;
    Ras* first = Ras::open("first", nullptr, &device);
    // No tick has come, so no thread has been started for the archive. The waiting thread takes it
    // out of the queue and loads it itself, and the later tick finds nothing to start.
    first->waitLoaded();
    EXPECT_TRUE(first->loaded);
    EXPECT_EQ(device.queue.firstChild, nullptr);
    Ombrel::rasManager().tick();
    EXPECT_EQ(device.threadsBegun, 0);
    EXPECT_EQ(device.current.load(), nullptr);
    first->release();
}

TEST_F(ThreadTest, AWaiterSleepsWhileTheDeviceLoadsAndTakesTheLoadOver)
{
    putLocal("data/first.wad", wad({picture("a")}));
    GateDevice device;
    device.gateOpen = false;
    Ras* first = Ras::open("first", nullptr, &device);
    Ombrel::rasManager().tick();
    // Only once the loader has started is the archive surely out of the queue; otherwise this
    // would test the same path as the test above.
    while (!device.started) {
        std::this_thread::yield();
    }
    backend.sleeps.clear();
    // waitLoaded blocks the main thread, so the gate has to be opened from another one.
    std::thread opener = openLater(device.gateOpen);
    first->waitLoaded();
    opener.join();
    EXPECT_TRUE(first->loaded);
    EXPECT_NE(first->findResource("a", "sp5"), nullptr);
    // The waiter has taken over the finished load itself, without a further tick to hand it back.
    EXPECT_EQ(device.current.load(), nullptr);
    ASSERT_FALSE(backend.sleeps.empty());
    EXPECT_EQ(std::count(backend.sleeps.begin(), backend.sleeps.end(), 50u),
        static_cast<std::ptrdiff_t>(backend.sleeps.size()));
    first->release();
}

TEST_F(ThreadTest, DestroyingADeviceWaitsForItsLoad)
{
    putLocal("data/slow.wad", wad({picture("a")}));
    std::atomic<bool> finished{false};
    // The optional lets the test end the device's life at a chosen moment, while its load is still
    // held at the gate.
    std::optional<GateDevice> device;
    device.emplace();
    device->gateOpen = false;
    device->finished = &finished;
    Ras* slow = Ras::open("slow", nullptr, &*device);
    Ombrel::rasManager().tick();
    while (!device->started) {
        std::this_thread::yield();
    }
    std::thread opener = openLater(device->gateOpen);
    // The destructor joins the loader, which cannot pass before the gate is open. The opener has
    // therefore written to the gate before the device goes, and may be joined afterwards.
    device.reset();
    EXPECT_TRUE(finished);
    opener.join();
    // The archive outlives its device here; it forgets it before going.
    slow->device = nullptr;
    slow->release();
}

TEST_F(ThreadTest, StoppingTheManagerWaitsForTheDevices)
{
    putLocal("data/slow.wad", wad({picture("a")}));
    GateDevice device;
    device.gateOpen = false;
    // The pointer is not kept: stop disposes of the archive as well, as the count of 0 below
    // shows.
    Ras::open("slow", nullptr, &device);
    Ombrel::rasManager().tick();
    while (!device.started) {
        std::this_thread::yield();
    }
    backend.sleeps.clear();
    std::thread opener = openLater(device.gateOpen);
    Ombrel::rasManager().stop();
    opener.join();
    EXPECT_EQ(archiveCount(), 0);
    EXPECT_EQ(device.current.load(), nullptr);
    ASSERT_FALSE(backend.sleeps.empty());
    // While a device is still loading, stop waits in steps of 200 ms, not the 50 of waitLoaded.
    EXPECT_EQ(backend.sleeps.front(), 200u);
}

TEST_F(ThreadTest, ALoaderFailureIsRaisedOnTheMainThread)
{
    Assets::Bytes bad = wad({picture("a")});
    // Overwrites the length of the first record, which stands at the very start of the archive.
    Assets::setInt(bad, 0, 10);
    putLocal("data/bad.wad", bad);
    Ras* ras = Ras::open("bad", nullptr, &Ombrel::dataDevice);
    Ombrel::rasManager().tick();
    waitUntilDone(Ombrel::dataDevice);
    // The loader thread has only noted the failure; the tick that collects the finished load
    // raises it. The device and the archive are reset even so, and the archive can be released as
    // usual.
    EXPECT_EQ(fatalText([] { Ombrel::rasManager().tick(); }), "Ras::load read failure!");
    EXPECT_TRUE(logged("Ras data\\bad.wad: record a.sp5 at 0 gives the length 10, 134 bytes remain"));
    EXPECT_EQ(Ombrel::dataDevice.current.load(), nullptr);
    EXPECT_FALSE(ras->loaded);
    EXPECT_FALSE(ras->loading);
    ras->release();
}

} // namespace
