// The sign-in scene run through the real main loop headless: the spoken lines
// on hover, the card carried by the mouse and slid into the reader, the key-card
// marks of the chosen character, confirm and cancel, the records signed in and
// saved, and the way on to the orientation or the locker.
#include "engine/core/scene.h"
#include "engine/core/stage.h"
#include "engine/graphics/frame.h"
#include "engine/input/input_events.h"
#include "game/activity_tables.h"
#include "game/game_state.h"
#include "game/sign_in.h"
#include "tests/support/golden.h"
#include "tests/game/game_scene_fixture.h"
#include "tests/support/records.h"
#include "tests/support/renew.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Where the generated pictures lie (stage coordinates of their centres).
constexpr int slotY = 160;
int slotX(int i) { return -250 + i * 90; }
constexpr int readerX = 190;            // the reader's slot picture
constexpr int readerY = 20;
constexpr int readerAreaY = -60;        // the drop target above it
constexpr int returnX = -250;
constexpr int returnY = 40;
constexpr int portraitX = -60;
constexpr int portraitY = -80;
constexpr int confirmX = 120;
constexpr int cancelX = 260;
constexpr int buttonY = 70;

// Stand-ins for the scenes the sign-in leads to: N goes on to the sign-in, S
// signs out first (as the locker's exit does).
class NextScene : public Base_Scene {
public:
    explicit NextScene(const char* name) : Base_Scene(name) {}
    void onNotify(Ombrel::Service* sender) override
    {
        if (sender != &keyboard || !Ombrel::keyDown) {
            return;
        }
        if (Ombrel::keyCode == 'S') {
            PlayerProfile::instance()->signOut();
        }
        if (Ombrel::keyCode == 'N' || Ombrel::keyCode == 'S') {
            Ombrel::goToScene("SignIn");
        }
    }
};
NextScene orientationStandIn("Orientation");
NextScene lockerStandIn("Locker");

// What one frame showed.
struct Shot {
    int at = 0;
    std::string scene;
    std::string previous;
    int chosen = -1;
    int carried = -1;           // the ID card drawn as the cursor, -1 for the scene's cursor
    int cardX = 0;              // the chosen card's place
    int cardY = 0;
    bool slotShown = false;     // the chosen character's slot picture
    bool cardShown = false;
    bool portrait = false;
    bool dimmer = false;
    unsigned marks = 0;         // bit j: mark j + 1 shown
    bool confirmShown = false;
    bool cancelShown = false;
    bool mouseActive = false;
    std::string player;         // the signed-in character
};

// A line the voice started, and when.
struct Line {
    std::string name;
    int at = 0;
};

using GameTest::wadOf;

class SignInTest : public GameTest::SceneRun {
protected:
    void SetUp() override
    {
        GameTest::SceneRun::SetUp();
        ZibTest::renew(signIn);
        using GameTest::picture;
        std::vector<Assets::Bytes> records;
        records.push_back(picture("bg1b_000", 640, 480, 0xFF203048u, 0, 0, 1000));
        for (int i = 0; i < grumkinCount; ++i) {
            const std::uint32_t shade = 0xFF000000u | (0x30u + 0x24u * i) << 16 | (0xC0u - 0x18u * i) << 8 | 0x60u;
            const std::string number = std::to_string(i + 1);
            records.push_back(picture("ly1bcd_" + number + "00", 70, 90, shade, slotX(i), slotY, 100));
            records.push_back(picture("ly1bcd_" + number + "01", 50, 32, shade | 0x00404040u, slotX(i), slotY, 50));
            records.push_back(picture("bg1bcd_" + number + "00", 150, 180, shade, portraitX, portraitY, 300));
        }
        records.push_back(picture("ly1bclck", 90, 16, 0xFF808080u, readerX, readerY, 90));
        records.push_back(picture("ly1b_clk", 120, 120, 0xFFFF0000u, readerX, readerAreaY, 95));
        records.push_back(picture("ly1btg_100", 100, 60, 0xFFFF0000u, returnX, returnY, 95));
        records.push_back(picture("bu1bc_000", 60, 36, 0xFF40E040u, confirmX, buttonY, 20));
        records.push_back(picture("bu1bx_000", 60, 36, 0xFFE04040u, cancelX, buttonY, 20));
        for (int j = 0; j < activityCount + 1; ++j) {
            char name[16];
            std::snprintf(name, sizeof name, "ly1bcn_0%2.2d", j + 1);
            records.push_back(picture(name, 18, 18, j == activityCount ? 0xFFFFD700u : 0xFFE0E0E0u, -280 + j * 24,
                                      -215, -5));
        }
        write("data/SignIn.wad", wadOf(records));

        for (const char* line : signInSlotVoices) {
            write(std::string("audio/") + line + ".wv6", GameTest::tone(200));
        }
        for (const char* line : signInReaderVoices) {
            write(std::string("audio/") + line + ".wv6", GameTest::tone(200));
        }
        for (const char* line : {"vo1bRA_002", "vo1bRA_003", "vo1bRA_004", "vo1bRA_005"}) {
            write(std::string("audio/") + line + ".wv6", GameTest::tone(300));
        }
        write("audio/vo1bRW_001.wv6", GameTest::tone(300));
        write("audio/vo1bRI_001.wv6", GameTest::tone(200));
        write("audio/vo1bRX_001.wv6", GameTest::tone(200));
        write("audio/fx1bck_000.wv6", GameTest::tone(100));
        write("audio/fx1bsc_001.wv6", GameTest::tone(150));
        write("audio/mu1b_001.wv6", GameTest::tone(600));
    }

