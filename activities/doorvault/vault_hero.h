#pragma once
#include "activities/doorvault/vault_door.h"
#include "engine/core/task.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/image.h"
#include "engine/sound/sound.h"
#include "game/rate_timer.h"

// The hero of the door vault, steered by the child: he stands at a door and
// rides along with it, walks to the next door of his track, goes through doors
// (to the door each leads to), presses the wall button, falls to the track
// below when his door turns under him, and carries one sock at a time. Stepped
// every frame; the scene calls his operations and hears his notifications.
class VaultHobbinax : public Ombrel::Task {
public:
    // Notification codes.
    enum Code { pimFound = 0, bubblePopped = 1, sockWarningLong = 2, sockWarningShort = 3, sockCaught = 4 };
    enum State {
        standing = 0,
        walkingLeft = 1,
        walkingRight = 2,
        goingIn = 3,
        comingOut = 4,
        falling = 5,
        hanging = 6,
        pushingButton = 7,
        poppingBubble = 8,
        lookingAtPim = 9,
    };

    VaultHobbinax(Ombrel::Screen* screen, const VaultTracks& tracks, int trackSpeed, const VaultRails& rails,
                  int sockTime);
    ~VaultHobbinax() override;

    Ombrel::TaskBody run() override;

    void stepLeft();
    void stepRight();
    void openDoor();
    void pushButton();
    void fall();
    void loseSock();
    void catchSock();
    // False while he carries a sock (another passes through him).
    bool sockHits(int px, int py);
    bool hitTest(int px, int py);
    // Walking, at a door or the button, or less than 10 ms after arriving.
    bool isBusy() const;
    bool isFalling() const;
    // How long he has carried his sock, in ms.
    int sockTime() const;
    void shutDown();

    int x() const { return animation.x; }
    int y() const { return animation.y; }
    int width() const { return animation.width; }
    int height() const { return animation.height; }
    int currentState() const { return state; }
    const char* animationName() const { return animation.name(); }

    // The code of the notification sent last.
    int notification() const { return notifyCode; }
    // The door he stands at (or last stood at).
    DoorRef standsAt() const { return position; }
    bool carriesSock() const { return carryingSock; }
    // The sock he carries no longer counts (the level is ending); its picture stays.
    void stopCountingSock() { carryingSock = false; }
    // He gave Skarle his sock: safe from Skarle until his next action ends.
    void metSkarle() { justMetSkarle = true; }
    bool safeFromSkarle() const { return justMetSkarle; }

private:
    VaultDoor& door() const { return vaultDoorAt(*tracks, position); }
    void notifyScene(int code);
    void moveTo(int nx, int ny);
    void bob();
    void arrive();
    void walkRightStep();
    void walkLeftStep();
    // Whether the next frame of a door action is due; the sock is hidden meanwhile.
    bool actionFrameDue();
    // Standing again after a door action, facing the front.
    void standFacingFront();
    void enterStep();
    void popStep();
    void lookStep();
    void fallStep();
    void landStep();
    void chooseAnimation();
    void setAnimation(const char* name);

    Ombrel::Animation animation{"ca4eSa_0"};
    const VaultTracks* tracks;
    int facing = 2;                 // 2 in front of the door, 0 left of it, 1 right of it
    Ombrel::Screen* screen;
    RateTimer actionTimer;
    RateTimer arrivalTimer;
    Ombrel::Image sockPicture{"ga4eSK_001"};
    const VaultRails* rails;
    RateTimer sockTimer;
    bool pimSeen = false;
    bool warned10 = false;
    bool warned3 = false;
    int state = standing;
    Ombrel::Sound fallSound{"fx4eSD_002"};
    Ombrel::Sound jumpSound{"fx4eSJ_001"};
    Ombrel::Sound popSound{"fx4eSB_001"};
    int trackSpeed;
    int walkDistance = 0;
    int lastStepX = 0;
    int fallTrack = 0;
    int sideOffset = 29;
    int sockLimit;
    int notifyCode = 0;
    bool carryingSock = false;
    bool justMetSkarle = false;     // safe from Skarle until his next action ends
    DoorRef position;
};
