// The activities' movie intros and the Pim bonus game through the real main
// loop: the door, the intro movie of a character's first visit, the seen flags
// of the run, the cursor of the cards held, the switch into the activity (stood
// in for), and the Pim game taking all input until Pim has crossed.
#include "engine/core/scene.h"
#include "engine/core/service.h"
#include "engine/core/stage.h"
#include "engine/graphics/frame.h"
#include "game/activity_intro.h"
#include "game/game_state.h"
#include "game/pim_game.h"
#include "game/player_profile.h"
#include "tests/game/game_assets.h"
#include "tests/game/game_scene_fixture.h"
#include "tests/game/movie_scene_fixture.h"
#include "tests/support/players.h"

#include <platform/movie_writer.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A frame lasts 17 ms: 16 ms and its 1 ms sleep.
constexpr int frameMs = 17;
constexpr int introPollMs = 200;

struct IntroCase {
    MovieSceneIntro* intro;
    const char* scene;
    const char* background;
    const char* door;
    const char* doorSpot;
    const char* movie;
    const char* activity;
};

const IntroCase introCases[] = {
    {&screamCollectionIntro, "ScreamCollectionIntro", "bg4h_100", "bg4hD_000", "bg4hDT_000", "mv4hI_001",
     "ScreamCollection"},
    {&canisterStorageIntro, "CanisterStorageIntro", "bg4k_100", "bg4kD_000", "bg4kDT_000", "mv4kI_001",
     "CanisterStorage"},
    {&doorTransportIntro, "DoorTransportIntro", "bg4j_100", "bg4jD_000", "bg4jDT_000", "mv4jI_001", "DoorTransport"},
    {&mailRoomIntro, "MailRoomIntro", "bg4a_100", "bg4aD_100", "bg4aDT_100", "mv4aI_001", "MailRoom"},
    {&doorVaultIntro, "DoorVaultIntro", "bg4e_100", "bg4eD_000", "bg4eDT_000", "mv4eI_001", "DoorVault"},
    {&parkingLotIntro, "ParkingLotIntro", "bg4d_100", "bg4dD_100", "bg4dDT_100", "mv4dI_001", "ParkingLot"},
    {&simulationRoomIntro, "SimulationRoomIntro", "bg4f_100", "bg4fD_000", "bg4fDT_000", "mv4fI_001",
     "SimulationRoom"},
};

// The activities, stood in for.
GameTest::ProbeScene activityProbes[] = {
    GameTest::ProbeScene("ScreamCollection"), GameTest::ProbeScene("CanisterStorage"),
    GameTest::ProbeScene("DoorTransport"),    GameTest::ProbeScene("MailRoom"),
    GameTest::ProbeScene("DoorVault"),        GameTest::ProbeScene("ParkingLot"),
    GameTest::ProbeScene("SimulationRoom"),
};

GameTest::ProbeScene& probeOf(const IntroCase& c)
{
    for (GameTest::ProbeScene& probe : activityProbes) {
        if (std::string(probe.name()) == c.activity) {
            return probe;
        }
    }
    return activityProbes[0];
}

// Stage positions: the door's middle, a point beside it, the Pim tiles.
constexpr int doorX = 200;
constexpr int doorY = 0;
constexpr int besideX = -200;
constexpr int besideY = 0;
constexpr int tileY = 100;
int tileX(int index) { return 200 - 50 * index; }
constexpr int tileWidth = 40;
constexpr int pimWidth = 20;
constexpr int pimEndX = 200 + tileWidth / 2;     // Pim's start: the first tile's right edge

// The cursor pictures of the cards held.
constexpr int allCardsCursorW = 9, allCardsCursorH = 13;
constexpr int someCardsCursorW = 5, someCardsCursorH = 7;
constexpr int pimCursorW = 12, pimCursorH = 14;

const std::vector<std::uint32_t> movieColours = {0xFF400040u, 0xFF600060u, 0xFF800080u, 0xFFA000A0u};
constexpr std::uint32_t backgroundColour = 0xFF203040u;