    // Runs the sign-in as the start scene; every frame goes into shots, every
    // line started into lines, and the frames shown at the times asked for
    // into pictures.
    int runSignIn(const std::string& script, int runLimit, std::vector<int> pictureTimes = {})
    {
        GameTest::RecordingStage stage("SignIn", 640, 480);
        std::string lastVoice;
        unsigned lastStart = 0;
        stage.afterFrame = [&, pictureTimes] {
            Shot shot;
            shot.at = static_cast<int>(backend.elapsed);
            shot.scene = Ombrel::currentScene != nullptr ? Ombrel::currentScene->name() : "";
            shot.previous = previousSceneName.chars();
            shot.chosen = signIn.chosen;
            for (int i = 0; i < grumkinCount; ++i) {
                if (Ombrel::cursorGraphic == &signIn.idCards[i]) {
                    shot.carried = i;
                }
            }
            if (signIn.chosen >= 0) {
                const int c = signIn.chosen;
                shot.cardX = signIn.idCards[c].x;
                shot.cardY = signIn.idCards[c].y;
                shot.slotShown = signIn.slotPictures[c].visible;
                shot.cardShown = signIn.idCards[c].visible;
                shot.portrait = signIn.portraits[c].visible;
            }
            shot.dimmer = signIn.dimmer.visible;
            for (int j = 0; j < activityCount + 1; ++j) {
                shot.marks |= signIn.cardMarks[j].visible ? 1u << j : 0u;
            }
            shot.confirmShown = signIn.confirmImage.visible;
            shot.cancelShown = signIn.cancelImage.visible;
            shot.mouseActive = signIn.mouse.isActive();
            shot.player = signIn.profile != nullptr ? signIn.profile->currentName().chars() : "";
            shots.push_back(shot);

            if (signIn.voice.name() != lastVoice || signIn.voice.startTime != lastStart) {
                lastVoice = signIn.voice.name();
                lastStart = signIn.voice.startTime;
                lines.push_back({lastVoice, shot.at});
            }
            if (pictures.size() < pictureTimes.size() && shot.at >= pictureTimes[pictures.size()]) {
                pictures.push_back(backend.display.lastFrame());
            }
        };
        return run(stage, script, runLimit);
    }

    // A script line at a stage position.
    static std::string line(int ms, const char* command, int x, int y)
    {
        return std::to_string(ms) + " " + command + " " + std::to_string(x + 320) + " " + std::to_string(y + 240) +
               "\n";
    }

    // The first frame at or after ms.
    const Shot& shotAt(int ms) const
    {
        const auto it = std::find_if(shots.begin(), shots.end(), [ms](const Shot& s) { return s.at >= ms; });
        EXPECT_NE(it, shots.end()) << "no frame at " << ms;
        return it != shots.end() ? *it : shots.back();
    }

