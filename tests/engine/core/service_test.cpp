/*
 * Exercises service activation, client notification and manager ordering directly, with almost no
 * start-up of a stage. Test services and clients return the same static list, activation appends
 * to it, and dispatch walks it from the newest entry back. Clients and managers write each call
 * into the shared trace, which the fixture clears before a test, so an expected trace pins both
 * the order and the absence of further calls. The list itself is not cleared between tests: a
 * service left linked by one test would show up in the exact lists and traces of the next.
 */
#include "engine/core/service.h"
#include "engine/core/stage.h"

#include <platform/headless/backend.h>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Ombrel::Service;

std::vector<std::string> trace;

Kestrum::Node& testServices()
{
    // Built on first use and kept for the whole process, so the test services and clients see one
    // list.
    static Kestrum::Node list;
    return list;
}

class TestService : public Service {
public:
    explicit TestService(const char* name) : Service(name) {}
    const char* className() const override { return "TestService"; }
    Kestrum::Node& managerList() override { return testServices(); }
};

// A client that records its notifications and may act during them.
class RecordingClient : public Service {
public:
    explicit RecordingClient(const char* name) : Service(name) {}
    Kestrum::Node& managerList() override { return testServices(); }
    // The trace entry is written before the action runs because the action may delete the sender,
    // whose name could not be read afterwards.
    void notify(Service* sender) override
    {
        trace.push_back(std::string(name()) + ".notify(" + sender->name() + ")");
        if (onNotifyAction) {
            onNotifyAction(sender);
        }
    }
    void onNotify(Service* sender) override
    {
        trace.push_back(std::string(name()) + ".onNotify(" + sender->name() + ")");
    }
    // Runs inside notify, the first slot, and therefore before onNotify for the same sender. Left
    // empty, the client only records.
    std::function<void(Service*)> onNotifyAction;
};

class TestManager : public Service::Manager {
public:
    TestManager(const char* name, int priority) : Service::Manager(name, priority) {}
    void start() override { trace.push_back(std::string("start ") + name()); }
    void tick() override { trace.push_back(std::string("tick ") + name()); }
    void stop() override { trace.push_back(std::string("stop ") + name()); }
};

// Gives each service the client and activates them in order: the last is the newest.
void activateFor(RecordingClient& client, std::initializer_list<TestService*> services)
{
    for (TestService* service : services) {
        service->setClient(&client);
        service->activate();
    }
}

// Reads the names from the head of the list, so the result is in activation order, oldest first,
// the reverse of the dispatch order.
std::vector<std::string> listNames(Kestrum::Node& list)
{
    std::vector<std::string> names;
    for (Kestrum::Node* node = list.firstChild; node != nullptr; node = node->next) {
        names.emplace_back(static_cast<Kestrum::Object*>(node->payload)->name());
    }
    return names;
}

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override { trace.clear(); }
    plat::headless::Backend backend;
};

// Priorities sort ascending: F (-10000), B (-5), then A, C and E, which share 0 and stay in
// construction order, then D (10000). Ticking walks that list backwards, so the ties are reversed
// too: E, C, A.
TEST_F(ServiceTest, ManagersSortByPriorityKeepingConstructionOrderOfTies)
{
    TestManager a("A", 0);
    TestManager b("B", -5);
    TestManager c("C", 0);
    TestManager d("D", 10000);
    TestManager e("E", 0);
    TestManager f("F", -10000);
    // The engine's own managers (Task, Scene, ...) are registered too; only these count here.
    std::vector<std::string> names;
    for (Kestrum::Node* node = Ombrel::managerList().firstChild; node != nullptr; node = node->next) {
        // The payload is cast to the common base first, since dynamic_cast needs a polymorphic
        // type to start from; it gives null for the engine's managers.
        if (auto* manager = dynamic_cast<TestManager*>(static_cast<Kestrum::Object*>(node->payload))) {
            names.emplace_back(manager->name());
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"F", "B", "A", "C", "E", "D"}));

    Ombrel::Stage stage("S", "X", "", 640, 480);
    stage.tick();
    EXPECT_EQ(trace, (std::vector<std::string>{"tick D", "tick E", "tick C", "tick A", "tick B", "tick F"}));
}

// A repeated activation must not move the service to the newest end, which would give second,
// first and change who is notified first.
TEST_F(ServiceTest, ActivatingTwiceKeepsThePlace)
{
    TestService first("first");
    TestService second("second");
    first.activate();
    second.activate();
    first.activate();
    EXPECT_TRUE(first.isActive());
    EXPECT_EQ(listNames(testServices()), (std::vector<std::string>{"first", "second"}));
    first.deactivate();
    EXPECT_FALSE(first.isActive());
    EXPECT_EQ(listNames(testServices()), (std::vector<std::string>{"second"}));
}

