// The engine's reset between tests: after a run that aborted (the lists frozen,
// objects of the run still in them) the engine is as a program start finds it.
#include "engine/core/reset.h"
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/core/stage.h"
#include "engine/core/task.h"
#include "engine/input/input.h"
#include "engine/input/input_events.h"

#include <platform/headless/backend.h>

#include <gtest/gtest.h>

namespace {

// A scene whose body waits for ever and holds the input; its run aborts on a
// missing scene it asks for.
class HoldingScene : public Ombrel::Scene {
public:
    HoldingScene() : Ombrel::Scene("Holding") {}
    void enter() override
    {
        mouse.setClient(this);
        mouse.activate();
        activate();
    }
    Ombrel::TaskBody run() override
    {
        co_await sleep(1);
        Ombrel::mouseX = 17;
        Ombrel::goToScene("Missing");
    }
    Ombrel::Mouse mouse;
};

TEST(EngineReset, AfterAnAbortedRunTheEngineIsFresh)
{
    HoldingScene holding;
    {
        plat::headless::Backend backend;
        Ombrel::Stage stage("Reset Stage", "Holding", "", 320, 240);
        EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 1);
        ASSERT_TRUE(Kestrum::noFree);
        ASSERT_EQ(holding.entryCount(), 1);
        ASSERT_NE(Ombrel::taskList().firstChild, nullptr) << "the lists stay frozen after the abort";
        Ombrel::resetEngine();
    }
    EXPECT_FALSE(Kestrum::noFree);
    EXPECT_FALSE(Ombrel::isShuttingDown());
    EXPECT_EQ(Ombrel::quitRequested, 0);
    EXPECT_EQ(Ombrel::aborted, 0);
    EXPECT_EQ(Ombrel::frameTime(), 0);
    EXPECT_EQ(Ombrel::mouseX, 0);
    EXPECT_EQ(Ombrel::taskList().firstChild, nullptr);
    EXPECT_EQ(Ombrel::finishedTasks().firstChild, nullptr);
    EXPECT_EQ(Ombrel::mouseServices().firstChild, nullptr);
    EXPECT_FALSE(holding.mouse.isActive());
    EXPECT_EQ(Ombrel::currentScene, nullptr);
    EXPECT_EQ(Ombrel::pendingScene, nullptr);
    EXPECT_EQ(holding.entryCount(), 0);
    EXPECT_EQ(holding.previousScene(), nullptr);
    EXPECT_EQ(Ombrel::findScene("Holding"), &holding);
}

int count(const Kestrum::Node& list)
{
    int n = 0;
    for (const Kestrum::Node* node = list.firstChild; node != nullptr; node = node->next) {
        ++n;
    }
    return n;
}

TEST(EngineReset, ObjectsDestroyedAfterAnAbortLeaveTheLists)
{
    HoldingScene holding;
    plat::headless::Backend backend;
    const int scenes = count(Ombrel::sceneList());
    const int managers = count(Ombrel::managerList());
    {
        Ombrel::Stage stage("Reset Stage", "Holding", "", 320, 240);
        HoldingScene local;     // a second "Holding", after the first by name
        Ombrel::Task::Manager extra;
        EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 1);
        ASSERT_TRUE(Kestrum::noFree);
        EXPECT_EQ(count(Ombrel::sceneList()), scenes + 1);
    }
    EXPECT_EQ(count(Ombrel::sceneList()), scenes);
    EXPECT_EQ(count(Ombrel::managerList()), managers);
    Ombrel::resetEngine();
    EXPECT_EQ(Ombrel::taskList().firstChild, nullptr);
    EXPECT_EQ(Ombrel::findScene("Holding"), &holding);
}

} // namespace
