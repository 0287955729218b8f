/*
 * Runs a level of the parcel sorting game as a state machine stepped by a timed task and fed by
 * mouse events. Clicks are routed by cursorMode and mostly set flags or change parcels; tick then
 * moves the belt, and endTest turns counts, clock and flags into an endState. Later ticks play out
 * that ending and restart the level or leave the scene. addGraphics must run before begin, since
 * it reads the speed settings begin uses. heldParcel is a plain pointer to a belt parcel, so it is
 * dropped when the belt no longer holds that parcel.
 */
#include "activities/mailroom/mail_room.h"

#include "engine/core/stage.h"
#include "engine/graphics/frame.h"
#include "engine/input/input_events.h"
#include "engine/kestrum/random.h"
#include "game/game_state.h"
#include "game/player_profile.h"

#include <cstring>

MailRoom mailRoom;

MailRoom::MailRoom() : ActivityScene("MailRoom", "bg4a_100") {}

MailRoom::~MailRoom() = default;

// One list for begin and end, so that the same sounds are loaded and unloaded. A new sound member
// has to be added here and the array size raised.
std::array<Ombrel::Sound*, 9> MailRoom::sounds()
{
    return {&explosionSound, &disposalSound, &beltSound, &rightSound, &wrongSound,
            &thirdWrongSound, &stampSound, &accidentSound, &popSound};
}

void MailRoom::addGraphics()
{
    speed = readMailSpeed();
    belt.addGraphics();
    binRack.addGraphics();
    Ombrel::Layer* layer = screen.layer(0);
    layer->add(&stampShown);
    layer->add(&disposalShown);
    layer->add(&hatch);
    layer->add(&backRail);
    layer->add(&frontRail);
    levelClock.addGraphics();
    layer->add(&remainingTens);
    layer->add(&remainingOnes);
    layer->add(&missCounter);
    layer->add(&missBadge);
    layer->add(&explosionCloud);
    layer->add(&explosionFlash);
    // Cleared here and not in begin, so begin by itself does not bring the first hint back.
    idleHintGiven = 0;
}

void MailRoom::begin()
{
    // Seeded before readMailLevel, which shuffles the bins with this generator.
    gameSrand(static_cast<std::uint32_t>(Ombrel::frameTime()));
    resetWait();
    activate();

    // The rack and the belt are both set up from this record, and endTest later reads its limits,
    // so it must be filled first.
    played = readMailLevel(currentLevel(), speed);
    binRack.configure(played.bins);
    belt.configure(played);

    screen.activate();
    cursorMode = handMode;
    heldParcel = nullptr;

    stampCursor.load();
    stampHolder.load();
    disposalTool.load();
    disposalHolder.load();
    outgoingTray.load();
    stampShown.visible = false;
    disposalShown.visible = false;
    frontRail.setDepth(5);
    backRail.setDepth(108);
    hatch.setDepth(2);

    levelClock.start(speed.duration);

    toxicTouched = toxicStamped = wrongDisposal = 0;
    endState = playing;
    winStep = 0;
    missWarned = 0;
    errorsInRow = 0;
    explosionCloud.visible = false;
    explosionFlash.visible = false;

    beltSound.loopMode = Ombrel::Sound::loopForever;
    for (Ombrel::Sound* sound : sounds()) {
        sound->load();
    }
    beltSound.play();
}

void MailRoom::end()
{
    accidentAnimation.detach();
    // The animation is loaded only when an accident happens, so it is unloaded only then.
    if (accidentLoaded) {
        accidentAnimation.unload();
        accidentLoaded = false;
    }
    outgoingTray.unload();
    disposalTool.unload();
    disposalHolder.unload();
    stampHolder.unload();
    stampCursor.unload();
    restoreCursor();
    screen.deactivate();
    // Forgotten before the belt is cleared, so that the pointer does not outlive the parcels.
    heldParcel = nullptr;
    belt.clear();
    binRack.hide();
    deactivate();
    for (Ombrel::Sound* sound : sounds()) {
        sound->unload();
    }
}

