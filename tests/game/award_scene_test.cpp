// The award scene through the real main loop: the movie chosen by the award
// and the signed-in character, the return to the locker at its end or at a
// click, and no movie for an award the game does not know.
#include "engine/core/stage.h"
#include "engine/graphics/frame.h"
#include "engine/kestrum/node.h"
#include "game/award_scene.h"
#include "game/game_state.h"
#include "game/player_profile.h"
#include "game/qt_movie.h"
#include "tests/game/movie_scene_fixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The time bounds below are counted in frames of this length.
constexpr int frameMs = 17;

// The position here is the character's number less one: Gaddle at 0 goes with _001, Drubb at 5
// with _006. The name table and colourOf index by the same order.
const char* const characters[] = {"Gaddle", "Wobbleton", "Tupp", "Quiba", "Ossira", "Drubb"};
const char* const kinds[] = {"day", "month", "year"};

// The award locker: its first visit signs the character in and asks for the award.
GameTest::ProbeScene& awardLocker = GameTest::lockerProbe;

// Each award movie of its own colour: three frames, 300 ms.
std::uint32_t colourOf(int kind, int character)
{
    // Kind sets red and character sets green, so the 18 movies differ in colour: kind 1 with
    // character 1 gives 0xFF604055. The largest values, 0xA0 and 0xC0, still fit their bytes, and
    // the fixed blue keeps every movie apart from the black that awardColours drops.
    return 0xFF000000u | static_cast<std::uint32_t>(0x20 + 0x40 * kind) << 16 |
           static_cast<std::uint32_t>(0x20 + 0x20 * character) << 8 | 0x55u;
}

// Walks the list of live movies by its links; 0 after a run means that no movie stayed linked in
// it.
int liveCount()
{
    int count = 0;
    for (Kestrum::Node* node = liveMovies().firstChild; node != nullptr; node = node->next) {
        ++count;
    }
    return count;
}

TEST(AwardMovieName, TheAwardsLetterAndTheCharactersNumber)
{
    // Written out in full, a row for each kind and a column for each character, so a change in how
    // names are built shows up here.
    const char* const names[3][6] = {
        {"mv2bSD_001", "mv2bSD_002", "mv2bSD_003", "mv2bSD_004", "mv2bSD_005", "mv2bSD_006"},
        {"mv2bSM_001", "mv2bSM_002", "mv2bSM_003", "mv2bSM_004", "mv2bSM_005", "mv2bSM_006"},
        {"mv2bSY_001", "mv2bSY_002", "mv2bSY_003", "mv2bSY_004", "mv2bSY_005", "mv2bSY_006"},
    };
    for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 6; ++c) {
            Kestrum::String name;
            ASSERT_TRUE(awardMovieName(kinds[k], characters[c], name)) << kinds[k] << " " << characters[c];
            EXPECT_STREQ(name.chars(), names[k][c]);
        }
    }
    // Compared exactly.
    const char* const unknown[][2] = {{"none", "Gaddle"}, {"Day", "Gaddle"}, {"", "Tupp"},
                                      {"year", "gaddle"}, {"month", ""},     {"day", "Gaddle "}};
    for (const auto& u : unknown) {
        // Filled beforehand to show that a failed lookup leaves the caller's string as it was.
        Kestrum::String name("kept");
        EXPECT_FALSE(awardMovieName(u[0], u[1], name)) << u[0] << " " << u[1];
        EXPECT_STREQ(name.chars(), "kept");
    }
}

// Writes all 18 movies before each test, so a wrong choice plays in the wrong colour and can be
// told from a movie that is absent.
class AwardSceneTest : public GameTest::MovieSceneRun {
protected:
    void SetUp() override
    {
        MovieSceneRun::SetUp();
        for (int k = 0; k < 3; ++k) {
            for (int c = 0; c < 6; ++c) {
                Kestrum::String name;
                ASSERT_TRUE(awardMovieName(kinds[k], characters[c], name));
                writeMovie(name.chars(), solidMovie({colourOf(k, c), colourOf(k, c), colourOf(k, c)}));
            }
        }
    }

    void TearDown() override
    {
        // A global that outlives the test, so it is emptied for the next one.
        awardKind = "";
        MovieSceneRun::TearDown();
    }

    // From the locker: character signed in, the award asked for, back in the
    // locker the program ends.
    int runAward(const char* kind, const char* character, const std::string& script = "")
    {
        // The callback stays in the global probe after this function returns, so it captures the
        // two pointers by value; the strings must last through the run.
        awardLocker.onVisit = [kind, character](int visit) {
            if (visit == 1) {
                PlayerProfile::instance()->selectPlayer(character);
                awardKind = kind;
                Ombrel::goToScene("AwardScene");
            } else {
                Ombrel::requestQuit();
            }
        };
        return runFrom("Locker", script);
    }

