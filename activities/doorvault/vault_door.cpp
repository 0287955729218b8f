/*
 * Slides, turns and opens the vault's doors. VaultDoor::run() loops for as long as the door lives:
 * it peeks if nobody stands there, reads the state back from the picture's frame, slides and
 * wraps, then starts a VaultDoorTurn once the turn clock has run out. That child works only on the
 * two pictures it is handed, so the frame is how its result reaches the door. open() and close()
 * set state and frame together, both for peeks and for the hero.
 */
#include "activities/doorvault/vault_door.h"

#include "engine/core/stage.h"
#include "engine/kestrum/random.h"

namespace {

constexpr int stepMs = 75;
constexpr int pimPeekMs = 28000;
constexpr int bubblePeekMs = 9500;
constexpr int peekShowMs = 2000;

// The frame pictures of a door kind: closed, half turned, turned, opened.
const char* framePicture(int kind, int frame)
{
    // The column is the frame number that setFrame() takes and run() reads back.
    static const char* const names[4][4] = {
        {"ga4eDY_f01", "ga4eDY_l01", "ga4eDY_s01", "ga4eDY_p01"},
        {"ga4eDR_f01", "ga4eDR_l01", "ga4eDR_s01", "ga4eDR_p01"},
        {"ga4eDG_f01", "ga4eDG_l01", "ga4eDG_s01", "ga4eDG_p01"},
        {"ga4eDN_f01", "ga4eDN_l01", "ga4eDN_s01", "ga4eDN_p01"},
    };
    // "nolight" and "bubble" doors look alike; the reader lets no other kind through.
    const int row = kind >= vaultNoLight || kind < 0 ? 3 : kind;
    return names[row][frame];
}

} // namespace

// Used after setName() to bring in the new pictures. The position is put back after the load; the
// depth is not, and a changed one is passed to setDepth() as loaded.
void vaultReload(Ombrel::Animation& animation)
{
    const int x = animation.x;
    const int y = animation.y;
    const int depth = animation.depth;
    animation.load();
    animation.x = x;
    animation.y = y;
    if (animation.depth != depth) {
        animation.setDepth(animation.depth);
    }
}

int vaultScreenWidth(const Ombrel::Screen* screen)
{
    return screen->width > 0 || Ombrel::theStage == nullptr ? screen->width : Ombrel::theStage->width;
}

int vaultScreenHeight(const Ombrel::Screen* screen)
{
    return screen->height > 0 || Ombrel::theStage == nullptr ? screen->height : Ombrel::theStage->height;
}

VaultDoor::VaultDoor(int doorKind, Ombrel::Screen* onScreen, int doorDirection, int doorSpeed, DoorRef doorLink,
                     Ombrel::Service* client, bool peekPim, bool peekBubbles)
    : link(doorLink), direction(doorDirection), speed(doorSpeed), kind(doorKind),
      doorAnimation(framePicture(doorKind, 0), framePicture(doorKind, 1), framePicture(doorKind, 2),
                    framePicture(doorKind, 3), static_cast<const char*>(nullptr)),
      seePim(peekPim), seeBubbles(peekBubbles), screen(onScreen)
{
    setClient(client);
    hasBubble = kind == vaultBubble;
    Ombrel::Layer* layer = screen->layer(0);
    layer->add(&doorAnimation);
    doorAnimation.load();
    doorAnimation.setDepth(doorAnimation.depth);
    // Gives 5000 to 14500 ms in steps of 500, so that doors do not all turn together: a random 47
    // leaves 7, which makes 8500 ms.
    turnInterval = gameRand() % 20 * 500 + 5000;
    Ombrel::Graphic* const sides[] = {&bubblePicture, &pimPicture, &markPicture};
    for (Ombrel::Graphic* side : sides) {
        layer->add(side);
        side->load();
        side->setDepth(side->depth);
        side->visible = false;
    }
    openSound.load();
    closeSound.load();
    frozen = false;
    peekTimer.restart();
    turnClock = static_cast<unsigned>(Ombrel::frameTime());
    activate();
}

VaultDoor::~VaultDoor() = default;

void VaultDoor::setPosition(int px, int py)
{
    doorAnimation.x = px;
    doorAnimation.y = py;
    // Coordinates are picture centres, so this is the distance down to the door's lower edge. The
    // side pictures end 2 pixels above it: with a door 120 high and a bubble 80 high, the bubble's
    // centre lies 60 - 40 - 2 = 18 below the door's.
    const int bottom = doorAnimation.frameCount() > 0 ? doorAnimation.frame(0)->height / 2 : 0;
    for (Ombrel::Animation* side : {&bubblePicture, &pimPicture}) {
        side->x = px;
        side->y = py + bottom - side->height / 2 - 2;
    }
    markPicture.x = px;
    markPicture.y = py;
}

