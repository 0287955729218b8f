/*
 * Runs the hub scene from which the player goes on to activities, the sign-in, an award or the end
 * of the program. Mouse notifications go through hoverStep() and pressStep(), which show pictures,
 * play voices and set flags; run() polls those flags every 100 ms to step the door, the mirror and
 * the slide show and to quit after the last voice. begin() builds the buttons and the mirror for
 * the signed-in character, and end() takes them down again. lastChosenActivity and
 * lockerInputEnabled are globals that outlive a visit.
 */
#include "game/locker.h"

#include "engine/core/reset.h"
#include "engine/core/stage.h"
#include "engine/input/input.h"
#include "engine/input/input_events.h"
#include "game/game_state.h"
#include "game/player_profile.h"

#include <platform/keys.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Also sets the speed of the door and the mirror face, which move one frame per pass of run().
constexpr int pollMs = 100;
constexpr int quitDoubleClickMs = 4000;
constexpr int slideMs = 5000;

constexpr int lockDepth = -10;
constexpr int doorDepth = -9;
constexpr int goldCardDepth = -1;
constexpr int badgeDepth = -3;
constexpr int slideShowDepth = -10;

enum HoverVoice { noVoice = 0, quitVoice = 1, badgeVoice = 2, slideShowVoice = 3 };

bool arrivedWithDoorClosed()
{
    const char* previous = previousSceneName.chars();
    return std::strcmp(previous, "SignIn") == 0 || std::strcmp(previous, "Orientation") == 0 || previous[0] == '\0';
}

} // namespace

int lastChosenActivity = -1;
unsigned char lockerInputEnabled = 0;

namespace {

void resetLockerState()
{
    lastChosenActivity = -1;
    lockerInputEnabled = 0;
}

Ombrel::StateReset lockerStateReset(resetLockerState);

} // namespace

const char* const lockerMirrorFaces[grumkinCount] = {"ca20E_0", "ca20M_0", "ca20S_0",
                                                     "ca20B_0", "ca20N_0", "ca20F_0"};

// Makes the organiser report to onNotify(), which then refreshes the cards.
Locker::Locker() : Base_Scene("Locker") { organiser.setClient(this); }

Locker::~Locker() { dropButtons(); }

void Locker::addGraphics()
{
    Ombrel::Layer* layer = screen.layer(0);
    // The list mixes Image and Animation pointers, so each is cast to give the list one type.
    // mirrorFace is not among them because setUpMirror() adds it on each visit.
    for (Ombrel::Graphic* graphic :
         {static_cast<Ombrel::Graphic*>(&background), static_cast<Ombrel::Graphic*>(&clipboardPicture),
          static_cast<Ombrel::Graphic*>(&organiserPicture), static_cast<Ombrel::Graphic*>(&door),
          static_cast<Ombrel::Graphic*>(&lockPicture), static_cast<Ombrel::Graphic*>(&mirrorArea),
          static_cast<Ombrel::Graphic*>(&slideShow), static_cast<Ombrel::Graphic*>(&goldCard)}) {
        layer->add(graphic);
    }
}

void Locker::begin()
{
    profile = PlayerProfile::instance();
    hoverVoiceKind = noVoice;
    slideShowDone = 0;
    hoveredCard = -1;
    awardChecked = 0;
    quitting = 0;
    goldCard.visible = false;

    makeBadge();
    setUpMirror();

    // Any other way in leaves the door, the lock's hit mode and lockerInputEnabled as the last
    // visit left them. If the award scene took over while the door was still closed, it is still
    // closed on the return.
    if (arrivedWithDoorClosed()) {
        door.setFrame(0);
        door.visible = true;
        lockPicture.setHitMode(1, false);
        lockerInputEnabled = 0;
    }

    for (Button* button : {&quitButton, &slideShowButton}) {
        button->show();
        button->setHitMode(1);
    }
    mirrorArea.visible = false;

    quitClickTime = Ombrel::frameTime();
    clipboardPicture.setHitMode(1, false);
    organiserPicture.setHitMode(1, false);
    lockPicture.visible = false;
    lockPicture.setDepth(lockDepth);
    door.setDepth(doorDepth);
    goldCard.setDepth(goldCardDepth);

    for (int i = 0; i < activityCount; ++i) {
        char normal[32];
        char hover[32];
        std::snprintf(normal, sizeof normal, "bu20kc_4%c1", activityLetter(i));
        std::snprintf(hover, sizeof hover, "bu20kc_4%c0", activityLetter(i));
        auto* button = new Button(&screen, normal, hover, hover, 0);
        button->retain();
        cardButtons.push_back(button);
        button->show();
        button->disable();
    }

    clipboardPicture.visible = false;
    organiserPicture.visible = false;
    slideShow.visible = false;
    slideShow.setDepth(slideShowDepth);

    // Must come after the loop above, as refreshCards() returns without effect until the list of
    // buttons is full. It only enables, which is why each card starts disabled.
    refreshCards();
    if (lastChosenActivity >= 0 && lastChosenActivity < activityCount) {
        cardButtons[lastChosenActivity]->select();
    }

    mirrorPlaying = 0;
    doorOpening = 0;
    quitArmed = 0;
    organiser.attach();
    clipboard.attach();

    doorSound.load();
    lockHoverSound.load();
    organiserSound.load();
    lockHovered = 0;
    music.mode = 1;
    music.loopMode = Ombrel::Sound::loopForever;
    music.load();
    musicStarted = 0;
    activate();
}

