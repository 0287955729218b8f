// Buttons in a scene run through the real main loop: the pointer and clicks of
// a script, the owner asking each button about every mouse event, and what
// every frame showed of each button's pictures, tasks and hint.
#include "engine/input/input_events.h"
#include "game/base_scene.h"
#include "game/button.h"
#include "tests/game/game_scene_fixture.h"
#include "tests/support/renew.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Stage positions of the three buttons (their pictures' records place them).
constexpr int plainX = -60, bareX = 60, heldY = 60;

// Frames are 17 ms apart (16 ms and the frame's 1 ms sleep), so a button that
// polls every 60 ms looks every 68 ms, and a flash of 500 ms lasts 510 ms.
constexpr int frameMs = 17;
constexpr int pollMs = 68;

// An event due at t is dispatched after the first frame at t - 1 or later, and
// shows in the frames after it: whether a frame may show either state.
bool around(int at, int t) { return at >= t - 1 && at <= t + frameMs; }

struct Click {
    int at;
    std::string button;
};

// Two buttons side by side and a selected one below: "plain" with a normal
// picture and a hint, "bare" without either, "held" selected. Keys change them:
// D disables bare, E enables it, H hides plain, S shows it again.
class ButtonScene : public Base_Scene {
public:
    ButtonScene() : Base_Scene("Buttons") {}

    void begin() override
    {
        plain.show();
        plain.setHoverSound("hint");
        bare.show();
        held.show();
        held.select();
    }
    void end() override
    {
        plain.hide();
        bare.hide();
        held.hide();
    }
    void onNotify(Ombrel::Service* sender) override
    {
        if (sender == &mouse) {
            for (Button* button : {&plain, &bare, &held}) {
                if (button->isClicked()) {
                    clicks.push_back({Ombrel::frameTime() - startTime, button->name.chars()});
                }
            }
        } else if (sender == &keyboard && Ombrel::keyDown) {
            switch (Ombrel::keyCode) {
            case 'D': bare.disable(); break;
            case 'E': bare.enable(); break;
            case 'H': plain.hide(); break;
            case 'S': plain.show(); break;
            default: break;
            }
        }
    }

    Button plain{&screen, "bu_normal", "bu_hover", "bu_down", 1};
    Button bare{&screen, "bu_bare_hover", "bu_bare_down", 1};
    Button held{&screen, "bu_held", "bu_held", "bu_held", 1};
    std::vector<Click> clicks;
    int startTime = 0;      // the clock's reading at the run's start
};

ButtonScene buttonScene;

// A button in one frame.
struct Look {
    bool normal = false;    // visible and on the layer, as each of the others
    bool hover = false;
    bool down = false;
    bool flashing = false;  // its ButtonDown task is active
    bool hinting = false;   // the hint plays
    unsigned hintStart = 0; // the frame time of the hint's last play, 0 before any
};

struct Frame {
    int at = 0;             // the frame time counted from the run's start
    Look plain, bare, held;
};

Look lookOf(Button& button)
{
    auto shows = [](const Ombrel::Image& image) { return image.visible && image.layer != nullptr; };
    return {shows(button.normalImage), shows(button.hoverImage), shows(button.downImage), button.downTask.isActive(),
            button.hoverSound.isPlaying(), button.hoverSound.startTime};
}

// The run's times at which a picture appeared and disappeared, in turn.
std::vector<int> changes(const std::vector<Frame>& frames, bool (*shown)(const Frame&))
{
    std::vector<int> times;
    bool was = false;
    for (const Frame& frame : frames) {
        if (shown(frame) != was) {
            times.push_back(frame.at);
            was = !was;
        }
    }
    return times;
}