TEST_F(ServiceTest, DispatchGoesNewestFirstThroughBothSlots)
{
    RecordingClient client("client");
    TestService older("older");
    TestService newer("newer");
    activateFor(client, {&older, &newer});
    Ombrel::dispatchToServices(testServices());
    EXPECT_EQ(trace, (std::vector<std::string>{"client.notify(newer)", "client.onNotify(newer)",
                                               "client.notify(older)", "client.onNotify(older)"}));
}

// The list holds sceneOld, sceneNew, overlayNewest. The grab passes over overlayNewest although it
// is newest of all, and sceneOld gets nothing once sceneNew has been served.
TEST_F(ServiceTest, ExclusiveClientGetsOnlyItsNewestService)
{
    RecordingClient scene("scene");
    RecordingClient overlay("overlay");
    TestService sceneOld("sceneOld");
    TestService sceneNew("sceneNew");
    TestService overlayNewest("overlayNewest");
    activateFor(scene, {&sceneOld, &sceneNew});
    activateFor(overlay, {&overlayNewest});

    scene.grabInput();
    Ombrel::dispatchToServices(testServices());
    // Ends the grab in the test that made it, so it cannot limit later dispatches.
    Service::releaseInput();
    EXPECT_EQ(trace, (std::vector<std::string>{"scene.notify(sceneNew)", "scene.onNotify(sceneNew)"}));
}

// The stop is asked for in the first slot of newer, yet its second slot still runs; only the move
// on to older is cut off.
TEST_F(ServiceTest, StopDispatchDuringANotificationEndsIt)
{
    RecordingClient client("client");
    client.onNotifyAction = [](Service*) { Ombrel::stopDispatch(); };
    TestService older("older");
    TestService newer("newer");
    activateFor(client, {&older, &newer});
    Ombrel::dispatchToServices(testServices());
    EXPECT_EQ(trace, (std::vector<std::string>{"client.notify(newer)", "client.onNotify(newer)"}));
}

// The orphan is activated last and so is visited first; the entries for older show that the
// dispatch went past it. The message carries the class name, not the instance name.
TEST_F(ServiceTest, ServiceWithoutClientWritesTheLineAndDispatchGoesOn)
{
    RecordingClient client("client");
    TestService older("older");
    TestService orphan("orphan");
    older.setClient(&client);
    older.activate();
    orphan.activate();
    Ombrel::dispatchToServices(testServices());
    EXPECT_NE(backend.debugText().find("Null client for service TestService."), std::string::npos);
    EXPECT_EQ(trace, (std::vector<std::string>{"client.notify(older)", "client.onNotify(older)"}));
}

TEST_F(ServiceTest, SnapshotStillNotifiesServicesDeactivatedDuringTheDispatch)
{
    RecordingClient client("client");
    TestService older("older");
    TestService newer("newer");
    activateFor(client, {&older, &newer});
    client.onNotifyAction = [&](Service* sender) {
        // The action also runs when older is notified, so the check limits the deactivation to the
        // first visit.
        if (sender == &newer) {
            older.deactivate();
        }
    };
    Ombrel::dispatchToServices(testServices());
    EXPECT_EQ(trace.size(), 4u);
    EXPECT_FALSE(older.isActive());
}

// Unlike a deactivated service, which still gets both slots, a destroyed one must drop out of a
// dispatch already under way. Both are on the heap so that one can be deleted from inside the
// callback.
TEST_F(ServiceTest, ServiceDestroyedDuringTheDispatchIsNotCalled)
{
    RecordingClient client("client");
    auto* older = new TestService("older");
    auto* newer = new TestService("newer");
    activateFor(client, {older, newer});
    client.onNotifyAction = [&](Service* sender) {
        if (sender == newer) {
            delete older;
            older = nullptr;
        }
    };
    Ombrel::dispatchToServices(testServices());
    EXPECT_EQ(trace, (std::vector<std::string>{"client.notify(newer)", "client.onNotify(newer)"}));
    delete newer;
}

// The client deletes the sender during the first slot, so notifyClient must notice this before it
// calls the second. The call is made directly, without activation, and the action's delete is the
// only one.
TEST_F(ServiceTest, ServiceDestroyedByItsClientsNotifyGetsNoSecondSlot)
{
    RecordingClient client("client");
    auto* service = new TestService("service");
    service->setClient(&client);
    client.onNotifyAction = [&](Service*) { delete service; };
    service->notifyClient();
    EXPECT_EQ(trace, (std::vector<std::string>{"client.notify(service)"}));
}

// Here the list is left as it is: once shuttingDown is set, deactivate changes neither the active
// state nor the links.
TEST_F(ServiceTest, DeactivationAfterShutdownBeganLeavesTheList)
{
    TestService service("service");
    service.activate();
    Ombrel::shuttingDown = 1;
    service.deactivate();
    EXPECT_TRUE(service.isActive());
    EXPECT_EQ(listNames(testServices()), (std::vector<std::string>{"service"}));
}

} // namespace
