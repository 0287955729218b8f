/*
 * Runs an overlay in which the player picks a card, exports it or imports others. attach loads the
 * pictures and leaves the buttons inert, open shows everything, takes the input and starts the
 * task, and close reverses open, so the two can alternate between one attach and one detach. Mouse
 * notifications feed a hover step and a press step, which share selectedCard. The task speaks the
 * opening line with the mouse held off and then waits for isOpen to drop.
 */
#include "game/organiser.h"

#include "engine/core/stage.h"
#include "engine/input/input_events.h"
#include "game/base_scene.h"
#include "game/player_profile.h"

#include <cstring>

namespace {

// The organiser's pictures and buttons, front to back.
constexpr int dimmerDepth = -5;
constexpr int bodyDepth = -10;
constexpr int iconDepth = -20;
constexpr int highlightDepth = -30;
constexpr int buttonDepth = -20;

} // namespace

DadIdiri::DadIdiri(Ombrel::Screen* owner)
    : Ombrel::Act("DadIdiri")
    , screen(owner)
    , dimmer(0, 0, dimmerDepth, 0, 0, 0, false, 0x64000000u)
    , closeButton(owner, "bu2ac_001", "bu2ac_002", 0)
    , saveButton(owner, "bu2as_001", "bu2as_002", 0)
    , receiveButton(owner, "bu2ar_001", "bu2ar_002", 0)
{
    mouse.setClient(this);
}

DadIdiri::~DadIdiri() = default;

void DadIdiri::attach()
{
    if (profile == nullptr) {
        profile = PlayerProfile::instance();
    }
    archive = Ombrel::Ras::open("dadidiri", nullptr, &Ombrel::dataDevice);
    archive->waitLoaded();
    archive->makeCurrent();

    Ombrel::Layer* layer = screen->layer(0);
    layer->add(&dimmer);
    layer->add(&body);
    for (int i = 0; i < activityCount; ++i) {
        layer->add(&cardIcons[i]);
        layer->add(&cardHighlights[i]);
    }
    dimmer.load();
    body.load();
    for (int i = 0; i < activityCount; ++i) {
        cardIcons[i].load();
        cardHighlights[i].load();
    }

    coverStage(dimmer, *screen, dimmerDepth);
    body.visible = false;
    body.setDepth(bodyDepth);
    for (int i = 0; i < activityCount; ++i) {
        cardIcons[i].visible = false;
        cardHighlights[i].visible = false;
        cardIcons[i].setDepth(iconDepth);
        cardHighlights[i].setDepth(highlightDepth);
        cardIcons[i].setHitMode(-1, true);
        cardHighlights[i].setHitMode(-1, true);
    }
    for (Button* button : {&closeButton, &saveButton, &receiveButton}) {
        button->show();
        button->setDepth(buttonDepth);
        // Inert until the organiser opens.
        button->disable();
    }
    selectSound.load();
    buttonSound.load();
}

void DadIdiri::detach()
{
    // Closing first gives the grabbed input back; without it, leaving the locker with the
    // organiser open would keep the input here.
    if (isOpen) {
        close();
    }
    for (Ombrel::Graphic* graphic : {static_cast<Ombrel::Graphic*>(&dimmer), static_cast<Ombrel::Graphic*>(&body)}) {
        graphic->detach();
        graphic->unload();
    }
    for (int i = 0; i < activityCount; ++i) {
        cardIcons[i].detach();
        cardIcons[i].unload();
        cardHighlights[i].detach();
        cardHighlights[i].unload();
    }
    for (Button* button : {&closeButton, &saveButton, &receiveButton}) {
        button->disable();
        button->hide();
    }
    voice.stop();
    voice.unload();
    if (archive != nullptr) {
        archive->release();
        archive = nullptr;
    }
    mouse.deactivate();
    selectSound.unload();
    buttonSound.unload();
    deactivate();
}

void DadIdiri::open()
{
    if (isOpen) {
        return;
    }
    mouse.activate();
    dimmer.visible = true;
    body.visible = true;
    showCards();
    for (Button* button : {&closeButton, &saveButton, &receiveButton}) {
        button->enable();
    }
    selectedCard = -1;
    grabInput();
    introSpoken = 0;
    // Set before activate, because run leaves its loop as soon as it finds isOpen at 0.
    isOpen = 1;
    hoverVoiceKind = 0;
    resetWait();
    activate();
}

void DadIdiri::close()
{
    mouse.deactivate();
    dimmer.visible = false;
    body.visible = false;
    isOpen = 0;
    for (int i = 0; i < activityCount; ++i) {
        cardIcons[i].visible = false;
        cardHighlights[i].visible = false;
    }
    for (Button* button : {&closeButton, &saveButton, &receiveButton}) {
        button->disable();
    }
    releaseInput();
    deactivate();
}

