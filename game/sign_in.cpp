/*
 * Runs the sign-in scene on two tracks: pointer notifications change the choice at once, while a
 * polling body plays the music, greeting and reminder and acts on flags the handlers leave. Both
 * share chosen, which is -1 for no character and otherwise indexes slots, cards, portraits, names
 * and voices alike. A card goes from its slot to the cursor and on to the reader; the slide then
 * sets done, and the body answers by showing the portrait. Confirm and cancel work only while that
 * portrait is visible.
 */
#include "game/sign_in.h"

#include "engine/graphics/frame.h"
#include "engine/input/input.h"
#include "engine/input/input_events.h"
#include "engine/kestrum/random.h"
#include "game/game_state.h"

#include <platform/keys.h>

#include <cstdio>

namespace {

constexpr int pollMs = 50;
constexpr int confirmWaitMs = 100;
// Compared with "greater than" on whole milliseconds, so the reminder falls due at 15000.
constexpr int idleReminderMs = 14999;

// The slide: from 200 above the reader's slot picture, 12 a step, until no more than 110 above it.
constexpr int slideStart = 200;
// The steps do not land on 110: after seven the card is 116 above, so an eighth follows and leaves
// it at 104.
constexpr int slideEnd = 110;
constexpr int slideStep = 12;
constexpr int slideStepMs = 50;

} // namespace

// Both tables go by slot index. The numbers in the names do not follow that order, so a name
// cannot be worked out from the index.
const char* const signInSlotVoices[grumkinCount] = {"vo1bRP_014", "vo1bRP_015", "vo1bRP_016",
                                                    "vo1bRP_013", "vo1bRP_012", "vo1bRP_011"};
const char* const signInReaderVoices[grumkinCount] = {"vo1bRP_004", "vo1bRP_005", "vo1bRP_006",
                                                      "vo1bRP_003", "vo1bRP_002", "vo1bRP_001"};

// Only stores the pointers and must not use them yet: SignIn passes the address of its slideSound,
// a member constructed after this task.
CardSlide::CardSlide(Ombrel::Screen* owner, Ombrel::Image* reference, Ombrel::Sound* sound)
    : Ombrel::Task("CardSlide"), slideSound(sound), readerSlot(reference), screen(owner)
{
}

CardSlide::~CardSlide() = default;

// The card is placed before the task is activated, because the body moves it from wherever it
// stands. resetWait sends the body back to its start, so one task serves slide after slide.
void CardSlide::start(Ombrel::Image* picture)
{
    picture->x = readerSlot->x;
    picture->y = readerSlot->y - slideStart;
    moving = picture;
    resetWait();
    activate();
}

Ombrel::TaskBody CardSlide::run()
{
    co_await sleep(0);
    slideSound->play();
    while (moving->y < readerSlot->y - slideEnd) {
        moving->y += slideStep;
        co_await sleep(slideStepMs);
    }
    // Polled by SignIn::run, which clears it again when it shows the portrait.
    done = 1;
    finish();
    co_return;
}

SignIn::SignIn() : Base_Scene("SignIn") {}

SignIn::~SignIn() = default;

void SignIn::addGraphics()
{
    Ombrel::Layer* layer = screen.layer(0);
    layer->add(&background);
    for (int i = 0; i < grumkinCount; ++i) {
        layer->add(&slotPictures[i]);
        layer->add(&idCards[i]);
    }
    layer->add(&readerSlot);
    layer->add(&readerArea);
    layer->add(&dimmer);
    layer->add(&returnArea);
    for (Ombrel::Image& portrait : portraits) {
        layer->add(&portrait);
    }
    layer->add(&confirmImage);
    layer->add(&cancelImage);
    for (Ombrel::Image& mark : cardMarks) {
        layer->add(&mark);
    }
}

