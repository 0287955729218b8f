/*
 * Runs a game in which the player steps a hero between moving doors to find Pim before Skarle
 * does. begin reads the level, builds the rails and doors, then makes the hero and, on some
 * levels, Skarle, who are given the same tracks. They report through onNotify, which plays voices,
 * counts bubbles and sets won or lost; the run task polls these flags about every 50 ms and ends
 * the level, because the ending has to wait for voices. end shuts doors and actors down before
 * destroying them, unless the engine's lists are frozen, when tearDown gives up their ownership
 * instead.
 */
#include "activities/doorvault/door_vault.h"

#include "engine/core/debug.h"
#include "engine/core/scene.h"
#include "engine/core/stage.h"
#include "engine/files/database.h"
#include "engine/input/input_events.h"
#include "engine/kestrum/node.h"
#include "engine/kestrum/random.h"
#include "game/game_state.h"
#include "game/retained.h"

#include <platform/keys.h>

DoorVault doorVault;

namespace {

constexpr int passMs = 50;
constexpr int buttonUpMs = 500;
constexpr int catcherAfterMs = 60000;
constexpr int idleHintMs = 30000;
constexpr int catcherStep = 10;
constexpr int catcherDepth = -100;

// Loads a graphic on a layer; a depth taken from its picture takes its place.
void loadOnLayer(Ombrel::Layer* layer, Ombrel::Graphic& graphic)
{
    layer->add(&graphic);
    graphic.load();
    graphic.setDepth(graphic.depth);
}

} // namespace

DoorVault::DoorVault() : ActivityScene("DoorVault", "bg4e_100") {}

void DoorVault::init()
{
    // A run starts without a level before it, also after the engine was reset.
    level_ = VaultLevelData{};
    ActivityScene::init();
}

DoorVault::~DoorVault()
{
    // Frozen engine lists still refer to the rails, doors and actors, so their ownership is
    // dropped here; otherwise the members are destroyed in the normal way.
    if (engineListsFrozen()) {
        tearDown();
    }
}

void DoorVault::addGraphics()
{
    // Loaded with the screen as the scene is entered.
    Ombrel::Layer* layer = screen.layer(0);
    layer->add(&catcherArm);
    layer->add(&catcherHead);
}

bool DoorVault::hasLevel() { return findVaultLevel(currentLevel()) != nullptr; }

bool DoorVault::loadLevel()
{
    Kestrum::Node* topic = findVaultLevel(currentLevel());
    if (topic == nullptr) {
        return false;
    }
    // Read over the level before: Speed and the sock time carry over.
    Kestrum::String error;
    if (!readVaultLevel(topic, level_, error)) {
        Ombrel::fatal("%s", error.chars());
    }
    bubblesLeft = level_.bubbleCount;
    // Rails come before doors, whose y is taken from their rail, and pimDoor names a door that
    // must exist by then.
    buildBackdrop();
    buildDoors();
    vaultDoorAt(tracks, level_.pimDoor).placePim();
    return true;
}

void DoorVault::buildBackdrop()
{
    const int trackCount = static_cast<int>(level_.tracks.size());
    backdrop.setName(vaultBackdropName(trackCount));
    for (int i = 0; i < trackCount; ++i) {
        rails.push_back(std::make_unique<Ombrel::Image>(vaultRailName(trackCount, i).chars()));
    }
    Ombrel::Layer* layer = screen.layer(0);
    loadOnLayer(layer, backdrop);
    loadOnLayer(layer, button);
    for (std::unique_ptr<Ombrel::Image>& rail : rails) {
        loadOnLayer(layer, *rail);
    }
}

void DoorVault::buildDoors()
{
    const VaultLevelData& data = level_;
    const int w = vaultScreenWidth(&screen);
    for (std::size_t i = 0; i < data.tracks.size(); ++i) {
        const std::vector<VaultDoorEntry>& entries = data.tracks[i];
        // Track i runs along rail i; its doors start at vaultFirstDoorX and stand an even spacing
        // apart.
        VaultTrack& track = tracks.emplace_back();
        const int n = static_cast<int>(entries.size());
        const int spacing = vaultDoorSpacing(w, n);
        int x = vaultFirstDoorX(w, n);
        const int direction = vaultTrackDirection(static_cast<int>(i));
        for (const VaultDoorEntry& entry : entries) {
            auto door = std::make_unique<VaultDoor>(entry.kind, &screen, direction, data.trackSpeed, entry.link, this,
                                                    data.seePim, data.seeBubbles);
            door->setPosition(x, rails[i]->y + door->picture().height / 2);
            track.push_back(std::move(door));
            x += spacing;
        }
    }
}

