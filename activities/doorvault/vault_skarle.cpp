/*
 * Drives Skarle and the falling socks as two kinds of frame-stepped task. Skarle's loop brings him
 * back after an absence, lets decide pick a hop or a door when he is idle, carries that action on
 * a little, and then puts his pictures on the door he stands at. The flags moving, entering and
 * exiting hold off the next decision until the action has ended. A sock drops until it leaves the
 * screen, is stopped or touches the hero or Skarle, and then ends itself.
 */
#include "activities/doorvault/vault_skarle.h"

#include "activities/doorvault/vault_hero.h"
#include "engine/kestrum/random.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int visibleOpacity = 240;
constexpr int faintOpacity = 5;
constexpr int fadeStep = 5;
constexpr int seenAbove = 176;
constexpr int bubbleHuntMs = 3000;

} // namespace

VaultSkarle::VaultSkarle(Ombrel::Screen* onScreen, const VaultTracks& vaultTracks, int returnsAfterSeconds,
                         int skarleLevel, DoorRef pim)
    : level(skarleLevel), tracks(&vaultTracks), screen(onScreen), pimDoor(pim), returnsAfter(returnsAfterSeconds)
{
    position = {static_cast<int>(tracks->size()) - 2, vaultSkarleStartDoor};
    Ombrel::Layer* layer = screen->layer(0);
    layer->add(&animation);
    animation.opacity = visibleOpacity;
    animation.load();
    animation.setDepth(animation.depth);
    VaultDoor& start = door();
    animation.x = start.x();
    animation.y = start.y();
    start.occupy();
    popSound.load();
    layer->add(&sockPicture);
    sockPicture.opacity = visibleOpacity;
    sockPicture.load();
    sockPicture.setDepth(sockPicture.depth);
    sockPicture.visible = false;
    sockClock.restart();
    halted = false;
    present = true;
    notifyCode = 0;
    lastActed = 0;
    // Milliseconds before he sets off for Pim: 150000 at level 1, 100000 at level 2, 75000 at
    // level 3.
    huntAfter = 300000 / (level + 1);
    huntTimer.restart();
    activate();
}

VaultSkarle::~VaultSkarle() = default;

void VaultSkarle::notifyScene(int code)
{
    notifyCode = code;
    notifyClient();
}

void VaultSkarle::setOpacity(int value)
{
    animation.opacity = static_cast<std::uint8_t>(value);
    vaultReload(animation);
}

