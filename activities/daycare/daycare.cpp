/*
 * Plays a level in which babies are handed toys until their moods meet the goal. Mouse events
 * arrive in onNotify(), and handleClick() picks things up or puts them down, with
 * Ombrel::cursorGraphic telling whether something is being carried. The first toy picked up calls
 * startPlay(), which sets the babies and timers going. From then on run() checks about every 50 ms
 * for the ways to lose and then for the goal. A carried picture belongs to a toy or the diaper, so
 * the cursor must be given back before those are deleted.
 */
#include "activities/daycare/daycare.h"

#include "engine/core/debug.h"
#include "engine/core/scene.h"
#include "engine/core/stage.h"
#include "engine/graphics/frame.h"
#include "engine/input/input_events.h"
#include "engine/kestrum/random.h"
#include "game/game_state.h"
#include "game/player_profile.h"

#include <algorithm>
#include <cstdio>

DayCare dayCare;

namespace {

constexpr int idleHintMs = 27000;
constexpr int pimUnhappyMs = 5000;
constexpr int diaperStinkMs = 15000;

// Level data the day care cannot play stop the program naming them.
void readOrRefuse(Kestrum::Node* topic, DayCareLevelData& data)
{
    Kestrum::String error;
    if (!readDayCareLevel(topic, data, error)) {
        Ombrel::fatal("%s", error.chars());
    }
}

} // namespace

DayCare::DayCare() : ActivityScene("DayCare", "bg4b_100")
{
    // The order counts: toy k of the level data stands at slot k, so a shelf can hold twelve toys
    // at most.
    static const char* const slotNames[] = {"ly4bTA_000", "ly4bTB_000", "ly4bTC_000", "ly4bTD_000",
                                            "ly4bTE_000", "ly4bTF_000", "ly4bTG_000", "ly4bTH_000",
                                            "ly4bTJ_000", "ly4bTK_000", "ly4bTL_000", "ly4bTM_000"};
    for (const char* slot : slotNames) {
        shelfSlots.push_back(std::make_unique<Ombrel::Image>(slot));
    }
    for (int n = 1; n <= dayCareBabyCount; ++n) {
        char place[16];
        // The picture numbers start at 1 and the list at 0, so place 0 is "bg4bTg_001". A baby's
        // nameIndex counts from 0 as well.
        std::snprintf(place, sizeof place, "bg4bTg_0%2.2d", n);
        babyPlaces.push_back(std::make_unique<Ombrel::Image>(place));
    }
}

DayCare::~DayCare() = default;

void DayCare::addGraphics()
{
    Ombrel::Layer* layer = screen.layer(0);
    for (const std::unique_ptr<Ombrel::Image>& place : babyPlaces) {
        layer->add(place.get());
    }
    for (const std::unique_ptr<Ombrel::Image>& slot : shelfSlots) {
        layer->add(slot.get());
    }
    layer->add(&shelfArea);
    layer->add(&clockAnimation);
}

void DayCare::begin()
{
    for (std::size_t i = 0; i < babyPlaces.size(); ++i) {
        babyPlaces[i]->visible = false;
        // The places stay hidden and just lend their position and depth; a toy given to a baby
        // takes both from here.
        babyPlaces[i]->setDepth(50 * static_cast<int>(i + 1));
    }
    for (const std::unique_ptr<Ombrel::Image>& slot : shelfSlots) {
        slot->visible = false;
    }
    shelfArea.visible = false;
    shelfArea.setDepth(1000);
    clockAnimation.setFrame(0);
    clockAnimation.setDepth(-750);
    // Refused before the level builds anything: nothing half-built is left behind.
    if (Kestrum::Node* topic = findDayCareLevel(currentLevel()); topic != nullptr) {
        // Read merely to test it; loadLevel() reads the topic again for its own use.
        DayCareLevelData check;
        readOrRefuse(topic, check);
    }
    diaper = std::make_unique<ShelfItem>(&screen);
    if (!loadLevel()) {
        Ombrel::debugPrint("DayCareData has no level %d to build", currentLevel());
    }
    for (const std::unique_ptr<Baby>& baby : babies) {
        baby->show();
    }
    const int frames = clockAnimation.frameCount();
    // The level's time is spread over the clock's frames: 120000 ms and 24 frames give 5000 ms a
    // frame. Without frames the division is avoided, and run() does not end the level by the
    // clock.
    clockStepMs = frames > 0 ? timeForLevelMs / frames : timeForLevelMs;
    playing = stopped = instructionPlayed = refusalVoicePlayed = hintPlayed = draggingToy = 0;
    inputEnabled = 1;
    idleTimer.restart();
    // Held at 0 until the first pick-up: a level starts with no stink and no unhappy Pim behind it.
    diaperStinkTimer.stop();
    pimUnhappyTimer.stop();
    lightsSound.load();
    activate();
}

