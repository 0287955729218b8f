/*
 * Plays one level of a grid game: loadLevel turns the level's topic into a floor map and toys,
 * begin builds two spotlight views over them, and run keeps them dark until the jingle has ended.
 * Arrow keys reach onNotify and end in moveBy, which starts both views gliding; the dim view's
 * arrival notice then adds the step to column and row, goes on with a push and tests the toys.
 * Events only raise the flags talked and exitReached, and run polls these to play the long
 * endings. The views borrow pointers to the position and the toys, which the room owns.
 */
#include "activities/simulationroom/simulation_room.h"

#include "activities/simulationroom/simulation_level.h"
#include "engine/core/debug.h"
#include "engine/core/stage.h"
#include "engine/files/database.h"
#include "engine/input/input_events.h"
#include "engine/kestrum/node.h"
#include "engine/kestrum/random.h"
#include "game/game_state.h"
#include "game/player_profile.h"
#include "game/retained.h"

#include <platform/keys.h>

#include <cstdio>

SimulationRoom simulationRoom;

namespace {

// Time without a move or bump before run speaks up. The spoken line restarts the clock too, so it
// repeats about every 30 seconds.
constexpr int idleVoiceMs = 30000;
// Length of an unhindered push. The pusher's own arrival starts the first step, so pushStepsLeft
// goes 3, 2, 1, 0 and the arrival that finds 0 ends the push.
constexpr int pushCells = 3;

// Loads a graphic under a new name; a graphic on a layer takes its new depth's place.
void loadAs(Ombrel::Graphic& graphic, const char* name)
{
    graphic.setName(name);
    graphic.load();
    graphic.setDepth(graphic.depth);
}

} // namespace

// The second name is the narrow room's background; loadLevel chooses again once it knows the
// width.
SimulationRoom::SimulationRoom() : ActivityScene("SimulationRoom", "bg4f_100") {}

SimulationRoom::~SimulationRoom() = default;

void SimulationRoom::addGraphics()
{
    Ombrel::Layer* layer = screen.layer(0);
    layer->add(&grid);
    layer->add(&roomFrame);
    layer->add(&closing);
}

// Rows are appended to what floorMap already holds, and toy rows are counted from there; end
// empties both lists.
void SimulationRoom::readFloorMap(const FloorMap& rows)
{
    const int toyDepth = roomFrame.depth + 100;
    for (const std::string& cells : rows) {
        const int rowIndex = static_cast<int>(floorMap.size());
        for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
            const char cell = cells[static_cast<std::size_t>(c)];
            if (cell != '-' && cell != '#' && cell != '*') {
                toys.push_back(std::make_unique<RoomToy>(&screen, cell, c, rowIndex, grid, toyDepth));
            }
        }
        // One long row makes the whole room wide: 15 cells still fit, 16 scroll.
        if (cells.size() > static_cast<std::size_t>(narrowRoomCells)) {
            wide = 1;
        }
        // Appended last, because rowIndex above is the number of rows before this one.
        floorMap.push_back(cells);
    }
}

// A missing topic leaves level at its defaults: no rows, so no new toys and the narrow pictures,
// and the spotlight stays where it was.
bool SimulationRoom::loadLevel()
{
    wide = 0;
    Ombrel::Database* data = Ombrel::Database::open(simulationDataName, "dat");
    data->loadRequired();
    SimulationLevel level;
    std::string error;
    const bool found = readSimulationLevel(*data, currentLevel(), level, error);
    // readSimulationLevel returns true for a bad start cell as well, so the text and not the
    // result tells that the level cannot be played.
    if (!error.empty()) {
        Ombrel::fatal("%s", error.c_str());
    }
    if (level.smallerViewPort) {
        smallFrame = 1;
    }
    if (level.hasStart) {
        column = level.startColumn;
        row = level.startRow;
    }
    readFloorMap(level.floorMap);
    // Kept across loadAs, so that the new background picture stands at the old one's depth.
    const int backgroundDepth = background.depth;
    loadAs(background, wide ? "bg4f_200" : "bg4f_100");
    background.setDepth(backgroundDepth);
    loadAs(roomFrame, wide ? "ly4f_201" : "ly4f_200");
    loadAs(closing, wide ? "ga4fk2_0" : "ga4fk1_0");
    return found;
}

