// The dispatch's intro on the demo data through the real main loop: the guided
// demonstration of a first visit, a click that cuts it short, and a second
// visit that goes straight to the dispatch.
#include "tests/activities/dispatch/dispatch_fixture.h"

#include "game/locker.h"

namespace {

using DispatchTest::DispatchRun;
using DispatchTest::doorX;
using DispatchTest::doorY;

// Compared with introLines(), which keeps the order of the debug output and cuts off its prefix.
const std::vector<std::string> demonstrationLines = {"vo4gMA_001", "vo4gMA_003", "vo4gMA_004",
                                                     "vo4gMA_006", "vo4gMA_007", "vo4gMA_008"};

// The colours whose pressed button of row 1 came down, in order, while the intro showed.
class IntroRun : public DispatchRun {
protected:
    // Takes over onFrame, so a test that needs its own hook either sets extra or wraps this one
    // after the call.
    void watchIntro()
    {
        onFrame = [this] {
            if (Ombrel::currentScene != &dispatchIntro) {
                return;
            }
            const DispatchBoard& board = dispatchIntro.boardView();
            for (int c = 0; c < dispatchColourCount; ++c) {
                const bool down = board.pressedButton(c, 0).visible;
                // Only the change from up to down adds a letter; a button that stays down for
                // several frames counts once.
                if (down && !wasDown[c]) {
                    pressedColours += dispatchColours[c];
                }
                wasDown[c] = down;
            }
            if (!board.folders().empty()) {
                // Overwritten at each intro frame that has folders, so it ends as the last of them
                // showed it; -1 means none was seen.
                firstDelivered = FolderProbe::delivered(*board.folders().front()) ? 1 : 0;
            }
            if (extra) {
                extra();
            }
        };
    }

    std::string pressedColours;
    bool wasDown[dispatchColourCount] = {};
    int firstDelivered = -1;
    std::function<void()> extra;   // more to watch, every frame of the intro
};

TEST_F(IntroRun, FirstVisitDemonstratesTheFirstFolderThenGoesToTheDispatch)
{
    // The demonstration waits for this click on the door.
    clickAt(500, doorX, doorY);
    watchIntro();
    ASSERT_EQ(play("DispatchIntro", 20000), 0) << backend.debugText();
    EXPECT_EQ(introLines(), demonstrationLines);
    EXPECT_EQ(pressedColours, "bop") << "the demo's first folder is 4:bop";
    EXPECT_EQ(firstDelivered, 1);
    EXPECT_GT(firstIn("Dispatch"), 0) << backend.debugText();
    for (const std::string& line : demonstrationLines) {
        EXPECT_EQ(count(line), 0) << line << " is the intro's own, not the voice channel's";
    }
}

TEST_F(IntroRun, AFirstFolderOfFourTabsIsPressedWholeAndThePointerHides)
{
    // Level 1 is given as well, since the dispatch that follows the intro needs a folder to build.
    writeLevels("[Level 1]\nfolders=1:bo\n\n[Intro]\nfolders=2:bopy 5:wy\n");
    clickAt(500, doorX, doorY);
    watchIntro();
    bool pointerHiddenAtTheEnd = false;
    // Set anew at each frame of the intro, so what remains is the pointer's state at the last one.
    extra = [&] { pointerHiddenAtTheEnd = !dispatchIntro.pointerView().visible; };
    ASSERT_EQ(play("DispatchIntro", 24000), 0) << backend.debugText();
    // The letters of the second folder, 5:wy, are absent: only the first is demonstrated.
    EXPECT_EQ(pressedColours, "bopy");
    EXPECT_EQ(firstDelivered, 1);
    EXPECT_TRUE(pointerHiddenAtTheEnd);
    EXPECT_EQ(introLines(), demonstrationLines);
    EXPECT_GT(firstIn("Dispatch"), 0);
}

TEST_F(IntroRun, AClickDuringTheDemonstrationGoesToTheDispatchAtOnce)
{
    clickAt(500, doorX, doorY);
    // This click lands away from the door, one second after the one that began the demonstration.
    clickAt(1500, -200, -200);
    watchIntro();
    ASSERT_EQ(play("DispatchIntro", 3000), 0) << backend.debugText();
    const int arrived = firstIn("Dispatch");
    EXPECT_GE(arrived, 1500);
    // The 60 ms allow for one 50 ms pass rounded up to a frame.
    EXPECT_LE(arrived, 1500 + 60);
    EXPECT_EQ(introLines(), (std::vector<std::string>{"vo4gMA_001", "vo4gMA_003"}));
}

TEST_F(IntroRun, ASecondVisitBySameCharacterGoesStraightOn)
{
    clickAt(500, doorX, doorY);
    watchIntro();
    int back = -1, secondClick = -1;
    std::size_t linesBefore = 0;
    // Copied first, because the assignment below replaces the hook that watchIntro installed, and
    // the new one still has to call it.
    auto lastFrame = onFrame;
    onFrame = [&] {
        lastFrame();
        const int now = static_cast<int>(backend.elapsed);
        // back is set once, so the second arrival in the dispatch does not send the player round
        // again.
        if (back < 0 && Ombrel::currentScene == &dispatchScene) {
            back = now;
            Ombrel::goToScene("DispatchIntro");
        } else if (back >= 0 && secondClick < 0 && Ombrel::currentScene == &dispatchIntro && now > back + 500) {
            secondClick = now;
            linesBefore = introLines().size();
            // The fixture looks at its click list after onFrame, so a click due now is queued in
            // this same frame.
            clickAt(now, doorX, doorY);
        }
    };
    ASSERT_EQ(play("DispatchIntro", 24000), 0) << backend.debugText();
    ASSERT_GT(secondClick, 0) << backend.debugText();
    // The search starts at the second click; from 0 it would find the first visit's arrival.
    const int arrived = firstIn("Dispatch", secondClick);
    EXPECT_GT(arrived, secondClick);
    EXPECT_LE(arrived, secondClick + 200 + 60) << "within one pass of the intro";
    EXPECT_EQ(introLines().size(), linesBefore) << "no lines on the second visit";
}

// The way a player comes: the locker's lock opened, the dispatch's key card
// clicked (the demo's locker places the seventh card at (16, -110)), the door.
TEST_F(IntroRun, TheLockerLeadsToTheIntroByTheDispatchCard)
{
    ASSERT_EQ(Ombrel::findScene("Locker"), &locker);
    clickAt(1000, 170, 0);
    clickAt(4500, 16, -110);
    clickAt(6000, doorX, doorY);
    ASSERT_EQ(play("Locker", 8000), 0) << backend.debugText();
    // A time after 4500 shows that the card's click opened the intro, not the click on the lock.
    EXPECT_GT(firstIn("DispatchIntro"), 4500) << backend.debugText();
    // Stops the test before front() is called on an empty list.
    ASSERT_FALSE(introLines().empty());
    EXPECT_EQ(introLines().front(), "vo4gMA_001");
}

TEST_F(IntroRun, AnIntroFolderOnNoSlotIsAFatalErrorOnEntry)
{
    // The first folder is valid and the second has slot 0, so the check must go beyond the folder
    // that is demonstrated. No click is queued: entering the scene is enough to raise the error.
    writeLevels("[Level 1]\nfolders=1:bo\n\n[Intro]\nfolders=3:bo 0:wy\n");
    playToFatal("DispatchIntro", 3000, "DispatchData Intro: folders \"0:wy\": the slot is not one of 1 to 13.");
}

} // namespace