void DayCare::giveCursorBack()
{
    // Half the size to the left and up puts the cursor's centre on the mouse position: a width of
    // 32 gives an offset of -16.
    Ombrel::cursorGraphic = &cursor;
    Ombrel::cursorOffsetX = -(cursor.width / 2);
    Ombrel::cursorOffsetY = -(cursor.height / 2);
}

void DayCare::end()
{
    // The cursor first: a toy or the diaper on it is deleted below.
    giveCursorBack();
    for (const std::unique_ptr<Baby>& baby : babies) {
        baby->hide();
    }
    babies.clear();
    toys.clear();
    diaper.reset();
    goal.clear();
    moodSound.unload();
    lightsSound.unload();
    Ombrel::finishAllTasks();
    deactivate();
    resetWait();
}

bool DayCare::hasLevel() { return findDayCareLevel(currentLevel()) != nullptr; }

bool DayCare::loadLevel()
{
    Kestrum::Node* topic = findDayCareLevel(currentLevel());
    if (topic == nullptr) {
        return false;
    }
    DayCareLevelData data;
    readOrRefuse(topic, data);
    // Set before the poster is built, because buildGoalPoster() reads the goal.
    goal = data.goal;
    buildGoalPoster();
    timeForLevelMs = data.timeForLevelMs;
    diaperProblems = data.diaperProblems;
    for (std::size_t k = 0; k < data.toyshelf.size(); ++k) {
        auto* toy =
            toys.emplace_back(std::make_unique<ShelfToy>(&screen, data.toyshelf[k].c_str(), static_cast<int>(k))).get();
        toy->setPosition(shelfSlots[k]->x, shelfSlots[k]->y);
    }
    // These are borrowed pointers; babyPlaces goes on owning the pictures, and it outlasts the
    // babies, which end() deletes.
    std::vector<Ombrel::Image*> places;
    for (const std::unique_ptr<Ombrel::Image>& place : babyPlaces) {
        places.push_back(place.get());
    }
    for (const DayCareBabyData& baby : data.babies) {
        babies.push_back(std::make_unique<Baby>(&screen, baby, places, this, data.changesAfterToy));
    }
    return true;
}

void DayCare::buildGoalPoster()
{
    auto names = [this](const char* mood) { return std::find(goal.begin(), goal.end(), mood) != goal.end(); };
    goalHappy = names("happy");
    goalContent = names("content");
    goalSleeping = names("sleeping");
    // A goal without a poster of its own leaves the name set before.
    if (const char* poster = goalPosterName(goalHappy, goalContent, goalSleeping); poster != nullptr) {
        goalPoster.setName(poster);
    }
    // The poster stays on the layer between levels, so it is added just once.
    if (!posterAttached) {
        screen.layer(0)->add(&goalPoster);
        posterAttached = 1;
    }
    goalPoster.load();
}

void DayCare::startPlay()
{
    for (const std::unique_ptr<Baby>& baby : babies) {
        baby->activate();
    }
    // The clock timer is not set back to 0 here, so steps are measured from its present reading.
    lastClockStepMs = clockTimer.elapsedMs();
    diaperClock = static_cast<unsigned>(Ombrel::frameTime());
    // The first dirty diaper is due after 25 to 34 seconds: a draw ending in 7 gives 32000 ms.
    diaperInterval = (gameRand() % 10 + 25) * 1000;
    // Sets running the two timers that begin() stopped.
    diaperStinkTimer.setRate(1.0f);
    pimUnhappyTimer.setRate(1.0f);
    clockTimer.setRate(1.0f);
    playing = 1;
}