void Locker::end()
{
    for (Button* button : cardButtons) {
        button->disable();
    }
    dropButtons();
    // setUpMirror() adds the face to the layer again on the next visit, so it is taken off here.
    mirrorFace.detach();
    mirrorFace.unload();
    clipboard.detach();
    organiser.detach();
    quitButton.disable();
    slideShowButton.disable();
    if (mirrorArchive != nullptr) {
        mirrorArchive->release();
        mirrorArchive = nullptr;
    }
    for (Ombrel::Sound* sound : {&voice, &doorSound, &lockHoverSound, &organiserSound, &music}) {
        sound->unload();
    }
    // The next visit runs the body from its start.
    resetWait();
    deactivate();
}

// Leaves an empty list and a null badge, so a second call, as from the destructor after end(),
// does nothing.
void Locker::dropButtons()
{
    for (Button* button : cardButtons) {
        button->hide();
        button->release();
    }
    cardButtons.clear();
    if (badgeButton != nullptr) {
        badgeButton->hide();
        badgeButton->release();
        badgeButton = nullptr;
    }
}

void Locker::playVoice(const char* voiceName)
{
    // All voices share one Sound, so a new one cuts off the last, and the checks of
    // voice.isPlaying() in run() then follow the new one.
    voice.unload();
    voice.setName(voiceName);
    voice.load();
    voice.play();
}

void Locker::checkAward()
{
    awardKind = profile->awardDue();
    if (awardKind.compare("none") != 0) {
        Ombrel::goToScene("AwardScene");
    }
}

void Locker::refreshCards()
{
    if (cardButtons.size() != static_cast<std::size_t>(activityCount)) {
        return;
    }
    cardButtons[0]->enable();
    const std::vector<Kestrum::String> cards = profile->cardList();
    if (cards.size() == static_cast<std::size_t>(activityCount)) {
        goldCard.visible = true;
    }
    for (const Kestrum::String& card : cards) {
        // Starts at 1 because card 0 was enabled above without looking at the list; a name outside
        // activityNames enables nothing.
        for (int j = 1; j < activityCount; ++j) {
            if (std::strcmp(card.chars(), activityNames[j]) == 0) {
                cardButtons[j]->enable();
            }
        }
    }
}

void Locker::makeBadge()
{
    const int k = grumkinIndex(profile->currentName().chars());
    // An index of 2 gives number 3 and the pictures bu20id_a03 and bu20id_b03; an unknown name
    // gets number 1.
    const int number = k >= 0 ? k + 1 : 1;
    char normal[32];
    char hover[32];
    std::snprintf(normal, sizeof normal, "bu20id_a%2.2d", number);
    std::snprintf(hover, sizeof hover, "bu20id_b%2.2d", number);
    if (badgeButton != nullptr) {
        badgeButton->hide();
        badgeButton->release();
    }
    badgeButton = new Button(&screen, normal, hover, hover, 0);
    badgeButton->retain();
    badgeButton->show();
    badgeButton->enable();
    badgeButton->setDepth(badgeDepth);
    badgeButton->setHitMode(1);
}

