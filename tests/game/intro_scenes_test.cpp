// The intro and orientation scenes through the real main loop with test movies:
// the logo and the opening movie in order and on to the sign-in, a click that
// skips either, the orientation leading to the locker and playing afresh on a
// return; a frame of the playing logo against golden/.
#include "engine/core/stage.h"
#include "engine/graphics/frame.h"
#include "engine/kestrum/node.h"
#include "game/game_state.h"
#include "game/intro_scenes.h"
#include "game/qt_movie.h"
#include "tests/support/golden.h"
#include "tests/game/movie_scene_fixture.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A frame lasts 17 ms: 16 ms and its 1 ms sleep.
constexpr int frameMs = 17;

const std::vector<std::uint32_t> logoColours = {0xFF400000u, 0xFF600000u, 0xFF800000u, 0xFFA00000u, 0xFFC00000u};
const std::vector<std::uint32_t> openingColours = {0xFF004000u, 0xFF006000u, 0xFF008000u, 0xFF00A000u,
                                                   0xFF00C000u, 0xFF00E000u};
const std::vector<std::uint32_t> orientationColours = {0xFF000040u, 0xFF000060u, 0xFF000080u, 0xFF0000A0u};

GameTest::ProbeScene& signIn = GameTest::signInProbe;
GameTest::ProbeScene& locker = GameTest::lockerProbe;

bool isIn(const std::vector<std::uint32_t>& colours, std::uint32_t colour)
{
    return std::find(colours.begin(), colours.end(), colour) != colours.end();
}

int liveCount()
{
    int count = 0;
    for (Kestrum::Node* node = liveMovies().firstChild; node != nullptr; node = node->next) {
        ++count;
    }
    return count;
}

class IntroScenesTest : public GameTest::MovieSceneRun {
protected:
    void SetUp() override
    {
        MovieSceneRun::SetUp();
        writeMovie("mvQXLogo", solidMovie(logoColours));
        writeMovie("mv10_001", solidMovie(openingColours));
        writeMovie("mv1cI_001", solidMovie(orientationColours));
    }

    // The movie colours presented while scene was current, in order.
    std::vector<std::uint32_t> shownIn(const std::string& scene, const std::vector<std::uint32_t>& colours) const
    {
        std::vector<std::uint32_t> list;
        for (const GameTest::Presented& p : presented()) {
            if (p.scene == scene && isIn(colours, p.shown)) {
                list.push_back(p.shown);
            }
        }
        return list;
    }

    // Every present made while scene was current with rendering suspended is
    // one of the movie's frames: the engine drew nothing over it.
    void expectOnlyTheMovieShown(const std::string& scene, const std::vector<std::uint32_t>& colours) const
    {
        int before = 0;
        for (const GameTest::Shot& shot : shots) {
            if (shot.presents != before && shot.scene == scene && shot.suspended) {
                EXPECT_TRUE(isIn(colours, shot.shown)) << scene << " at " << shot.at << ": " << std::hex << shot.shown;
            }
            before = shot.presents;
        }
    }
};

TEST_F(IntroScenesTest, TheLogoAndTheOpeningPlayInOrderAndLeadToTheSignIn)
{
    ASSERT_EQ(runFrom("IntroScene", ""), 0) << backend.debugText();

    EXPECT_EQ(shownIn("IntroScene", logoColours), logoColours);
    EXPECT_EQ(shownIn("IntroSceneTwo", openingColours), openingColours);
    EXPECT_TRUE(shownIn("IntroScene", openingColours).empty());
    EXPECT_TRUE(shownIn("SignIn", logoColours).empty());
    EXPECT_TRUE(shownIn("SignIn", openingColours).empty());
    expectOnlyTheMovieShown("IntroScene", logoColours);
    expectOnlyTheMovieShown("IntroSceneTwo", openingColours);

    // Each scene notices its movie's end at its next look (every 50 ms) and
    // the switch follows in the next frame.
    const GameTest::Shot* two = firstIn("IntroSceneTwo");
    const GameTest::Shot* sign = firstIn("SignIn");
    ASSERT_NE(two, nullptr);
    ASSERT_NE(sign, nullptr);
    const int logoStart = firstFrameOf("IntroScene") + frameMs;
    EXPECT_GE(two->at - logoStart, 500) << "the logo lasts 500 ms";
    EXPECT_LE(two->at - logoStart, 500 + 50 + 3 * frameMs);
    const int openingStart = two->at + frameMs;
    EXPECT_GE(sign->at - openingStart, 600);
    EXPECT_LE(sign->at - openingStart, 600 + 50 + 3 * frameMs);

    // The movie scenes hide the cursor picture; the sign-in gets it back, and
    // rendering with it.
    for (const GameTest::Shot& shot : shots) {
        if (shot.scene == "IntroScene" || shot.scene == "IntroSceneTwo") {
            EXPECT_FALSE(shot.cursorShown) << shot.scene << " at " << shot.at;
        }
    }
    EXPECT_TRUE(sign->cursorShown);
    ASSERT_EQ(signIn.visits, 1);
    EXPECT_EQ(signIn.cameFrom[0], "IntroSceneTwo");
    EXPECT_FALSE(signIn.suspendedOnEntry[0]) << "the opening's end hook resumed rendering";
    EXPECT_GT(presented().back().at, sign->at) << "the engine presents again";
    EXPECT_EQ(introScene.movie.record.movie, nullptr) << "closed";
    EXPECT_EQ(introSceneTwo.movie.record.movie, nullptr);
    EXPECT_EQ(liveCount(), 0);
}