class ButtonTest : public GameTest::SceneRun {
protected:
    // Writes the buttons' archive and the hint, then runs the script; frames holds every frame.
    void runScript(const std::string& script, int runLimit)
    {
        ZibTest::renew(buttonScene);
        Assets::WadWriter wad;
        for (const char* name : {"bu_normal", "bu_hover", "bu_down"}) {
            wad.add(GameTest::picture(name, 40, 20, 0xFF0000FFu, plainX, 0, 10));
        }
        for (const char* name : {"bu_bare_hover", "bu_bare_down"}) {
            wad.add(GameTest::picture(name, 40, 20, 0xFF00FF00u, bareX, 0, 10));
        }
        wad.add(GameTest::picture("bu_held", 40, 20, 0xFFFF0000u, 0, heldY, 10));
        write("data/Buttons.wad", wad.bytes());
        write("audio/hint.wv6", GameTest::tone(200));

        GameTest::RecordingStage stage("Buttons", 320, 240);
        buttonScene.startTime = static_cast<int>(backend.clockBase);
        stage.afterFrame = [&] {
            frames.push_back({Ombrel::frameTime() - buttonScene.startTime, lookOf(buttonScene.plain),
                              lookOf(buttonScene.bare), lookOf(buttonScene.held)});
        };
        backend.audio.capture = true;
        ASSERT_EQ(run(stage, script, runLimit), 0) << backend.debugText();
    }

    std::string on(int x, int y) const { return std::to_string(x + 160) + " " + std::to_string(y + 120); }

    std::vector<Frame> frames;
};