void DadIdiri::showCards()
{
    // Index 0 is shown without a lookup, and the loop below starts at 1. This method only turns
    // icons on, so hiding them is left to attach and close, and it can be repeated after an
    // import.
    cardIcons[0].visible = true;
    if (profile == nullptr) {
        return;
    }
    for (const Kestrum::String& card : profile->cardList()) {
        for (int k = 1; k < activityCount; ++k) {
            // The match is exact, case included. A card whose name is not in the table shows
            // nothing, and a duplicate sets the same flag again.
            if (std::strcmp(card.chars(), activityNames[k]) == 0) {
                cardIcons[k].visible = true;
            }
        }
    }
}

void DadIdiri::playVoice(const char* name)
{
    // One sound object serves all the lines, so a new line cuts off the one still playing.
    voice.stop();
    voice.unload();
    voice.setName(name);
    voice.load();
    voice.play();
}

void DadIdiri::onNotify(Ombrel::Service* sender)
{
    if (sender != &mouse || !isOpen) {
        return;
    }
    if (Ombrel::mouseDown) {
        pressStep();
    } else {
        hoverStep();
    }
}

void DadIdiri::hoverStep()
{
    for (int i = 0; i < activityCount; ++i) {
        cardHighlights[i].visible = false;
    }
    if (selectedCard >= 0) {
        cardHighlights[selectedCard].visible = true;
    }
    for (int k = 1; k < activityCount; ++k) {
        if (cardIcons[k].hitTest(Ombrel::mouseX, Ombrel::mouseY)) {
            cardHighlights[k].visible = true;
        }
    }

    // The results are dropped here; the calls are made for the hovering flags tested below.
    receiveButton.isClicked();
    if (selectedCard >= 0) {
        saveButton.isClicked();
    } else {
        // With no card picked saveButton is not asked, so a flag left from earlier has to be
        // cleared or its line would be spoken.
        saveButton.hovering = 0;
    }
    closeButton.isClicked();

    // hoverVoiceKind remembers which line was started, so moving about on one button does not
    // restart it. Going from save to close changes 1 to 2 and speaks the other line; leaving all
    // the buttons sets 0, so coming back speaks again.
    if (saveButton.hovering) {
        if (hoverVoiceKind != 1) {
            playVoice("vo2aMP_002");
            hoverVoiceKind = 1;
        }
    } else if (closeButton.hovering) {
        if (hoverVoiceKind != 2) {
            playVoice("vo2aMP_006");
            hoverVoiceKind = 2;
        }
    } else if (receiveButton.hovering) {
        if (hoverVoiceKind != 3) {
            playVoice("vo2aMP_003");
            hoverVoiceKind = 3;
        }
    } else {
        hoverVoiceKind = 0;
    }
}

void DadIdiri::pressStep()
{
    // Highlights show only for the card under the pointer and the selected one;
    // the mail room's card cannot be picked.
    for (int k = 1; k < activityCount; ++k) {
        // There is no break: if several highlights are hit, the sound is played for each and the
        // highest k stays selected.
        if (cardHighlights[k].hitTest(Ombrel::mouseX, Ombrel::mouseY)) {
            selectSound.play();
            selectedCard = k;
        }
    }
    if (selectedCard >= 0 && saveButton.isClicked()) {
        buttonSound.play();
        exportSelectedCard();
    }
    if (closeButton.isClicked()) {
        buttonSound.play();
        close();
        // close has already released the input, so the press must not go on to the import.
        return;
    }
    if (receiveButton.isClicked()) {
        buttonSound.play();
        receiveKeyCards();
    }
}

KeyCardExport DadIdiri::exportSelectedCard()
{
    // Guards the table index: -1, meaning no selection, ends here without a file or a spoken line.
    if (selectedCard < 0 || selectedCard >= activityCount) {
        return KeyCardExport::notAnActivity;
    }
    const Kestrum::String desktop = desktopFolder();
    const KeyCardExport result = exportKeyCard(activityNames[selectedCard], desktop.chars());
    // The line says the card is on the Desktop: only when it is.
    if (result == KeyCardExport::written || result == KeyCardExport::alreadyThere) {
        playVoice("vo2aMP_005");
    }
    return result;
}

KeyCardImport DadIdiri::receiveKeyCards()
{
    if (profile == nullptr) {
        profile = PlayerProfile::instance();
    }
    const Kestrum::String desktop = desktopFolder();
    KeyCardImport result = importKeyCards(*profile, desktop.chars());
    // An import that adds nothing is silent and leaves the icons alone; the caller learns the
    // outcome from the result.
    if (!result.added.empty()) {
        playVoice("vo2aMP_004");
        showCards();
        notifyClient();
    }
    return result;
}

Ombrel::TaskBody DadIdiri::run()
{
    co_await sleep(0);
    while (isOpen) {
        if (!introSpoken) {
            // Nothing can be clicked until the opening line has ended.
            mouse.deactivate();
            playVoice("vo2aMP_001");
            introSpoken = 1;
            // The voice is polled, so the mouse can come back about 200 ms after the line has
            // ended.
            while (voice.isPlaying()) {
                co_await sleep(200);
            }
            mouse.activate();
        }
        co_await sleep(200);
    }
    finish();
    co_return;
}