Ombrel::TaskBody MailRoom::run()
{
    co_await sleep(1);
    idleTimer.restart();
    for (;;) {
        startMusicOnce();
        tick();
        co_await sleep(30);
    }
}

// The belt and the idle hints run only while playing; the clock display and counters are refreshed
// in the endings too. After restartLevel nothing more may be done with the old level in this step.
void MailRoom::tick()
{
    if (endState == playing) {
        belt.tick();
        // A parcel the scene points at may have left the belt in this step.
        if (heldParcel != nullptr && !belt.holds(heldParcel)) {
            heldParcel = nullptr;
            // The other modes keep their cursor, as they do not depend on a held parcel.
            if (cursorMode == parcelMode) {
                cursorMode = handMode;
            }
        }
        idleHints();
    }
    levelClock.update();
    updateCounters();
    if (cursorMode == disposalMode) {
        disposalCursor();
    }
    switch (endState) {
    case playing:
        endTest();
        break;
    case exploded: {
        const float t = endTimer.value();
        // Waits for both the time and the voice line, so the explosion can last longer than 1.5
        // seconds but not less.
        if (t >= 1.5f && !isVOPlaying()) {
            stopLevel();
            restartLevel();
            return;
        }
        auto show = [t](Ombrel::Animation& animation, float rate) {
            const int n = animation.frameCount();
            // A higher rate finishes sooner: with 10 frames at t = 0.75, rate 1.5 gives frame 7,
            // while rate 4 gives 20, past the end, and so frame 0.
            int index = static_cast<int>(static_cast<float>(n) * t / 1.5f * rate);
            animation.setFrame(index >= n || index < 0 ? 0 : index);
        };
        show(explosionCloud, 4.0f);
        show(explosionFlash, 1.5f);
        break;
    }
    case lost:
        if (endTimer.value() > 2.0f && !isVOPlaying()) {
            stopLevel();
            restartLevel();
        }
        break;
    case accident:
        if (accidentAnimation.visible) {
            const int frame = accidentAnimation.currentFrame();
            if (frame >= accidentAnimation.frameCount() - 1) {
                // Hiding the animation on its last frame is what lets the test below restart the
                // level in this same step.
                accidentAnimation.visible = false;
            } else if (frame >= 13 && heldParcel != nullptr) {
                heldParcel->hide();
            }
        }
        if (!accidentAnimation.visible) {
            stopLevel();
            restartLevel();
        }
        break;
    case won:
        winSequence();
        break;
    default:
        break;
    }
}

void MailRoom::idleHints()
{
    // The first hint is given once; afterwards the second one repeats after each further 30
    // seconds without a click. Zeroing the timer here keeps both from playing in one call.
    if (idleTimer.value() > 30.0f && idleHintGiven == 0) {
        playVO("vo4aMH_001");
        idleHintGiven = 1;
        idleTimer.zero();
    }
    if (idleTimer.value() > 30.0f && idleHintGiven != 0) {
        playVO("vo4aMH_002");
        idleTimer.zero();
    }
}

void MailRoom::updateCounters()
{
    const int left = played.hitsNum - belt.hits();
    const int misses = belt.misses();
    // Splits the remaining hits into two digits: 23 left shows frame 2 and frame 3. The tens have
    // frames for 0 to 5 only, which suits up to 59.
    remainingTens.setFrame(left / 10);
    remainingOnes.setFrame(left % 10);
    missCounter.setFrame(misses);
    // Frame 0 for no misses, 1 for one to three, 2 from four on.
    missBadge.setFrame(misses == 0 ? 0 : misses <= 3 ? 1 : 2);
}

void MailRoom::disposalCursor()
{
    // A negative timer value stands for the tool at rest and shows the last frame. From 0 on the
    // value is the frame number, and once it reaches the frame count the tool is put away and the
    // hand returns.
    const int e = static_cast<int>(disposalTimer.value());
    const int n = disposalTool.frameCount();
    if (e < n) {
        // An empty animation has no frame to point the cursor at.
        if (n > 0) {
            Ombrel::cursorGraphic = disposalTool.frame(e < 0 ? n - 1 : e);
        }
        Ombrel::cursorOffsetX = 0;
        Ombrel::cursorOffsetY = 0;
    } else {
        restoreCursor();
        disposalShown.visible = false;
        cursorMode = handMode;
    }
}