void Locker::setUpMirror()
{
    const Kestrum::String name = profile->currentName();
    const int k = grumkinIndex(name.chars());
    char archiveName[64];
    std::snprintf(archiveName, sizeof archiveName, "%s%s", k >= 0 ? grumkinNames[k] : "wobbleton", "Mirror");
    if (mirrorArchive != nullptr) {
        mirrorArchive->release();
    }
    mirrorArchive = Ombrel::Ras::open(archiveName, nullptr, &Ombrel::dataDevice);
    // The face's frames come from the current archive, so waiting for the archive and making it
    // current must both come before mirrorFace.load().
    mirrorArchive->waitLoaded();
    mirrorArchive->makeCurrent();

    mirrorFace.unload();
    mirrorFace.setName(lockerMirrorFaces[k >= 0 ? k : 0]);
    screen.layer(0)->add(&mirrorFace);
    mirrorFace.load();
    mirrorFace.setDepth(0);
    mirrorFace.visible = false;
    mirrorFace.setHitMode(1, false);
}

void Locker::onNotify(Ombrel::Service* sender)
{
    if (sender == &mouse) {
        if (!slideShow.visible) {
            hoverStep();
        }
        if (Ombrel::mouseDown) {
            pressStep();
        }
    } else if (sender == &organiser) {
        refreshCards();
    }
}

void Locker::hoverStep()
{
    const int px = Ombrel::mouseX;
    const int py = Ombrel::mouseY;
    const bool overOrganiser = organiserPicture.hitTest(px, py);
    organiserPicture.visible = overOrganiser;

    if (lockerInputEnabled) {
        // Called for their effect alone: they bring the hovering flags read below up to date.
        slideShowButton.isClicked();
        quitButton.isClicked();
        if (badgeButton != nullptr) {
            badgeButton->isClicked();
        }
        // hoverVoiceKind remembers which voice was started, so resting on a button says it once.
        // It is cleared when the pointer is off all three buttons, and then the same voice can
        // come again.
        if (slideShowButton.hovering && hoverVoiceKind != slideShowVoice) {
            playVoice("vo20RR_001");
            hoverVoiceKind = slideShowVoice;
        } else if (quitButton.hovering && hoverVoiceKind != quitVoice) {
            playVoice("vo20RE_001");
            hoverVoiceKind = quitVoice;
        } else if (badgeButton != nullptr && badgeButton->hovering && hoverVoiceKind != badgeVoice) {
            playVoice("vo20RI_001");
            hoverVoiceKind = badgeVoice;
        } else if (!slideShowButton.hovering && !quitButton.hovering &&
                   (badgeButton == nullptr || !badgeButton->hovering)) {
            hoverVoiceKind = noVoice;
        }
        if (lastChosenActivity >= 0 && lastChosenActivity < static_cast<int>(cardButtons.size())) {
            cardButtons[lastChosenActivity]->select();
        }
        bool anyHovered = false;
        for (int i = 0; i < static_cast<int>(cardButtons.size()); ++i) {
            Button* card = cardButtons[i];
            card->isClicked();
            // The organiser takes precedence over a card beneath it. The card then counts as not
            // hovered, so its voice plays again when the pointer comes back to it.
            if (!card->hovering || overOrganiser) {
                continue;
            }
            anyHovered = true;
            if (i != hoveredCard) {
                // The card kept pressed since the return is let go once another is pointed at.
                if (lastChosenActivity >= 0 && lastChosenActivity < static_cast<int>(cardButtons.size())) {
                    cardButtons[lastChosenActivity]->deselect();
                }
                lastChosenActivity = -1;
                char line[32];
                std::snprintf(line, sizeof line, "vo20RC_0%2.2d", i + 1);
                playVoice(line);
            }
            hoveredCard = i;
        }
        if (!anyHovered) {
            hoveredCard = -1;
        }
    } else {
        hoveredCard = -1;
    }

    clipboardPicture.visible = clipboardPicture.hitTest(px, py);

    // lockHovered limits the sound to once each time the pointer comes onto the lock. While the
    // door is opening the lock picture stays hidden.
    if (!doorOpening && lockPicture.hitTest(px, py)) {
        if (!lockHovered) {
            lockHoverSound.play();
            lockHovered = 1;
        }
        lockPicture.visible = true;
    } else {
        lockHovered = 0;
        lockPicture.visible = false;
    }
}

void Locker::pressStep()
{
    const int px = Ombrel::mouseX;
    const int py = Ombrel::mouseY;
    // Tested whatever lockerInputEnabled holds, since opening the door is what sets it.
    if (lockPicture.hitTest(px, py)) {
        lockPicture.visible = false;
        doorOpening = 1;
    }
    // A press while the slide show is up closes it and is not passed on to clickStep().
    if (slideShow.visible) {
        slideShow.visible = false;
        return;
    }
    if (lockerInputEnabled) {
        clickStep();
    }
}

