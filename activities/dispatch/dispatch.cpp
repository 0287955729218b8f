/*
 * Runs the folder game from one coroutine. onNotify handles the start button and passes colour
 * clicks to the board; run then does one board step per pass, so a press, its matching and each
 * part of a flight fall in separate passes. loadLevel fills the board and sets foldersLeft, which
 * run lowers with each delivery until levelWon takes over. begin has to set up the board before
 * loading, because folders are placed by the board's slot pictures.
 */
#include "activities/dispatch/dispatch.h"

#include "engine/core/scene.h"
#include "engine/core/stage.h"
#include "engine/files/database.h"
#include "engine/graphics/frame.h"
#include "engine/input/input_events.h"
#include "engine/kestrum/random.h"
#include "game/game_state.h"

#include <cstdio>

Dispatch dispatchScene;
// Built after the scene, so destroyed before it: its picture leaves the scene's layer while that still exists.
Clock dispatchClock;

namespace {

constexpr int passMs = 50;
constexpr int voicePollMs = 100;
constexpr int idleReminderMs = 30000;
constexpr float hurryProgress = 0.7f;
constexpr int startX = 285, startY = 135;
// The flight covers its vector in nine steps.
constexpr float flightFraction = 1.0f / 9.0f;
constexpr int flightSteps = 9;
// Both limits are compared with misses, the clicks on colour buttons since the last match.
constexpr int firstReminder = 8;
constexpr int secondReminder = 12;

// The active row by level: 1 to 3 the third row, 4 to 6 the second, then the first.
int rowForLevel(int level) { return level <= 3 ? 2 : level <= 6 ? 1 : 0; }

} // namespace

Dispatch::Dispatch() : ActivityScene("Dispatch", "bg4g_001") {}

Dispatch::~Dispatch() = default;

void Dispatch::addGraphics()
{
    Ombrel::Layer* layer = screen.layer(0);
    layer->add(&startButton);
    layer->add(&pointer);
    pointer.visible = false;
    dispatchClock.animation.setName("ga4gck_");
    layer->add(&dispatchClock.animation);
}

void Dispatch::begin()
{
    hurry = 0;
    misses = 0;
    won = 0;
    const int row = rowForLevel(currentLevel());
    foldersLeft = 0;
    activate();
    startButton.x = startX;
    startButton.y = startY;
    startButton.visible = true;
    pointer.visible = false;
    started = 0;
    board.setUp(screen.layer(0), row);
    // Cleared so that the progress of an earlier countdown does not carry over into this visit.
    dispatchClock.progress = 0.0f;
    idleTimer.setRate(1.0f);
    idleTimer.restart();
    loadLevel();
}

bool Dispatch::loadLevel()
{
    Ombrel::Database* data = Ombrel::Database::open("DispatchData", "dat");
    data->load();
    char topicName[32];
    std::snprintf(topicName, sizeof topicName, "Level %d", currentLevel());
    Kestrum::Node* topic = data->topic(topicName);
    if (topic->firstChild == nullptr) {
        Ombrel::goToScene("main");
        return false;
    }
    // Read whole before anything is built: a level that cannot be played stops here.
    const DispatchLevelData level = readDispatchTopic(topic, true);
    for (const FolderSpec& spec : level.folders) {
        board.addFolder(spec, DispatchBoard::Layout::scene);
        ++foldersLeft;
    }
    dispatchClock.start(level.time);
    board.setSpeed(level.speed);
    return true;
}

// Answers by really loading the level: a call also adds its folders to the board, raises
// foldersLeft and prepares the clock.
bool Dispatch::hasLevel()
{
    board.dropMatch();
    return loadLevel();
}

void Dispatch::end()
{
    // The scene may still have its own pointer as the cursor, so the standard one is put back,
    // centred on the mouse: a width of 32 gives an offset of -16.
    Ombrel::cursorGraphic = &cursor;
    Ombrel::cursorOffsetX = -(cursor.width / 2);
    Ombrel::cursorOffsetY = -(cursor.height / 2);
    deactivate();
    board.clearFolders();
    dispatchClock.deactivate();
    board.resetCode(DispatchBoard::waitingForPress);
    if (!Ombrel::isShuttingDown()) {
        // Back on its layer, hidden: it is loaded and unloaded with the screen again.
        pointer.visible = false;
        screen.layer(0)->add(&pointer);
    }
}

