/*
 * Plays the guided demonstration as one task whose usual pass is 200 ms, steered by flags. begin()
 * lays out the board and leaves run() idling until a door click in onNotify() sets started and
 * clears linesDone. run() then speaks the lines and flashes the folders, and from there gives each
 * pass one board step, one pointer step and one tab blink. The pointer feeds the board through
 * board.press(): a press made in one pass can be taken in the next and matched in the one after.
 */
#include "activities/dispatch/dispatch_intro.h"

#include "engine/core/debug.h"
#include "engine/core/scene.h"
#include "engine/core/stage.h"
#include "engine/files/database.h"
#include "engine/graphics/frame.h"
#include "engine/input/input_events.h"

#include <algorithm>
#include <iterator>

DispatchIntro dispatchIntro;

namespace {

constexpr int passMs = 200;
constexpr int flashMs = 400;
constexpr int startX = 285, startY = 135;
constexpr int doorBehindBackground = 1001;
constexpr int pointerDepth = -100;
// Flights and the pointer along them cover the flight vector in four steps.
constexpr float flightFraction = 0.25f;
constexpr int flightSteps = 4;
// The pointer closes in on a button by a ninth of the way per pass.
constexpr float pointerFraction = 1.0f / 9.0f;
constexpr int closeEnough = 50;

} // namespace

DispatchIntro::DispatchIntro() : ActivitySceneIntro("DispatchIntro", "bg4g_001", "bg4gD_000", "bg4gDT_000") {}

DispatchIntro::~DispatchIntro() = default;

void DispatchIntro::init()
{
    // Also after the engine was reset in the same process.
    std::fill(std::begin(seen), std::end(seen), static_cast<unsigned char>(0));
    ActivitySceneIntro::init();
}

void DispatchIntro::addGraphics()
{
    Ombrel::Layer* layer = screen.layer(0);
    layer->add(&startButton);
    layer->add(&pointer);
    pointer.visible = false;
    layer->add(&endings[0]);
    layer->add(&endings[1]);
    endings[1].visible = false;
}

void DispatchIntro::begin()
{
    started = 0;
    // With linesDone set and explained clear, neither half of run() does anything, so the scene
    // waits for the door click.
    linesDone = 1;
    board.goToStep(DispatchBoard::waitingForPress);
    tabIndex = 0;
    pointerFlightSteps = 0;
    startButton.x = startX;
    startButton.y = startY;
    startButton.visible = true;
    pointer.visible = false;
    explained = 0;
    // setUp() comes before addFolder(), which lays each folder out on a slot that must already be
    // loaded.
    board.setUp(screen.layer(0), 0);

    Ombrel::Database* data = Ombrel::Database::open("DispatchData", "dat");
    data->load();
    skip = 0;
    // A missing topic leaves the board empty: the pointer never moves.
    const DispatchLevelData intro = readDispatchTopic(data->topic(nullptr)->find("Intro"), false);
    for (const FolderSpec& spec : intro.folders) {
        board.addFolder(spec, DispatchBoard::Layout::demonstration);
    }
    board.setSpeed(intro.speed);

    music.mode = 1;
    music.loopMode = Ombrel::Sound::loopForever;
    music.load();
    musicStarted = 0;
    activate();
}

void DispatchIntro::end()
{
    voice.unload();
    music.unload();
    resetWait();
    deactivate();
    // The tasks are ended before the folders go, since run() reaches them through the board.
    Ombrel::finishAllTasks();
    board.clearFolders();
}

void DispatchIntro::playLine(const char* name)
{
    voice.unload();
    voice.setName(name);
    voice.mode = 0;
    voice.loopMode = Ombrel::Sound::playOnce;
    voice.load();
    voice.play();
    Ombrel::debugPrint("DispatchIntro line %s", name);
}

Ombrel::TaskBody DispatchIntro::waitForLine()
{
    // Polled, so the end of a line is noticed up to 200 ms late: one of 1100 ms holds the caller
    // for about 1200. A voice that is not playing costs no wait.
    while (voice.isPlaying()) {
        co_await sleep(passMs);
    }
}

void DispatchIntro::showHighlights(bool shown)
{
    for (const auto& folder : board.folders()) {
        folder->showHighlight(shown);
    }
}

