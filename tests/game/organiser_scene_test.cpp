// The organiser over a scene of its own, run through the real main loop: the
// scene attaches it at its begin and opens it on a click, as the locker does.
// While open the organiser takes every mouse event; the opening line plays on
// every opening and the organiser ignores clicks until it has ended.
#include "engine/core/service.h"
#include "engine/input/input_events.h"
#include "game/base_scene.h"
#include "game/organiser.h"
#include "game/player_profile.h"
#include "tests/game/game_scene_fixture.h"
#include "tests/game/organiser_pictures.h"

#include <string>
#include <vector>

namespace {

// Where the host opens the organiser, and the organiser's close button.
constexpr int openX = 0, openY = -200;
constexpr int closeX = GameTest::organiserCloseX, closeY = GameTest::organiserCloseY;
constexpr int introMs = 1000;

class OrganiserHost : public Base_Scene {
public:
    OrganiserHost() : Base_Scene("OrganiserHost") {}

    void begin() override
    {
        organiser.setClient(this);
        organiser.attach();
    }
    void end() override { organiser.detach(); }
    void onNotify(Ombrel::Service* sender) override
    {
        if (sender == &mouse && Ombrel::mouseDown) {
            ++hostPresses;
            if (Ombrel::mouseX == openX && Ombrel::mouseY == openY) {
                organiser.open();
            }
        }
    }

    DadIdiri organiser{&screen};
    int hostPresses = 0;
};

OrganiserHost organiserHost;

struct Frame {
    int at = 0;
    bool open = false;
    bool clickable = false;     // the organiser's mouse is active
    bool grabbed = false;       // input goes to the organiser alone
    bool intro = false;         // the opening line plays
    int hostPresses = 0;
};

class OrganiserSceneTest : public GameTest::SceneRun {
protected:
    void runScript(const std::string& script, int runLimit)
    {
        write("data/dadidiri.wad", GameTest::organiserArchive());
        write("audio/vo2aMP_001.wv6", GameTest::tone(introMs));

        GameTest::RecordingStage stage("OrganiserHost", 640, 480);
        const int start = static_cast<int>(backend.clockBase);
        stage.afterFrame = [&] {
            DadIdiri& o = organiserHost.organiser;
            frames.push_back({Ombrel::frameTime() - start, o.isOpen != 0, o.mouse.isActive(),
                              Ombrel::exclusiveClient == &o,
                              o.voice.isPlaying() && std::string(o.voice.name()) == "vo2aMP_001",
                              organiserHost.hostPresses});
        };
        run(stage, script, runLimit);
    }

    // The last frame at or before t.
    const Frame& at(int t) const
    {
        const Frame* found = &frames.front();
        for (const Frame& frame : frames) {
            if (frame.at <= t) {
                found = &frame;
            }
        }
        return *found;
    }

    std::vector<Frame> frames;
};

TEST_F(OrganiserSceneTest, TheOverlayTakesTheInputUntilClosedAndIgnoresClicksDuringItsOpeningLine)
{
    GameTest::RecordingStage layout("OrganiserHost", 640, 480);
    const std::string open = SceneRun::at(layout, openX, openY);
    const std::string close = SceneRun::at(layout, closeX, closeY);
    runScript("200 click left " + open + "\n"          // opens; the opening line starts
              "600 click left " + close + "\n"         // during the line: ignored
              "800 click left " + open + "\n"          // the host sees nothing while open
              "1700 click left " + close + "\n"        // after the line: closes
              "2000 click left " + open + "\n"         // the host has the input back and opens again
              "2600 quit\n",
              4000);
    ASSERT_FALSE(frames.empty());

    EXPECT_FALSE(at(150).open);
    EXPECT_EQ(at(150).hostPresses, 0);
    EXPECT_TRUE(at(300).open);
    EXPECT_TRUE(at(300).grabbed);
    EXPECT_TRUE(at(300).intro);
    EXPECT_FALSE(at(300).clickable);
    EXPECT_EQ(at(300).hostPresses, 1);

    EXPECT_TRUE(at(700).open) << "a click during the opening line closed the organiser";
    EXPECT_EQ(at(900).hostPresses, 1) << "the host got a click while the organiser was open";

    EXPECT_FALSE(at(1600).intro);
    EXPECT_TRUE(at(1600).clickable);
    EXPECT_FALSE(at(1800).open);
    EXPECT_FALSE(at(1800).grabbed);
    EXPECT_FALSE(at(1800).clickable);

    EXPECT_EQ(at(2100).hostPresses, 2);
    EXPECT_TRUE(at(2100).open);
    EXPECT_TRUE(at(2100).intro) << "the opening line plays on every opening";
    // The run ended with the scene's end: the organiser is detached and the input free.
    EXPECT_EQ(Ombrel::exclusiveClient, nullptr);
}

} // namespace