// Resets what belongs to one visit, then, if a character is already signed in, sets up the look
// that a finished slide leads to: card at the reader, portrait, dimmer and marks. seen is left
// alone because it has to last from visit to visit.
void SignIn::begin()
{
    profile = PlayerProfile::instance();
    hovered = -1;
    cancelSpoken = 0;
    greeted = 0;
    chosen = -1;
    // From 0 on every visit: a reading left over from the last visit would have
    // the reminder replace the greeting in the first step.
    idleTimer.restart();

    for (int i = 0; i < grumkinCount; ++i) {
        slotPictures[i].visible = true;
        slotPictures[i].setHitMode(-1, true);
        idCards[i].visible = false;
        portraits[i].visible = false;
        portraits[i].setDepth(0);
    }
    for (Ombrel::Image* button : {&confirmImage, &cancelImage}) {
        button->setDepth(-1);
        button->visible = false;
    }
    // The drop targets and the two buttons take the pointer while hidden.
    for (Ombrel::Image* target : {&readerArea, &returnArea, &confirmImage, &cancelImage}) {
        target->setHitMode(-1, false);
    }
    returnArea.visible = false;
    hideCards();
    readerArea.visible = false;

    dimmer.setHitMode(0, false);
    dimmer.colour = 0x64000000u;
    dimmer.x = background.x;
    dimmer.y = background.y;
    dimmer.width = background.width;
    dimmer.height = background.height;
    dimmer.setDepth(background.depth - 10);
    dimmer.visible = false;

    // The signed-in character's card is in the reader already.
    const int current = grumkinIndex(profile->currentName().chars());
    if (current >= 0) {
        // Has to be set before showCards below, which reads it to select the player.
        chosen = current;
        cardSlide.setDone(0);
        dimmer.visible = true;
        slotPictures[current].visible = false;
        portraits[current].visible = true;
        idCards[current].visible = true;
        idCards[current].x = readerSlot.x;
        idCards[current].y = readerSlot.y - slideEnd;
        showCards();
    }

    clickSound.load();
    slideSound.load();
    confirmed = 0;
    music.mode = 1;
    music.loopMode = Ombrel::Sound::loopForever;
    music.load();
    musicStarted = 0;
    activate();
}

void SignIn::end()
{
    // Marked only on leaving: run reads seen to pick the next scene, and a first sign-in must
    // still find 0 there. Leaving with a character chosen but not confirmed marks it too.
    if (chosen >= 0) {
        seen[chosen] = 1;
    }
    clickSound.unload();
    slideSound.unload();
    music.unload();
    // The next visit runs the body from its start.
    resetWait();
    deactivate();
}

// One sound object serves all the spoken lines, so a new line takes the place of the one before
// and two are never heard together.
void SignIn::playVoice(const char* voiceName)
{
    voice.unload();
    voice.setName(voiceName);
    voice.load();
    voice.play();
}

// cardList answers for the selected player, so the chosen character is selected just for the
// reading and the earlier player is put back. Marks are only switched on here; where some may have
// to go, hideCards must run first, as it does before a record is made afresh.
void SignIn::showCards()
{
    // Kept in an object of its own, since the selection on the next line changes who is current.
    const Kestrum::String before = profile->currentName();
    profile->selectPlayer(grumkinNames[chosen]);
    const std::vector<Kestrum::String> cards = profile->cardList();
    for (int j = 0; j < activityCount; ++j) {
        for (const Kestrum::String& card : cards) {
            if (card.compare(activityNames[j]) == 0) {
                cardMarks[j].visible = true;
            }
        }
    }
    // Goes by the length of the list alone, so the last mark stands for a full set only while no
    // card is listed twice.
    if (cards.size() == activityCount) {
        cardMarks[activityCount].visible = true;
    }
    // An empty name means nobody was signed in before; signing out brings that state back.
    if (before.chars()[0] != '\0') {
        profile->selectPlayer(before.chars());
    } else {
        profile->signOut();
    }
}

void SignIn::hideCards()
{
    for (Ombrel::Image& mark : cardMarks) {
        mark.visible = false;
    }
}

void SignIn::restoreCursor()
{
    // Graphic and offsets change together, because a carried card uses offsets 0. Here they are
    // half the size, negated: a cursor 32 wide gets -16.
    Ombrel::cursorGraphic = &cursor;
    Ombrel::cursorOffsetX = -(cursor.width / 2);
    Ombrel::cursorOffsetY = -(cursor.height / 2);
}

void SignIn::onNotify(Ombrel::Service* sender)
{
    if (sender != &mouse) {
        return;
    }
    // One notification may carry both a move and a press; the move is handled first.
    if (Ombrel::mouseMoved) {
        hoverStep();
    }
    if (Ombrel::mouseDown) {
        clickStep();
    }
}

void SignIn::hoverStep()
{
    const int px = Ombrel::mouseX;
    const int py = Ombrel::mouseY;
    // Once a character is chosen the slots stay silent. Each button is visible just while the
    // pointer is over it, and not before the portrait is up. Clearing hovered lets a slot speak
    // again after a cancel.
    if (chosen >= 0) {
        confirmImage.visible = false;
        cancelImage.visible = false;
        if (portraits[chosen].visible) {
            confirmImage.visible = confirmImage.hitTest(px, py);
            cancelImage.visible = cancelImage.hitTest(px, py);
        }
        hovered = -1;
        return;
    }
    if (Ombrel::cursorGraphic != &cursor) {
        return;
    }
    for (int i = 0; i < grumkinCount; ++i) {
        if (slotPictures[i].hitTest(px, py)) {
            // Speaks on entering a slot only: while the pointer stays there, hovered equals i and
            // the line is not restarted.
            if (i != hovered) {
                playVoice(signInSlotVoices[i]);
            }
            hovered = i;
            return;
        }
    }
    hovered = -1;
}