void DayCare::stopPlay()
{
    // Input, babies and new dirty diapers are all halted, so the result cannot change while the
    // closing voice is playing.
    inputEnabled = 0;
    stopped = 1;
    for (const std::unique_ptr<Baby>& baby : babies) {
        baby->pause();
    }
}

bool DayCare::anyDirtyDiaper() const
{
    return std::any_of(babies.begin(), babies.end(),
                       [](const std::unique_ptr<Baby>& b) { return b->mood.compare("dirtydiaper") == 0; });
}

bool DayCare::allUnhappy() const
{
    // This is true of an empty list. A level that built no babies built no toys either, so play
    // does not start and run() does not ask.
    return std::all_of(babies.begin(), babies.end(),
                       [](const std::unique_ptr<Baby>& b) { return b->mood.compare("unhappy") == 0; });
}

bool DayCare::pimUnhappy() const
{
    return std::any_of(babies.begin(), babies.end(),
                       [](const std::unique_ptr<Baby>& b) { return b->isPim() && b->mood.compare("unhappy") == 0; });
}

bool DayCare::goalReached() const
{
    // Each baby needs a mood from the goal list, but not every mood listed has to occur: with
    // happy and sleeping as the goal, babies who are all happy win.
    return std::all_of(babies.begin(), babies.end(), [this](const std::unique_ptr<Baby>& b) {
        return std::find(goal.begin(), goal.end(), std::string(b->mood.chars())) != goal.end();
    });
}

void DayCare::makeRandomDiaperDirty()
{
    // The level data give dirty diapers only with a baby other than Pim.
    if (std::none_of(babies.begin(), babies.end(), [](const std::unique_ptr<Baby>& b) { return !b->isPim(); })) {
        return;
    }
    // Draws again while the choice falls on Pim. The test above makes sure there is another baby,
    // without whom the loop would not end.
    for (;;) {
        Baby* baby = babies[static_cast<std::size_t>(gameRand()) % babies.size()].get();
        if (!baby->isPim()) {
            baby->makeDirty();
            return;
        }
    }
}

void DayCare::updateHover()
{
    for (const std::unique_ptr<ShelfToy>& toy : toys) {
        toy->hover(Ombrel::mouseX, Ombrel::mouseY);
    }
    if (diaper != nullptr) {
        diaper->hover(Ombrel::mouseX, Ombrel::mouseY);
    }
}