// Tries the targets in a fixed order and returns at the first hit, so one press has one effect and
// the order decides where targets overlap.
void Locker::clickStep()
{
    const int px = Ombrel::mouseX;
    const int py = Ombrel::mouseY;
    if (quitButton.isClicked()) {
        // begin() also sets quitClickTime, so without quitArmed a single click in the first 4 s of
        // a visit would quit. After a first click at 10000, one at 13999 quits, while one at 14000
        // counts as a first click again.
        if (quitArmed && Ombrel::frameTime() - quitClickTime < quitDoubleClickMs) {
            profile->signOut();
            playVoice("vo20ME_002");
            // With the mouse off no hover voice can replace this one, and run() quits when it
            // ends.
            mouse.deactivate();
            quitting = 1;
        } else {
            playVoice("vo20ME_001");
            quitClickTime = Ombrel::frameTime();
            quitArmed = 1;
        }
        return;
    }
    if (clipboardPicture.hitTest(px, py)) {
        clipboard.open();
        return;
    }
    if (badgeButton != nullptr && badgeButton->isClicked()) {
        if (Ombrel::isKeyDown(plat::vk::Shift) && Ombrel::isKeyDown(plat::vk::Control)) {
            // Developer shortcut: every card at the top level, shown from the next begin.
            end();
            begin();
            profile->grantAllCards();
        } else {
            lastChosenActivity = -1;
            Ombrel::goToScene("SignIn");
        }
        return;
    }
    if (organiserPicture.hitTest(px, py)) {
        organiserSound.play();
        organiser.open();
        return;
    }
    if (slideShowButton.isClicked()) {
        slideShowDone = 0;
        slideShow.visible = true;
        slideTimer.restart();
        slideShow.setFrame(0);
        mirrorFace.visible = false;
        return;
    }
    // Frame 0 means the face is at rest, so a click during its run does not start it over.
    if (mirrorArea.hitTest(px, py) && mirrorFace.currentFrame() == 0) {
        mirrorPlaying = 1;
        mirrorFace.setFrame(0);
        mirrorFace.visible = true;
        return;
    }
    for (int i = 0; i < static_cast<int>(cardButtons.size()); ++i) {
        if (cardButtons[i]->isClicked()) {
            lastChosenActivity = i;
            const std::string intro = std::string(activityNames[i]) + "Intro";
            Ombrel::goToScene(intro.c_str());
            return;
        }
    }
}

Ombrel::TaskBody Locker::run()
{
    co_await sleep(0);
    for (;;) {
        if (!musicStarted) {
            music.play();
            musicStarted = 1;
        }

        // Each frame stays for about 5 s. With three frames the last comes up after about 10 s,
        // the voice starts with it, and the picture is hidden when the voice ends.
        if (!slideShowDone && slideShow.visible && slideTimer.elapsedMs() > slideMs) {
            slideTimer.restart();
            slideShow.advance();
            if (slideShow.currentFrame() == slideShow.frameCount() - 1) {
                slideShowDone = 1;
                playVoice("vo1aSC_002");
            }
        }
        if (slideShowDone && slideShow.visible && !voice.isPlaying()) {
            slideShow.visible = false;
        }

        // A false from advance() marks the end of the run; going back to frame 0 is what lets
        // clickStep() start the face again.
        if (mirrorPlaying && !mirrorFace.advance()) {
            mirrorFace.setFrame(0);
            mirrorFace.visible = false;
            mirrorPlaying = 0;
        }

        if (!awardChecked) {
            checkAward();
            awardChecked = 1;
        }

        // The sound is started again if it ends before the door is open. Only when advance()
        // returns false is the door hidden, the lock's hit mode set back to 0 and clicking in the
        // locker enabled.
        if (doorOpening) {
            if (!doorSound.isPlaying()) {
                doorSound.play();
            }
            if (!door.advance()) {
                door.visible = false;
                lockPicture.setHitMode(0, false);
                doorOpening = 0;
                lockerInputEnabled = 1;
            }
        }

        if (quitting && !voice.isPlaying()) {
            Ombrel::requestQuit();
        }
        co_await sleep(pollMs);
    }
}

Locker locker;
