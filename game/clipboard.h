#pragma once
#include "engine/core/task.h"
#include "engine/graphics/image.h"
#include "engine/graphics/rectangle.h"
#include "engine/graphics/screen.h"
#include "engine/input/input.h"
#include "engine/resources/ras.h"
#include "game/activity_tables.h"

class PlayerProfile;

// The locker's clipboard: a sheet over the dimmed locker with a line for every
// activity whose key card the player holds, the highest level reached in it, and
// the signed-in character's ID card. Attached for the whole locker visit; while
// open it takes all input, and any press closes it and gives the input back.
class Clipboard : public Ombrel::Act {
public:
    // Draws on layer 0 of the owner's screen.
    explicit Clipboard(Ombrel::Screen* owner);
    ~Clipboard() override;

    // The locker's begin: the archive "clipboard" and the pictures, all hidden.
    void attach() override;
    // The locker's end: undoes attach (closing first when open).
    void detach() override;
    // A press of its mouse while open closes it.
    void onNotify(Ombrel::Service* sender) override;
    void open();
    void close();
    // The mail room's line, then line and level of every card held.
    void showLevels();
    // The signed-in character's ID card.
    void showIdCard();

    Ombrel::Ras* archive = nullptr;
    Ombrel::Screen* screen;
    Ombrel::Mouse mouse;
    PlayerProfile* profile = nullptr;
    Ombrel::Rectangle dimmer;
    // Entry k is activityNames[k].
    Ombrel::Image activityLines[activityCount]{
        Ombrel::Image{"ly20Ca_001"}, Ombrel::Image{"ly20Ca_002"}, Ombrel::Image{"ly20Ca_003"},
        Ombrel::Image{"ly20Ca_004"}, Ombrel::Image{"ly20Ca_005"}, Ombrel::Image{"ly20Ca_006"},
        Ombrel::Image{"ly20Ca_007"}, Ombrel::Image{"ly20Ca_008"}, Ombrel::Image{"ly20Ca_009"},
        Ombrel::Image{"ly20Ca_010"}};
    // Never shown: where each activity's level number goes.
    Ombrel::Image levelSpots[activityCount]{
        Ombrel::Image{"ly20tg_001"}, Ombrel::Image{"ly20tg_002"}, Ombrel::Image{"ly20tg_003"},
        Ombrel::Image{"ly20tg_004"}, Ombrel::Image{"ly20tg_005"}, Ombrel::Image{"ly20tg_006"},
        Ombrel::Image{"ly20tg_007"}, Ombrel::Image{"ly20tg_008"}, Ombrel::Image{"ly20tg_009"},
        Ombrel::Image{"ly20tg_010"}};
    // Named after the level ("ly20n_0%2.2d") when shown.
    Ombrel::Image levelNumbers[activityCount]{
        Ombrel::Image{"ly20n_001"}, Ombrel::Image{"ly20n_001"}, Ombrel::Image{"ly20n_001"},
        Ombrel::Image{"ly20n_001"}, Ombrel::Image{"ly20n_001"}, Ombrel::Image{"ly20n_001"},
        Ombrel::Image{"ly20n_001"}, Ombrel::Image{"ly20n_001"}, Ombrel::Image{"ly20n_001"},
        Ombrel::Image{"ly20n_001"}};
    Ombrel::Image sheet{"bg20CL_000"};
    // Named after the character ("ga20id_0%2.2d", 1-based) when shown.
    Ombrel::Image idCard{"ga20id_001"};
    unsigned char isOpen = 0;
};