// What a frame ended with.
struct Look {
    int at = 0;
    std::string scene;
    bool suspended = false;
    bool moviePlaying = false;      // the current intro's movie
    std::uint32_t shown = 0;        // the centre of the last presented frame
    int presents = 0;
    std::string cursor;
    int cursorW = 0;
    int offsetX = 0;
    int offsetY = 0;
    bool gameHoldsInput = false;
    int pimState = -1;              // while the game holds the input
    int pimTile = -2;
    int pimX = 0;
    std::vector<bool> placed;
    int cards = 0;
};

class ActivityIntroTest : public GameTest::SceneRun {
protected:
    void SetUp() override
    {
        SceneRun::SetUp();
        write("data/cursor.wad", GameTest::cardCursorArchive(GameTest::cursorWidth, GameTest::cursorHeight, allCardsCursorW,
                                                             allCardsCursorH, someCardsCursorW, someCardsCursorH));
        for (const IntroCase& c : introCases) {
            std::memset(c.intro->seen, 0, sizeof c.intro->seen);
            writeIntroAssets(c);
            writeMovie(c.movie);
        }
        for (GameTest::ProbeScene& probe : activityProbes) {
            probe.reset();
        }
        writePimAssets();
        currentGrumkinIndex = 0;
        signInFresh(grumkinNames[0]);
    }

    void TearDown() override
    {
        Ombrel::Service::releaseInput();
        SceneRun::TearDown();
    }

    static PlayerProfile& profile() { return *PlayerProfile::instance(); }

    static void signInFresh(const char* name) { GameTest::signInFresh(name); }

    void writeIntroAssets(const IntroCase& c)
    {
        Assets::WadWriter wad;
        wad.add(GameTest::picture(c.background, 640, 480, backgroundColour));
        wad.add(GameTest::picture(c.door, 80, 160, 0xFF806040u, doorX, doorY));
        wad.add(GameTest::picture(c.doorSpot, 80, 160, 0xFFFF0000u, doorX, doorY));
        write(std::string("data/") + c.scene + ".wad", wad.bytes());
    }

    void writeMovie(const char* name)
    {
        ZibTest::writeMovie(root / "Movies" / (std::string(name) + ".mov"), ZibTest::solidMovie(movieColours));
    }

    void writePimAssets()
    {
        Assets::WadWriter wad;
        wad.add(GameTest::picture("pimgmC_100", pimCursorW, pimCursorH, 0xFF00FF00u));
        for (int i = 0; i < PimGame::tileCount; ++i) {
            const int number = PimGame::tileCount - i;
            wad.add(GameTest::picture("pimgmT_00" + std::to_string(number), tileWidth, 20, 0xFF808080u, tileX(i),
                                      tileY));
            wad.add(GameTest::picture("pimgmT_" + std::to_string(number) + "00", tileWidth, 20, 0xFF909090u,
                                      tileX(i), tileY));
        }
        wad.add(GameTest::picture("pimgmF_100", 10, 10, 0xFF000000u));
        // Pim's animations: frames of 20 × 30; the idle one is placed at his start.
        const struct {
            const char* name;
            int frames;
            int x;
        } animations[] = {{"pimgmA_0", 2, 0}, {"pimgmB_0", 3, 0}, {"pimgmE_0", 2, 0}, {"pimgmG_0", 4, 0},
                          {"pimgmH_0", 2, 0}, {"pimgmJ_0", 2, 0}, {"pimgmK_0", 2, pimEndX},
                          {"pimgmL_0", 2, 0}, {"pimgmM_0", 3, 0}};
        for (const auto& a : animations) {
            for (int f = 1; f <= a.frames; ++f) {
                wad.add(GameTest::picture(std::string(a.name) + (f < 10 ? "0" : "") + std::to_string(f), pimWidth,
                                          30, 0xFF0000FFu + static_cast<std::uint32_t>(f), a.x, 0));
            }
        }
        write("data/PimGame.wad", wad.bytes());
        write("audio/vo00BG_001.wv6", GameTest::tone(300));
        write("audio/vo00BG_002.wv6", GameTest::tone(200));
        write("audio/vo00BG_003.wv6", GameTest::tone(300));
        write("audio/vo00BG_004.wv6", GameTest::tone(300));
        write("audio/mu00_B00.wv6", GameTest::tone(500));
    }