void DoorVault::begin()
{
    wasOnPimTrack = false;
    lost = won = catcherUsed = catcherDescending = catcherRising = false;
    if (!loadLevel()) {
        // The player records name a level the data do not hold (or there are none).
        Ombrel::Database* data = Ombrel::Database::open("DoorVaultData", "dat");
        // An empty data root tells a missing or empty file from a file that merely lacks this
        // level.
        if (data->topic(nullptr)->firstChild == nullptr) {
            Ombrel::fatal("%s Level%d: the file is missing or holds no levels", vaultDataFile, currentLevel());
        }
        Ombrel::fatal("%s Level%d: no such level", vaultDataFile, currentLevel());
    }
    skarle.reset();
    hero = std::make_unique<VaultHobbinax>(&screen, tracks, level_.trackSpeed, rails, level_.sockTime);
    hero->setClient(this);
    // Levels with skarleLevel 0 have no Skarle, so code that uses the pointer must have tested it
    // first.
    if (level_.skarleLevel != 0) {
        skarle = std::make_unique<VaultSkarle>(&screen, tracks, level_.skarleReturns, level_.skarleLevel,
                                               level_.pimDoor);
        skarle->setClient(this);
    }
    sock = nullptr;
    sockClock = static_cast<unsigned>(Ombrel::frameTime());
    sockAllowed = true;

    const int h = vaultScreenHeight(&screen);
    catcherArm.visible = false;
    // Parks the catcher just above the screen, whose top edge is y = -h / 2. With h 480 and an arm
    // 300 high the arm's centre is at -390 and its lower edge at -240; a head 40 high hangs below
    // it at -220.
    catcherArm.y = -(catcherArm.height / 2) - h / 2;
    catcherArm.setDepth(catcherDepth);
    catcherHead.setFrame(0);
    catcherHead.visible = false;
    catcherHead.y = catcherHead.height / 2 + catcherArm.height / 2 + catcherArm.y;
    catcherHead.setDepth(catcherDepth);

    idleTimer.restart();
    spaceTimer.restart();
    arrowTimer.restart();
    giggleTimer.restart();
    // 10 to 14 seconds, drawn anew after each giggle.
    giggleInterval = (gameRand() % 5 + 10) * 1000;
    sockTimeoutSound.load();
    catcherSound.load();
    sockThrowSound.load();
    keyboard.activate();
    activate();
}

void DoorVault::tearDown()
{
    // Left to the ending program: the frozen lists still name them.
    for (std::unique_ptr<Ombrel::Image>& rail : rails) {
        static_cast<void>(rail.release());
    }
    // The pointers are empty by now, so this destroys nothing.
    rails.clear();
    for (VaultTrack& track : tracks) {
        for (std::unique_ptr<VaultDoor>& door : track) {
            static_cast<void>(door.release());
        }
    }
    tracks.clear();
    static_cast<void>(skarle.release());
    static_cast<void>(hero.release());
    sock = nullptr;
}

void DoorVault::end()
{
    backdrop.detach();
    button.detach();
    if (engineListsFrozen()) {
        tearDown();
        return;
    }
    // Their archive is let go as the scene is left.
    backdrop.unload();
    button.unload();
    rails.clear();
    for (VaultTrack& track : tracks) {
        for (std::unique_ptr<VaultDoor>& door : track) {
            door->shutDown();
        }
    }
    tracks.clear();
    if (skarle) {
        skarle->shutDown();
        skarle.reset();
    }
    if (hero) {
        hero->shutDown();
        hero.reset();
    }
    Ombrel::finishAllTasks();
    sock = nullptr;
    sockTimeoutSound.unload();
    catcherSound.unload();
    sockThrowSound.unload();
    giggleSound.unload();
    deactivate();
    resetWait();
    Ombrel::finishAllTasks();
}

