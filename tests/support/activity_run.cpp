/*
 * Drives the test activities and the level screen through whole runs and keeps what happened for
 * the tests to check. SetUp renews the global scenes and writes the picture archives and sounds;
 * writeRecords may add a player file before runFrom starts the stage under a key and mouse script.
 * During the run, keys reach TestActivity::onNotify, which acts at once or leaves a flag for the
 * run coroutine, and the hooks append to starts, ends and wins. After each frame a FrameRecord is
 * stored, and firstFrame searches those records by time. All times come from the headless
 * backend's clock.
 */
#include "tests/support/activity_run.h"

#include "game/player_profile.h"
#include "tests/support/records.h"
#include "tests/support/renew.h"

#include <cstdio>

namespace GameTest {

// SetUp renews these globals with the same names and backgrounds, so a change here must be made
// there too.
TestActivity lunchRoom("LunchRoom", "bg4c_100");
TestActivity dispatchRoom("Dispatch", "bg4g_100");
LockerProbe lockerProbe;

namespace {

// Points at the fixture's backend, which SetUp stores here. Until the first SetUp it is null and
// elapsedNow gives 0.
plat::headless::Backend* runningBackend = nullptr;

} // namespace

int TestActivity::elapsedNow() { return runningBackend != nullptr ? static_cast<int>(runningBackend->elapsed) : 0; }

void TestActivity::begin()
{
    LevelStart start;
    start.at = elapsedNow();
    start.level = currentLevel();
    start.music = music.name();
    start.indicatorFrame = levelIndicator.currentFrame();
    start.goldShown = goldenCard.visible;
    start.mouseOn = mouse.isActive();
    starts.push_back(start);
}

Ombrel::TaskBody TestActivity::run()
{
    co_await sleep(1);
    startMusicOnce();
    for (;;) {
        if (winRequested) {
            // Cleared before the sequence starts, so a W pressed during it is kept and wins once
            // more afterwards. The win runs here rather than in onNotify because it has to
            // co_await.
            winRequested = false;
            co_await winLevel();
        }
        co_await sleep(20);
    }
}

// The level-end sequence every activity follows, without the activity's own lines.
Ombrel::TaskBody TestActivity::winLevel()
{
    // Must come first: the entry pushed below reads the results it leaves, in the field order of
    // LevelWon.
    completeLevel();
    PlayerProfile* player = PlayerProfile::instance();
    wins.push_back({player->maxLevel(name()), player->currentLevel(name()), finalLevelCompleted, keyCardAwarded,
                    goldCardEarned(), static_cast<int>(player->cardList().size())});
    if (keyCardAwarded) {
        playVO("vo00MK_001");
        while (isVOPlaying()) {
            co_await sleep(50);
        }
    }
    if (goldCardEarned()) {
        showGoldCard();
        // The card is sampled at once and the fanfare 50 ms later. Both flags keep their last
        // values when a later win earns no gold card.
        goldShownAtWin = goldenCard.visible;
        co_await sleep(50);
        fanfareAtWin = fanfare.isPlaying();
        co_await sleep(250);
    }
    // After the final level the sequence ends here, without stopping the music or restarting a
    // level.
    if (finalLevelCompleted) {
        Ombrel::goToScene("LevelScreen");
        co_return;
    }
    stopMusic();
    // No new level is begun once the activity is on its way out.
    if (!leaving) {
        stopLevel();
        restartLevel();
        startMusicOnce();
    }
}

void TestActivity::onNotify(Ombrel::Service* sender)
{
    if (sender != &keyboard || !Ombrel::keyDown) {
        return;
    }
    switch (Ombrel::keyCode) {
    case 'W': winRequested = true; break;
    case 'D': setExitButtonsEnabled(0); break;
    case 'E': setExitButtonsEnabled(1); break;
    case 'N':
        // The level is stopped before its number changes and restarted after, so at level 3 the
        // end hook belongs to 3 and the next begin records 4.
        stopLevel();
        setLevel(currentLevel() + 1);
        restartLevel();
        startMusicOnce();
        break;
    default: break;
    }
}

void ActivityRun::SetUp()
{
    SceneRun::SetUp();
    // The scenes are globals, so without renewal the starts, ends and visits of an earlier test
    // would remain in them.
    ZibTest::renew(lunchRoom, "LunchRoom", "bg4c_100");
    ZibTest::renew(dispatchRoom, "Dispatch", "bg4g_100");
    ZibTest::renew(lockerProbe);
    runningBackend = &backend;

    // The frame of every activity, in the shared archive.
    Assets::WadWriter shared;
    shared.add(picture("bg4c_100", stageW, stageH, 0xFF306030u, 0, 0, 1000));
    shared.add(picture("bg4g_100", stageW, stageH, 0xFF603030u, 0, 0, 1000));
    addActivityFrame(shared, {.buttonX = levelX, .y = exitY});
    write("data/activity.wad", shared.bytes());

    // The level screen's own pictures.
    Assets::WadWriter screen;
    screen.add(picture("bg30_000", stageW, stageH, 0xFF202040u, 0, 0, 1000));
    screen.add(picture("if00l_000", 40, 30, 0xFFC0C000u, lockerX, exitY));
    screen.add(picture("if00b_000", 40, 30, 0xFF00C0C0u, levelX, exitY));
    for (int k = 1; k <= 30; ++k) {
        for (int kind = 1; kind <= 3; ++kind) {
            char buttonName[16];
            // Number 7 of kind 2 becomes "bu30_072": eight characters and the terminator, well
            // within the buffer.
            std::snprintf(buttonName, sizeof buttonName, "bu30_%2.2d%d", k, kind);
            // The multiplication wraps at 32 bits, giving FF404040, FE808080 and FDC0C0C0, so the
            // kinds differ in grey with alpha almost full. Button 13 lands at x -62, y -10, the
            // third place of the second row.
            screen.add(picture(buttonName, 20, 20, 0xFF404040u * static_cast<unsigned>(kind), levelButtonX(k),
                               levelButtonY(k), -10));
        }
    }
    screen.add(picture("bg30gc_100", 60, 40, 0xFF80FF80u, pictureX, pictureY, -10));
    screen.add(picture("bg30gg_100", 60, 40, 0xFFFF8080u, pictureX, pictureY, -10));
    write("data/LevelScreen.wad", screen.bytes());

    const struct {
        const char* name;
        int ms;
    } sounds[] = {
        {"mu4c_100", 3000}, {"mu4c_200", 3000}, {"mu4c_300", 3000}, {"mu4g_300", 3000},
        {"vo00MK_003", 500}, {"vo00MK_001", 300}, {"vo30RC_002", 300}, {"vo30RC_009", 300},
        {"vo30RC_008", warningMs}, {"vo30RC_004", warningMs}, {"vo4aMC_013", closingMs},
        {"vo30RC_005", 500}, {"vo30RC_006", departureMs}, {"vo30RC_007", departureMs},
        {"fx30CK_001", clickMs}, {"fx30MN_001", 100}, {"vo4cRL_001", 800}, {"vo4gRB_001", 800},
    };
    for (const auto& sound : sounds) {
        write(std::string("audio/") + sound.name + ".wv6", tone(sound.ms));
    }
}

void ActivityRun::writeRecords(const std::vector<Card>& cards, int timePlaying)
{
    std::vector<ZibTest::CardRow> rows;
    for (const Card& card : cards) {
        rows.push_back({card.name, card.maxLevel, card.currentLevel, card.given});
    }
    // The play time follows the card rows as a line of its own, such as "TimePlaying=90".
    const std::string tail = "TimePlaying=" + std::to_string(timePlaying) + "\r\n";
    const std::string text = ZibTest::recordsText("Gaddle", rows, tail);
    write("grumkins.dat", Assets::Bytes(text.begin(), text.end()));
}

int ActivityRun::runFrom(const char* start, const std::string& script, int runLimit)
{
    stage.startScene = start;
    stage.afterFrame = [this] {
        FrameRecord frame;
        frame.at = static_cast<int>(backend.elapsed);
        frame.scene = Ombrel::currentScene != nullptr ? Ombrel::currentScene->name() : "";
        frame.voice = voiceChannel.name();
        frame.voicePlaying = isVOPlaying();
        frame.prompt = levelScreen.prompt.name();
        frame.promptPlaying = levelScreen.prompt.isPlaying();
        frame.clickPlaying = levelScreen.clickSound.isPlaying();
        // The cast gives null for a scene that is not an activity, such as the level screen or the
        // locker, and for no scene at all; musicPlaying is then false.
        auto* activity = dynamic_cast<ActivityScene*>(Ombrel::currentScene);
        frame.musicPlaying = activity != nullptr && activity->music.isPlaying();
        frames.push_back(frame);
        // Called after the push, so the hook finds the current frame at frames.back().
        if (onFrame) {
            onFrame();
        }
    };
    return run(stage, script, runLimit);
}

int ActivityRun::firstFrame(const std::function<bool(const FrameRecord&)>& holds, int from) const
{
    for (const FrameRecord& frame : frames) {
        // Frames lie in time order, so the first match is the earliest. With frames at 0, 20 and
        // 40 and from 25, only the one at 40 is tested.
        if (frame.at >= from && holds(frame)) {
            return frame.at;
        }
    }
    return -1;
}

} // namespace GameTest