    // The lines started between from and to.
    std::vector<std::string> linesBetween(int from, int to) const
    {
        std::vector<std::string> names;
        for (const Line& l : lines) {
            if (l.at >= from && l.at < to) {
                names.push_back(l.name);
            }
        }
        return names;
    }

    std::string records() const
    {
        std::ifstream file(root / "grumkins.dat", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    void writeRecords(const std::string& text)
    {
        std::ofstream file(root / "grumkins.dat", std::ios::binary);
        file << text;
    }

    std::vector<Shot> shots;
    std::vector<Line> lines;
    std::vector<plat::headless::Frame> pictures;
};

// The record text of a character holding these cards.
std::string playerTopic(const char* player, const std::vector<const char*>& cards)
{
    std::vector<ZibTest::CardRow> rows;
    for (const char* card : cards) {
        rows.push_back({card, 1, 1, 0});
    }
    return ZibTest::playerTopic(player, rows);
}

TEST_F(SignInTest, FirstSignInCarriesTheCardIntoTheReaderAndGoesToTheOrientation)
{
    std::string script;
    script += line(100, "move", slotX(2), slotY);           // Gaddle's line
    script += line(300, "move", slotX(2) + 20, slotY - 30); // still Gaddle: nothing
    script += line(400, "move", 0, -200);                   // off every slot
    script += line(500, "move", slotX(2), slotY + 10);      // Gaddle again: spoken again
    script += line(700, "move", slotX(4), slotY);           // Ossira
    script += line(900, "click left", slotX(2), slotY);     // picks Gaddle's card up
    script += line(1000, "move", -100, 0);                  // the card follows the pointer
    script += line(1100, "click left", -100, 0);            // dropped nowhere: still carried
    script += line(1300, "move", readerX, readerAreaY);
    script += line(1350, "click left", readerX, readerAreaY); // into the reader
    script += line(2200, "move", confirmX, buttonY);        // the confirm highlight
    script += line(2400, "move", cancelX, buttonY);         // the cancel highlight
    script += line(2600, "move", confirmX, buttonY);
    script += line(2700, "click left", confirmX, buttonY);  // confirmed
    script += line(2800, "click left", cancelX, buttonY);   // input is off by now
    ASSERT_EQ(runSignIn(script, 4000, {1050, 2250}), 0) << backend.debugText();

    // The greeting, the slot lines once per visit of a slot, the reader line, the confirm line.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().name, "vo1bRW_001");
    EXPECT_LT(lines.front().at, 100);
    EXPECT_EQ(linesBetween(100, 900), (std::vector<std::string>{"vo1bRP_016", "vo1bRP_016", "vo1bRP_012"}));
    EXPECT_EQ(linesBetween(900, 1350), std::vector<std::string>{}) << "carrying a card speaks no slot line";
    EXPECT_EQ(linesBetween(1350, 2700), std::vector<std::string>{"vo1bRP_006"});
    const std::vector<std::string> confirmLine = linesBetween(2700, 4000);
    ASSERT_EQ(confirmLine.size(), 1u);
    EXPECT_TRUE(confirmLine[0] >= "vo1bRA_002" && confirmLine[0] <= "vo1bRA_005") << confirmLine[0];

    // Nothing chosen at first; the card picked up is drawn as the cursor where the pointer is.
    EXPECT_EQ(shotAt(850).chosen, -1);
    for (int t : {950, 1050, 1150, 1300}) {
        const Shot& carried = shotAt(t);
        SCOPED_TRACE("at " + std::to_string(t));
        EXPECT_EQ(carried.chosen, 2);
        EXPECT_EQ(carried.carried, 2);
        EXPECT_FALSE(carried.slotShown);
        EXPECT_TRUE(carried.cardShown);
    }
    EXPECT_EQ(shotAt(1050).cardX, -100);
    EXPECT_EQ(shotAt(1050).cardY, 0);

    // The slide: from 200 above the reader's slot, 12 a step, ending 104 above it.
    std::vector<int> slide;
    for (const Shot& shot : shots) {
        if (shot.at > 1350 && shot.at < 2200 && shot.carried < 0 &&
            (slide.empty() || slide.back() != shot.cardY)) {
            slide.push_back(shot.cardY);
        }
    }
    std::vector<int> expectedSlide;
    for (int y = readerY - 200; y <= readerY - 104; y += 12) {
        expectedSlide.push_back(y);
    }
    EXPECT_EQ(slide, expectedSlide);
    EXPECT_EQ(shotAt(1400).cardX, readerX);
    // Eight steps 51 ms apart, then the portrait within the scene's next poll.
    const auto inReader = std::find_if(shots.begin(), shots.end(), [](const Shot& s) { return s.portrait; });
    ASSERT_NE(inReader, shots.end());
    EXPECT_GT(inReader->at, 1350 + 8 * 50);
    EXPECT_LT(inReader->at, 1350 + 9 * 51 + 60);
    EXPECT_TRUE(inReader->dimmer);
    EXPECT_EQ(inReader->marks, 1u) << "a fresh record holds the mail room card only";
    EXPECT_EQ(inReader->player, "") << "looking at the cards signs nobody in";

    // The highlights follow the pointer once the card is in.
    EXPECT_TRUE(shotAt(2250).confirmShown);
    EXPECT_FALSE(shotAt(2250).cancelShown);
    EXPECT_TRUE(shotAt(2450).cancelShown);
    EXPECT_FALSE(shotAt(2450).confirmShown);

    // Confirm: input off, then once the 300 ms line has ended the orientation.
    EXPECT_FALSE(shotAt(2750).mouseActive);
    EXPECT_EQ(shotAt(2900).scene, "SignIn") << "the cancel click after confirm did nothing";
    EXPECT_TRUE(shotAt(2900).portrait);
    const auto switched = std::find_if(shots.begin(), shots.end(), [](const Shot& s) { return s.scene != "SignIn"; });
    ASSERT_NE(switched, shots.end());
    EXPECT_EQ(switched->scene, "Orientation");
    EXPECT_EQ(switched->previous, "SignIn");
    EXPECT_GT(switched->at, 2700 + 300);
    EXPECT_LT(switched->at, 2700 + 300 + 200);
    EXPECT_EQ(currentGrumkinIndex, 2);
    EXPECT_EQ(records(), "[CurrentGrumkin]\r\nname=Gaddle\r\n\r\n" + playerTopic("Gaddle", {"MailRoom"}));

    // Carrying the card over the room; the card in the reader with the mark and the highlight.
    ASSERT_EQ(pictures.size(), 2u);
    expectFrameMatchesGolden(pictures[0], "sign-in-carrying");
    expectFrameMatchesGolden(pictures[1], "sign-in-reader");
}

TEST_F(SignInTest, TheSignedInCharacterIsInTheReaderAndTheSecondSignInGoesToTheLocker)
{
    // Quiba is signed in and holds three cards; Drubb has played too.
    writeRecords("[CurrentGrumkin]\r\nname=Quiba\r\n\r\n" +
                 playerTopic("Quiba", {"MailRoom", "LunchRoom", "Dispatch"}) + playerTopic("Drubb", {"MailRoom"}));
    std::string script;
    script += line(300, "move", confirmX, buttonY);
    script += line(400, "click left", confirmX, buttonY);   // first sign-in of the run
    script += "1500 key N\n";                               // back from the orientation
    script += line(1800, "move", confirmX, buttonY);
    script += line(1900, "click left", confirmX, buttonY);  // the second one
    ASSERT_EQ(runSignIn(script, 3000, {200}), 0) << backend.debugText();

    // Already in the reader on arrival: no slide, the portrait and the marks of
    // the mail room (1), the lunch room (3) and the dispatch (7).
    const Shot& arrival = shots.front();
    EXPECT_EQ(arrival.chosen, 1);
    EXPECT_TRUE(arrival.portrait);
    EXPECT_TRUE(arrival.dimmer);
    EXPECT_TRUE(arrival.cardShown);
    EXPECT_FALSE(arrival.slotShown);
    EXPECT_EQ(arrival.cardX, readerX);
    EXPECT_EQ(arrival.cardY, readerY - 110);
    EXPECT_EQ(arrival.marks, 1u | 1u << 2 | 1u << 6);
    EXPECT_EQ(arrival.player, "Quiba") << "showing the cards keeps the player signed in";

    const auto sceneAfter = [&](int from) {
        const auto it = std::find_if(shots.begin(), shots.end(),
                                     [from](const Shot& s) { return s.at > from && s.scene != "SignIn"; });
        return it != shots.end() ? it->scene : std::string("none");
    };
    EXPECT_EQ(sceneAfter(400), "Orientation");
    EXPECT_EQ(shotAt(1600).scene, "SignIn");
    EXPECT_EQ(shotAt(1600).previous, "Orientation");
    EXPECT_EQ(shotAt(1600).chosen, 1) << "back again: Quiba's card is in the reader";
    EXPECT_TRUE(shotAt(1600).mouseActive);
    EXPECT_EQ(sceneAfter(1900), "Locker");
    EXPECT_EQ(linesBetween(1500, 1700), std::vector<std::string>{"vo1bRW_001"}) << "greeted on every visit";
    EXPECT_EQ(currentGrumkinIndex, 1);
    EXPECT_EQ(records(), "[CurrentGrumkin]\r\nname=Quiba\r\n\r\n" +
                             playerTopic("Quiba", {"MailRoom", "LunchRoom", "Dispatch"}) +
                             playerTopic("Drubb", {"MailRoom"}));

    ASSERT_EQ(pictures.size(), 1u);
    expectFrameMatchesGolden(pictures[0], "sign-in-returning");
}

TEST_F(SignInTest, CancelAndTheReturnAreaPutTheCardBackAndTheCancelLineIsSpokenOnce)
{
    std::string script;
    // Drop on the return area: back in the slot.
    script += line(200, "click left", slotX(0), slotY);
    script += line(300, "click left", returnX, returnY);
    // Into the reader, then cancel.
    script += line(500, "click left", slotX(3), slotY);
    script += line(600, "click left", readerX, readerAreaY);
    script += line(1300, "click left", cancelX, buttonY);
    // Again: the cancel line is not spoken a second time.
    script += line(1500, "click left", slotX(3), slotY);
    script += line(1600, "click left", readerX, readerAreaY);
    script += line(2300, "click left", cancelX, buttonY);
    // A click on the return area with no card carried does nothing.
    script += line(2500, "click left", returnX, returnY);
    ASSERT_EQ(runSignIn(script, 2700), 0) << backend.debugText();

    EXPECT_EQ(shotAt(250).carried, 0);
    const Shot& returned = shotAt(350);
    EXPECT_EQ(returned.chosen, -1);
    EXPECT_EQ(returned.carried, -1);
    EXPECT_TRUE(signIn.slotPictures[0].visible);
    EXPECT_FALSE(signIn.idCards[0].visible);

    EXPECT_TRUE(shotAt(1250).portrait);
    EXPECT_EQ(shotAt(1250).marks, 1u);
    for (int t : {1350, 2350}) {
        const Shot& cancelled = shotAt(t);
        SCOPED_TRACE("at " + std::to_string(t));
        EXPECT_EQ(cancelled.chosen, -1);
        EXPECT_FALSE(cancelled.dimmer);
        EXPECT_EQ(cancelled.marks, 0u);
        EXPECT_FALSE(cancelled.confirmShown);
        EXPECT_FALSE(cancelled.cancelShown);
        EXPECT_EQ(cancelled.scene, "SignIn");
    }
    EXPECT_TRUE(signIn.slotPictures[3].visible);
    EXPECT_FALSE(signIn.idCards[3].visible);
    EXPECT_FALSE(signIn.portraits[3].visible);
    EXPECT_EQ(linesBetween(1300, 1500), std::vector<std::string>{"vo1bRX_001"});
    EXPECT_EQ(linesBetween(1500, 2700), std::vector<std::string>{"vo1bRP_003"}) << "the reader line only";
    EXPECT_EQ(shots.back().player, "") << "nobody signed in";
}

TEST_F(SignInTest, TheReminderComesEvery15SecondsWhileNoCardIsChosen)
{
    std::string script;
    script += line(32000, "click left", slotX(5), slotY);  // carried from 32 s
    script += line(50000, "click left", returnX, returnY); // returned at 50 s
    ASSERT_EQ(runSignIn(script, 67000), 0) << backend.debugText();

    std::vector<int> reminders;
    for (const Line& l : lines) {
        if (l.name == "vo1bRI_001") {
            reminders.push_back(l.at);
        }
    }
    ASSERT_EQ(reminders.size(), 3u);
    // 15 s after the start, again 15 s later, then 15 s after the card went back.
    const int first = shots.front().at;
    EXPECT_NEAR(reminders[0], first + 15000, 60);
    EXPECT_NEAR(reminders[1], reminders[0] + 15000, 60);
    EXPECT_NEAR(reminders[2], 50000 + 15000, 120);
}

TEST_F(SignInTest, AVisitAfterASignOutIsGreetedAndRemindedFifteenSecondsLater)
{
    std::string script;
    script += line(200, "click left", slotX(1), slotY);
    script += line(300, "click left", readerX, readerAreaY);
    script += line(1200, "click left", confirmX, buttonY);
    script += "25000 key S\n"; // signed out long after the sign-in's last idle reading
    ASSERT_EQ(runSignIn(script, 42000), 0) << backend.debugText();

    ASSERT_EQ(shotAt(24000).scene, "Orientation");
    const auto back = std::find_if(shots.begin(), shots.end(),
                                   [](const Shot& s) { return s.at > 25000 && s.scene == "SignIn"; });
    ASSERT_NE(back, shots.end());
    EXPECT_EQ(back->chosen, -1) << "nobody signed in: the reader is empty";
    EXPECT_FALSE(back->portrait);
    // The greeting is heard, not replaced by a reminder in the same step.
    EXPECT_EQ(linesBetween(25000, 26000), std::vector<std::string>{"vo1bRW_001"});
    const std::vector<std::string> later = linesBetween(26000, 42000);
    ASSERT_EQ(later, std::vector<std::string>{"vo1bRI_001"});
    const auto reminder =
        std::find_if(lines.begin(), lines.end(), [](const Line& l) { return l.at > 26000; });
    EXPECT_NEAR(reminder->at, back->at + 15000, 120);
}

TEST_F(SignInTest, ShiftCtrlClickOnThePortraitStartsTheRecordAfresh)
{
    // Tupp holds all ten cards; nobody is signed in.
    std::vector<const char*> all(std::begin(activityNames), std::end(activityNames));
    writeRecords("[CurrentGrumkin]\r\n\r\n" + playerTopic("Tupp", all));
    std::string script;
    script += line(200, "click left", slotX(3), slotY);
    script += line(300, "click left", readerX, readerAreaY);
    script += line(1100, "click left", portraitX, portraitY); // a plain click does nothing
    script += "1200 keydown shift\n";
    script += line(1300, "click left", portraitX, portraitY); // Shift alone neither
    script += "1400 keydown control\n";
    script += line(1500, "click left", portraitX + 50, portraitY); // both: afresh
    script += "1600 keyup control\n1600 keyup shift\n";
    ASSERT_EQ(runSignIn(script, 1800, {1000}), 0) << backend.debugText();

    const unsigned allMarks = (1u << (activityCount + 1)) - 1;
    EXPECT_EQ(shotAt(1000).marks, allMarks) << "ten cards: every mark and the eleventh";
    EXPECT_EQ(shotAt(1450).marks, allMarks);
    EXPECT_EQ(shotAt(1550).marks, 1u);
    EXPECT_TRUE(shotAt(1550).portrait) << "the card stays in the reader";
    EXPECT_EQ(shotAt(1550).player, "") << "nobody is signed in afterwards either";
    EXPECT_EQ(records(), "[CurrentGrumkin]\r\n\r\n" + playerTopic("Tupp", {"MailRoom"}));

    ASSERT_EQ(pictures.size(), 1u);
    expectFrameMatchesGolden(pictures[0], "sign-in-all-cards");
}

} // namespace
