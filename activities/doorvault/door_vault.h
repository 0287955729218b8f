#pragma once
#include "activities/doorvault/vault_door.h"
#include "activities/doorvault/vault_hero.h"
#include "activities/doorvault/vault_level.h"
#include "activities/doorvault/vault_skarle.h"
#include "game/activity_scene.h"
#include "game/rate_timer.h"

#include <memory>

// The door vault: three to five tracks of sliding doors, each track moving the
// other way from the one above. The child walks the hero from door to door with
// the arrow keys, opens doors and goes through them with space, and presses the
// wall button with Shift; opening Pim's door wins the level. Skarle roams the
// doors and loses the level when he reaches Pim first; falling socks stick to
// the hero, who spends them on bubble doors or on Skarle. The hero loses by
// meeting Skarle without a sock, falling off the bottom track or carrying a
// sock too long; the catcher dropped from the ceiling carries Skarle away.
// Level data: "DoorVaultData.dat", one topic "Level%d" per level.
class DoorVault : public ActivityScene {
public:
    DoorVault();
    ~DoorVault() override;

    // The run's first entry: no level carries over into it.
    void init() override;
    void addGraphics() override;
    void begin() override;
    void end() override;
    Ombrel::TaskBody run() override;
    void onNotify(Ombrel::Service* sender) override;
    bool hasLevel() override;

    // The level being played, for tests.
    const VaultTracks& doorTracks() const { return tracks; }
    const VaultHobbinax* heroTask() const { return hero.get(); }
    const VaultSkarle* antagonist() const { return skarle.get(); }
    const Ombrel::Animation& wallButton() const { return button; }
    const Ombrel::Animation& catcher() const { return catcherHead; }

private:
    // Builds the current level; false when its topic is missing. A level the
    // vault cannot play is a fatal error naming the file, level, key and value.
    bool loadLevel();
    void buildBackdrop();
    void freezeDoors();
    void stopSock();
    void dropCatcher();
    void stepCatcher();
    void pressButton();
    void handleKey();
    void idleHints();
    void giggle();

    // The level's outcome checks of one pass; true once the level was replaced
    // (or left), so that the pass ends there.
    Ombrel::TaskBody levelLost(const char* voice, bool& done);
    Ombrel::TaskBody levelWon(bool& done);
    void buildDoors();
    // Takes the level apart; with the task lists frozen by a fatal error the
    // level's objects are left to the ending program.
    void tearDown();

    Ombrel::Image backdrop{"bg4eDT_100"};
    VaultRails rails;
    VaultTracks tracks;
    std::unique_ptr<VaultHobbinax> hero;
    std::unique_ptr<VaultSkarle> skarle;
    VaultSock* sock = nullptr;      // the task system owns it
    Ombrel::Animation button{"ga4eBT_0"};
    Ombrel::Animation catcherHead{"ca4eCD_0"};
    Ombrel::Image catcherArm{"ca4eCC_001"};
    bool backdropShown = false;
    RateTimer buttonTimer;
    RateTimer idleTimer;
    RateTimer spaceTimer;
    RateTimer arrowTimer;
    RateTimer giggleTimer;
    int giggleInterval = 10000;
    int catcherTargetX = 0;
    int catcherTargetY = 0;
    int catcherDirection = 1;
    bool catcherUsed = false;
    bool catcherDescending = false;
    bool catcherRising = false;
    bool sockAllowed = true;
    bool won = false;
    bool lost = false;
    bool wasOnPimTrack = false;
    bool multiTrackHintPlayed = false;
    unsigned sockClock = 0;
    int sockInterval = 3000;
    int bubblesLeft = 0;    // the level's bubble doors not yet opened
    Kestrum::String voiceName;
    Ombrel::Sound sockTimeoutSound{"fx4eSC_001"};
    Ombrel::Sound catcherSound{"fx4eSC_002"};
    Ombrel::Sound sockThrowSound{"fx4eSK_002"};
    Ombrel::Sound giggleSound;
    // The level being played, read over the one before: Speed and the sock
    // time stay when a level leaves them out.
    VaultLevelData level_;
};

extern DoorVault doorVault;