Ombrel::TaskBody VaultSkarle::run()
{
    co_await sleep(1);
    for (;;) {
        if (!present && returnsAfter != 0 && awayTimer.elapsedMs() > returnsAfter * 1000) {
            moveState = still;
            present = true;
            halted = hasSock = moving = false;
            animation.visible = true;
            setOpacity(faintOpacity);
            sockPicture.visible = false;
        }
        // Zeroed each frame without a sock, so the clock measures the time he has been carrying
        // one.
        if (!hasSock) {
            sockClock.zero();
        }
        if (!halted && present) {
            decide();
        }
        if (moving) {
            if (moveState == fadingOut) {
                if (animation.opacity > faintOpacity) {
                    sockPicture.opacity = static_cast<std::uint8_t>(std::max(sockPicture.opacity - fadeStep, 0));
                    setOpacity(animation.opacity - fadeStep);
                } else {
                    moveState = hopping;
                }
            } else if (moveState == hopping) {
                sockPicture.visible = false;
                co_await sleep(hopWaitMs);
                door().vacate();
                const int count = static_cast<int>((*tracks)[static_cast<std::size_t>(position.track)].size());
                // Door 0 wraps round to the last one: with six doors, 0 is followed by 5.
                position.door = position.door - 1 < 0 ? count - 1 : position.door - 1;
                door().occupy();
                moveState = fadingIn;
                // Read after the wait, so a sock taken during it is shown and one dropped
                // meanwhile stays hidden.
                if (hasSock) {
                    sockPicture.visible = true;
                }
            } else if (moveState == fadingIn) {
                if (animation.opacity < visibleOpacity) {
                    sockPicture.opacity = static_cast<std::uint8_t>(std::min(sockPicture.opacity + fadeStep, 255));
                    setOpacity(animation.opacity + fadeStep);
                } else {
                    moving = false;
                }
            }
        } else {
            if (entering && stepTimer.elapsedMs() > enterFrameMs) {
                if (!animation.advance()) {
                    // With a sock he goes on through Pim's door to its link. Without one, entering
                    // stays set after the notification, which keeps decide from starting something
                    // new.
                    if (door().holdsPim() && !hasSock) {
                        notifyScene(reachedPim);
                    } else {
                        entering = false;
                        animation.setFrame(0);
                        // door() follows position, so the old door must be closed before position
                        // changes and the linked one opened after it.
                        door().close();
                        position = door().leadsTo();
                        door().open();
                        exiting = true;
                        resetAnimation();
                    }
                }
                stepTimer.zero();
            }
            if (exiting && stepTimer.elapsedMs() > enterFrameMs) {
                if (!animation.advance()) {
                    // position already names the far door here, so the bubble that pops is the one
                    // at the end of the link. hasSock is cleared first, so the scene finds
                    // holdsSock() false when it hears of the pop.
                    if (door().holdsBubble() && hasSock) {
                        hasSock = false;
                        sockPicture.visible = false;
                        notifyScene(poppedBubble);
                        door().popBubble();
                        popSound.play();
                    }
                    door().close();
                    exiting = false;
                    animation.setFrame(0);
                    resetAnimation();
                }
                stepTimer.zero();
            }
        }
        const VaultDoor& at = door();
        animation.x = at.x();
        animation.y = at.y();
        sockPicture.x = at.x();
        sockPicture.y = at.y();
        co_await sleep(1);
    }
}

void VaultSkarle::resetAnimation()
{
    door().resetTurnClock();
    vaultReload(animation);
    animation.setFrame(0);
}

int VaultSkarle::wayTo(DoorRef target, bool here) const
{
    if (position.track < target.track) {
        return 2;
    }
    if (position.track > target.track) {
        return 3;
    }
    return here ? 1 : 0;
}

void VaultSkarle::decide()
{
    if (moving || entering || exiting) {
        return;
    }
    bool bubbleLeft = false;
    // No early exit: the last bubble door of the scan becomes the target, so the lowest such track
    // and its highest door number win.
    for (std::size_t t = 0; t < tracks->size(); ++t) {
        const VaultTrack& track = (*tracks)[t];
        for (std::size_t d = 0; d < track.size(); ++d) {
            if (track[d]->holdsBubble()) {
                bubbleTarget = {static_cast<int>(t), static_cast<int>(d)};
                bubbleLeft = true;
            }
        }
    }
    // A bubble comes first, once the sock has been held for more than three seconds; then Pim, but
    // only without a sock; otherwise he roams.
    if (hasSock && bubbleLeft && sockClock.elapsedMs() > bubbleHuntMs) {
        if (!bubbleVoicePlayed) {
            bubbleVoicePlayed = true;
            notifyScene(wentForBubble);
        }
        decision = wayTo(bubbleTarget, door().holdsBubble());
    } else if (huntTimer.elapsedMs() > huntAfter && !hasSock) {
        decision = wayTo(pimDoor, door().holdsPim());
    } else {
        // While roaming he picks a door about once in 6, 3 or 2 tries at levels 1, 2 and 3, and
        // not twice in a row. The level must not be 0, as it divides here.
        const int d = 6 / level;
        decision = gameRand() % d == 0 && lastActed != 1 ? 1 : 0;
    }
    // Changing track takes a door of the right colour; at another one he hops on and chooses again
    // later. With the target on a lower track, a yellow door gives 0 and a red one 1.
    if (decision == 2) {
        decision = door().doorKind() == vaultRed ? 1 : 0;
    } else if (decision == 3) {
        decision = door().doorKind() == vaultGreen ? 1 : 0;
    }
    if (decision == 0) {
        lastActed = 0;
        moving = true;
        moveState = fadingOut;
    } else {
        lastActed = 1;
        enterDoor();
    }
}