// Winning is tested before losing, so reaching hitsNum in the same step as a miss limit or the end
// of the clock counts as a win. Among the losses an explosion comes before an accident, and an
// accident before a plain loss.
void MailRoom::endTest()
{
    const int misses = belt.misses();
    if (belt.firstToxicNow()) {
        playVO("vo4amh_005");
    }
    // Spoken once, two misses before the limit: with missNum 5 it comes at 3 misses.
    if (missWarned == 0 && misses + 2 == played.missNum) {
        playVO((gameRand() & 1) != 0 ? "vo4amh_004" : "vo4amh_003");
        missWarned = 1;
    }
    if (belt.hits() >= played.hitsNum) {
        endState = won;
        winStep = 0;
        return;
    }
    // The clock value runs as a fraction of the level's duration, with 1 as the end.
    const float clock = levelClock.value();
    if (misses < played.missNum && clock < 1.0f && toxicTouched == 0 && toxicStamped == 0 && wrongDisposal == 0
        && !belt.toxicFell()) {
        return;
    }
    // Times the ending just chosen; tick reads it for the explosion and for the plain loss.
    endTimer.restart();
    if (belt.toxicFell()) {
        endState = exploded;
        explosionCloud.visible = true;
        explosionCloud.setDepth(1);
        explosionFlash.visible = true;
        explosionFlash.setDepth(0);
        playVO("vo4ame_001");
        explosionSound.play();
    } else if (toxicTouched != 0 || toxicStamped != 0) {
        endState = accident;
        accidentSound.play();
        startAccidentAnimation();
    } else {
        endState = lost;
        Kestrum::String line;
        // A wrong disposal reaches neither branch by itself, as disposeClick has already played
        // its voice line.
        if (clock >= 1.0f) {
            line.format("vo4amc_00%i", randInt(6, 7));
            playVO(line.chars());
        } else if (misses >= played.missNum) {
            // The format pads to two digits: 8 gives "vo4amc_008" and 11 gives "vo4amc_011".
            line.format("vo4amc_0%2.2d", randInt(8, 11));
            playVO(line.chars());
        }
    }
}

void MailRoom::startAccidentAnimation()
{
    screen.layer(0)->add(&accidentAnimation);
    accidentAnimation.load();
    accidentLoaded = true;
    accidentAnimation.play(0, Ombrel::Animation::once);
    accidentAnimation.setDepth(0);
    accidentAnimation.visible = true;
    // The toxic parcel touched or stamped was kept in heldParcel for this, so that the accident
    // plays where it lies.
    if (heldParcel != nullptr) {
        accidentAnimation.x = heldParcel->screenX();
    }
}

// Called once per tick. Step 0 picks the first award, steps 1 and 2 wait for the key card voice
// and the gold card fanfare, and steps 3 and 4 wait for the closing voice before leaving or
// restarting. Each step advances winStep itself, so completeLevel runs once per win.
void MailRoom::winSequence()
{
    switch (winStep) {
    case 0:
        completeLevel();
        if (keyCardAwarded != 0) {
            playVO("vo00MK_001");
            winStep = 1;
        } else if (goldCardEarned() != 0) {
            showGoldCard();
            winStep = 2;
        } else {
            finalWinStep();
        }
        break;
    case 1:
        if (isVOPlaying()) {
            break;
        }
        // The key card branch of step 0 skipped the gold card, so it is tested here: both can be
        // shown after one win.
        if (goldCardEarned() != 0) {
            showGoldCard();
            winStep = 2;
        } else {
            finalWinStep();
        }
        break;
    case 2:
        if (!fanfare.isPlaying()) {
            finalWinStep();
        }
        break;
    case 3:
        if (!isVOPlaying()) {
            Ombrel::goToScene("LevelScreen");
        }
        break;
    case 4:
        if (!isVOPlaying()) {
            stopMusic();
            const int level = currentLevel();
            // Past level 30 the saved maximum is lowered by one and play goes on from level 1.
            if (level < 1 || level > 30) {
                PlayerProfile* records = PlayerProfile::instance();
                records->setMaxLevel("MailRoom", records->maxLevel("MailRoom") - 1);
                previousSceneName.assign("MailRoom");
                setLevel(1);
            }
            stopLevel();
            restartLevel();
        }
        break;
    default:
        break;
    }
}