void DayCare::handleClick()
{
    const int px = Ombrel::mouseX;
    const int py = Ombrel::mouseY;
    // Something other than the normal cursor means the player is carrying a toy or the diaper.
    // Such a click can put it down but picks nothing up, hence the return at the end of this
    // block.
    if (Ombrel::cursorGraphic != &cursor) {
        for (std::size_t i = 0; i < babies.size(); ++i) {
            Baby* baby = babies[i].get();
            if (!baby->hitTest(px, py)) {
                continue;
            }
            idleTimer.zero();
            if (draggingToy) {
                ShelfToy* toy = toys[static_cast<std::size_t>(draggedToy)].get();
                baby->giveToy(toy->name.chars());
                // The toy held so far goes back to the shelf before heldToySlot is overwritten, or
                // its number would be lost.
                if (baby->holdsToy()) {
                    toys[static_cast<std::size_t>(baby->heldToySlot)]->returnToShelf();
                }
                baby->heldToySlot = draggedToy;
                draggingToy = 0;
                const Ombrel::Image* place = babyPlaces[static_cast<std::size_t>(baby->nameIndex)].get();
                // The picture left the layer when it was picked up, so it has to be added again
                // before it can be shown at the baby's place.
                screen.layer(0)->add(&toy->heldPicture);
                toy->heldPicture.x = place->x;
                toy->heldPicture.y = place->y;
                toy->heldPicture.setDepth(place->depth);
                toy->given = 1;
                // The toy's holder and the baby's heldToySlot point at each other and must change
                // together; picking the toy up again clears both.
                toy->holder = static_cast<int>(i);
            } else if (diaper != nullptr && Ombrel::cursorGraphic == &diaper->heldPicture) {
                diaper->heldPicture.visible = false;
                baby->changeDiaper();
            }
            // The exit buttons are off while something is carried and come back when it is put
            // down.
            setExitButtonsEnabled(1);
            giveCursorBack();
            break;
        }
        // A toy just given has cleared draggingToy and does not come here. The diaper cannot be
        // put back this way; it stays on the cursor until a baby is clicked.
        if (draggingToy && Ombrel::cursorGraphic != &cursor && shelfArea.hitTest(px, py)) {
            setExitButtonsEnabled(1);
            toys[static_cast<std::size_t>(draggedToy)]->returnToShelf();
            draggingToy = 0;
            giveCursorBack();
        }
        return;
    }
    for (std::size_t k = 0; k < toys.size(); ++k) {
        ShelfToy* toy = toys[k].get();
        if (!toy->pickUp(px, py)) {
            continue;
        }
        setExitButtonsEnabled(0);
        // The idle voice in run() now changes to the second hint, as the player has found out how
        // to take a toy.
        hintPlayed = 1;
        idleTimer.zero();
        // The toy may come from a baby rather than the shelf, and then both sides of the link are
        // undone.
        if (toy->holder >= 0) {
            babies[static_cast<std::size_t>(toy->holder)]->heldToySlot = -1;
            toy->holder = -1;
        }
        toy->heldPicture.x = px;
        toy->heldPicture.y = py;
        Ombrel::cursorOffsetX = 0;
        Ombrel::cursorOffsetY = 0;
        // Taken off the layer because the cursor shows it from here on.
        toy->heldPicture.detach();
        Ombrel::cursorGraphic = &toy->heldPicture;
        draggingToy = 1;
        draggedToy = static_cast<int>(k);
        // The level's clock waits for the first toy, so the player can look round without losing
        // time.
        if (!playing) {
            startPlay();
        }
        break;
    }
    // Taking the diaper does not start play, unlike taking a toy.
    if (diaper != nullptr && diaper->grab(px, py)) {
        setExitButtonsEnabled(0);
        idleTimer.zero();
        diaper->heldPicture.x = px;
        diaper->heldPicture.y = py;
        diaper->heldPicture.detach();
        Ombrel::cursorGraphic = &diaper->heldPicture;
        Ombrel::cursorOffsetX = 0;
        Ombrel::cursorOffsetY = 0;
    }
}

void DayCare::playMoodSound(const Baby* baby)
{
    // Pim's names have no place for a number, so the number drawn goes unused and his sound for a
    // mood is the same each time.
    const bool pim = baby->isPim();
    if (baby->mood.compare("content") == 0) {
        voiceName.format(pim ? "fx4bB1_003" : "fx4bB1_0%2.2d", gameRand() % 2 + 1);
    } else if (baby->mood.compare("happy") == 0) {
        voiceName.format(pim ? "fx4bB2_003" : "fx4bB2_0%2.2d", gameRand() % 2 + 1);
    } else if (baby->mood.compare("unhappy") == 0) {
        voiceName.format("vo4bSU_0%2.2d", gameRand() % 2 + 1);
        // Played before voiceName is used again for the sound that goes with it.
        playVO(voiceName.chars());
        voiceName.format(pim ? "fx4bB3_003" : "fx4bB3_0%2.2d", gameRand() % 2 + 1);
    } else if (baby->mood.compare("sleeping") == 0) {
        voiceName.format(pim ? "fx4bB4_004" : "fx4bB4_0%2.2d", gameRand() % 3 + 1);
    } else {
        // Other moods, such as "dirtydiaper", change the picture without a sound.
        return;
    }
    // One sound object serves the moods in turn, so the old sound is unloaded before the name
    // changes.
    moodSound.unload();
    moodSound.setName(voiceName.chars());
    moodSound.load();
    moodSound.play();
}

void DayCare::onNotify(Ombrel::Service* sender)
{
    if (sender == &mouse) {
        if (!inputEnabled) {
            return;
        }
        if (Ombrel::mouseMoved) {
            updateHover();
        } else if (Ombrel::mouseDown) {
            handleClick();
        }
        return;
    }
    for (const std::unique_ptr<Baby>& baby : babies) {
        if (sender != baby.get()) {
            continue;
        }
        if (baby->notifyCode == Baby::toyRefused) {
            // Spoken once a level, however many toys are refused; begin() clears the flag.
            if (!refusalVoicePlayed) {
                voiceName.format("vo4bSH_0%2.2d", gameRand() % 3 + 3);
                playVO(voiceName.chars());
                refusalVoicePlayed = 1;
            }
        } else if (baby->notifyCode == Baby::pictureChanged) {
            playMoodSound(baby.get());
        }
        return;
    }
}