void DoorVault::freezeDoors()
{
    for (VaultTrack& track : tracks) {
        for (std::unique_ptr<VaultDoor>& door : track) {
            door->freeze();
        }
    }
}

// Only asks the sock to stop: the pointer stays set until the sock's notice reaches onNotify.
void DoorVault::stopSock()
{
    if (sock != nullptr) {
        sock->requestStop();
    }
}

// Both flags are cleared first, so that a win or loss already noted is not taken up again. The
// caller waits for this task, which keeps voice and done valid while it runs; done then skips the
// later checks of that pass.
Ombrel::TaskBody DoorVault::levelLost(const char* voice, bool& done)
{
    won = lost = false;
    keyboard.deactivate();
    stopSock();
    playVO(voice);
    co_await waitForVoice(200);
    nextLevel();
    done = true;
}

Ombrel::TaskBody DoorVault::levelWon(bool& done)
{
    // Taken once: a level won while an exit is under way is not completed again.
    won = lost = false;
    completeLevel();
    // Sock clock, keys, doors, sock and Skarle are stopped before the voices, so that the game
    // does not play on under them.
    hero->stopCountingSock();
    keyboard.deactivate();
    freezeDoors();
    stopSock();
    if (skarle) {
        skarle->halt();
        skarle->leaveForGood();
    }
    playVO("fx4eBK_001");
    co_await waitForVoice(200);
    const int r = gameRand() % 5 + 1;
    if (r <= 4) {
        voiceName.format("vo4eAF_0%2.2d", r);
        playVO(voiceName.chars());
    } else {
        playVO("vo4eMF_001");
    }
    co_await waitForVoice(200);
    co_await announceCards();
    if (finalLevelCompleted) {
        playVO("vo4eAC_001");
        co_await waitForVoice(200);
        playVO("vo4eMC_001");
        co_await waitForVoice(200);
        Ombrel::goToScene("LevelScreen");
    } else {
        nextLevel();
    }
    done = true;
}

// Polls the game about every 50 ms. The checks run in a fixed order, and done, set by whichever
// ends the level, skips those after it. A loss is tested before a win and clears both flags, so it
// prevails when the two fall in one pass.
Ombrel::TaskBody DoorVault::run()
{
    co_await sleep(1);
    for (;;) {
        bool done = false;
        startMusicOnce();
        stepCatcher();
        idleHints();
        giggle();
        if (level_.multiTrackBubbles && !multiTrackHintPlayed) {
            multiTrackHintPlayed = true;
            playVO("vo4eAI_002");
        }
        // The pressed button springs back half a second after pressButton started its timer.
        if (buttonTimer.elapsedMs() > buttonUpMs) {
            button.setFrame(0);
            buttonTimer.stop();
        }
        // One sock at a time. The unsigned difference stays right when the time count wraps
        // around.
        if (level_.sockLanes != 0 && sockAllowed &&
            static_cast<unsigned>(Ombrel::frameTime()) - sockClock > static_cast<unsigned>(sockInterval)) {
            sock = new VaultSock(&screen, hero.get(), skarle.get(), level_.sockLanes);
            sock->setClient(this);
            sockAllowed = false;
        }
        // Only a sock carried counts: the hero zeroes his sock clock in his own
        // step, which may come after this one in a frame.
        if (hero && hero->carriesSock() && hero->sockTime() > level_.sockTime) {
            hero->stopCountingSock();
            keyboard.deactivate();
            sockTimeoutSound.play();
            while (sockTimeoutSound.isPlaying()) {
                co_await sleep(100);
            }
            nextLevel();
            done = true;
        }
        // The catcher also comes without the button once Skarle's sock time passes a minute.
        if (!done && skarle && skarle->sockTime() > catcherAfterMs) {
            dropCatcher();
        }
        if (!done && skarle && hero && skarle->isPresent() && skarle->isVisible() &&
            hero->hitTest(skarle->x(), skarle->y()) && !hero->safeFromSkarle() && !hero->isBusy()) {
            // A carried sock pays for the meeting: it passes from the hero to Skarle and play goes
            // on. Without one the level is lost.
            if (hero->carriesSock()) {
                sockThrowSound.play();
                voiceName.format("vo4eMH_0%2.2d", gameRand() % 2 + 5);
                playVO(voiceName.chars());
                hero->metSkarle();
                hero->loseSock();
                skarle->takeSock();
            } else {
                skarle->halt();
                hero->stopCountingSock();
                co_await levelLost("vo4eAF_006", done);
            }
        }
        // The hero's top edge has passed the lower screen edge. At height 480 a hero 100 high is
        // lost once y exceeds 240 + 50 = 290.
        if (!done && hero && hero->y() - hero->height() / 2 > vaultScreenHeight(&screen) / 2) {
            hero->stopCountingSock();
            co_await levelLost("vo4eAH_010", done);
        }
        if (!done && lost) {
            freezeDoors();
            // 5 to 8 choose vo4eAF_005 to vo4eAF_008; 9 takes the other voice.
            const int r = gameRand() % 5 + 5;
            if (r == 9) {
                co_await levelLost("vo4eMF_002", done);
            } else {
                voiceName.format("vo4eAF_0%2.2d", r);
                // A copy, as voiceName is shared with the other voice calls and the task may
                // outlast its present text.
                const Kestrum::String voice(voiceName.chars());
                co_await levelLost(voice.chars(), done);
            }
        }
        if (!done && won) {
            co_await levelWon(done);
        }
        co_await sleep(passMs);
    }
}