// Starts the closing voice and picks the waiting step: 3 leads to the level screen, 4 to a
// restart.
void MailRoom::finalWinStep()
{
    if (finalLevelCompleted != 0) {
        playVO("vo4aMA_001");
        winStep = 3;
    } else {
        winStep = 4;
        Kestrum::String line;
        line.format("vo4amc_00%i", randInt(1, 5));
        playVO(line.chars());
    }
}

void MailRoom::onNotify(Ombrel::Service* sender)
{
    if (sender != &mouse) {
        return;
    }
    // Movement is handled before the click, so a held parcel is already at the pointer when it is
    // dropped.
    if (Ombrel::mouseMoved != 0) {
        mouseMoved();
    }
    if (Ombrel::mouseDown != 0) {
        click();
    }
}

void MailRoom::mouseMoved()
{
    const Kestrum::String voice = currentVOName();
    // Moving the mouse cuts off the two idle hints but no other voice line.
    if (std::strcmp(voice.chars(), "vo4aMH_001") == 0 || std::strcmp(voice.chars(), "vo4aMH_002") == 0) {
        stopVO();
    }
    if (cursorMode == parcelMode && heldParcel != nullptr) {
        heldParcel->setPosition(Ombrel::mouseX - 10, Ombrel::mouseY - 10);
    }
}

void MailRoom::click()
{
    idleTimer.zero();
    // A click shows that the player has started, so the next idle hint is the second one. This
    // also applies to clicks ignored during an ending.
    idleHintGiven = 1;
    if (endState != playing) {
        return;
    }
    switch (cursorMode) {
    case handMode:
        handClick();
        break;
    case parcelMode:
        dropParcel();
        break;
    case stampMode:
        stampClick();
        break;
    case disposalMode:
        disposeClick();
        break;
    default:
        break;
    }
}

void MailRoom::handClick()
{
    const int mx = Ombrel::mouseX;
    const int my = Ombrel::mouseY;
    MailParcel* p = belt.parcelAt(mx, my);
    if (p != nullptr) {
        if (p->isBubbleWrap()) {
            popSound.play();
            return;
        }
        // Only records the touch; endTest turns it into an accident on the next step, and the
        // parcel is remembered to place the animation.
        if (p->isToxic()) {
            heldParcel = p;
            toxicTouched = 1;
            return;
        }
        // Parcels left of x -250 cannot be picked up yet. Bubble wrap and toxic ones have been
        // dealt with above and respond anywhere.
        if (mx < -250) {
            return;
        }
        p->setHeld(true);
        // The same offset as in mouseMoved, so the parcel does not jump at the first movement.
        p->setPosition(mx - 10, my - 10);
        cursorMode = parcelMode;
        heldParcel = p;
    } else if (stampHolder.hitTest(mx, my)) {
        cursorMode = stampMode;
        Ombrel::cursorGraphic = &stampCursor;
        Ombrel::cursorOffsetX = 0;
        Ombrel::cursorOffsetY = static_cast<int>(static_cast<float>(stampCursor.height) * 0.25f);
        stampShown.visible = true;
    } else if (disposalHolder.hitTest(mx, my)) {
        cursorMode = disposalMode;
        // A start value far below 0 keeps disposalCursor on the resting frame until disposeClick
        // restarts the timer.
        disposalTimer.start(0.0f, -1000.0f);
        if (disposalTool.frameCount() > 0) {
            Ombrel::cursorGraphic = disposalTool.frame(disposalTool.frameCount() - 1);
        }
        disposalShown.visible = true;
    } else {
        return;
    }
    // Reached only when a parcel or tool was taken up; dropParcel and restoreCursor enable the
    // buttons again.
    setExitButtonsEnabled(0);
}

