/*
 * Drives the hero as a state machine over the doors. The scene's calls, such as stepRight(),
 * openDoor() or fall(), only set a state and its pictures; run() then carries that state on, one
 * small step a pass, until the hero stands again. The position names the door he belongs to and
 * changes as soon as a walk begins, but after a fall only on landing. chooseAnimation() ties
 * state, facing and door together and may change the first two. Events go back to the scene
 * through notifyScene().
 */
#include "activities/doorvault/vault_hero.h"

#include "engine/core/debug.h"

namespace {

constexpr int actionFrameMs = 150;
constexpr int walkStep = 10;
constexpr int fallSpeed = 6;
constexpr int standOffsetY = 10;
constexpr int arrivalRestMs = 10;
constexpr int longWarningMs = 10000;
constexpr int shortWarningMs = 3000;

} // namespace

VaultHobbinax::VaultHobbinax(Ombrel::Screen* onScreen, const VaultTracks& vaultTracks, int speed,
                             const VaultRails& vaultRails, int sockTimeMs)
    : tracks(&vaultTracks), screen(onScreen), rails(&vaultRails), trackSpeed(speed), sockLimit(sockTimeMs)
{
    Ombrel::Layer* layer = screen->layer(0);
    layer->add(&animation);
    animation.load();
    animation.setDepth(animation.depth);
    VaultDoor& start = door();
    animation.x = start.x();
    animation.y = start.y() + standOffsetY;
    // An occupied door does not peek, so the hero's own door must be marked from the start.
    start.occupy();
    layer->add(&sockPicture);
    sockPicture.load();
    sockPicture.setDepth(sockPicture.depth);
    sockPicture.visible = false;
    sockTimer.restart();
    arrivalTimer.stop();
    // Lies past arrivalRestMs, so that isBusy() does not see a fresh arrival before the first
    // walk.
    arrivalTimer.setValue(100.0f);
    fallSound.load();
    jumpSound.load();
    popSound.load();
    activate();
}

VaultHobbinax::~VaultHobbinax() = default;

void VaultHobbinax::notifyScene(int code)
{
    // Stored before the call, because notifyClient() passes no argument and the scene must find
    // the code already set.
    notifyCode = code;
    notifyClient();
}

Ombrel::TaskBody VaultHobbinax::run()
{
    co_await sleep(1);
    for (;;) {
        // The timer is held at zero until a sock is carried. With a limit of 20000 ms the long
        // warning comes after 10000 ms and the short one after 17000; with a limit below 10000 the
        // long one comes on the first pass with the sock. The flags keep each to once per sock.
        if (!carryingSock) {
            sockTimer.zero();
        } else if (sockTimer.elapsedMs() > sockLimit - shortWarningMs && !warned3) {
            notifyScene(sockWarningShort);
            warned3 = true;
        } else if (sockTimer.elapsedMs() > sockLimit - longWarningMs && !warned10) {
            notifyScene(sockWarningLong);
            warned10 = true;
        }
        bool frameDone = true;
        switch (state) {
        case walkingRight: walkRightStep(); break;
        case walkingLeft: walkLeftStep(); break;
        case falling: fallStep(); break;
        case hanging: landStep(); break;
        case goingIn: enterStep(); frameDone = false; break;
        case poppingBubble: popStep(); frameDone = false; break;
        case lookingAtPim: lookStep(); frameDone = false; break;
        default: frameDone = false; break;
        }
        // Walking, falling and hanging place the hero themselves. In the other states he is put
        // back at his door every pass, since the door keeps sliding under him.
        if (!frameDone) {
            if (state == comingOut && actionTimer.elapsedMs() > actionFrameMs) {
                if (!animation.advance()) {
                    if (carryingSock) {
                        sockPicture.visible = true;
                    }
                    door().close();
                    state = standing;
                    animation.setFrame(0);
                    facing = 2;
                    chooseAnimation();
                }
                actionTimer.zero();
            }
            if (state == pushingButton && actionTimer.elapsedMs() > actionFrameMs) {
                if (!animation.advance()) {
                    state = standing;
                    animation.setFrame(0);
                }
                actionTimer.zero();
            }
            moveTo(door().x(), door().y() + standOffsetY);
        }
        co_await sleep(1);
    }
}