// The level is loaded first because the views are built from its map, width and toys. Keys stay
// off until run shows the views.
void SimulationRoom::begin()
{
    smallFrame = 0;
    exitReached = 0;
    idleTimer.setRate(1.0f);
    bumpCount = 0;
    loadLevel();
    // Borrowed pointers for the views; the room's own list keeps the ownership.
    std::vector<RoomToy*> toyList;
    for (const std::unique_ptr<RoomToy>& toy : toys) {
        toy->activate();
        toyList.push_back(toy.get());
    }
    dimView = std::make_unique<ViewPort>(&screen, &column, &row, floorMap, wide, 0);
    // Only the dim view reports to the room. Both views glide for one move, so a second client
    // would count the step twice.
    dimView->setClient(this);
    dimView->setup(&grid, &roomFrame, &background, &closing, toyList);
    // Chosen before initLayout, which loads the frame.
    if (smallFrame) {
        dimView->useSmallFrame();
    }
    dimView->initLayout();
    darkView = std::make_unique<ViewPort>(&screen, &column, &row, floorMap, wide, 1);
    darkView->setup(&grid, &roomFrame, &background, &closing, toyList);
    if (smallFrame) {
        darkView->useSmallFrame();
    }
    darkView->initLayout();
    dimView->cover();
    darkView->cover();
    keyboard.deactivate();
    pushing = 0;
    pushStepsLeft = pushCells;
    // No push has happened yet: no earlier pusher to drop.
    pushingToy = -1;
    talked = 0;
    started = 0;
    activate();
    jingle.load();
    bump.load();
    winSound.load();
    jinglePlayed = 0;
}

Ombrel::TaskBody SimulationRoom::playClosing()
{
    while (closing.advance()) {
        co_await sleep(100);
    }
}

Ombrel::TaskBody SimulationRoom::run()
{
    co_await sleep(1);
    for (;;) {
        startMusicOnce();
        // The timer's value is taken as seconds: 31.0 becomes 31000 and passes the limit of 30000.
        if (static_cast<int>(idleTimer.value() * 1000.0f) > idleVoiceMs) {
            playVO("vo4fSH_001");
            idleTimer.restart();
        }
        if (!jinglePlayed) {
            jingle.play();
            jinglePlayed = 1;
        }
        // The jingle was started above at the latest in this same pass, so silence here means it
        // has ended, not that it has yet to begin.
        if (!jingle.isPlaying() && !started) {
            dimView->show();
            darkView->show();
            keyboard.activate();
            started = 1;
        }
        // Tested before the exit: if both flags were raised between two passes, the lost level's
        // sequence runs first.
        if (talked) {
            // Taken once: a level left during the sequence is not lost again.
            talked = 0;
            keyboard.deactivate();
            dimView->hide();
            darkView->hide();
            co_await playClosing();
            co_await waitForVoice(100);
            co_await sleep(1000);
            keyboard.activate();
            nextLevel();
        } else if (exitReached) {
            // Taken once: a level is completed once even when no next level starts.
            exitReached = 0;
            completeLevel();
            keyboard.deactivate();
            dimView->hide();
            darkView->hide();
            winSound.play();
            co_await playClosing();
            co_await sleep(1000);
            // One of eight lines: a random 10 gives 10 % 8 + 1 = 3 and the name "vo4fSC_003".
            voiceName.format("vo4fSC_0%2.2d", gameRand() % 8 + 1);
            playVO(voiceName.chars());
            co_await waitForVoice(100);
            co_await announceCards();
            if (finalLevelCompleted) {
                playVO("vo4fSF_001");
                co_await waitForVoice(200);
                Ombrel::goToScene("LevelScreen");
            } else {
                nextLevel();
            }
            keyboard.activate();
        }
        co_await sleep(150);
    }
}

// Key releases, and presses during a glide, are dropped and not queued.
void SimulationRoom::handleKey()
{
    if (!Ombrel::keyDown || dimView == nullptr || dimView->moving) {
        return;
    }
    switch (Ombrel::keyCode) {
    case plat::vk::Left: moveBy(-1, 0); break;
    case plat::vk::Right: moveBy(1, 0); break;
    case plat::vk::Up: moveBy(0, -1); break;
    case plat::vk::Down: moveBy(0, 1); break;
    default: break;
    }
}