    // Queues a click at a stage position; it arrives in the next frame.
    void click(int x, int y)
    {
        ZibTest::queueClick(backend, x + 320, y + 240);
    }

    // Runs from the scene start; after every frame the look is recorded and
    // then the first of the steps whose condition holds acts (one a frame).
    struct Step {
        std::function<bool(const Look&)> when;
        std::function<void()> act;
    };
    int runFrom(const char* start, std::vector<Step> steps, int runLimit = 15000)
    {
        GameTest::RecordingStage stage(start, 640, 480);
        std::size_t next = 0;
        stage.afterFrame = [&] {
            looks.push_back(look());
            if (next < steps.size() && steps[next].when(looks.back())) {
                steps[next].act();
                stepAt.push_back(looks.back().at);
                ++next;
            }
        };
        const int status = run(stage, "", runLimit);
        EXPECT_EQ(next, steps.size()) << "steps left undone";
        return status;
    }

    Look look()
    {
        Look l;
        l.at = Ombrel::frameTime() - static_cast<int>(backend.clockBase);
        l.scene = Ombrel::currentScene != nullptr ? Ombrel::currentScene->name() : "";
        l.suspended = Ombrel::renderingSuspended != 0;
        for (const IntroCase& c : introCases) {
            if (l.scene == c.scene) {
                l.moviePlaying = c.intro->introMovie.isPlaying();
                if (c.intro->pimGame != nullptr && Ombrel::exclusiveClient == c.intro->pimGame) {
                    // The game is alive while it holds the input.
                    const PimGame& game = *c.intro->pimGame;
                    l.gameHoldsInput = true;
                    l.pimState = game.pim->state;
                    l.pimTile = game.pim->tileIndex;
                    l.pimX = game.pim->animation.x;
                    l.placed = game.placedTiles;
                }
            }
        }
        l.presents = backend.display.counts().presents;
        l.shown = l.presents > 0 ? backend.display.lastFrame().colour(320, 240) : 0;
        if (Ombrel::cursorGraphic != nullptr) {
            l.cursor = Ombrel::cursorGraphic->name();
            l.cursorW = Ombrel::cursorGraphic->width;
        }
        l.offsetX = Ombrel::cursorOffsetX;
        l.offsetY = Ombrel::cursorOffsetY;
        l.cards = static_cast<int>(profile().cardList().size());
        return l;
    }

    // Frames in scene, from the n-th entry into it (0 the first).
    std::vector<Look> visit(const std::string& scene, int n) const
    {
        std::vector<Look> list;
        int entries = -1;
        std::string before;
        for (const Look& l : looks) {
            if (l.scene == scene && before != scene) {
                ++entries;
            }
            if (l.scene == scene && entries == n) {
                list.push_back(l);
            }
            before = l.scene;
        }
        return list;
    }

    static bool anyMovie(const std::vector<Look>& frames)
    {
        return std::any_of(frames.begin(), frames.end(), [](const Look& l) { return l.moviePlaying || l.suspended; });
    }

    static bool movieShown(const std::vector<Look>& frames)
    {
        return std::any_of(frames.begin(), frames.end(), [](const Look& l) {
            return std::find(movieColours.begin(), movieColours.end(), l.shown) != movieColours.end();
        });
    }

    // A condition: the last frames frames, all after the last step acted, were in scene.
    std::function<bool(const Look&)> settledIn(std::string scene, int frames = 3)
    {
        return [this, scene, frames](const Look& l) {
            const int since = stepAt.empty() ? 0 : stepAt.back();
            int count = 0;
            for (auto it = looks.rbegin(); it != looks.rend() && it->at > since && it->scene == scene; ++it) {
                ++count;
            }
            return l.scene == scene && count >= frames;
        };
    }

