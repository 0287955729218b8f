#pragma once
#include "activities/doorvault/vault_door.h"
#include "engine/core/task.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/image.h"
#include "engine/sound/sound.h"
#include "game/rate_timer.h"

class VaultHobbinax;

// The antagonist of the door vault: he hops from door to door of his track,
// fading out and back in, goes through doors (down only through red ones, up
// only through green ones), sets off for Pim after a while that shrinks with
// his level and loses the level when he opens her door first. A sock marks
// him: he then goes for the bubble doors and pops them, and the catcher can
// carry him away. Stepped every frame.
class VaultSkarle : public Ombrel::Task {
public:
    // Notification codes.
    enum Code { tookSock = 1, poppedBubble = 2, wentForBubble = 3, reachedPim = 4 };
    enum MoveState { still = 0, fadingOut = 1, hopping = 2, fadingIn = 4 };

    VaultSkarle(Ombrel::Screen* screen, const VaultTracks& tracks, int returnsAfter, int level, DoorRef pimDoor);
    ~VaultSkarle() override;

    Ombrel::TaskBody run() override;

    void dropSock();
    // Carried away: hidden and inert until he comes back, if he does.
    void leave();
    void leaveForGood();
    bool isVisible() const;
    int sockTime() const;
    int x() const { return animation.x; }
    int y() const { return animation.y; }
    int opacity() const { return animation.opacity; }
    // False while he carries a sock (another falls through him).
    bool hitTest(int px, int py);
    void shutDown();

    // The code of the notification sent last.
    int notification() const { return notifyCode; }
    DoorRef standsAt() const { return position; }
    bool holdsSock() const { return hasSock; }
    // On the screen and in play: not carried away.
    bool isPresent() const { return present; }

private:
    // Only the scene halts him; the scene and a falling sock hand him a sock.
    friend class DoorVault;
    friend class VaultSock;

    // Stops deciding; a hop in progress ends by fading in.
    void halt();
    void takeSock();

    VaultDoor& door() const { return vaultDoorAt(*tracks, position); }
    void notifyScene(int code);
    void decide();
    // The way to a door: 2 a lower track, 3 a higher one, 1 into this door when
    // it is the one, else 0 (a hop along the track).
    int wayTo(DoorRef target, bool here) const;
    void enterDoor();
    void resetAnimation();
    void setOpacity(int value);

    int level;
    Ombrel::Animation animation{"ca4eRh_0"};
    const VaultTracks* tracks;
    int moveState = still;
    Ombrel::Screen* screen;
    RateTimer stepTimer;
    RateTimer sockClock;
    RateTimer awayTimer;
    Ombrel::Sound popSound{"fx4eSB_001"};
    Ombrel::Image sockPicture{"ga4eSK_001"};
    int lastActed = 0;
    int decision = 0;
    DoorRef bubbleTarget;
    DoorRef pimDoor;
    bool bubbleVoicePlayed = false;
    bool moving = false;
    bool entering = false;
    bool exiting = false;
    bool halted = false;
    int returnsAfter;
    int enterFrameMs = 150;
    int hopWaitMs = 1500;
    int huntAfter;
    RateTimer huntTimer;
    int notifyCode = 0;
    bool hasSock = false;
    DoorRef position;
    bool present = true;
};

// A sock falling from above the screen, 5 px a frame, on one of lanes evenly
// spaced columns; it sticks to the hero or to Skarle when it hits one, and
// tells the scene when it has ended. Made with new; the task system frees it.
class VaultSock : public Ombrel::Task {
public:
    VaultSock(Ombrel::Screen* screen, VaultHobbinax* hero, VaultSkarle* skarle, int lanes);
    ~VaultSock() override;

    Ombrel::TaskBody run() override;

    int x() const { return animation.x; }
    int y() const { return animation.y; }
    // Ends the sock at its next step.
    void requestStop() { stopRequested = true; }

private:
    bool stopRequested = false;
    Ombrel::Animation animation{"ga4eSK_0"};
    Ombrel::Screen* screen;
    VaultHobbinax* hero;
    VaultSkarle* skarle;
    int fallSpeed = 5;
    int lanes;
    Ombrel::Sound hitSound{"fx4eSK_001"};
};