// Takes the reports of the keyboard, the sock, the hero, the doors and Skarle. It cannot wait, so
// the end of a level is only noted in won or lost and carried out by run.
void DoorVault::onNotify(Ombrel::Service* sender)
{
    if (sender == &mouse) {
        return;
    }
    if (sender == &keyboard) {
        handleKey();
        return;
    }
    if (sock != nullptr && sender == sock) {
        // The next sock is due a full sockInterval after this one ended, not after it was thrown.
        sock = nullptr;
        sockAllowed = true;
        sockClock = static_cast<unsigned>(Ombrel::frameTime());
    }
    if (hero && sender == hero.get()) {
        switch (hero->notification()) {
        case VaultHobbinax::pimFound: won = true; break;
        case VaultHobbinax::sockCaught:
            if (bubblesLeft == 0) {
                if (skarle && skarle->isPresent()) {
                    playVO("vo4eMH_002");
                }
            } else {
                playVO("vo4eMH_001");
            }
            break;
        case VaultHobbinax::bubblePopped:
            // Hero and Skarle pop bubbles from the same count, and a different voice marks the
            // last one.
            --bubblesLeft;
            playVO(bubblesLeft == 0 ? "vo4eAH_006" : "vo4eAH_007");
            break;
        case VaultHobbinax::sockWarningLong: playVO("vo4eAH_004"); break;
        case VaultHobbinax::sockWarningShort: playVO("vo4eAH_005"); break;
        default: break;
        }
    }
    // A door's report matters only when it is the door the hero stands at, which is found by
    // comparing addresses. The test for empty tracks keeps vaultDoorAt from looking for a door
    // when there are none.
    if (hero && !tracks.empty() && sender == &vaultDoorAt(tracks, hero->standsAt())) {
        hero->fall();
    }
    if (skarle && sender == skarle.get()) {
        switch (skarle->notification()) {
        case VaultSkarle::tookSock:
            if (!catcherUsed) {
                playVO("vo4eMH_003");
            }
            break;
        case VaultSkarle::wentForBubble: playVO("vo4eMH_004"); break;
        case VaultSkarle::poppedBubble:
            --bubblesLeft;
            playVO(bubblesLeft == 0 ? "vo4eAH_006" : "vo4eAH_007");
            break;
        case VaultSkarle::reachedPim: lost = true; break;
        default: break;
        }
    }
}

void DoorVault::handleKey()
{
    // Keys are dropped, not stored, while the hero is busy or falling.
    if (!Ombrel::keyDown || !hero || hero->isBusy() || hero->isFalling()) {
        return;
    }
    switch (Ombrel::keyCode) {
    case plat::vk::Left:
        // A key resets its own hint timer and the general one, so a player who uses just the
        // arrows still gets the hint for the space key.
        arrowTimer.zero();
        idleTimer.zero();
        hero->stepLeft();
        break;
    case plat::vk::Right:
        arrowTimer.zero();
        idleTimer.zero();
        hero->stepRight();
        break;
    case plat::vk::Space:
        spaceTimer.zero();
        idleTimer.zero();
        hero->openDoor();
        break;
    case plat::vk::Shift: pressButton(); break;
    default: break;
    }
}

