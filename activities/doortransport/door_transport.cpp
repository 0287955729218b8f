/*
 * Runs a game of matching flags to doors. begin reads the level, builds its doors and flags, parks
 * the doors outside the screen and lays the cards; the run task then slides the doors in and,
 * about every 50 ms, steps the clock and looks for a result. Clicks arrive during its waits
 * through onNotify and handleClick, which change the selection and the placed flags and, through
 * checkAnswer, leave the outcome in solved. end frees the doors and flags or, during a shutdown,
 * lets go of them.
 */
#include "activities/doortransport/door_transport.h"

#include "activities/doortransport/door_level.h"
#include "engine/core/debug.h"
#include "engine/core/scene.h"
#include "engine/core/stage.h"
#include "engine/files/database.h"
#include "engine/input/input_events.h"
#include "engine/kestrum/node.h"
#include "engine/kestrum/random.h"
#include "game/game_state.h"
#include "game/player_profile.h"

#include <cstdio>
#include <cstring>

DoorTransport doorTransport;

namespace {

constexpr int slideStep = 18;
constexpr int hintRepeatMs = 5000;
constexpr int twoRowDoors = 7;
constexpr int introVoicesLevel = 16;

} // namespace

DoorTransport::DoorTransport() : ActivityScene("DoorTransport", "bg4j_100")
{
    clockTimer.setRate(1.0f);
    hintTimer.setRate(1.0f);
    // Picture names count from 1 and the list from 0, so monitor 0 of the country table is
    // ly4jmo_001 and monitor 23 is ly4jmo_024.
    for (int m = 1; m <= monitorCount; ++m) {
        char pictureName[16];
        std::snprintf(pictureName, sizeof pictureName, "ly4jmo_0%2.2d", m);
        monitorPictures.push_back(std::make_unique<Ombrel::Image>(pictureName));
    }
}

DoorTransport::~DoorTransport() = default;

int DoorTransport::slideWidth() const
{
    return screen.width > 0 || Ombrel::theStage == nullptr ? screen.width : Ombrel::theStage->width;
}

void DoorTransport::addGraphics()
{
    Ombrel::Layer* layer = screen.layer(0);
    for (const std::unique_ptr<Ombrel::Image>& monitor : monitorPictures) {
        layer->add(monitor.get());
        // Kept hidden: placeFlags reads only a monitor's position and size to lay cards on it.
        monitor->visible = false;
    }
    layer->add(&doneButton);
    layer->add(&levelClock);
    layer->add(&greenLight);
    layer->add(&redLight);
}

// Clears what the previous level left, then builds the new one. The order matters: the monitors
// are loaded before placeFlags measures them, loadLevel sets twoRows for setupRows and
// layoutDoors, and layoutDoors needs the y of the loaded rows.
void DoorTransport::begin()
{
    doorCount = 0;
    clockStarted = false;
    clockLastStep = clockTimer.elapsedMs();
    selectedDoor = nullptr;
    lastPlacedFlag = nullptr;
    slideOffset = 0;
    level16Pending = false;
    // The two extra voices are due once for each player index, which must lie in 0 to 5, the size
    // of level16Heard.
    if (!level16Heard[playerGrumkinIndex()] && currentLevel() == introVoicesLevel) {
        level16Pending = true;
    }
    std::memset(cellCounts, 0, sizeof cellCounts);
    for (const std::unique_ptr<Ombrel::Image>& monitor : monitorPictures) {
        monitor->load();
        monitor->visible = false;
    }
    levelFound = loadLevel();
    // Only level 1 has to exist. For a later level without a topic levelFound stays false and run
    // goes on to the next level.
    if (!levelFound && currentLevel() == 1) {
        Ombrel::fatal("DoorTransportData Level1: the topic Level1 is missing.");
    }
    setupRows();
    layoutDoors();
    placeFlags();

    inputReady = false;
    redLight.load();
    redLight.playMode = Ombrel::Animation::loop;
    redLight.visible = true;
    greenLight.load();
    greenLight.visible = false;
    for (Ombrel::Sound* sound : {&wrongSound, &rightSound, &waitSound, &slideSound, &arrivedSound}) {
        sound->load();
    }
    doorsOpen = false;
    solved = false;
    levelClock.load();
    levelClock.setFrame(0);
    doneButton.load();
    // Pressed only for a moment, but the button is there to be hit all the time.
    doneButton.setHitMode(-1, false);
    doneButton.visible = false;
    mouse.activate();
    activate();
}