void VaultSkarle::enterDoor()
{
    VaultDoor& at = door();
    // Nothing starts at a door that is not closed; the flags stay clear, so decide runs again at
    // the next frame.
    if (at.state() != VaultDoor::closed) {
        return;
    }
    if ((at.holdsPim() && !hasSock) || at.holdsBubble()) {
        at.revealOnNextOpen();
    }
    at.open();
    stepTimer.restart();
    entering = true;
}

// moving is left alone so that a hop can end: halted while fading out at opacity 100, he rises to
// 240 again at the same door. A passage through a door also runs to its end.
void VaultSkarle::halt()
{
    halted = true;
    moveState = fadingIn;
}

void VaultSkarle::takeSock()
{
    if (hasSock) {
        return;
    }
    bubbleVoicePlayed = false;
    notifyScene(tookSock);
    sockClock.zero();
    hasSock = true;
    sockPicture.visible = true;
}

void VaultSkarle::dropSock()
{
    hasSock = false;
    sockPicture.visible = false;
}

// The task keeps running while he is away: present blocks decide, and awayTimer counts towards the
// return.
void VaultSkarle::leave()
{
    moving = false;
    awayTimer.restart();
    present = false;
    sockPicture.visible = false;
    animation.visible = false;
}

void VaultSkarle::leaveForGood()
{
    returnsAfter = 0;
    leave();
}

bool VaultSkarle::isVisible() const { return animation.opacity > seenAbove; }

int VaultSkarle::sockTime() const { return sockClock.elapsedMs(); }

bool VaultSkarle::hitTest(int px, int py) { return !hasSock && animation.hitTest(px, py); }

void VaultSkarle::shutDown()
{
    popSound.unload();
    sockPicture.detach();
    animation.detach();
}

VaultSock::VaultSock(Ombrel::Screen* onScreen, VaultHobbinax* catcher, VaultSkarle* antagonist, int laneCount)
    : screen(onScreen), hero(catcher), skarle(antagonist), lanes(laneCount)
{
    screen->layer(0)->add(&animation);
    animation.load();
    animation.setDepth(animation.depth);
    const int w = vaultScreenWidth(screen);
    const int h = vaultScreenHeight(screen);
    // The columns lie evenly around the centre at 0: on a screen 640 wide, three lanes give -160,
    // 0 and 160. lanes must be at least 1.
    animation.x = (gameRand() % lanes + 1) * (w / (lanes + 1)) - w / 2;
    animation.y = -animation.height - h / 2;
    animation.play(150, Ombrel::Animation::loop);
    hitSound.load();
    stopRequested = false;
    activate();
}

VaultSock::~VaultSock() = default;

Ombrel::TaskBody VaultSock::run()
{
    co_await sleep(1);
    const int bottom = vaultScreenHeight(screen) / 2;
    while (!stopRequested) {
        animation.y += fallSpeed;
        co_await sleep(1);
        if (animation.y > bottom + animation.height) {
            break;
        }
        // The hero is asked first, so he gets a sock that touches both.
        if (hero->sockHits(animation.x, animation.y)) {
            hitSound.play();
            hero->catchSock();
            break;
        }
        // Presence needs its own test, because VaultSkarle::hitTest looks at his sock and his
        // picture but not at whether he was carried away.
        if (skarle != nullptr && skarle->isPresent() && skarle->hitTest(animation.x, animation.y)) {
            hitSound.play();
            skarle->takeSock();
            break;
        }
    }
    // Caught, missed and stopped socks all end here; the scene is told before finish(), while the
    // sock still exists.
    animation.visible = false;
    notifyClient();
    finish();
    co_return;
}