Ombrel::TaskBody DayCare::levelLost(int choices, int first)
{
    // Draws a voice from first to first + choices - 1: 3 and 6 give numbers 6 to 8, 2 and 14 give
    // 14 or 15. The ranges used in run() do not overlap, so each kind of loss has its own voices.
    voiceName.format("vo4bSC_0%2.2d", gameRand() % choices + first);
    playVO(voiceName.chars());
    co_await waitForVoice();
    nextLevel();
}

Ombrel::TaskBody DayCare::run()
{
    co_await sleep(1);
    for (;;) {
        startMusicOnce();
        // The timer goes back to 0 when something is picked up or given to a baby, so the hint
        // comes after 27 seconds without either.
        if (idleTimer.elapsedMs() > idleHintMs) {
            playVO(hintPlayed ? "vo4bSH_002" : "vo4bSH_001");
            hintPlayed = 1;
            idleTimer.zero();
        }
        if (!instructionPlayed) {
            if (const char* voice = dayCareInstructionVoice(currentLevel()); voice != nullptr) {
                playVO(voice);
            }
            instructionPlayed = 1;
        }
        if (playing) {
            // Setting the timer to 0 on each pass without a dirty diaper makes it measure unbroken
            // time. The same holds for Pim below: 4 seconds unhappy, then content, and the 5
            // seconds start afresh.
            if (!anyDirtyDiaper()) {
                diaperStinkTimer.zero();
            }
            if (!pimUnhappy()) {
                pimUnhappyTimer.zero();
            }
            const unsigned now = static_cast<unsigned>(Ombrel::frameTime());
            if (now - diaperClock > static_cast<unsigned>(diaperInterval) && diaperProblems != 0 && !stopped) {
                makeRandomDiaperDirty();
                // Counted down even if makeRandomDiaperDirty() found no baby but Pim.
                --diaperProblems;
                // Later diapers follow sooner than the first, after 10 to 19 seconds.
                diaperInterval = (gameRand() % 10 + 10) * 1000;
                diaperClock = now;
            }
            if (clockTimer.elapsedMs() - lastClockStepMs > clockStepMs) {
                clockAnimation.advance();
                lastClockStepMs = clockTimer.elapsedMs();
            }
            const int frames = clockAnimation.frameCount();
            // The time is up when the last frame appears, not when it has run out: 24 frames of
            // 5000 ms end the level after 23 steps, about 115 seconds.
            if (frames > 0 && clockAnimation.currentFrame() == frames - 1) {
                stopPlay();
                clockAnimation.setFrame(0);
                co_await levelLost(3, 6);
            }
            if (pimUnhappyTimer.elapsedMs() > pimUnhappyMs) {
                stopPlay();
                lightsSound.play();
                co_await levelLost(2, 14);
            }
            if (diaperStinkTimer.elapsedMs() > diaperStinkMs) {
                stopPlay();
                // One diaper left too long upsets all the babies before the level is lost.
                for (const std::unique_ptr<Baby>& baby : babies) {
                    baby->makeUnhappy();
                }
                co_await levelLost(2, 12);
            }
            if (allUnhappy()) {
                stopPlay();
                co_await levelLost(3, 9);
            }
            // Tested after the losses, so a loss found on the same pass is dealt with first.
            if (goalReached()) {
                stopPlay();
                completeLevel();
                voiceName.format("vo4bSC_0%2.2d", gameRand() % 5 + 1);
                playVO(voiceName.chars());
                co_await waitForVoice();
                co_await announceCards();
                if (finalLevelCompleted) {
                    playVO("vo4bSW_001");
                    co_await waitForVoice();
                    Ombrel::goToScene("LevelScreen");
                } else {
                    nextLevel();
                }
            }
        }
        co_await sleep(50);
    }
}