void VaultDoor::open()
{
    doorState = opened;
    doorAnimation.setFrame(3);
    openSound.play();
    if (showContents) {
        if (hasBubble) {
            bubblePicture.visible = true;
        }
        if (hasPim) {
            pimPicture.visible = true;
        }
    }
    resetTurnClock();
}

void VaultDoor::close()
{
    closeSound.play();
    doorState = closed;
    doorAnimation.setFrame(0);
    if (marked) {
        markPicture.visible = true;
    }
    bubblePicture.visible = false;
    pimPicture.visible = false;
}

// Call it before close(), which shows the mark only if marked is already set.
void VaultDoor::popBubble()
{
    hasBubble = false;
    marked = true;
}

void VaultDoor::resetTurnClock() { turnClock = static_cast<unsigned>(Ombrel::frameTime()); }

void VaultDoor::freeze()
{
    peekTimer.zero();
    frozen = true;
}

void VaultDoor::shutDown()
{
    // A running turn holds pointers to the door and mark pictures, so it has to end before they
    // are unloaded.
    finishChildren();
    Ombrel::Graphic* const pictures[] = {&bubblePicture, &pimPicture, &markPicture, &doorAnimation};
    for (Ombrel::Graphic* g : pictures) {
        g->detach();
        g->unload();
    }
    openSound.unload();
    closeSound.unload();
}

// Runs once a pass and needs two timers: peekTimer measures the wait, peekShowTimer the showing. A
// bubble door opens after 9500 ms and closes 2000 ms later; zeroing peekTimer at the close makes
// the next wait count from there.
void VaultDoor::peek(int afterMs)
{
    if (peekTimer.elapsedMs() > afterMs) {
        showContents = true;
        open();
        peekTimer.zero();
        peekShowTimer.restart();
    }
    if (peekShowTimer.elapsedMs() > peekShowMs) {
        showContents = false;
        close();
        peekShowTimer.stop();
        peekTimer.zero();
    }
}

Ombrel::TaskBody VaultDoor::run()
{
    co_await sleep(1);
    turnClock = static_cast<unsigned>(Ombrel::frameTime());
    for (;;) {
        if (!occupied) {
            if (seePim && hasPim) {
                peek(pimPeekMs);
            }
            if (seeBubbles && hasBubble) {
                peek(bubblePeekMs);
            }
        }
        // A turn changes only the frame, so the state is derived here. Frames 1 and 3 match
        // neither case: a half-turned door keeps its former state until the turn ends, and an
        // opened one stays opened.
        if (doorAnimation.currentFrame() == 0) {
            doorState = closed;
        } else if (doorAnimation.currentFrame() == 2) {
            doorState = turned;
        }
        setPosition(doorAnimation.x + speed * direction, doorAnimation.y);
        const int w = doorAnimation.frameCount() > 0 ? doorAnimation.frame(0)->width : 0;
        const int half = vaultScreenWidth(screen) / 2;
        // x is 0 in the middle of the screen. With a screen 640 wide and a door 80 wide, a door
        // moving right goes on past 400 and reappears at -400, out of sight both times.
        if (direction > 0 && doorAnimation.x > half + w) {
            setPosition(-w - half, doorAnimation.y);
        } else if (direction < 0 && doorAnimation.x < -w - half) {
            setPosition(w + half, doorAnimation.y);
        }
        // The unsigned difference stays right when the clock wraps. A door showing Pim or a bubble
        // is not turned.
        if (static_cast<unsigned>(Ombrel::frameTime()) - turnClock > static_cast<unsigned>(turnInterval) && !frozen &&
            !pimPicture.visible && !bubblePicture.visible) {
            startWeakChild(new VaultDoorTurn(&doorAnimation, &markPicture, marked));
            turnClock = static_cast<unsigned>(Ombrel::frameTime());
            notifyClient();
        }
        co_await sleep(stepMs);
    }
}

VaultDoorTurn::VaultDoorTurn(Ombrel::Animation* doorPicture, Ombrel::Image* markPicture, bool reshow)
    : animation(doorPicture), mark(markPicture), reshowMark(reshow)
{
}

VaultDoorTurn::~VaultDoorTurn() = default;

Ombrel::TaskBody VaultDoorTurn::run()
{
    co_await sleep(1);
    if (animation->currentFrame() == 0) {
        opening = true;
    }
    if (opening) {
        mark->visible = false;
        animation->setFrame(1);
        co_await sleep(delay);
        animation->setFrame(2);
    } else {
        // Any frame but 0 ends up closed, an opened door's too.
        animation->setFrame(1);
        co_await sleep(delay);
        animation->setFrame(0);
        if (reshowMark) {
            mark->visible = true;
        }
    }
    finish();
    co_return;
}