void MailRoom::dropParcel()
{
    const int mx = Ombrel::mouseX;
    const int my = Ombrel::mouseY;
    setExitButtonsEnabled(1);
    MailParcel* p = heldParcel;
    if (p == nullptr) {
        cursorMode = handMode;
        return;
    }
    if (binRack.binAt(mx, my)) {
        // A bin refuses an outgoing parcel even when its labels match.
        if (binRack.accepts(mx, my, *p) && !p->isOutgoing()) {
            rightSound.play();
            p->markDelivered();
            errorsInRow = 0;
        } else {
            p->fallBack();
            // Only the third error in a row gets this sound; the first two and those from the
            // fourth on get the plain one. A right bin resets the count, while the tray leaves it
            // alone.
            if (errorsInRow == 2) {
                thirdWrongSound.play();
                if (randInt(0, 1) != 0) {
                    playVO(randInt(0, 1) == 1 ? "vo4amw_002" : "vo4amw_001");
                } else {
                    playVO("vo4amh_006");
                }
            } else {
                wrongSound.play();
            }
            ++errorsInRow;
        }
        cursorMode = handMode;
        heldParcel = nullptr;
        return;
    }
    if (outgoingTray.hitTest(mx, my)) {
        if (p->isOutgoing() && p->stampedOrNotOutgoing()) {
            rightSound.play();
            p->markSent();
        } else {
            // A parcel the tray refuses stays in hand, because neither cursorMode nor heldParcel
            // is changed.
            return;
        }
    } else if (belt.hitTest(mx, my)) {
        // Back on the belt at the pointer's x, with no penalty given here.
        p->setHeld(false, mx);
    } else {
        p->fallBack();
    }
    cursorMode = handMode;
    heldParcel = nullptr;
}

void MailRoom::stampClick()
{
    const int mx = Ombrel::mouseX;
    const int my = Ombrel::mouseY;
    if (!stampHolder.hitTest(mx, my)) {
        MailParcel* p = belt.parcelAt(mx, my);
        if (p == nullptr) {
            return;
        }
        // True only for an outgoing parcel that still lacks its stamp. One stamp is used per
        // pick-up, as the code then goes on to put the stamp away.
        if (!p->stampedOrNotOutgoing()) {
            stampSound.play();
            p->stamp();
        } else if (p->isToxic()) {
            restoreCursor();
            stampShown.visible = false;
            toxicStamped = 1;
            heldParcel = p;
            return;
        } else {
            // Any other parcel is left alone and the stamp stays in hand.
            return;
        }
    }
    restoreCursor();
    stampShown.visible = false;
    cursorMode = handMode;
}

void MailRoom::disposeClick()
{
    const int mx = Ombrel::mouseX;
    const int my = Ombrel::mouseY;
    if (disposalHolder.hitTest(mx, my)) {
        restoreCursor();
        disposalShown.visible = false;
        cursorMode = handMode;
        return;
    }
    MailParcel* p = belt.parcelAt(mx, my);
    if (p == nullptr) {
        return;
    }
    const bool toxic = p->isToxic();
    if (!toxic) {
        playVO((gameRand() & 1) != 0 ? "vo4aMD_001" : "vo4amd_002");
        // Ends the level at the next endTest, unless the hits are already enough to win.
        wrongDisposal = 1;
    }
    disposalSound.play();
    if (heldParcel == p) {
        heldParcel = nullptr;
    }
    belt.dispose(p, toxic);
    // Starts the tool's animation at 0; disposalCursor returns to the hand when it has run
    // through.
    disposalTimer.start(10.0f);
}

// Centres the normal cursor on the pointer: a width of 32 gives an offset of -16. cursorMode is
// left to the caller.
void MailRoom::restoreCursor()
{
    Ombrel::cursorGraphic = &cursor;
    Ombrel::cursorOffsetX = -(cursor.width / 2);
    Ombrel::cursorOffsetY = -(cursor.height / 2);
    setExitButtonsEnabled(1);
}
