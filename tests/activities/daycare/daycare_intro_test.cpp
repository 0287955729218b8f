// The day care's intro through the real main loop headless, the day care
// itself stood in for: the door movie on entry with the mouse off, then the
// intro movie of a first visit and the way into the activity.
#include "activities/daycare/daycare_intro.h"

#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/core/stage.h"
#include "engine/graphics/frame.h"
#include "game/game_state.h"
#include "game/player_profile.h"
#include "tests/game/game_assets.h"
#include "tests/game/game_scene_fixture.h"
#include "tests/support/renew.h"
#include "tests/game/movie_scene_fixture.h"
#include "tests/support/players.h"

#include <platform/movie_writer.h>

#include <cstdint>
#include <string>
#include <vector>

// The intro's movie state, read only.
struct DayCareIntroProbe {
    static bool doorMovie() { return dayCareIntro.doorMovie.isPlaying(); }
    static bool introMovie() { return dayCareIntro.introMovie.isPlaying(); }
    // The door movie has been played through.
    static bool doorMovieOver() { return !dayCareIntro.doorMoviePending && dayCareIntro.doorMoviePlaying; }
};

namespace {

// Takes the place of the activity under its scene name, counting the visits and noting whether
// rendering was suspended at each entry.
GameTest::ProbeScene dayCareProbe("DayCare");

// Used both to place the door pictures and to aim the click, so the two cannot drift apart.
constexpr int doorX = 200, doorY = 0;

// What one frame looked like. The hook only records; the checks run over the whole list once the
// loop has ended.
struct Look {
    int at = 0;
    std::string scene;
    bool suspended = false;
    bool doorMovie = false;
    bool introMovie = false;
    bool mouseOn = false;
    std::string door;
};

class DayCareIntroTest : public GameTest::SceneRun {
protected:
    void SetUp() override
    {
        SceneRun::SetUp();
        write("data/cursor.wad", GameTest::cardCursorArchive(GameTest::cursorWidth, GameTest::cursorHeight));
        Assets::WadWriter wad;
        wad.add(GameTest::picture("bg4b_100", 640, 480, 0xFF203040u));
        for (const char* door : {"bg4bD_000", "bg4bDT_000", "bg4bD_100", "bg4bDT_100"}) {
            wad.add(GameTest::picture(door, 80, 160, 0xFF806040u, doorX, doorY));
        }
        write("data/DayCareIntro.wad", wad.bytes());
        writeMovie("mv4bD_100");
        writeMovie("mv4bI_001");
        ZibTest::renew(dayCareIntro);     // no character has seen the intro
        // The probe and the intro are globals that outlive a test, so both are put back before
        // each run; an earlier visit would spoil the count of one.
        dayCareProbe.reset();
        currentGrumkinIndex = 0;
        // The fresh player makes this a first visit, which is what brings the intro movie after
        // the door click.
        GameTest::signInFresh(grumkinNames[0]);
    }

    void TearDown() override
    {
        Ombrel::Service::releaseInput();
        SceneRun::TearDown();
    }

    void writeMovie(const char* name)
    {
        ZibTest::writeMovie(root / "Movies" / (std::string(name) + ".mov"),
                            ZibTest::solidMovie({0xFF400040u, 0xFF600060u, 0xFF800080u, 0xFFA000A0u}));
    }

    void click(int x, int y)
    {
        // Positions are measured from the middle of the 640 × 480 stage, queued clicks from its
        // corner: the door at (200, 0) is clicked at (520, 240).
        ZibTest::queueClick(backend, x + 320, y + 240);
    }

    std::vector<Look> looks;
};

TEST_F(DayCareIntroTest, DoorMovieWithTheMouseOffThenTheIntroMovieLeadsIn)
{
    GameTest::RecordingStage stage("DayCareIntro", 640, 480);
    // Limits the test to one click, although the condition for it may hold for many frames.
    bool clicked = false;
    stage.afterFrame = [&] {
        Look l;
        l.at = Ombrel::frameTime() - static_cast<int>(backend.clockBase);
        // There may be no current scene, so the name falls back to an empty string.
        l.scene = Ombrel::currentScene != nullptr ? Ombrel::currentScene->name() : "";
        l.suspended = Ombrel::renderingSuspended != 0;
        l.doorMovie = DayCareIntroProbe::doorMovie();
        l.introMovie = DayCareIntroProbe::introMovie();
        l.mouseOn = dayCareIntro.mouse.isActive();
        l.door = dayCareIntro.door.name();
        looks.push_back(l);
        // Once the door movie is over, a click on the door.
        if (!clicked && l.scene == "DayCareIntro" && DayCareIntroProbe::doorMovieOver()) {
            click(doorX, doorY);
            clicked = true;
        }
    };
    ASSERT_EQ(run(stage, "", 15000), 0) << backend.debugText();

    // The first flag guards the second: if the door movie never played, no frame could show it
    // with the mouse on and that check would pass for nothing.
    bool doorMovieSeen = false, doorMovieWithMouse = false, introSeen = false;
    for (const Look& l : looks) {
        if (l.doorMovie) {
            doorMovieSeen = true;
            // One frame with the mouse on or rendering running is enough to set this for good.
            doorMovieWithMouse = doorMovieWithMouse || l.mouseOn || !l.suspended;
            EXPECT_EQ(l.door, "bg4bD_100");
        }
        introSeen = introSeen || l.introMovie;
    }
    EXPECT_TRUE(doorMovieSeen);
    EXPECT_FALSE(doorMovieWithMouse) << "the door movie plays with the mouse off and rendering suspended";
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(introSeen) << "a first visit's door click plays the intro movie";
    EXPECT_EQ(dayCareProbe.visits, 1);
    // The size is asserted first because the next line indexes the list. Rendering, suspended for
    // the door movie, must be running again when the activity is entered.
    ASSERT_EQ(dayCareProbe.suspendedOnEntry.size(), 1u);
    EXPECT_FALSE(dayCareProbe.suspendedOnEntry[0]);
}

} // namespace