void DoorVault::pressButton()
{
    // The tested point lies half a hero width right of the button: for a button at 100 and a hero
    // 80 wide it is 140, and the hero has to cover that point.
    if (!hero->hitTest(button.x + hero->width() / 2, button.y)) {
        return;
    }
    hero->pushButton();
    button.advance();
    buttonTimer.restart();
    if (skarle && skarle->holdsSock() && skarle->isPresent() && !catcherUsed) {
        catcherUsed = true;
        dropCatcher();
    }
}

// Needs a Skarle; both callers test for one. The target is read once here, so the descent aims at
// a fixed spot.
void DoorVault::dropCatcher()
{
    catcherSound.play();
    skarle->halt();
    const VaultDoor& target = vaultDoorAt(tracks, skarle->standsAt());
    catcherTargetX = target.x();
    catcherTargetY = target.y();
    catcherDirection = target.trackDirection();
    // The doors move on while the arm falls 10 pixels a pass, so it aims ahead in the track's
    // direction. With width 640, a target y of 60 and speed 2 this is (320 + 60) / 10 = 38, times
    // 2 = 76 pixels.
    const int drift = (vaultScreenWidth(&screen) / 2 + catcherTargetY) / 10 * level_.trackSpeed;
    const int armX = catcherTargetX + drift * catcherDirection;
    catcherArm.x = armX;
    catcherHead.x = armX - 4;
    catcherArm.visible = true;
    catcherHead.visible = true;
    catcherHead.setFrame(0);
    catcherDescending = true;
}

// Moves the catcher by one step a pass: down to the target, then still while the head plays its
// frames, then up again. The rise begins when advance reports no further frame.
void DoorVault::stepCatcher()
{
    if (catcherDescending) {
        if (catcherHead.y < catcherTargetY + 20) {
            catcherArm.y += catcherStep;
            catcherHead.y += catcherStep;
        } else {
            playVO(gameRand() % 2 == 1 ? "vo4eAG_001" : "vo4eMH_007");
            if (skarle) {
                skarle->dropSock();
                skarle->leave();
            }
            if (!catcherHead.advance()) {
                catcherDescending = false;
                catcherRising = true;
            }
        }
    } else if (catcherRising) {
        // At width 640 the rise ends once the head's y is -320 or less.
        if (catcherHead.y > -(vaultScreenWidth(&screen) / 2)) {
            catcherArm.y -= catcherStep;
            catcherHead.y -= catcherStep;
        } else {
            catcherArm.visible = false;
            catcherHead.visible = false;
            catcherRising = false;
        }
    }
}

void DoorVault::idleHints()
{
    if (idleTimer.elapsedMs() > idleHintMs) {
        playVO("vo4eAI_001");
        idleTimer.restart();
        // The general hint takes this pass alone; the two below wait for a later one.
        return;
    }
    if (arrowTimer.elapsedMs() > idleHintMs) {
        playVO("vo4eAH_001");
        arrowTimer.restart();
    }
    if (spaceTimer.elapsedMs() > idleHintMs) {
        playVO("vo4eAH_002");
        spaceTimer.restart();
    }
}

void DoorVault::giggle()
{
    if (!hero) {
        return;
    }
    bool due = false;
    if (level_.giggleOnlyOnPimTrack) {
        if (hero->standsAt().track != level_.pimDoor.track) {
            wasOnPimTrack = false;
            return;
        }
        // Coming onto Pim's track brings a giggle at once, then one per interval. Leaving it
        // clears wasOnPimTrack, so a return counts as new.
        due = !wasOnPimTrack || giggleTimer.elapsedMs() > giggleInterval;
        wasOnPimTrack = true;
    } else {
        due = giggleTimer.elapsedMs() > giggleInterval;
    }
    if (!due) {
        return;
    }
    // The old sound is let go before the name changes; the new one is fx4eBG_001, 002 or 003.
    giggleSound.unload();
    voiceName.format("fx4eBG_0%2.2d", gameRand() % 3 + 1);
    giggleSound.setName(voiceName.chars());
    giggleSound.load();
    giggleSound.play();
    giggleTimer.restart();
    giggleInterval = (gameRand() % 5 + 10) * 1000;
}