// Facing 0 puts him left of the given x and facing 1 right of it, but only while he stays at a
// door; a walk or fall passes his true x, which must not be shifted again. The sock moves by the
// same amount and so keeps its place on him.
void VaultHobbinax::moveTo(int nx, int ny)
{
    const int oldX = animation.x;
    const int oldY = animation.y;
    const bool beside = state != walkingLeft && state != walkingRight && state != falling && state != hanging;
    if (facing == 1 && beside) {
        animation.x = nx + sideOffset;
    } else if (facing == 0 && beside) {
        animation.x = nx - sideOffset;
    } else {
        animation.x = nx;
    }
    animation.y = ny;
    sockPicture.x += animation.x - oldX;
    sockPicture.y += animation.y - oldY;
}

// Lifts him 3 pixels a pass during the first half of the frames and lowers him 3 during the
// second; with 8 frames, 0 to 3 go up and 4 to 7 go down.
void VaultHobbinax::bob()
{
    const int lift = walkStep / 3;
    if (animation.currentFrame() < animation.frameCount() / 2) {
        moveTo(animation.x, animation.y - lift);
    } else {
        moveTo(animation.x, animation.y + lift);
    }
}

// The target door becomes the hero's before he gets there, which stops its peeks, and
// chooseAnimation() restarts its turn clock. Position and state must be set before that call, as
// it picks the pictures from both. After the last door comes door 0: on a track of five, door 4
// leads to 0.
void VaultHobbinax::stepRight()
{
    VaultDoor& from = door();
    from.vacate();
    const int fromX = from.x();
    const int count = static_cast<int>((*tracks)[static_cast<std::size_t>(position.track)].size());
    position.door = position.door + 1 >= count ? 0 : position.door + 1;
    VaultDoor& to = door();
    to.occupy();
    state = walkingRight;
    walkDistance = to.x() - fromX;
    lastStepX = animation.x;
    chooseAnimation();
    Ombrel::debugPrint("jumpDis = %5.5d", walkDistance);
    jumpSound.play();
}

void VaultHobbinax::stepLeft()
{
    VaultDoor& from = door();
    from.vacate();
    const int fromX = from.x();
    const int count = static_cast<int>((*tracks)[static_cast<std::size_t>(position.track)].size());
    position.door = position.door - 1 < 0 ? count - 1 : position.door - 1;
    VaultDoor& to = door();
    to.occupy();
    state = walkingLeft;
    walkDistance = fromX - to.x();
    lastStepX = animation.x;
    chooseAnimation();
    Ombrel::debugPrint("jumpDis = %5.5d", walkDistance);
    jumpSound.play();
}

// Restarting the timer keeps isBusy() true for another 10 ms, so he does not act in the very
// moment of arriving.
void VaultHobbinax::arrive()
{
    arrivalTimer.restart();
    animation.setFrame(animation.frameCount() - 1);
    state = standing;
    justMetSkarle = false;
}

// The pictures advance by distance, not time. For a walk of 160 pixels with 8 frames the threshold
// is 20; at a trackSpeed of 2 he moves 12 a pass, so the second pass, at 24, brings the next
// frame.
void VaultHobbinax::walkRightStep()
{
    moveTo(animation.x + trackSpeed + walkStep, animation.y);
    bob();
    if (animation.x - lastStepX > walkDistance / animation.frameCount()) {
        sockPicture.x = animation.x;
        animation.advance();
        lastStepX = animation.x;
    }
    // At a turned door he stops beside it, when his right edge reaches the door's x; at any other
    // he walks on to its middle.
    const bool arrived =
        facing == 0 ? animation.x + animation.width / 2 >= door().x() : animation.x >= door().x();
    if (arrived) {
        arrive();
    }
}

void VaultHobbinax::walkLeftStep()
{
    Ombrel::debugPrint("anim.x = %4.4d", animation.x);
    // The track speed is added here as well, so a trackSpeed of 2 gives 8 pixels to the left a
    // pass.
    moveTo(animation.x + trackSpeed - walkStep, animation.y);
    Ombrel::debugPrint("anim.x = %4.4d", animation.x);
    bob();
    if (lastStepX - animation.x > walkDistance / (animation.frameCount() + 1)) {
        sockPicture.x = animation.x;
        animation.advance();
        lastStepX = animation.x;
    }
    const bool arrived =
        facing == 1 ? animation.x - animation.width / 2 <= door().x() : animation.x <= door().x();
    if (arrived) {
        arrive();
    }
}