TEST_F(IntroScenesTest, AClickSkipsAMovieToTheNextScene)
{
    struct Case {
        const char* name;
        int clickAt;
        const char* skipped;            // the scene whose movie is cut short
        const char* next;
        int shownOfSkipped;             // its frames shown before the click
    };
    const Case cases[] = {
        {"the logo, to the opening", 230, "IntroScene", "IntroSceneTwo", 3},
        {"the opening, to the sign-in", 0, "IntroSceneTwo", "SignIn", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shots.clear();
        signIn.reset();
        int clickAt = c.clickAt;
        if (clickAt == 0) {
            // 230 ms into the opening, whose start the first run tells.
            ASSERT_EQ(runFrom("IntroScene", ""), 0);
            clickAt = firstFrameOf("IntroSceneTwo") + frameMs + 230;
            shots.clear();
            signIn.reset();
        }
        ASSERT_EQ(runFrom("IntroScene", std::to_string(clickAt) + " click left 100 100\n"), 0) << backend.debugText();

        const GameTest::Shot* next = firstIn(c.next);
        ASSERT_NE(next, nullptr);
        EXPECT_GE(next->at, clickAt - 1);
        EXPECT_LE(next->at, clickAt + 2 * frameMs) << "the switch at the frame after the click";
        const std::vector<std::uint32_t>& skippedColours =
            std::string(c.skipped) == "IntroScene" ? logoColours : openingColours;
        EXPECT_EQ(static_cast<int>(shownIn(c.skipped, skippedColours).size()), c.shownOfSkipped);
        for (const GameTest::Presented& p : presented()) {
            if (p.at >= next->at) {
                EXPECT_FALSE(isIn(skippedColours, p.shown)) << "the skipped movie stopped, at " << p.at;
            }
        }
        EXPECT_EQ(signIn.visits, 1);
        EXPECT_FALSE(signIn.suspendedOnEntry.empty() || signIn.suspendedOnEntry[0]);
        if (std::string(c.next) == "IntroSceneTwo") {
            EXPECT_EQ(shownIn("IntroSceneTwo", openingColours), openingColours) << "the opening plays whole";
        }
        EXPECT_EQ(liveCount(), 0);
    }
}

TEST_F(IntroScenesTest, TheOrientationLeadsToTheLockerAndPlaysAfreshOnAReturn)
{
    // The sign-in's first sign-in of the run goes to the orientation; the
    // locker goes back to it once, where a click cuts it short.
    signIn.onVisit = [](int) { Ombrel::goToScene("Orientation"); };
    int secondVisitAt = 0;
    locker.onVisit = [&](int visit) {
        if (visit == 1) {
            secondVisitAt = sinceRunStart(Ombrel::frameTime());
            Ombrel::goToScene("orientation");
        } else {
            Ombrel::requestQuit();
        }
    };
    // Set once the first visit's time is known: a click 150 ms into the second.
    ASSERT_EQ(runFrom("SignIn", ""), 0) << backend.debugText();
    ASSERT_EQ(locker.visits, 2);
    const int clickAt = secondVisitAt + 2 * frameMs + 150;

    shots.clear();
    signIn.reset();
    locker.reset();
    signIn.onVisit = [](int) { Ombrel::goToScene("Orientation"); };
    locker.onVisit = [](int visit) {
        if (visit == 1) {
            Ombrel::goToScene("orientation");
        } else {
            Ombrel::requestQuit();
        }
    };
    ASSERT_EQ(runFrom("SignIn", std::to_string(clickAt) + " click left 320 240\n"), 0) << backend.debugText();

    // The first visit plays the movie whole, the second from its first frame to the click.
    std::vector<std::uint32_t> played = shownIn("Orientation", orientationColours);
    ASSERT_GE(played.size(), orientationColours.size() + 1);
    EXPECT_EQ(std::vector<std::uint32_t>(played.begin(), played.begin() + 4), orientationColours);
    EXPECT_EQ(std::vector<std::uint32_t>(played.begin() + 4, played.end()),
              std::vector<std::uint32_t>(orientationColours.begin(), orientationColours.begin() + 2));
    expectOnlyTheMovieShown("Orientation", orientationColours);

    ASSERT_EQ(locker.visits, 2);
    EXPECT_EQ(locker.cameFrom, (std::vector<std::string>{"Orientation", "Orientation"}));
    EXPECT_EQ(locker.suspendedOnEntry, (std::vector<bool>{false, false})) << "rendering resumed";

    // The end is noticed at the next look, every 200 ms.
    const int movieStart = firstFrameOf("Orientation") + frameMs;
    const int firstReturn = sinceRunStart(locker.enteredAt[0]);
    EXPECT_GE(firstReturn - movieStart, 400) << "the movie lasts 400 ms";
    EXPECT_LE(firstReturn - movieStart, 400 + 200 + 3 * frameMs);
    // The click leaves at once.
    const int secondReturn = sinceRunStart(locker.enteredAt[1]);
    EXPECT_GE(secondReturn, clickAt - 1);
    EXPECT_LE(secondReturn, clickAt + 2 * frameMs);

    // The orientation leaves the cursor picture as it is.
    for (const GameTest::Shot& shot : shots) {
        if (shot.scene == "Orientation") {
            EXPECT_TRUE(shot.cursorShown) << shot.at;
        }
    }
    EXPECT_EQ(orientation.movie.record.movie, nullptr);
    EXPECT_EQ(liveCount(), 0);
}

TEST_F(IntroScenesTest, AMissingMovieMovesOnAtOnce)
{
    std::filesystem::remove_all(root / "Movies");
    Ombrel::forgetPathCache();
    ASSERT_EQ(runFrom("IntroScene", ""), 0) << backend.debugText();
    const GameTest::Shot* sign = firstIn("SignIn");
    ASSERT_NE(sign, nullptr);
    EXPECT_LE(sign->at, 2 * (50 + 2 * frameMs) + 2 * frameMs);
    EXPECT_EQ(signIn.visits, 1);
    EXPECT_NE(backend.debugText().find("Movies/mvQXLogo.mov: cannot be read"), std::string::npos)
        << backend.debugText();
}

// The logo as a picture: a frame of it while it plays, as the display shows it.
TEST_F(IntroScenesTest, AFrameOfThePlayingLogo)
{
    plat::movie::TestMovie m;
    m.width = 160;
    m.height = 120;
    for (int k = 0; k < 4; ++k) {
        std::vector<std::uint32_t> frame;
        for (int y = 0; y < m.height; ++y) {
            for (int x = 0; x < m.width; ++x) {
                const int dx = x - 80;
                const int dy = y - 60;
                const int ring = (dx * dx + dy * dy) / (90 + 40 * k);
                if (ring < 4 && ring % 2 == 0) {
                    frame.push_back(0xFFF0C030u);
                } else if (y > 96 && x > 20 + 30 * k && x < 40 + 30 * k) {
                    frame.push_back(0xFFFFFFFFu);
                } else {
                    frame.push_back(0xFF000000u | static_cast<std::uint32_t>(0x30 + y / 2) << 16 |
                                    static_cast<std::uint32_t>(0x10 + x / 4));
                }
            }
        }
        m.frames.push_back(std::move(frame));
    }
    writeMovie("mvQXLogo", m);
    // 250 ms into the movie: its third frame.
    frameWanted = [&](const GameTest::Shot& shot) {
        const GameTest::Shot* first = shots.empty() ? nullptr : &shots.front();
        return first != nullptr && shot.scene == "IntroScene" && shot.at >= first->at + frameMs + 250;
    };
    ASSERT_EQ(runFrom("IntroScene", ""), 0) << backend.debugText();
    expectFrameMatchesGolden(keptFrame, "intro-logo");
    // The third frame's white bar (x 80..100 of 160, scaled by 4), not the second's.
    ASSERT_FALSE(keptFrame.empty());
    EXPECT_EQ(keptFrame.colour(90 * 4, 110 * 4), 0xFFFFFFFFu);
    EXPECT_NE(keptFrame.colour(60 * 4, 110 * 4), 0xFFFFFFFFu);
}

} // namespace