    // A condition: scene was entered after the last step acted, frames frames ago.
    std::function<bool(const Look&)> newVisitOf(std::string scene, int frames = 3)
    {
        return [this, scene, frames](const Look& l) {
            const int since = stepAt.empty() ? 0 : stepAt.back();
            int count = 0;
            auto it = looks.rbegin();
            for (; it != looks.rend() && it->scene == scene; ++it) {
                ++count;
            }
            return l.scene == scene && count >= frames && it != looks.rend() && it->at > since;
        };
    }

    std::vector<Look> looks;
    std::vector<int> stepAt;
};

TEST_F(ActivityIntroTest, TheMovieOfAFirstVisitAndTheDoorOfLaterOnes)
{
    const IntroCase& c = introCases[0];
    GameTest::ProbeScene& activity = probeOf(c);
    activity.onVisit = [&](int visit) {
        if (visit == 2) {
            // Another character signs in: it has not seen the intro.
            currentGrumkinIndex = 3;
            signInFresh(grumkinNames[3]);
        }
        if (visit < 3) {
            Ombrel::goToScene(c.scene);
        } else {
            Ombrel::requestQuit();
        }
    };
    int besideClickAt = 0;
    ASSERT_EQ(runFrom(c.scene,
                      {
                          {settledIn(c.scene),
                           [&] {
                               besideClickAt = looks.back().at;
                               click(besideX, besideY);
                           }},
                          {settledIn(c.scene, 10), [&] { click(doorX, doorY); }},
                          {[](const Look& l) { return l.moviePlaying; }, [] {}},
                          {settledIn(c.scene, 5), [&] { click(besideX, besideY); }},
                          // The second visit of the same character: straight in.
                          {newVisitOf(c.scene, 5), [&] { click(doorX, doorY); }},
                          // The third, by another character: the movie, played to its end.
                          {newVisitOf(c.scene, 5), [&] { click(doorX, doorY); }},
                      }),
              0)
        << backend.debugText();

    ASSERT_EQ(activity.visits, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(activity.cameFrom[static_cast<std::size_t>(i)], c.scene);
        EXPECT_FALSE(activity.suspendedOnEntry[static_cast<std::size_t>(i)]) << "the end hook resumed rendering";
    }

    // First visit: the click beside the door did nothing; the one on it started
    // the movie; a click during the movie entered the activity at once.
    const std::vector<Look> first = visit(c.scene, 0);
    for (const Look& l : first) {
        if (l.at <= stepAt[1]) {
            EXPECT_FALSE(l.moviePlaying || l.suspended) << "at " << l.at << ", the click beside at " << besideClickAt;
        }
    }
    EXPECT_TRUE(movieShown(first));
    const std::vector<Look> firstActivity = visit(c.activity, 0);
    ASSERT_FALSE(firstActivity.empty());
    EXPECT_LE(firstActivity.front().at - stepAt[3], 2 * frameMs) << "the click during the movie switches at once";

    // Second visit: no movie, the activity within two looks of the script.
    const std::vector<Look> second = visit(c.scene, 1);
    EXPECT_FALSE(anyMovie(second));
    const std::vector<Look> secondActivity = visit(c.activity, 1);
    ASSERT_FALSE(secondActivity.empty());
    EXPECT_LE(secondActivity.front().at - stepAt[4], introPollMs + 2 * frameMs);

    // Third visit: the other character sees the movie, to its end (400 ms).
    const std::vector<Look> third = visit(c.scene, 2);
    EXPECT_TRUE(movieShown(third));
    const std::vector<Look> thirdActivity = visit(c.activity, 2);
    ASSERT_FALSE(thirdActivity.empty());
    const int played = thirdActivity.front().at - stepAt[5];
    EXPECT_GE(played, 400);
    EXPECT_LE(played, 400 + 2 * introPollMs + 3 * frameMs);

    EXPECT_EQ(c.intro->seen[0], 1);
    EXPECT_EQ(c.intro->seen[3], 1);
    EXPECT_EQ(c.intro->seen[1], 0);
    EXPECT_EQ(c.intro->introMovie.record.movie, nullptr) << "closed";
    EXPECT_EQ(Ombrel::renderingSuspended, 0);
}