    // Keeps order and repeats, so comparing with three equal colours also catches a movie frame
    // that is lost or presented again.
    std::vector<std::uint32_t> awardColours() const
    {
        std::vector<std::uint32_t> list;
        for (const GameTest::Presented& p : presented()) {
            if (p.scene == "AwardScene" && p.shown != 0xFF000000u) {
                list.push_back(p.shown);
            }
        }
        return list;
    }
};

TEST_F(AwardSceneTest, TheAwardAndTheCharacterChooseTheMovie)
{
    struct Case {
        int kind;
        int character;
    };
    // Gaddle's day (mv2bSD_001), Wobbleton's month (mv2bSM_002), Tupp's year
    // (mv2bSY_003), and the last character of each.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {0, 5}, {1, 4}, {2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kinds[c.kind]) + " of " + characters[c.character]);
        // Shots and visits would otherwise carry over from the case before, and the checks below
        // count two visits for this run alone.
        shots.clear();
        awardLocker.reset();
        ASSERT_EQ(runAward(kinds[c.kind], characters[c.character]), 0) << backend.debugText();
        const std::uint32_t colour = colourOf(c.kind, c.character);
        EXPECT_EQ(awardColours(), (std::vector<std::uint32_t>{colour, colour, colour})) << "its three frames";

        ASSERT_EQ(awardLocker.visits, 2);
        EXPECT_EQ(awardLocker.cameFrom[1], "AwardScene");
        EXPECT_FALSE(awardLocker.suspendedOnEntry[1]) << "rendering resumed";
        const GameTest::Shot* award = firstIn("AwardScene");
        ASSERT_NE(award, nullptr);
        const int back = sinceRunStart(awardLocker.enteredAt[1]);
        // Timed from the frame after the scene's first shot; the return may come 300 to 401 ms
        // later, the upper bound being 300 + 50 + 3 * 17.
        EXPECT_GE(back - (award->at + frameMs), 300) << "the movie lasts 300 ms";
        EXPECT_LE(back - (award->at + frameMs), 300 + 50 + 3 * frameMs);
        EXPECT_EQ(awardScene.movie, nullptr) << "deleted at the leave";
        EXPECT_EQ(liveCount(), 0);
    }
}

TEST_F(AwardSceneTest, AClickReturnsToTheLockerAtOnce)
{
    // This first run is left to play through just to learn when the movie starts; the second run
    // repeats it with a click timed from that.
    ASSERT_EQ(runAward("month", "Wobbleton"), 0);
    const int movieStart = firstFrameOf("AwardScene") + frameMs;
    shots.clear();
    awardLocker.reset();
    // With 100 ms to a frame, 120 ms falls in the second of the three, well before the movie would
    // end by itself.
    const int clickAt = movieStart + 120;
    ASSERT_EQ(runAward("month", "Wobbleton", std::to_string(clickAt) + " click left 320 240\n"), 0)
        << backend.debugText();

    ASSERT_EQ(awardLocker.visits, 2);
    const int back = sinceRunStart(awardLocker.enteredAt[1]);
    EXPECT_GE(back, clickAt - 1);
    // Two frames, 34 ms, are allowed for the click to take effect, far less than the 180 ms the
    // movie still had to run.
    EXPECT_LE(back, clickAt + 2 * frameMs);
    EXPECT_FALSE(awardLocker.suspendedOnEntry[1]);
    for (const GameTest::Presented& p : presented()) {
        if (p.at >= back) {
            EXPECT_NE(p.shown, colourOf(1, 1)) << "the movie stopped, at " << p.at;
        }
    }
    EXPECT_EQ(awardScene.movie, nullptr);
    EXPECT_EQ(liveCount(), 0);
}

// The name lookup fails for "none", so the scene reports it and goes back to the locker without
// suspending rendering.
TEST_F(AwardSceneTest, AnAwardTheGameDoesNotKnowPlaysNoMovie)
{
    ASSERT_EQ(runAward("none", "Quiba"), 0) << backend.debugText();
    ASSERT_EQ(awardLocker.visits, 2);
    EXPECT_TRUE(awardColours().empty());
    // The line breaks on both sides make this match the whole debug line.
    EXPECT_NE(backend.debugText().find("\nAwardScene: no award movie for \"none\" of \"Quiba\"\n"), std::string::npos)
        << backend.debugText();
    for (const GameTest::Shot& shot : shots) {
        EXPECT_FALSE(shot.suspended) << shot.at;
    }
    const int back = sinceRunStart(awardLocker.enteredAt[1]);
    EXPECT_LE(back - firstFrameOf("AwardScene"), 3 * frameMs) << "straight back";
}

} // namespace
