#pragma once
#include "engine/graphics/animation.h"
#include "engine/graphics/image.h"
#include "engine/resources/ras.h"
#include "engine/sound/sound.h"
#include "game/activity_tables.h"
#include "game/base_scene.h"
#include "game/button.h"
#include "game/clipboard.h"
#include "game/organiser.h"
#include "game/rate_timer.h"

#include <vector>

class PlayerProfile;

// The scene "Locker", the hub of the game: the key cards the player holds (each
// opens its activity's intro scene), the ID badge (back to the sign-in), the
// mirror, the clipboard of levels, the organiser, a slide show and the quit
// button (a double click signs out and ends the program). Arriving from the
// sign-in or the orientation, the door is closed and nothing but the lock takes
// a click until it has opened. On every visit the award check runs once, before
// any click is handled.
class Locker : public Base_Scene {
public:
    Locker();
    ~Locker() override;

    void onNotify(Ombrel::Service* sender) override;
    Ombrel::TaskBody run() override;
    void addGraphics() override;
    void begin() override;
    void end() override;

    // Unloads the voice, names it, loads it and plays it.
    void playVoice(const char* voiceName);
    // awardKind from the records; the award scene when one is due.
    void checkAward();
    // Enables the buttons of the cards held (the mail room's always) and shows
    // the golden card with all ten.
    void refreshCards();
    // The signed-in character's badge.
    void makeBadge();
    // The signed-in character's mirror archive and face.
    void setUpMirror();
    void hoverStep();
    void pressStep();
    void clickStep();

    DadIdiri organiser{&screen};
    Clipboard clipboard{&screen};
    PlayerProfile* profile = nullptr;
    Ombrel::Ras* mirrorArchive = nullptr;
    Ombrel::Image background{"bg20_000"};
    Ombrel::Image lockPicture{"bu20lk_000"};
    Ombrel::Image clipboardPicture{"bg20cb_000"};
    Ombrel::Image organiserPicture{"bu202a_000"};
    Ombrel::Animation slideShow{"bg20cr_0"};
    Ombrel::Animation door{"bg20_0"};
    Ombrel::Image mirrorArea{"bu20mr_001"};
    Ombrel::Animation mirrorFace{"ca20E_0"};
    Button slideShowButton{&screen, "bu20cr_000", "bu20cr_000", 0};
    Button quitButton{&screen, "bu20ky_000", "bu20ky_000", 0};
    Button* badgeButton = nullptr;
    // Card i is activityNames[i].
    std::vector<Button*> cardButtons;
    Ombrel::Image goldCard{"bu20kc_4l1"};
    RateTimer slideTimer;
    Ombrel::Sound doorSound{"fx20lk_000"};
    Ombrel::Sound lockHoverSound{"fx20co_000"};
    Ombrel::Sound voice;
    Ombrel::Sound organiserSound{"fx2a_000"};
    Ombrel::Sound music{"mu20_001"};
    unsigned char musicStarted = 0;
    unsigned char lockHovered = 0;
    unsigned char doorOpening = 0;
    unsigned char mirrorPlaying = 0;
    unsigned char quitArmed = 0;        // the first quit click was seen
    unsigned char slideShowDone = 0;
    unsigned char awardChecked = 0;
    unsigned char quitting = 0;
    int quitClickTime = 0;              // frame time of the first quit click
    int hoverVoiceKind = 0;             // 0 none, 1 quit button, 2 badge, 3 slide-show button
    int hoveredCard = -1;               // card under the pointer at the last move

private:
    void dropButtons();
};

// The card last clicked, -1 none; kept pressed when the player comes back.
extern int lastChosenActivity;
// Clicks are handled only when set; off while the door is closed. Kept between visits.
extern unsigned char lockerInputEnabled;

// The mirror face of each character, by its index in grumkinNames.
extern const char* const lockerMirrorFaces[grumkinCount];

extern Locker locker;