void Dispatch::onNotify(Ombrel::Service* sender)
{
    if (sender != &mouse || !Ombrel::mouseDown) {
        return;
    }
    if (startButton.hitTest(Ombrel::mouseX, Ombrel::mouseY) && !started) {
        // Held at 0 for the rest of the level: no more reminders.
        idleTimer.stop();
        started = 1;
        startButton.visible = false;
        pointer.visible = true;
        Ombrel::cursorGraphic = &pointer;
        Ombrel::cursorOffsetX = 3;
        Ombrel::cursorOffsetY = 8;
        // From here the picture is drawn as the cursor, so it leaves the layer; end puts it back.
        pointer.detach();
        if (!dispatchClock.isActive()) {
            dispatchClock.activate();
            // The first pass after the start then clears the code and raises the buttons before a
            // press is taken.
            board.goToStep(DispatchBoard::resetting);
        }
    }
    if (!started) {
        return;
    }
    // The click that pressed the start button gets here too and is also tested against the colour
    // buttons.
    takeButtonClick();
}

void Dispatch::takeButtonClick()
{
    const int colour = board.buttonAt(Ombrel::mouseX, Ombrel::mouseY);
    if (colour >= 0) {
        board.press(colour);
        // Counted for each colour click, right or wrong; a match in run sets it back to 0.
        ++misses;
    }
}

Ombrel::TaskBody Dispatch::levelWon()
{
    // Taken once: a level left during the sequence is not completed again.
    won = 1;
    // The countdown stops first, so it does not run on during the closing voices.
    dispatchClock.deactivate();
    completeLevel();
    // The remainder 0 to 4 plus 1 picks a line from vo4gME_001 to vo4gME_005.
    voiceName.format("vo4gME_0%2.2d", gameRand() % 5 + 1);
    playVO(voiceName.chars());
    co_await waitForVoice(voicePollMs);
    co_await announceCards();
    if (finalLevelCompleted) {
        for (const char* line : {"vo4gMC_001", "vo4gRC_001", "vo4gMC_002"}) {
            playVO(line);
            co_await waitForVoice(voicePollMs);
        }
        Ombrel::goToScene("LevelScreen");
    } else if (!leaving) {
        // Skipped when the scene is already being left, so that a departure under way is not
        // overridden.
        makePending();
    }
}

Ombrel::TaskBody Dispatch::run()
{
    co_await sleep(1);
    for (;;) {
        startMusicOnce();
        if (idleTimer.elapsedMs() > idleReminderMs) {
            playVO("vo4gMA_009");
            idleTimer.zero();
        }
        if (started) {
            if (dispatchClock.isDone()) {
                // The remainder 0 to 3 plus 8 picks a line from vo4gME_008 to vo4gME_011.
                voiceName.format("vo4gME_0%2.2d", gameRand() % 4 + 8);
                playVO(voiceName.chars());
                co_await waitForVoice(voicePollMs);
                // Not completed: the same level starts again.
                nextLevel();
            } else if (dispatchClock.progress >= hurryProgress && !hurry) {
                voiceName.format("vo4gMH_0%2.2d", gameRand() % 2 + 1);
                playVO(voiceName.chars());
                // Keeps the line to one playing until begin clears the flag.
                hurry = 1;
            }
            if (foldersLeft == 0 && !won) {
                co_await levelWon();
            }
            switch (board.step()) {
            case DispatchBoard::waitingForPress: board.takePress(); break;
            case DispatchBoard::matching:
                if (board.matchCode()) {
                    misses = 0;
                } else if (misses == firstReminder) {
                    playVO("vo4gMH_003");
                } else if (misses == secondReminder) {
                    playVO("vo4gMH_004");
                    // Starting over from 0 makes the pair of reminders come round again after 8
                    // and 12 more clicks without a match.
                    misses = 0;
                }
                break;
            case DispatchBoard::flyingToFolder:
                // True just on the pass that completes the delivery, so foldersLeft drops once per
                // folder. A level of three folders plays both lines below, a level of two just the
                // second.
                if (board.fly(flightFraction, flightSteps)) {
                    --foldersLeft;
                    if (foldersLeft == 2) {
                        playVO("vo4gME_006");
                    } else if (foldersLeft == 1) {
                        playVO("vo4gME_007");
                    }
                }
                break;
            case DispatchBoard::resetting: board.resetCode(DispatchBoard::waitingForPress); break;
            default: break;
            }
            // Called on every started pass, whatever the step, so the tabs go on blinking during a
            // flight.
            board.blinkTabs();
            board.countPass();
        }
        co_await sleep(passMs);
    }
}