void DoorTransport::end()
{
    if (rowsAttached) {
        firstRow.detach();
        secondRow.detach();
        rowsAttached = 0;
    }
    // A program stopping on an error no longer takes graphics out of their
    // layers, so the doors and flags stay for the screen's own unloading.
    if (!Ombrel::isShuttingDown()) {
        for (const std::unique_ptr<DoorTransportDoor>& door : doors) {
            door->unloadVoices();
        }
        // Doors go first, since they hold plain pointers to the flags.
        doors.clear();
        flags.clear();
    } else {
        // Left to the process end, as the layers still hold them.
        for (std::unique_ptr<DoorTransportDoor>& door : doors) {
            static_cast<void>(door.release());
        }
        for (std::unique_ptr<DoorTransportFlag>& flag : flags) {
            static_cast<void>(flag.release());
        }
        doors.clear();
        flags.clear();
    }
    // These pointed into the lists just emptied and would dangle.
    selectedDoor = nullptr;
    lastPlacedFlag = nullptr;
    for (Ombrel::Sound* sound : {&wrongSound, &rightSound, &waitSound, &slideSound, &arrivedSound}) {
        sound->unload();
    }
    resetWait();
    deactivate();
}

// Makes a flag for each number. The extra flags, read without doors, are cards that belong to no
// door.
void DoorTransport::readCountries(const std::vector<int>& numbers, bool withDoors)
{
    Kestrum::String customer;
    for (const int number : numbers) {
        char voice[32];
        // Another InfoGiven keeps the customer voice of the load's previous flag.
        const char* kind = InfoGiven.compare("ThankYou") == 0 ? "CT"
                           : InfoGiven.compare("Hello") == 0  ? "CH"
                           : InfoGiven.compare("Country") == 0 ? "CN"
                                                              : nullptr;
        if (kind != nullptr) {
            // With InfoGiven Hello, country 7 gets the customer voice vo4jCH_107; its country
            // voice below is vo4jCN_107 whatever InfoGiven says.
            std::snprintf(voice, sizeof voice, "vo4j%s_1%2.2d", kind, number);
            customer = voice;
        }
        char country[32];
        std::snprintf(country, sizeof country, "vo4jCN_1%2.2d", number);
        // The door keeps this address. It stays good while the list grows, because only the
        // unique_ptr moves and not the flag.
        auto* flag =
            flags.emplace_back(std::make_unique<DoorTransportFlag>(number, twoRows, customer.chars(), country)).get();
        if (withDoors) {
            doors.push_back(std::make_unique<DoorTransportDoor>(&screen, flag, LightIndicator, twoRows));
        }
    }
}

bool DoorTransport::loadLevel()
{
    Ombrel::Database* data = Ombrel::Database::open(doorDataName, "dat");
    data->loadRequired();
    DoorLevel level;
    Kestrum::String error;
    // False means there is no such level; a level that is found but cannot be used comes back as
    // true with an error text, which stops the program.
    if (!readDoorLevel(*data, currentLevel(), level, error)) {
        return false;
    }
    if (error.length() > 0) {
        Ombrel::fatal("%s", error.chars());
    }
    // A level that leaves these two out keeps the values of the level loaded before it.
    if (level.hasInfoGiven) {
        InfoGiven = level.infoGiven;
    }
    if (level.hasLightIndicator) {
        LightIndicator = level.lightIndicator;
    }
    // Every name counts for the rows, known to the table or not.
    doorCount = level.doorCount;
    twoRows = doorCount >= twoRowDoors;
    readCountries(level.doors, true);
    readCountries(level.extraFlags, false);
    return true;
}

void DoorTransport::setupRows()
{
    Ombrel::Layer* layer = screen.layer(0);
    layer->add(&firstRow);
    firstRow.load();
    firstRow.setDepth(firstRow.depth);
    if (twoRows) {
        layer->add(&secondRow);
        secondRow.load();
        secondRow.setDepth(secondRow.depth);
    }
    rowsAttached = 1;
}

