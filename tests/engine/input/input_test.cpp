/*
 * Queues made-up mouse and key events in the headless backend, runs the engine's main loop for a
 * short while and checks which services told their clients, and in what order. The event data
 * travels in global variables that the next event overwrites, so a recording client copies them
 * while it is being notified. A test sets the clients and activates its services first, then
 * queues the events and runs the loop, and reads the records last.
 */
#include "engine/core/scene.h"
#include "engine/core/stage.h"
#include "engine/input/input.h"
#include "engine/input/input_events.h"
#include "tests/support/events.h"

#include <platform/headless/backend.h>
#include <platform/keys.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plat::Event;
using plat::EventKind;

// A client that records what each notification saw in the input globals.
class Recorder : public Ombrel::Service {
public:
    explicit Recorder(const char* name) : Ombrel::Service(name) {}
    // Names a list because the service interface asks for one. The recorders here are clients and
    // are not activated themselves.
    Kestrum::Node& managerList() override { return Ombrel::mouseServices(); }
    void onNotify(Ombrel::Service* sender) override
    {
        seen.push_back(sender);
        // Comparing with a std::string compares the characters and not the pointers. Any sender
        // that is not a Keyboard is recorded as a mouse.
        if (sender->className() == std::string("Keyboard")) {
            keys.push_back({Ombrel::keyCode, Ombrel::keyDown, Ombrel::keyUp, Ombrel::keyChar});
        } else {
            mice.push_back({Ombrel::mouseX, Ombrel::mouseY, Ombrel::mouseDown, Ombrel::mouseUp, Ombrel::mouseMoved,
                            Ombrel::mouseLeftHeld, Ombrel::mouseRight});
        }
    }
    // The field order matters: onNotify() fills this struct and the one below by position.
    struct Key {
        int code, down, up, character;
    };
    struct MouseSeen {
        int x, y, down, up, moved, leftHeld, right;
    };
    std::vector<Ombrel::Service*> seen;
    std::vector<Key> keys;
    std::vector<MouseSeen> mice;
};

using ZibTest::key;
using ZibTest::pointer;

class InputTest : public ::testing::Test {
protected:
    // Can be called more than once in a test: the limit is set from the time already elapsed, and
    // a quit request left over from an earlier run is cleared, since that flag is global.
    void run()
    {
        Ombrel::quitRequested = 0;
        backend.runLimit = backend.elapsed + 50;
        Ombrel::onActivateApp(true);
        Ombrel::runMainLoop();
    }
    plat::headless::Backend backend;
    // Built after the backend and destroyed before it. The size of 640 × 480 sets the centre (320,
    // 240) from which the expected mouse positions are counted.
    Ombrel::Stage stage{"Input Test", "X", "", 640, 480};
};