// Does nothing at a turned, opened or popped door. chooseAnimation() may replace goingIn at once
// by looking at Pim or popping a bubble, depending on what is behind the door.
void VaultHobbinax::openDoor()
{
    VaultDoor& at = door();
    if (at.state() != VaultDoor::closed || at.isMarked()) {
        return;
    }
    at.open();
    actionTimer.restart();
    state = goingIn;
    chooseAnimation();
}

// Also hides the sock, on every call and not just when a frame is due; the coming-out step in
// run() shows it again.
bool VaultHobbinax::actionFrameDue()
{
    sockPicture.visible = false;
    return actionTimer.elapsedMs() > actionFrameMs;
}

void VaultHobbinax::standFacingFront()
{
    state = standing;
    justMetSkarle = false;
    facing = 2;
}

void VaultHobbinax::enterStep()
{
    if (!actionFrameDue()) {
        return;
    }
    if (!animation.advance()) {
        standFacingFront();
        animation.setFrame(0);
        VaultDoor& through = door();
        through.close();
        // Must come before the occupy() below: behind a bubble or "nolight" door the position
        // stays the same, and the door he comes out of has to end up occupied.
        through.vacate();
        if (through.doorKind() != vaultNoLight && through.doorKind() != vaultBubble) {
            position = through.leadsTo();
        }
        VaultDoor& out = door();
        out.occupy();
        out.open();
        state = comingOut;
        chooseAnimation();
    }
    actionTimer.zero();
}

void VaultHobbinax::popStep()
{
    if (!actionFrameDue()) {
        return;
    }
    if (!animation.advance()) {
        standFacingFront();
        animation.setFrame(0);
        // The scene is told while the door still holds its bubble. popBubble() then has to precede
        // close(), so that closing shows the mark.
        notifyScene(bubblePopped);
        VaultDoor& at = door();
        at.popBubble();
        at.close();
        loseSock();
        popSound.play();
        chooseAnimation();
    }
    actionTimer.zero();
}

void VaultHobbinax::lookStep()
{
    if (!actionFrameDue()) {
        return;
    }
    // Reports Pim at the first due frame, about 150 ms after the door opened, and pimSeen keeps it
    // from being reported again on later frames.
    if (door().holdsPim() && !pimSeen) {
        notifyScene(pimFound);
        pimSeen = true;
    }
    if (!animation.advance()) {
        standFacingFront();
    }
    actionTimer.zero();
}

// Restarts the door's turn clock so that it does not turn while he presses. At a door that is not
// closed, a hero facing front matches no case and his current pictures are played again.
void VaultHobbinax::pushButton()
{
    actionTimer.restart();
    VaultDoor& at = door();
    at.resetTurnClock();
    state = pushingButton;
    if (at.state() == VaultDoor::closed) {
        animation.setName("ca4eSe_0");
    } else if (facing == 0) {
        animation.setName("ca4eSg_0");
    } else if (facing == 1) {
        animation.setName("ca4eSr_0");
    }
    vaultReload(animation);
    animation.setFrame(0);
}

void VaultHobbinax::fall()
{
    state = falling;
    actionTimer.restart();
    chooseAnimation();
    // The position still names the door he fell from until landStep() finds him a new one.
    fallTrack = position.track + 1;
    fallSound.play();
}

void VaultHobbinax::fallStep()
{
    if (actionTimer.elapsedMs() > actionFrameMs) {
        if (!animation.advance()) {
            animation.setFrame(0);
        }
        actionTimer.zero();
    }
    door().vacate();
    int newY = animation.y + fallSpeed;
    if (fallTrack < static_cast<int>(tracks->size())) {
        const Ombrel::Image& rail = *(*rails)[static_cast<std::size_t>(fallTrack)];
        // Lines up his upper edge with that of the rail: with a hero 100 high and a rail 10 high
        // at y 50, he stops at 50 - 5 + 50 = 95. Below the bottom track there is no rail, and he
        // goes on falling.
        const int stop = animation.height / 2 - rail.height / 2 + rail.y;
        if (newY >= stop) {
            animation.setFrame(animation.frameCount() - 1);
            state = hanging;
            newY = stop;
        }
    }
    moveTo(animation.x, newY);
}

