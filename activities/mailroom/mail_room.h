#pragma once
#include "activities/mailroom/mail_belt.h"
#include "activities/mailroom/mail_bins.h"
#include "activities/mailroom/mail_data.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/image.h"
#include "engine/sound/sound.h"
#include "game/activity_scene.h"
#include "game/rate_timer.h"

#include <array>

// The mail room: parcels ride the belt from left to right and the child sorts
// them with the mouse: ordinary parcels into the bin whose labels they match,
// outgoing ones stamped and into the tray, toxic ones into the disposal; bubble
// wrap pops when clicked. Won when enough parcels are handled; lost on too many
// misses, when the clock runs out, when a toxic parcel falls off (explosion) or
// is touched or stamped (accident), or when a harmless one is disposed of.
class MailRoom : public ActivityScene {
public:
    enum CursorMode { handMode = 0, parcelMode = 1, stampMode = 2, disposalMode = 3 };
    enum EndState { playing = 0, exploded = 1, lost = 2, accident = 3, won = 4 };

    MailRoom();
    ~MailRoom() override;

    void addGraphics() override;
    void begin() override;
    void end() override;
    Ombrel::TaskBody run() override;
    void onNotify(Ombrel::Service* sender) override;

    // One 30 ms step of the level.
    void tick();
    void click();
    void handClick();
    void dropParcel();
    void stampClick();
    void disposeClick();
    void mouseMoved();
    void restoreCursor();

private:
    friend struct MailRoomProbe;    // the tests' read-only view

    MailBelt belt{&screen};
    MailBinRack binRack{&screen};
    MailParcel* heldParcel = nullptr;
    int cursorMode = handMode;
    int endState = playing;
    int winStep = 0;
    unsigned char toxicTouched = 0;
    unsigned char toxicStamped = 0;
    unsigned char wrongDisposal = 0;
    unsigned char missWarned = 0;
    unsigned char idleHintGiven = 0;
    int errorsInRow = 0;
    RateTimer endTimer;
    RateTimer disposalTimer;
    RateTimer idleTimer;
    MailClock levelClock{&screen};
    MailSpeedSettings speed;        // the belt's speed rule and the level clock's duration
    MailLevelRecord played;         // the level being played

    Ombrel::Image stampCursor{"ga4aSC_00"};
    Ombrel::Image stampHolder{"ga4aSH_00"};
    Ombrel::Image stampShown{"ga4aWC_01"};
    Ombrel::Animation disposalTool{"ga4adc_"};
    Ombrel::Image disposalHolder{"ga4adh_00"};
    Ombrel::Image disposalShown{"ga4awc_02"};
    Ombrel::Image outgoingTray{"ga4aOT_00"};
    Ombrel::Image hatch{"ly4ahb_100"};
    Ombrel::Image frontRail{"ly4agr_002"};
    Ombrel::Image backRail{"ly4agr_001"};
    Ombrel::Animation explosionCloud{"ga4acx_0"};
    Ombrel::Animation explosionFlash{"ga4aex_0"};
    Ombrel::Animation accidentAnimation{"ca4acd_0"};
    Ombrel::Animation remainingTens{"ga4aNT_L00", "ga4aNT_L01", "ga4aNT_L02", "ga4aNT_L03", "ga4aNT_L04",
                                    "ga4aNT_L05", nullptr};
    Ombrel::Animation remainingOnes{"ga4aNT_R00", "ga4aNT_R01", "ga4aNT_R02", "ga4aNT_R03", "ga4aNT_R04",
                                    "ga4aNT_R05", "ga4aNT_R06", "ga4aNT_R07", "ga4aNT_R08", "ga4aNT_R09", nullptr};
    Ombrel::Animation missCounter{"ga4aNB_000", "ga4aNB_001", "ga4aNB_002", "ga4aNB_003", "ga4aNB_004",
                                  "ga4aNB_005", "ga4aNB_006", "ga4aNB_007", "ga4aNB_008", "ga4aNB_009", nullptr};
    Ombrel::Animation missBadge{"ga4aCB_"};

    Ombrel::Sound explosionSound{"fx4aRE_001"};
    Ombrel::Sound disposalSound{"fx4ady_001"};
    Ombrel::Sound beltSound{"fx4acb_001"};
    Ombrel::Sound rightSound{"fx4aps_001"};
    Ombrel::Sound wrongSound{"fx4apr_001"};
    Ombrel::Sound thirdWrongSound{"fx4apr_002"};
    Ombrel::Sound stampSound{"fx4ast_001"};
    Ombrel::Sound accidentSound{"fx4atk_002"};
    Ombrel::Sound popSound{"fx4abw_001"};

    std::array<Ombrel::Sound*, 9> sounds();
    void endTest();
    void winSequence();
    void finalWinStep();
    void disposalCursor();
    void idleHints();
    void updateCounters();
    void startAccidentAnimation();
    bool accidentLoaded = false;
};

extern MailRoom mailRoom;