TEST_F(ButtonTest, TheHintIsSpokenOncePerVisit)
{
    runScript("200 move " + on(plainX, 0) + "\n"
              "1700 move " + on(plainX + 5, 3) + "\n"     // still on it
              "2500 move " + on(0, 100) + "\n"           // off every button
              "2800 move " + on(plainX - 5, -3) + "\n"    // back
              "4000 move " + on(bareX, 0) + "\n",        // onto the button without a hint
              5000);

    // The hover picture follows the pointer at the button's polls.
    const std::vector<int> hover = changes(frames, [](const Frame& f) { return f.plain.hover; });
    ASSERT_EQ(hover.size(), 4u);
    const int visits[4] = {200, 2500, 2800, 4000};
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(hover[i], visits[i]);
        EXPECT_LE(hover[i], visits[i] + pollMs + frameMs) << "change " << i;
    }

    // One play per visit, about 500 ms after the pointer came to rest (counted
    // from the last poll that saw no hover); none while it stays.
    std::vector<unsigned> plays;
    for (const Frame& frame : frames) {
        if (frame.plain.hintStart != 0 && (plays.empty() || plays.back() != frame.plain.hintStart)) {
            plays.push_back(frame.plain.hintStart);
        }
    }
    ASSERT_EQ(plays.size(), 2u);
    const int start = buttonScene.startTime;
    for (int i = 0; i < 2; ++i) {
        const int visit = i == 0 ? 200 : 2800;
        EXPECT_GT(static_cast<int>(plays[i]) - start, visit + 500 - pollMs) << "play " << i;
        EXPECT_LE(static_cast<int>(plays[i]) - start, visit + 500 + pollMs + frameMs) << "play " << i;
    }
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const Frame& f) { return f.plain.hinting; }));

    // Both plays reached the output: two stretches of sound with silence between.
    const std::vector<std::int16_t>& out = backend.audio.captured();
    int stretches = 0;
    std::size_t quiet = 44100;
    for (std::int16_t sample : out) {
        if (sample != 0) {
            stretches += quiet > 4410 ? 1 : 0;
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    EXPECT_EQ(stretches, 2);

    // Without a normal picture nothing shows until the pointer hovers, and a
    // button without a hint never plays one.
    for (const Frame& frame : frames) {
        SCOPED_TRACE("at " + std::to_string(frame.at));
        EXPECT_FALSE(frame.bare.normal);
        EXPECT_FALSE(frame.bare.down);
        if (frame.at <= 4000 || frame.at > 4000 + pollMs + frameMs) {
            EXPECT_EQ(frame.bare.hover, frame.at > 4000);
        }
        EXPECT_EQ(frame.bare.hintStart, 0u);
        EXPECT_TRUE(frame.plain.normal);
        EXPECT_FALSE(frame.plain.down);
    }
    EXPECT_TRUE(buttonScene.clicks.empty()) << "moves are no clicks";
}

TEST_F(ButtonTest, AClickFlashesTheDownPictureAndASelectedButtonStaysDown)
{
    runScript("200 click left " + on(plainX, 0) + "\n"
              "1500 click left " + on(plainX, 0) + "\n"
              "1800 click left " + on(plainX + 19, 9) + "\n"     // the corner, during the flash
              "3000 click left " + on(0, heldY) + "\n"
              "3100 click right " + on(bareX, 0) + "\n",
              4500);

    const std::vector<Click> expected = {{200, "bu_down"}, {1500, "bu_down"}, {1800, "bu_down"}, {3000, "bu_held"},
                                         {3100, "bu_bare_down"}};
    ASSERT_EQ(buttonScene.clicks.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Seen while the frame before the dispatch is the current frame.
        EXPECT_TRUE(around(buttonScene.clicks[i].at, expected[i].at)) << buttonScene.clicks[i].at;
        EXPECT_EQ(buttonScene.clicks[i].button, expected[i].button);
    }

    // 500 ms of down picture from the button's next poll on; the click during
    // the second flash starts its 500 ms again.
    const std::vector<int> down = changes(frames, [](const Frame& f) { return f.plain.down; });
    const int flashMs = 510;
    ASSERT_EQ(down.size(), 4u);
    EXPECT_GT(down[0], 200);
    EXPECT_LE(down[0], 200 + pollMs + 3 * frameMs);
    EXPECT_EQ(down[1] - down[0], flashMs);
    EXPECT_GT(down[2], 1500);
    EXPECT_LE(down[2], 1500 + pollMs + 3 * frameMs);
    EXPECT_GT(down[3], 1800 + frameMs + flashMs);
    EXPECT_LE(down[3], 1800 + pollMs + 3 * frameMs + flashMs);

    // The selected button stays down throughout and starts no flash; the right
    // button counts as a click, and the bare button shows its down picture.
    for (const Frame& frame : frames) {
        SCOPED_TRACE("at " + std::to_string(frame.at));
        EXPECT_TRUE(frame.held.down);
        EXPECT_FALSE(frame.held.flashing);
        EXPECT_TRUE(frame.plain.normal);
    }
    EXPECT_EQ(changes(frames, [](const Frame& f) { return f.bare.down; }).size(), 2u);
}

TEST_F(ButtonTest, DisabledAndHiddenButtonsReportNoClick)
{
    runScript("200 key D\n"
              "400 click left " + on(bareX, 0) + "\n"     // disabled
              "600 key E\n"
              "800 click left " + on(bareX, 0) + "\n"
              "1000 key H\n"
              "1200 click left " + on(plainX, 0) + "\n"   // hidden
              "1400 key S\n"
              "1500 move " + on(plainX, 0) + "\n"
              "2600 click left " + on(plainX, 0) + "\n",
              3200);

    ASSERT_EQ(buttonScene.clicks.size(), 2u);
    EXPECT_EQ(buttonScene.clicks[0].button, "bu_bare_down");
    EXPECT_TRUE(around(buttonScene.clicks[0].at, 800));
    EXPECT_EQ(buttonScene.clicks[1].button, "bu_down");
    EXPECT_TRUE(around(buttonScene.clicks[1].at, 2600));

    for (const Frame& frame : frames) {
        SCOPED_TRACE("at " + std::to_string(frame.at));
        // Hidden, plain's pictures are off the layer; shown again, its hint is gone.
        if (!around(frame.at, 1000) && !around(frame.at, 1400)) {
            EXPECT_EQ(frame.plain.normal, frame.at < 1000 || frame.at > 1400);
        }
        EXPECT_EQ(frame.plain.hintStart, 0u);
        if (frame.at > 200 && frame.at < 600) {
            EXPECT_FALSE(frame.bare.down || frame.bare.hover) << "disabled";
        }
    }
    // The disabled button flashed only for the click after enabling it.
    const std::vector<int> bareDown = changes(frames, [](const Frame& f) { return f.bare.down; });
    ASSERT_EQ(bareDown.size(), 2u);
    EXPECT_GT(bareDown[0], 800);
}

} // namespace