TEST_F(ActivityIntroTest, EachMovieIntroPlaysItsMovieAndLeadsIntoItsActivity)
{
    for (const IntroCase& c : introCases) {
        SCOPED_TRACE(c.scene);
        looks.clear();
        stepAt.clear();
        GameTest::ProbeScene& activity = probeOf(c);
        ASSERT_EQ(runFrom(c.scene, {{settledIn(c.scene), [&] { click(doorX, doorY); }}}), 0) << backend.debugText();

        ASSERT_EQ(activity.visits, 1);
        EXPECT_EQ(activity.cameFrom[0], c.scene);
        const std::vector<Look> frames = visit(c.scene, 0);
        EXPECT_TRUE(movieShown(frames));
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.front().shown, backgroundColour) << "the background fills the stage";
        EXPECT_EQ(c.intro->seen[0], 1);

        // The scene's pictures by the names of its table row, at their depths.
        EXPECT_STREQ(c.intro->background.name(), c.background);
        EXPECT_STREQ(c.intro->door.name(), c.door);
        EXPECT_STREQ(c.intro->doorSpot.name(), c.doorSpot);
        EXPECT_STREQ(c.intro->introMovie.name(), (std::string("Movies\\") + c.movie).c_str());
        EXPECT_EQ(c.intro->background.depth, 1000);
        EXPECT_EQ(c.intro->background.hitMode, 0);
        EXPECT_EQ(c.intro->door.depth, -10000);
        EXPECT_FALSE(c.intro->doorSpot.visible);
    }
}

TEST_F(ActivityIntroTest, AMovieThatCannotPlayLeadsIntoTheActivity)
{
    const IntroCase& c = introCases[3];
    std::filesystem::remove(root / "Movies" / (std::string(c.movie) + ".mov"));
    GameTest::ProbeScene& activity = probeOf(c);
    ASSERT_EQ(runFrom(c.scene, {{settledIn(c.scene), [&] { click(doorX, doorY); }}}), 0) << backend.debugText();

    ASSERT_EQ(activity.visits, 1);
    const std::vector<Look> frames = visit(c.activity, 0);
    ASSERT_FALSE(frames.empty());
    EXPECT_LE(frames.front().at - stepAt[0], 2 * introPollMs + 3 * frameMs);
    EXPECT_FALSE(activity.suspendedOnEntry[0]);
}

TEST_F(ActivityIntroTest, TheCursorShowsWhetherAllTenCardsAreHeld)
{
    struct Case {
        const char* name;
        bool allCards;
        const char* cursor;
        int w, h;
    };
    const Case cases[] = {
        {"ten cards", true, "CSR00_001", allCardsCursorW, allCardsCursorH},
        {"fewer", false, "CSR00_002", someCardsCursorW, someCardsCursorH},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        signInFresh(grumkinNames[0]);
        if (k.allCards) {
            profile().grantAllCards();
            ASSERT_EQ(profile().cardList().size(), 10u);
        }
        profile().setTimePlaying(0);
        for (const IntroCase& c : {introCases[1], introCases[5]}) {
            looks.clear();
            stepAt.clear();
            ASSERT_EQ(runFrom(c.scene, {{settledIn(c.scene), [] { Ombrel::requestQuit(); }}}), 0);
            ASSERT_FALSE(looks.empty());
            const Look& l = looks.back();
            EXPECT_EQ(l.cursor, k.cursor) << c.scene;
            EXPECT_EQ(l.offsetX, -(k.w / 2));
            EXPECT_EQ(l.offsetY, -(k.h / 2));
        }
    }
}