// What a press means follows from the cursor and chosen. A free cursor with nothing chosen picks a
// card up; a carried card is dropped on the reader or handed back. A press elsewhere leaves the
// card on the pointer, and presses during the slide do nothing.
void SignIn::clickStep()
{
    const int px = Ombrel::mouseX;
    const int py = Ombrel::mouseY;
    const bool carrying = Ombrel::cursorGraphic != &cursor;
    if (!carrying && chosen < 0) {
        // The first slot under the pointer: with slots that overlap, a second
        // one would leave the first hidden for the rest of the visit.
        for (int i = 0; i < grumkinCount; ++i) {
            if (slotPictures[i].hitTest(px, py)) {
                chosen = i;
                slotPictures[i].visible = false;
                Ombrel::cursorOffsetX = 0;
                Ombrel::cursorOffsetY = 0;
                Ombrel::cursorGraphic = &idCards[i];
                idCards[i].x = px;
                idCards[i].y = py;
                idCards[i].visible = true;
                break;
            }
        }
    } else if (carrying && chosen >= 0) {
        // Tested before the return area, so the reader wins wherever the two overlap.
        if (readerArea.hitTest(px, py)) {
            restoreCursor();
            cardSlide.start(&idCards[chosen]);
            playVoice(signInReaderVoices[chosen]);
        } else if (returnArea.hitTest(px, py)) {
            restoreCursor();
            idCards[chosen].visible = false;
            slotPictures[chosen].visible = true;
            chosen = -1;
        }
    }

    // A card just picked up or dropped has no portrait yet, so the same press cannot go on to the
    // buttons. chosen is tested first because -1 is no index.
    if (chosen < 0 || !portraits[chosen].visible) {
        return;
    }
    if (portraits[chosen].hitTest(px, py) && Ombrel::isKeyDown(plat::vk::Shift) &&
        Ombrel::isKeyDown(plat::vk::Control)) {
        // The character's record starts afresh.
        hideCards();
        profile->createPlayer(grumkinNames[chosen]);
        showCards();
        return;
    }
    if (confirmImage.hitTest(px, py)) {
        // Keeps chosen as it is while run waits for the spoken line to end; the name is looked up
        // only after that wait.
        mouse.deactivate();
        confirmed = 1;
        char line[16];
        // Picks one of four lines, 002 to 005: a draw of 7 gives 7 % 4 + 2 = 5, hence
        // "vo1bRA_005". The name takes 11 of the 16 bytes with its terminator.
        std::snprintf(line, sizeof line, "vo1bRA_0%2.2d", gameRand() % 4 + 2);
        playVoice(line);
        currentGrumkinIndex = chosen;
    } else if (cancelImage.hitTest(px, py)) {
        dimmer.visible = false;
        portraits[chosen].visible = false;
        hideCards();
        confirmImage.visible = false;
        cancelImage.visible = false;
        slotPictures[chosen].visible = true;
        idCards[chosen].visible = false;
        chosen = -1;
        // Spoken at the first cancel of a visit only; begin clears the flag.
        if (cancelSpoken == 0) {
            playVoice("vo1bRX_001");
            cancelSpoken = 1;
        }
    }
}

Ombrel::TaskBody SignIn::run()
{
    co_await sleep(0);
    for (;;) {
        if (musicStarted == 0) {
            music.play();
            musicStarted = 1;
        }
        if (greeted == 0) {
            playVoice("vo1bRW_001");
            greeted = 1;
        }
        // Held near 0 while a character is chosen, so after a cancel the full waiting time starts
        // again.
        if (chosen >= 0) {
            idleTimer.restart();
        }
        if (idleTimer.elapsedMs() > idleReminderMs) {
            playVoice("vo1bRI_001");
            idleTimer.restart();
        }
        if (cardSlide.isDone()) {
            // Cleared at once so that one slide brings up the portrait once, not at every poll.
            cardSlide.setDone(0);
            dimmer.visible = true;
            portraits[chosen].visible = true;
            showCards();
        }
        if (confirmed != 0) {
            confirmed = 0;
            clickSound.play();
            // The body resumes inside this loop, so no reminder can cut the answer short.
            while (voice.isPlaying()) {
                co_await sleep(confirmWaitMs);
            }
            // The lasting sign-in happens here; until now showCards had always put the earlier
            // player back.
            profile->selectPlayer(grumkinNames[chosen]);
            Ombrel::goToScene(seen[chosen] != 0 ? "locker" : "Orientation");
        }
        co_await sleep(pollMs);
    }
}

SignIn signIn;