// Parks the doors outside the screen for the slide to bring in; x is 0 at the centre and -w / 2 at
// the left edge. On a 640-pixel width three doors get a spacing of 610 / 4 = 152 and start at
// -472, -624 and -776. 35 steps of 18 pixels carry them to 158, 6 and -146, so the first door ends
// on the right.
void DoorTransport::layoutDoors()
{
    const int w = slideWidth();
    const int n = static_cast<int>(doors.size());
    const int perRow = twoRows ? (n + 1) / 2 : n;
    const int spacing = (w - 30) / (perRow + 1);
    for (int i = 0; i < n; ++i) {
        DoorTransportDoor* door = doors[static_cast<std::size_t>(i)].get();
        const int r = (i + 1) * spacing;
        const int doorW = door->picture.width;
        const int doorH = door->picture.height;
        if (twoRows && i < n / 2) {
            door->setY(firstRow.y + doorH / 2);
            // An odd count leaves the upper row one door short, and the extra half spacing centres
            // it against the lower. Seven doors at width 640 make three above and four below with
            // a spacing of 122; the first starts at -320 - 61 - 122 = -503.
            door->setX(-w / 2 - (n % 2) * (spacing / 2) - r);
        } else if (twoRows) {
            door->setY(secondRow.y + doorH / 2);
            door->setX((i - n / 2 + 1) * spacing + doorW / 4 + w / 2);
        } else {
            door->setY(firstRow.y + doorH / 2);
            door->setX(-r - w / 2);
        }
    }
}

void DoorTransport::placeFlags()
{
    Ombrel::Layer* layer = screen.layer(0);
    for (const std::unique_ptr<DoorTransportFlag>& flag : flags) {
        layer->add(&flag->doorPicture);
        layer->add(&flag->card);
        flag->doorPicture.load();
        flag->doorPicture.setDepth(flag->doorPicture.depth);
        flag->doorPicture.setHitMode(-1, true);
        flag->doorPicture.visible = false;
        flag->card.load();
        flag->card.setDepth(flag->card.depth);
        flag->card.setHitMode(-1, true);
        const Ombrel::Image* monitor = monitorPictures[static_cast<std::size_t>(flag->monitor)].get();
        // A monitor picture has the size of one cell and stands at the top left one. Cell 3 lies
        // one width right and one height down, cell 2 only one height down.
        flag->card.x = monitor->x + (flag->cell % 2) * monitor->width;
        flag->card.y = flag->cell < 2 ? monitor->y : monitor->y + monitor->height;
        flag->card.invalidate();
        ++cellCounts[flag->monitor][flag->cell];
    }
    bool crowded = false;
    for (int m = 0; m < monitorCount; ++m) {
        for (int c = 0; c < cellsPerMonitor; ++c) {
            // Clashes are printed one by one first, so that a single start names them together
            // before the program stops.
            if (cellCounts[m][c] > 1) {
                Ombrel::debugPrint("Position %d %d has more than one flag", m, c);
                crowded = true;
            }
        }
    }
    if (crowded) {
        Ombrel::fatal("DoorTransportData Level%d puts two flags on one monitor cell.", currentLevel());
    }
}

bool DoorTransport::openDoorsStep() { return slideDoorsStep(false); }

bool DoorTransport::closeDoorsStep() { return slideDoorsStep(true); }

// Counts the step before moving anything: at width 640 steps 1 to 35 move the doors and step 36
// (648) returns false without moving. slideOffset has to be 0 when a slide begins.
bool DoorTransport::slideDoorsStep(bool withFlags)
{
    slideOffset += slideStep;
    if (slideOffset >= slideWidth()) {
        return false;
    }
    const int n = static_cast<int>(doors.size());
    for (int i = 0; i < n; ++i) {
        DoorTransportDoor* door = doors[static_cast<std::size_t>(i)].get();
        // The lower row travels left, against the upper. The direction is the same for opening and
        // closing, so the second slide carries the doors on instead of back.
        const int dx = twoRows && i >= n / 2 ? -slideStep : slideStep;
        door->setX(door->x() + dx);
        if (withFlags && door->placedFlag != nullptr) {
            door->placedFlag->doorPicture.x += dx;
            door->placedFlag->doorPicture.invalidate();
        }
    }
    return true;
}

// True for a level without doors, whose done button therefore works at once.
bool DoorTransport::allDoorsFilled() const
{
    for (const std::unique_ptr<DoorTransportDoor>& door : doors) {
        if (door->placedFlag == nullptr) {
            return false;
        }
    }
    return true;
}

// Swaps the picture on the door for the card on the wall. The door's placedFlag is left alone; the
// caller must clear or replace it.
void DoorTransport::returnFlag(DoorTransportFlag* flag)
{
    flag->doorPicture.visible = false;
    flag->card.visible = true;
}