// Decides by the target cell alone and leaves column and row as they are; onNotify changes them
// when the glide arrives. Pushes come through here too and so obey the same walls.
void SimulationRoom::moveBy(int dx, int dy)
{
    idleTimer.restart();
    // Widened so that the sum cannot overflow and a negative target stays negative when compared
    // with the sizes.
    const long long targetRow = static_cast<long long>(row) + dy;
    const long long targetColumn = static_cast<long long>(column) + dx;
    // Whatever lies outside the map is a wall, also past the end of a short row: in a row of 10
    // cells, column 10 stays '*'.
    char cell = '*';
    if (targetRow >= 0 && targetRow < static_cast<long long>(floorMap.size())) {
        const std::string& cells = floorMap[static_cast<std::size_t>(targetRow)];
        if (targetColumn >= 0 && targetColumn < static_cast<long long>(cells.size())) {
            cell = cells[static_cast<std::size_t>(targetColumn)];
        }
    }
    // The exit cell is not entered: no glide starts, and run takes the flag.
    if (cell == '#') {
        exitReached = 1;
        bumpCount = 0;
    } else if (cell != '*') {
        dimView->startMove(dx, dy);
        darkView->startMove(dx, dy);
        bumpCount = 0;
    } else {
        // The first three bumps in a row play one line, the fourth and later ones the other, until
        // a move or the exit sets the count back.
        playVO(bumpCount <= 2 ? "vo4fSH_002" : "vo4fSH_003");
        bump.play();
        ++bumpCount;
    }
}

void SimulationRoom::pushStep()
{
    if (pushingToy < 0 || pushingToy >= static_cast<int>(toys.size())) {
        return;
    }
    switch (toys[static_cast<std::size_t>(pushingToy)]->direction) {
    case RoomToy::up: moveBy(0, -1); break;
    case RoomToy::down: moveBy(0, 1); break;
    case RoomToy::right: moveBy(1, 0); break;
    default: moveBy(-1, 0); break;
    }
    --pushStepsLeft;
}

void SimulationRoom::onNotify(Ombrel::Service* sender)
{
    if (sender == &keyboard) {
        handleKey();
        return;
    }
    if (dimView == nullptr || sender != dimView.get()) {
        return;
    }
    // Added before pushStep can start another glide and before the toys are tested against the new
    // cell.
    column += dimView->dx;
    row += dimView->dy;
    if (pushing) {
        if (pushStepsLeft != 0) {
            pushStep();
        } else {
            darkView->carry(nullptr);
            if (pushingToy >= 0 && pushingToy < static_cast<int>(toys.size())) {
                // A pusher works once: with its kind gone, coming back to its cell starts no push.
                toys[static_cast<std::size_t>(pushingToy)]->kind = RoomToy::none;
            }
            pushing = 0;
        }
    }
    for (int i = 0; i < static_cast<int>(toys.size()); ++i) {
        RoomToy* toy = toys[static_cast<std::size_t>(i)].get();
        // A sound-only toy has already played inside hitsCell when it is skipped here.
        if (!toy->hitsCell(column, row)) {
            continue;
        }
        if (toy->kind == RoomToy::talking) {
            talked = 1;
            playVO(toy->voiceName.chars());
        } else if (toy->kind == RoomToy::pusher) {
            // pushingToy holds a single index, so a pusher still in use is let go and disarmed
            // before the new one takes over.
            if (pushingToy >= 0 && pushingToy < static_cast<int>(toys.size())
                && toys[static_cast<std::size_t>(pushingToy)]->kind == RoomToy::pusher) {
                darkView->carry(nullptr);
                toys[static_cast<std::size_t>(pushingToy)]->kind = RoomToy::none;
            }
            voiceName.format("vo4fSS_0%2.2d", gameRand() % 2 + 1);
            playVO(voiceName.chars());
            pushStepsLeft = pushCells;
            pushing = 1;
            pushingToy = i;
            darkView->carry(toy);
            pushStep();
        }
    }
}

void SimulationRoom::end()
{
    floorMap.clear();
    if (engineListsFrozen()) {
        // A fatal error is ending the program: task lists no longer let go of
        // their entries, so the tasks are left as they are (to the process end),
        // not deleted under them.
        for (std::unique_ptr<RoomToy>& toy : toys) {
            static_cast<void>(toy.release());
        }
        // Only empty pointers are left, so no toy is destroyed here.
        toys.clear();
        static_cast<void>(dimView.release());
        static_cast<void>(darkView.release());
        return;
    }
    for (const std::unique_ptr<RoomToy>& toy : toys) {
        toy->unload();
    }
    toys.clear();
    for (std::unique_ptr<ViewPort>* view : {&dimView, &darkView}) {
        // Null when begin has not run, so end also works on a room that was only loaded.
        if (*view != nullptr) {
            (*view)->unload();
            view->reset();
        }
    }
    jingle.unload();
    bump.unload();
    winSound.unload();
    Ombrel::finishAllTasks();
    resetWait();
}

// Answers by a full load, so the map, toys, start cell and pictures are set as well.
bool SimulationRoom::hasLevel() { return loadLevel(); }