TEST_F(ActivityIntroTest, EnoughPlayTimeStartsThePimGameOnEntry)
{
    struct Case {
        const char* name;
        int timePlaying;
        bool starts;
    };
    const int threshold = profile().pimGameThreshold;
    const Case cases[] = {
        {"at the threshold", threshold, true},
        {"above it", threshold + 5000, true},
        {"a millisecond less", threshold - 1, false},
    };
    const IntroCase& c = introCases[2];
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        looks.clear();
        stepAt.clear();
        std::memset(c.intro->seen, 0, sizeof c.intro->seen);
        profile().setTimePlaying(k.timePlaying);
        // A click on the door: the movie starts only when no game holds the input.
        ASSERT_EQ(runFrom(c.scene,
                          {{settledIn(c.scene), [&] { click(doorX, doorY); }},
                           // The game is ended here, so that nothing of it outlives the run.
                           {settledIn(c.scene, 10),
                            [&] {
                                if (looks.back().gameHoldsInput) {
                                    c.intro->pimGame->pim->finish();
                                    c.intro->pimGame->cleanup();
                                }
                            }},
                           {settledIn(c.scene, 10), [] { Ombrel::requestQuit(); }}}),
                  0)
            << backend.debugText();
        const std::vector<Look> frames = visit(c.scene, 0);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.front().gameHoldsInput, k.starts);
        EXPECT_EQ(profile().timePlaying(), k.starts ? 0 : k.timePlaying);
        EXPECT_EQ(anyMovie(frames), !k.starts);
        if (k.starts) {
            EXPECT_EQ(frames.front().cursor, "pimgmC_100");
            EXPECT_EQ(frames.front().offsetX, pimCursorW / 2) << "the pointer at the picture's bottom right";
            EXPECT_EQ(frames.front().offsetY, pimCursorH / 2);
        }
    }
}

TEST_F(ActivityIntroTest, PimCrossesOnTheFootprintsAndTheNextCardFollows)
{
    const IntroCase& c = introCases[0];
    profile().setTimePlaying(profile().pimGameThreshold);
    const int cardsBefore = static_cast<int>(profile().cardList().size());
    auto state = [](int s) { return [s](const Look& l) { return l.gameHoldsInput && l.pimState == s; }; };
    ASSERT_EQ(runFrom(c.scene,
                      {
                          // 0: a footprint while Pim walks in does not start him.
                          {state(PimGamePim::walkIn), [&] { click(tileX(0), tileY); }},
                          // 1: waiting before the first tile; the next footprint starts him.
                          {state(PimGamePim::waiting), [&] { click(tileX(1), tileY); }},
                          // 2: on the second tile with nothing ahead he stops; clicks
                          //    at and behind him are ignored.
                          {state(PimGamePim::noFootprint), [&] { click(tileX(1), tileY); }},
                          {state(PimGamePim::noFootprint), [&] { click(tileX(0), tileY); }},
                          // 4: back at the start: four footprints, and he crosses.
                          {[](const Look& l) { return l.gameHoldsInput && l.pimState == 0 && l.pimTile == -1; },
                           [&] { click(tileX(0), tileY); }},
                          {state(PimGamePim::walkToTile), [&] { click(tileX(1), tileY); }},
                          {state(PimGamePim::walkToTile), [&] { click(tileX(2), tileY); }},
                          {state(PimGamePim::walkToTile), [&] { click(tileX(3), tileY); }},
                          // 8: the input is back once the game is over: the door works.
                          {[](const Look& l) { return !l.gameHoldsInput; }, [] {}},
                          {settledIn(c.scene, 3), [&] { click(doorX, doorY); }},
                          {[](const Look& l) { return l.moviePlaying; }, [] { Ombrel::requestQuit(); }},
                      },
                      30000),
              0)
        << backend.debugText();

    const std::vector<Look> frames = visit(c.scene, 0);
    auto at = [&](int t) -> const Look& {
        for (const Look& l : frames) {
            if (l.at >= t) {
                return l;
            }
        }
        return frames.back();
    };
    auto lastWhile = [&](const std::function<bool(const Look&)>& holds) {
        int last = -1;
        for (const Look& l : frames) {
            if (holds(l)) {
                last = l.at;
            }
        }
        return last;
    };

    // The footprint placed during the walk-in shows, and Pim walks in to his start.
    const Look& afterWalkInClick = at(stepAt[0] + 2 * frameMs);
    EXPECT_TRUE(afterWalkInClick.placed[0]);
    EXPECT_EQ(afterWalkInClick.pimState, PimGamePim::walkIn);
    const Look& waitingAtStart = at(stepAt[1]);
    EXPECT_GE(waitingAtStart.pimX, pimEndX);
    EXPECT_EQ(waitingAtStart.pimTile, -1);

    // He went to the first tile, then the second, where nothing lay ahead.
    const Look& stopped = at(stepAt[2]);
    EXPECT_EQ(stopped.pimTile, 1);
    EXPECT_FALSE(stopped.placed[0]) << "the footprints he stood on are gone";
    EXPECT_FALSE(stopped.placed[1]);
    const Look& afterBehindClicks = at(stepAt[3] + 2 * frameMs);
    EXPECT_FALSE(afterBehindClicks.placed[0]) << "a click behind Pim is ignored";
    EXPECT_FALSE(afterBehindClicks.placed[1]) << "a click at Pim's tile is ignored";

    // Back at the start: tile index -1, at his start position.
    const Look& back = at(stepAt[4]);
    EXPECT_EQ(back.pimTile, -1);
    EXPECT_GE(back.pimX, pimEndX);

    // Crossing: he reached the fourth tile (index 3) and nothing more was asked.
    int highestTile = -1;
    for (const Look& l : frames) {
        if (l.at > stepAt[4]) {
            highestTile = std::max(highestTile, l.pimTile);
        }
    }
    EXPECT_EQ(highestTile, 3);

    // The card comes exactly when Pim has walked out: while the game held the
    // input there was none, and the frame that gave the input back has it.
    const int lastHeld = lastWhile([](const Look& l) { return l.gameHoldsInput; });
    ASSERT_GT(lastHeld, 0);
    for (const Look& l : frames) {
        if (l.gameHoldsInput) {
            EXPECT_EQ(l.cards, cardsBefore) << "at " << l.at;
        }
    }
    EXPECT_EQ(at(lastHeld).pimState, PimGamePim::walkOut);
    EXPECT_GE(at(lastHeld).pimX + 35, pimEndX);
    const Look& released = at(lastHeld + 1);
    EXPECT_FALSE(released.gameHoldsInput);
    EXPECT_EQ(released.cards, cardsBefore + 1);
    EXPECT_EQ(profile().timePlaying(), 0);

    // The intro's cursor is given back with its offsets.
    EXPECT_EQ(released.cursor, "CSR00_002");
    EXPECT_EQ(released.offsetX, -(someCardsCursorW / 2));
    EXPECT_EQ(released.offsetY, -(someCardsCursorH / 2));
    EXPECT_EQ(Ombrel::exclusiveClient, nullptr);
}