void VaultHobbinax::landStep()
{
    if (fallTrack >= static_cast<int>(tracks->size())) {
        return;
    }
    const VaultTrack& below = (*tracks)[static_cast<std::size_t>(fallTrack)];
    // He hangs still until a sliding door passes under his centre. A turned door takes him at its
    // side, any other from the front.
    for (std::size_t k = 0; k < below.size(); ++k) {
        VaultDoor& at = *below[k];
        if (!at.picture().hitTest(animation.x, animation.y)) {
            continue;
        }
        state = standing;
        if (at.state() == VaultDoor::turned) {
            at.resetTurnClock();
            facing = 0;
            setAnimation("ca4eSc_0");
            animation.setFrame(animation.frameCount() - 1);
        } else {
            facing = 2;
            moveTo(at.x(), at.y());
            chooseAnimation();
        }
        position = {fallTrack, static_cast<int>(k)};
        at.occupy();
        return;
    }
}

void VaultHobbinax::setAnimation(const char* name)
{
    animation.setName(name);
    vaultReload(animation);
}

// Picks the pictures for the current state and the state of the hero's door, whose turn clock it
// restarts. It also sets the facing for a walk: front for a closed door, the near side for a
// turned one. When he goes in facing front, Pim comes before a bubble, and a bubble is popped only
// with a sock in hand; without one he enters as usual.
void VaultHobbinax::chooseAnimation()
{
    VaultDoor& at = door();
    at.resetTurnClock();
    const bool closedDoor = at.state() == VaultDoor::closed;
    const bool turnedDoor = at.state() == VaultDoor::turned;
    const char* name = "ca4eSa_0";
    if (state == comingOut) {
        name = "ca4eSn_0";
    } else if (state == walkingRight && closedDoor) {
        facing = 2;
        name = "ca4eSa_0";
    } else if (state == walkingLeft && closedDoor) {
        facing = 2;
        name = "ca4eSb_0";
    } else if (state == walkingRight && turnedDoor) {
        facing = 0;
        name = "ca4eSc_0";
    } else if (state == walkingLeft && turnedDoor) {
        facing = 1;
        name = "ca4eSd_0";
    } else if (facing == 2 && state == goingIn) {
        if (at.holdsPim()) {
            state = lookingAtPim;
            name = "ca4eSo_0";
        } else if (at.holdsBubble() && carryingSock) {
            state = poppingBubble;
            name = "ca4eSq_0";
        } else {
            name = "ca4eSm_0";
        }
    } else if (state == falling) {
        name = "ca4eSf_0";
    }
    setAnimation(name);
    animation.setFrame(0);
    // Half the picture's width puts his edge at the door's middle in moveTo(): a picture 60 wide
    // gives 30.
    if ((facing == 0 || facing == 1) && animation.frameCount() > 0) {
        sideOffset = animation.frame(0)->width / 2;
    }
}

void VaultHobbinax::loseSock()
{
    carryingSock = false;
    sockPicture.visible = false;
}

// A second sock is ignored while he carries one. The warning flags are cleared so that the new
// sock gets both warnings, and the sock starts at his own position, from where moveTo() carries it
// along.
void VaultHobbinax::catchSock()
{
    if (carryingSock) {
        return;
    }
    notifyScene(sockCaught);
    warned10 = false;
    warned3 = false;
    sockTimer.zero();
    carryingSock = true;
    sockPicture.x = animation.x;
    sockPicture.y = animation.y;
    sockPicture.visible = true;
}

bool VaultHobbinax::sockHits(int px, int py) { return !carryingSock && animation.hitTest(px, py); }

bool VaultHobbinax::hitTest(int px, int py) { return animation.hitTest(px, py); }

// Falling and hanging do not count as busy; isFalling() covers them, so a caller who needs a hero
// free to act must ask both.
bool VaultHobbinax::isBusy() const
{
    switch (state) {
    case walkingLeft:
    case walkingRight:
    case goingIn:
    case comingOut:
    case pushingButton:
    case poppingBubble:
    case lookingAtPim: return true;
    default: return arrivalTimer.elapsedMs() < arrivalRestMs;
    }
}

bool VaultHobbinax::isFalling() const { return state == falling || state == hanging; }

int VaultHobbinax::sockTime() const { return sockTimer.elapsedMs(); }

void VaultHobbinax::shutDown()
{
    // The layer was given pointers to these member pictures, so they are taken off it here.
    animation.detach();
    sockPicture.detach();
    fallSound.unload();
    jumpSound.unload();
    popSound.unload();
}
