#pragma once
#include "activities/doorvault/vault_level.h"
#include "engine/core/task.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/image.h"
#include "engine/graphics/screen.h"
#include "engine/sound/sound.h"
#include "game/rate_timer.h"

#include <memory>
#include <vector>

// The width and height the vault lays itself out on: the screen's, or the
// stage's for a screen made without a size.
int vaultScreenWidth(const Ombrel::Screen* screen);
int vaultScreenHeight(const Ombrel::Screen* screen);
// Loads an animation afresh (its name, opacity) where it stands.
void vaultReload(Ombrel::Animation& animation);

// A door of the vault: slides along its track every 75 ms, wraps round the
// screen edges, turns by itself after its turn interval without anyone acting
// at it (and tells its client, the scene), shows Pim or a bubble for 2 s now and
// then when the level lets it peek, and leads to another door (link). Frames of
// its picture: 0 closed, 1 half turned, 2 turned, 3 opened.
class VaultDoor : public Ombrel::Task {
public:
    enum DoorState { closed = 0, turned = 2, opened = 3 };

    VaultDoor(int kind, Ombrel::Screen* screen, int direction, int speed, DoorRef link, Ombrel::Service* client,
              bool seePim, bool seeBubbles);
    ~VaultDoor() override;

    Ombrel::TaskBody run() override;

    // Places the door picture and its side pictures.
    void setPosition(int x, int y);
    void open();
    void close();
    void popBubble();
    // The door turns only after its whole interval from now.
    void resetTurnClock();
    // No more turns (the level is over); peeks go on.
    void freeze();
    // Ends a running turn and takes the pictures off the screen.
    void shutDown();

    Ombrel::Animation& picture() { return doorAnimation; }
    int x() const { return doorAnimation.x; }
    int y() const { return doorAnimation.y; }
    int turnIntervalMs() const { return turnInterval; }
    bool pimShown() const { return pimPicture.visible; }
    bool bubbleShown() const { return bubblePicture.visible; }
    bool markShown() const { return markPicture.visible; }

    // The door going through this one leads to.
    DoorRef leadsTo() const { return link; }
    int state() const { return doorState; }
    int doorKind() const { return kind; }
    // +1 when its track moves right, -1 left.
    int trackDirection() const { return direction; }
    bool holdsPim() const { return hasPim; }
    bool holdsBubble() const { return hasBubble; }
    // Its bubble was popped.
    bool isMarked() const { return marked; }

    // Pim waits behind it.
    void placePim() { hasPim = true; }
    // The hero or Skarle comes to stand at it (it peeks no more) or leaves it.
    void occupy() { occupied = true; }
    void vacate() { occupied = false; }
    // The next open shows what is behind it.
    void revealOnNextOpen() { showContents = true; }

private:
    // Shows what is behind the door after afterMs left alone, for 2 s.
    void peek(int afterMs);

    DoorRef link;
    int doorState = closed;
    bool hasBubble = false;
    bool hasPim = false;
    bool marked = false;        // its bubble was popped
    bool occupied = false;      // the hero or Skarle stands at it
    int direction;              // +1 right, -1 left
    int speed;                  // pixels per step
    int kind;
    bool showContents = false;  // the next open shows what is behind it

    Ombrel::Animation doorAnimation;
    Ombrel::Animation bubblePicture{"ga4eD_0"};
    Ombrel::Animation pimPicture{"ca4eB_0"};
    Ombrel::Image markPicture{"ly4eSH_000"};
    RateTimer peekTimer;
    RateTimer peekShowTimer;
    bool seePim;
    bool seeBubbles;
    bool frozen = false;
    unsigned turnClock = 0;
    int turnInterval = 0;
    Ombrel::Screen* screen;
    Ombrel::Sound openSound{"fx4eSO_001"};
    Ombrel::Sound closeSound{"fx4eSO_002"};
};

// One turn of a door: the half-turned frame for 100 ms, then turned (from
// closed) or closed (otherwise); a popped bubble's mark hides while the door
// is turned. Made with new; the task system frees it.
class VaultDoorTurn : public Ombrel::Task {
public:
    VaultDoorTurn(Ombrel::Animation* animation, Ombrel::Image* mark, bool reshowMark);
    ~VaultDoorTurn() override;

    Ombrel::TaskBody run() override;

private:
    Ombrel::Animation* animation;
    Ombrel::Image* mark;
    int delay = 100;
    bool opening = false;
    bool reshowMark;
};

// The tracks of a level, top first, each its doors left to right; and the rail
// pictures, one a track.
using VaultTrack = std::vector<std::unique_ptr<VaultDoor>>;
using VaultTracks = std::vector<VaultTrack>;
using VaultRails = std::vector<std::unique_ptr<Ombrel::Image>>;

// The door a reference names (the level reader has checked it).
inline VaultDoor& vaultDoorAt(const VaultTracks& tracks, DoorRef ref)
{
    return *tracks[static_cast<std::size_t>(ref.track)][static_cast<std::size_t>(ref.door)];
}