// An intro that leaves while its Pim game runs ends the game: the next scene
// has the input, and nothing of the game is drawn there.
TEST_F(ActivityIntroTest, LeavingDuringThePimGameGivesTheInputBack)
{
    const IntroCase& first = introCases[0];
    const IntroCase& next = introCases[1];
    profile().setTimePlaying(profile().pimGameThreshold);
    const int cardsBefore = static_cast<int>(profile().cardList().size());
    const Ombrel::Service* holderAfter = &first.intro->screen;   // anything but null
    ASSERT_EQ(runFrom(first.scene,
                      {{[](const Look& l) { return l.gameHoldsInput; }, [&] { Ombrel::goToScene(next.scene); }},
                       {settledIn(next.scene),
                        [&] {
                            holderAfter = Ombrel::exclusiveClient;
                            click(doorX, doorY);
                        }},
                       {[](const Look& l) { return l.moviePlaying; }, [] { Ombrel::requestQuit(); }}}),
              0)
        << backend.debugText();
    EXPECT_EQ(holderAfter, nullptr) << "no game holds the input in the next scene";
    EXPECT_EQ(static_cast<int>(profile().cardList().size()), cardsBefore) << "an unfinished game gives no card";
    const std::vector<Look> frames = visit(next.scene, 0);
    ASSERT_FALSE(frames.empty());
    EXPECT_NE(frames.front().cursor, "pimgmC_100") << "the game's cursor went with it";
    EXPECT_TRUE(anyMovie(frames)) << "the door click reached the next intro";
}

} // namespace