void DispatchIntro::onNotify(Ombrel::Service* sender)
{
    Base_Scene::notify(sender);
    if (sender != &mouse || !Ombrel::mouseDown) {
        return;
    }
    // Tested ahead of the door, so that during the demonstration a click anywhere leaves for the
    // dispatch.
    if (started) {
        Ombrel::goToScene("Dispatch");
        return;
    }
    if (!doorSpot.hitTest(Ombrel::mouseX, Ombrel::mouseY)) {
        return;
    }
    if (currentSeen()) {
        // run() picks this up at the start of its next pass and changes the scene there.
        skip = 1;
        return;
    }
    if (Ombrel::cursorGraphic != nullptr) {
        Ombrel::cursorGraphic->visible = false;
    }
    door.setDepth(doorBehindBackground);
    started = 1;
    linesDone = 0;
}

bool DispatchIntro::pointerStep(Ombrel::Graphic& g)
{
    // Once a code has matched, the pointer stops seeking buttons and follows the flight, with a
    // step count of its own.
    if (board.hasMatch()) {
        return board.flyStep(g, flightFraction, flightSteps, pointerFlightSteps);
    }
    const auto& folders = board.folders();
    Folder* first = folders.empty() ? nullptr : folders.front().get();
    // Past the last tab (index 4 included) there is no colour: nothing moves.
    const int colour = first != nullptr ? colourIndex(first->colourAt(tabIndex)) : -1;
    if (colour < 0) {
        return false;
    }
    const Ombrel::Image& target = board.idleButton(colour, board.row());
    board.setFlightVector(g.x, g.y, target.x, target.y);
    // Whole-pixel coordinates make this jump necessary: with the button 8 px to the right, a ninth
    // is 0.89 px, which the cast cuts off, and the pointer would never arrive. From 90 px away it
    // moves 10 px in the first pass.
    if (distanceBetween(g.x, g.y, target.x, target.y) < closeEnough) {
        g.x = target.x;
        g.y = target.y;
    } else {
        g.x = static_cast<int>(static_cast<float>(g.x) + board.flightX() * pointerFraction);
        g.y = static_cast<int>(static_cast<float>(g.y) + board.flightY() * pointerFraction);
    }
    if (g.x != target.x || g.y != target.y) {
        return false;
    }
    board.press(colour);
    ++tabIndex;
    // After the last tab the pointer hides. colourAt() answers 0 there even for a full folder of
    // four, where tabIndex is now 4.
    if (first->colourAt(tabIndex) == 0) {
        g.visible = false;
    }
    return true;
}

Ombrel::TaskBody DispatchIntro::run()
{
    co_await sleep(1);
    for (;;) {
        if (skip) {
            Ombrel::goToScene("Dispatch");
            finish();
            co_return;
        }
        if (!linesDone) {
            if (!musicStarted) {
                music.play();
                musicStarted = 1;
            }
            if (started) {
                for (const char* line : {"vo4gMA_001", "vo4gMA_003"}) {
                    playLine(line);
                    co_await waitForLine();
                }
                // The folders flash twice.
                showHighlights(true);
                co_await sleep(flashMs);
                showHighlights(false);
                co_await sleep(flashMs);
                showHighlights(true);
                co_await sleep(flashMs);
                showHighlights(false);
                // linesDone is still 0, so the block below speaks its lines in this same pass.
                explained = 1;
            }
        }
        if (explained) {
            if (!linesDone) {
                for (const char* line : {"vo4gMA_004", "vo4gMA_006"}) {
                    playLine(line);
                    // Waits here rather than in waitForLine() so that the tabs go on blinking
                    // while the voice speaks.
                    while (voice.isPlaying()) {
                        board.blinkTabs();
                        co_await sleep(passMs);
                        board.countPass();
                    }
                }
                pointer.visible = true;
                pointer.setDepth(pointerDepth);
                linesDone = 1;
            }
            switch (board.step()) {
            case DispatchBoard::waitingForPress: board.takePress(); break;
            case DispatchBoard::matching:
                if (board.matchCode()) {
                    // Counted afresh because pointerStep() below takes the first flight step in
                    // this very pass; the board's own fly() begins in the next.
                    pointerFlightSteps = 0;
                }
                break;
            case DispatchBoard::flyingToFolder: board.fly(flightFraction, flightSteps); break;
            // Going on to ending instead of waitingForPress limits the demonstration to one
            // delivery.
            case DispatchBoard::resetting: board.resetCode(DispatchBoard::ending); break;
            case DispatchBoard::ending:
                playLine("vo4gMA_007");
                co_await waitForLine();
                endings[0].visible = false;
                endings[1].visible = true;
                playLine("vo4gMA_008");
                co_await waitForLine();
                co_await sleep(passMs);
                Ombrel::goToScene("Dispatch");
                break;
            default: break;
            }
            pointerStep(pointer);
            board.blinkTabs();
            board.countPass();
        }
        co_await sleep(passMs);
    }
}