// Four events reach two mice each, hence eight records, with the even ones from the mouse
// activated last. Positions count from the centre of the stage: 330, 250 becomes 10, 10, and 10,
// 10 becomes -310, -230. The right flag tells which button a press or release belongs to, while
// leftHeld gives the state of the left button after the event.
TEST_F(InputTest, MouseEventsReachTheNewestServiceFirstWithTheirFlags)
{
    Recorder client("client");
    Ombrel::Mouse older;
    Ombrel::Mouse newer;
    older.setClient(&client);
    newer.setClient(&client);
    older.activate();
    newer.activate();

    backend.queue(pointer(EventKind::RightDown, 330, 250));   // right press, left not held
    backend.queue(pointer(EventKind::LeftDown, 10, 10));
    backend.queue(pointer(EventKind::RightUp, 10, 10));       // left still held
    backend.queue(pointer(EventKind::LeftUp, 10, 10));
    run();

    // Stops the test on a wrong count, because the checks below index into the records.
    ASSERT_EQ(client.mice.size(), 8u);
    EXPECT_EQ(client.seen[0], &newer);
    EXPECT_EQ(client.seen[1], &older);
    const struct {
        const char* name;
        std::size_t at;
        Recorder::MouseSeen expected;
    } cases[] = {
        {"right press", 0, {10, 10, 1, 0, 0, 0, 1}},
        {"left press", 2, {-310, -230, 1, 0, 0, 1, 0}},
        {"right release while left held", 4, {-310, -230, 0, 1, 0, 1, 1}},
        {"left release", 6, {-310, -230, 0, 1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Recorder::MouseSeen& seen = client.mice[c.at];
        EXPECT_EQ(seen.x, c.expected.x);
        EXPECT_EQ(seen.y, c.expected.y);
        EXPECT_EQ(seen.down, c.expected.down);
        EXPECT_EQ(seen.up, c.expected.up);
        EXPECT_EQ(seen.moved, c.expected.moved);
        EXPECT_EQ(seen.leftHeld, c.expected.leftHeld);
        EXPECT_EQ(seen.right, c.expected.right);
    }
}

TEST_F(InputTest, ACharacterCarriesItsCodeNotTheVirtualKey)
{
    Recorder client("client");
    Ombrel::Keyboard keyboard;
    keyboard.setClient(&client);
    keyboard.activate();
    backend.queue(key(EventKind::KeyDown, 'A'));
    backend.queue(key(EventKind::Char, 'a'));
    backend.queue(key(EventKind::KeyUp, 'A'));
    run();
    ASSERT_EQ(client.keys.size(), 3u);
    EXPECT_EQ(client.keys[0].code, 'A');
    EXPECT_EQ(client.keys[0].down, 1);
    EXPECT_EQ(client.keys[1].code, 'a');
    EXPECT_EQ(client.keys[1].character, 1);
    // Both flags must be 0: a character counts as neither a press nor a release.
    EXPECT_EQ(client.keys[1].down + client.keys[1].up, 0);
    EXPECT_EQ(client.keys[2].up, 1);
}

// While a client holds the grab, clients without it get nothing, even through a mouse activated
// later. The grabbing client is told once per click, although two of its mice are active.
TEST_F(InputTest, AGrabbingClientGetsClicksOnlyThroughItsNewestMouse)
{
    Recorder scene("scene");
    Recorder overlay("overlay");
    Ombrel::Mouse sceneOld;
    Ombrel::Mouse sceneNew;
    Ombrel::Mouse overlayMouse;
    sceneOld.setClient(&scene);
    sceneNew.setClient(&scene);
    overlayMouse.setClient(&overlay);
    sceneOld.activate();
    sceneNew.activate();
    overlayMouse.activate();

    scene.grabInput();
    backend.queue(pointer(EventKind::LeftDown, 1, 1));
    run();
    // The grab is state shared by all services; without this call it would outlast the recorders,
    // which are local to the test.
    Ombrel::Service::releaseInput();
    EXPECT_EQ(scene.seen, (std::vector<Ombrel::Service*>{&sceneNew}));
    EXPECT_TRUE(overlay.seen.empty());
}

TEST_F(InputTest, KeyStateAndCursorPositionComeFromTheSystem)
{
    // No release follows, so the key still counts as held after the loop ends.
    backend.queue(key(EventKind::KeyDown, plat::vk::Left));
    backend.queue(pointer(EventKind::MouseMove, 0, 479));
    run();
    EXPECT_TRUE(Ombrel::isKeyDown(plat::vk::Left));
    EXPECT_FALSE(Ombrel::isKeyDown(plat::vk::Right));
    // 0 - 320 = -320 and 479 - 240 = 239: the left column and the bottom row of the stage.
    EXPECT_EQ(Ombrel::cursorPosition().x, -320);
    EXPECT_EQ(Ombrel::cursorPosition().y, 239);
}

TEST_F(InputTest, TheInputManagersTakeTheirPlacesInTheTable)
{
    std::vector<std::string> order;
    // Follows the sibling links from the first child, so the names come out in the order of the
    // table.
    for (Kestrum::Node* node = Ombrel::managerList().firstChild; node != nullptr; node = node->next) {
        order.emplace_back(node->payload->name());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Input", "Keyboard", "Mouse", "Task", "Scene"}));
}

TEST_F(InputTest, KeyboardAndMouseCloneAsNewUnnamedServices)
{
    Ombrel::Keyboard keyboard;
    Ombrel::Mouse mouse;
    keyboard.activate();
    Kestrum::Object* keyboardCopy = keyboard.clone();
    Kestrum::Object* mouseCopy = mouse.clone();
    EXPECT_STREQ(keyboardCopy->className(), "Keyboard");
    EXPECT_STREQ(mouseCopy->className(), "Mouse");
    // The original is active, but its copy must not be, or deleting and notifying would involve a
    // service that no test activated.
    EXPECT_FALSE(static_cast<Ombrel::Service*>(keyboardCopy)->isActive());
    delete keyboardCopy;
    delete mouseCopy;
}

} // namespace