// Judges the doors and leaves the outcome in solved for run to act on. Flags are compared by
// picture name, not by address. On an ordinary door light A means right and light B wrong, and a
// wrong flag goes back to the wall.
void DoorTransport::checkAnswer()
{
    solved = true;
    for (const std::unique_ptr<DoorTransportDoor>& door : doors) {
        DoorTransportFlag* placed = door->placedFlag;
        if (placed == nullptr) {
            solved = false;
        } else if (std::strcmp(placed->doorPicture.name(), door->ownFlag->doorPicture.name()) == 0) {
            // A yellow-green door shows light B for right and wrong alike and keeps its wrong
            // flag, so the player learns only that something is amiss.
            door->lightA.visible = !door->yellowGreen();
            door->lightB.visible = door->yellowGreen();
        } else {
            solved = false;
            door->lightA.visible = false;
            door->lightB.visible = true;
            if (!door->yellowGreen()) {
                returnFlag(placed);
                door->placedFlag = nullptr;
            }
        }
    }
    if (!solved) {
        playVO("vo4jSD_002");
        wrongSound.play();
    } else {
        for (const std::unique_ptr<DoorTransportDoor>& door : doors) {
            door->lightA.visible = true;
            door->lightB.visible = false;
        }
    }
    // run hides the button again after about 100 ms, which makes the press visible.
    doneButton.visible = true;
}

void DoorTransport::tickTimer()
{
    const int now = clockTimer.elapsedMs();
    // Until a door is first clicked the last step moves along with the time, so waiting is not
    // charged to the clock.
    if (!clockStarted) {
        clockLastStep = now;
    }
    const int frames = levelClock.frameCount();
    // A clock without frames has no steps to take.
    if (frames <= 0) {
        return;
    }
    // With 25 frames, for example, a frame lasts 75000 / 25 = 3000 ms. One call takes at most one
    // frame, however late it comes.
    const int period = levelSeconds * 1000 / frames;
    if (now - clockLastStep > period) {
        levelClock.advance();
        clockLastStep = now;
        // Halfway, which is frame 13 of 25. Standing inside the step, the voice starts once and
        // not on every pass of run.
        if (levelClock.currentFrame() == frames - frames / 2) {
            voiceName.format("vo4jSH_0%2.2d", gameRand() % 2 + 5);
            playVO(voiceName.chars());
        }
    }
}

void DoorTransport::showAllDoors()
{
    for (const std::unique_ptr<DoorTransportDoor>& door : doors) {
        door->picture.visible = true;
        door->highlight.visible = false;
    }
}

// Takes position and depth from the door's picture, even while the highlight stands in for it.
// Another door that held this flag is not told; handleClick clears that one.
void DoorTransport::putFlagOn(DoorTransportFlag* flag, DoorTransportDoor* door)
{
    flag->doorPicture.x = door->picture.x;
    flag->doorPicture.y = door->picture.y;
    flag->doorPicture.setDepth(door->picture.depth - 100);
    flag->doorPicture.visible = true;
    door->placedFlag = flag;
}

// Tries the done button, the wall cards, the flags on doors and then the doors themselves. A
// placed flag lies at its door's position, so it has to get the click before the door does.
void DoorTransport::handleClick()
{
    const int px = Ombrel::mouseX;
    const int py = Ombrel::mouseY;
    if (doneButton.hitTest(px, py) && allDoorsFilled()) {
        checkAnswer();
    }
    for (const std::unique_ptr<DoorTransportFlag>& flag : flags) {
        if (!flag->card.visible || !flag->card.hitTest(px, py)) {
            continue;
        }
        if (selectedDoor != nullptr) {
            if (selectedDoor->placedFlag != nullptr) {
                returnFlag(selectedDoor->placedFlag);
            }
            flag->card.visible = false;
            putFlagOn(flag.get(), selectedDoor);
            lastPlacedFlag = flag.get();
            selectedDoor->highlight.visible = false;
            selectedDoor->picture.visible = true;
            selectedDoor = nullptr;
        } else {
            playVO("vo4jSH_003");
        }
    }
    bool moved = false;
    for (const std::unique_ptr<DoorTransportDoor>& d : doors) {
        if (selectedDoor == nullptr) {
            break;
        }
        DoorTransportFlag* flag = d->placedFlag;
        if (flag == nullptr || !flag->doorPicture.hitTest(px, py)) {
            continue;
        }
        // A click on the selected door's own flag moves nothing. It drops the selection and, as
        // moved stays false, goes on to the loop below, where the door can be selected again.
        if (d.get() != selectedDoor) {
            if (selectedDoor->placedFlag != nullptr) {
                returnFlag(selectedDoor->placedFlag);
            }
            putFlagOn(flag, selectedDoor);
            d->placedFlag = nullptr;
            moved = true;
        }
        selectedDoor->highlight.visible = false;
        selectedDoor->picture.visible = true;
        selectedDoor = nullptr;
    }
    // After a move the same click must not select the door under the flag.
    if (!inputReady || moved) {
        return;
    }
    for (const std::unique_ptr<DoorTransportDoor>& door : doors) {
        if (!door->picture.hitTest(px, py)) {
            continue;
        }
        // The first door click starts the level clock; tickTimer counts from here.
        clockStarted = true;
        showAllDoors();
        selectedDoor = door.get();
        door->highlight.visible = true;
        door->picture.visible = false;
        door->playVoice();
    }
}

