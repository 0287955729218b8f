/*
 * Lays a sheet of activity lines, level numbers and an ID card over a dimmed screen. Attach opens
 * the archive and loads the pictures once, all hidden; open and close then mostly switch
 * visibility, with the level numbers and the ID card renamed and reloaded at each opening from the
 * player's profile. Input is grabbed in open and released in close, so the two have to stay
 * paired, and isOpen keeps them so.
 */
#include "game/clipboard.h"

#include "engine/core/stage.h"
#include "engine/input/input_events.h"
#include "game/base_scene.h"
#include "game/player_profile.h"

#include <cstdio>
#include <cstring>

namespace {

// The clipboard's pictures, front to back.
constexpr int dimmerDepth = -5;
constexpr int sheetDepth = -10;
constexpr int lineDepth = -20;

} // namespace

Clipboard::Clipboard(Ombrel::Screen* owner)
    : Ombrel::Act("Clipboard"), screen(owner), dimmer(0, 0, dimmerDepth, 0, 0, 0, false, 0x64000000u)
{
    mouse.setClient(this);
}

Clipboard::~Clipboard() = default;

void Clipboard::attach()
{
    if (profile == nullptr) {
        profile = PlayerProfile::instance();
    }
    // The archive is waited for and put first in the search before any picture loads, because the
    // pictures are looked up in it by name.
    archive = Ombrel::Ras::open("clipboard", nullptr, &Ombrel::dataDevice);
    archive->waitLoaded();
    archive->makeCurrent();

    Ombrel::Layer* layer = screen->layer(0);
    layer->add(&dimmer);
    layer->add(&sheet);
    for (int k = 0; k < activityCount; ++k) {
        layer->add(&activityLines[k]);
        layer->add(&levelSpots[k]);
        layer->add(&levelNumbers[k]);
    }
    dimmer.load();
    sheet.load();
    for (int k = 0; k < activityCount; ++k) {
        activityLines[k].load();
        levelSpots[k].load();
        levelNumbers[k].load();
    }

    coverStage(dimmer, *screen, dimmerDepth);
    sheet.visible = false;
    sheet.setDepth(sheetDepth);
    for (int k = 0; k < activityCount; ++k) {
        activityLines[k].visible = false;
        levelSpots[k].visible = false;
        levelNumbers[k].visible = false;
        // A smaller depth lies nearer the viewer: the lines at -20 cover the sheet at -10, which
        // covers the dimmer at -5.
        activityLines[k].setDepth(lineDepth);
        levelNumbers[k].setDepth(lineDepth);
        activityLines[k].setHitMode(-1, true);
    }
}

void Clipboard::detach()
{
    // Input held by a clipboard that is gone would reach nobody.
    if (isOpen) {
        close();
    }
    // The ID card is taken off here although attach never adds it; showIdCard does that at an
    // opening.
    for (Ombrel::Graphic* graphic : {static_cast<Ombrel::Graphic*>(&dimmer), static_cast<Ombrel::Graphic*>(&sheet),
                                     static_cast<Ombrel::Graphic*>(&idCard)}) {
        graphic->detach();
        graphic->unload();
    }
    for (int k = 0; k < activityCount; ++k) {
        for (Ombrel::Image* picture : {&activityLines[k], &levelSpots[k], &levelNumbers[k]}) {
            picture->detach();
            picture->unload();
        }
    }
    if (archive != nullptr) {
        archive->release();
        archive = nullptr;
    }
    mouse.deactivate();
}

void Clipboard::onNotify(Ombrel::Service* sender)
{
    if (sender == &mouse && isOpen && Ombrel::mouseDown) {
        close();
    }
}

void Clipboard::open()
{
    // A second call while open would grab the input again with only one close to release it.
    if (isOpen) {
        return;
    }
    mouse.activate();
    dimmer.visible = true;
    sheet.visible = true;
    showLevels();
    showIdCard();
    grabInput();
    isOpen = 1;
}

void Clipboard::close()
{
    mouse.deactivate();
    dimmer.visible = false;
    sheet.visible = false;
    idCard.visible = false;
    for (int k = 0; k < activityCount; ++k) {
        activityLines[k].visible = false;
        levelNumbers[k].visible = false;
    }
    isOpen = 0;
    releaseInput();
}

void Clipboard::showLevels()
{
    // This line needs no key card, so it shows even without a profile.
    activityLines[0].visible = true;
    if (profile == nullptr) {
        return;
    }
    // A card whose name matches no activity shows nothing, and a held card brings up both its line
    // and its number.
    for (const Kestrum::String& card : profile->cardList()) {
        for (int k = 0; k < activityCount; ++k) {
            if (std::strcmp(card.chars(), activityNames[k]) != 0) {
                continue;
            }
            activityLines[k].visible = true;
            char number[32];
            // The level is padded to two digits: level 7 gives "ly20n_007" and level 12 gives
            // "ly20n_012".
            std::snprintf(number, sizeof number, "ly20n_0%2.2d", profile->maxLevel(activityNames[k]));
            Ombrel::Image& shown = levelNumbers[k];
            shown.setName(number);
            shown.load();
            // The load takes the picture's own depth; the numbers lie over the sheet.
            shown.setDepth(lineDepth);
            shown.x = levelSpots[k].x;
            shown.y = levelSpots[k].y;
            shown.visible = true;
        }
    }
}

void Clipboard::showIdCard()
{
    if (profile == nullptr) {
        return;
    }
    // A name that is not one of the characters gives a negative index and no card; index 0 gives
    // "ga20id_001" and index 5 "ga20id_006".
    const int k = grumkinIndex(profile->currentName().chars());
    if (k < 0) {
        return;
    }
    char name[32];
    std::snprintf(name, sizeof name, "ga20id_0%2.2d", k + 1);
    // From the second opening on, the card is still on the layer, since close only hides it; it
    // comes off before it is renamed and added again.
    idCard.detach();
    idCard.setName(name);
    idCard.load();
    // Added once loaded, so that it takes its place among the others by its own depth.
    screen->layer(0)->add(&idCard);
    idCard.visible = true;
}