void DoorTransport::onNotify(Ombrel::Service* sender)
{
    if (sender == &mouse && Ombrel::mouseDown) {
        handleClick();
    }
}

// The doors leave on the far side, placed flags with them, under the red light.
Ombrel::TaskBody DoorTransport::slideOut()
{
    slideSound.play();
    inputReady = false;
    // The opening slide left the offset at or past the width, and without this the first step
    // would end the slide.
    slideOffset = 0;
    greenLight.visible = false;
    redLight.visible = true;
    while (closeDoorsStep()) {
        redLight.advance();
        co_await sleep(50);
    }
}

Ombrel::TaskBody DoorTransport::run()
{
    co_await sleep(1);
    for (;;) {
        startMusicOnce();
        if (!levelFound) {
            // Past the last level in the data: the route of a level played on.
            nextLevel();
            co_await sleep(50);
            continue;
        }
        if (level16Pending) {
            mouse.deactivate();
            playVO("vo4jSI_007");
            co_await waitForVoice(200);
            playVO("vo4jSI_008");
            co_await waitForVoice(200);
            level16Heard[playerGrumkinIndex()] = 1;
            level16Pending = false;
            mouse.activate();
        }
        if (!doorsOpen) {
            waitSound.play();
            while (waitSound.isPlaying()) {
                co_await sleep(100);
            }
            slideSound.play();
            inputReady = false;
            while (openDoorsStep()) {
                redLight.advance();
                co_await sleep(50);
            }
            redLight.visible = false;
            greenLight.visible = true;
            arrivedSound.play();
            inputReady = true;
            doorsOpen = true;
        }
        tickTimer();
        const int clockFrames = levelClock.frameCount();
        // The last frame means time is up. This is looked at before solved, so an answer given as
        // late as that no longer wins.
        if (clockFrames > 0 && levelClock.currentFrame() == clockFrames - 1) {
            voiceName.format("vo4jSC_0%2.2d", gameRand() % 3 + 6);
            playVO(voiceName.chars());
            mouse.deactivate();
            co_await slideOut();
            co_await waitForVoice(200);
            nextLevel();
        } else {
            if (doneButton.visible) {
                co_await sleep(100);
                doneButton.visible = false;
            }
            if (solved) {
                // Taken once: a level is completed once even when no next level starts.
                solved = false;
                completeLevel();
                // A level without doors has no flag to thank for.
                if (lastPlacedFlag != nullptr) {
                    voiceName.format("vo4jCT_1%2.2d", lastPlacedFlag->number);
                    playVO(voiceName.chars());
                }
                rightSound.play();
                co_await slideOut();
                co_await waitForVoice(100);
                playVO("vo4jSD_001");
                co_await waitForVoice(100);
                co_await announceCards();
                if (finalLevelCompleted) {
                    playVO("vo4jSW_001");
                    co_await waitForVoice(200);
                    Ombrel::goToScene("LevelScreen");
                } else {
                    nextLevel();
                }
            } else if (!allDoorsFilled()) {
                // Restarted on each pass while a door is empty, so the 5 seconds begin when the
                // last one is filled.
                hintTimer.restart();
            } else if (hintTimer.elapsedMs() > hintRepeatMs) {
                playVO("vo4jSH_002");
                hintTimer.restart();
            }
        }
        co_await sleep(50);
    }
}

bool DoorTransport::hasLevel() { return loadLevel(); }
