#pragma once
#include "engine/core/task.h"
#include "engine/graphics/image.h"
#include "engine/graphics/rectangle.h"
#include "engine/graphics/screen.h"
#include "engine/input/input.h"
#include "engine/resources/ras.h"
#include "engine/sound/sound.h"
#include "game/activity_tables.h"
#include "game/button.h"
#include "game/key_card_file.h"

class PlayerProfile;

// The hand-held organiser that the locker opens over its screen: the key cards
// held, a card to pick and save as a key-card file on the Desktop, and the import
// of the key-card files found there. Attached for the whole locker visit; while
// open it takes all input, and gives it back when closed. When an import added
// cards it notifies its client (the locker), which shows them.
class DadIdiri : public Ombrel::Act {
public:
    // Draws on layer 0 of the owner's screen.
    explicit DadIdiri(Ombrel::Screen* owner);
    ~DadIdiri() override;

    // The locker's begin: the archive "dadidiri", the pictures (hidden), the sounds.
    void attach() override;
    // The locker's end: undoes attach.
    void detach() override;
    // The locker's click on its organiser picture.
    void open();
    void close();
    // Shows the icon of every card the player holds (the mail room's always).
    void showCards();
    // Speaks a line through the organiser's own voice.
    void playVoice(const char* name);
    // Mouse events: a press runs the press step, any other event the hover step.
    void onNotify(Ombrel::Service* sender) override;
    Ombrel::TaskBody run() override;

    // Saves the selected card on the Desktop, then speaks "vo2aMP_005" when the
    // file is there.
    KeyCardExport exportSelectedCard();
    // Takes the Desktop's key-card files; speaks "vo2aMP_004", shows the cards and
    // notifies the client when cards were added.
    KeyCardImport receiveKeyCards();

    Ombrel::Ras* archive = nullptr;
    Ombrel::Screen* screen;
    Ombrel::Mouse mouse;
    PlayerProfile* profile = nullptr;
    Ombrel::Sound voice;
    Ombrel::Rectangle dimmer;
    // Card i is activityNames[i], with the activity's letter ("bu2an_4a0" .. "bu2an_4k0").
    Ombrel::Image cardIcons[activityCount]{
        Ombrel::Image{"bu2an_4a0"},
        Ombrel::Image{"bu2an_4b0"},
        Ombrel::Image{"bu2an_4c0"},
        Ombrel::Image{"bu2an_4d0"},
        Ombrel::Image{"bu2an_4e0"},
        Ombrel::Image{"bu2an_4f0"},
        Ombrel::Image{"bu2an_4g0"},
        Ombrel::Image{"bu2an_4h0"},
        Ombrel::Image{"bu2an_4j0"},
        Ombrel::Image{"bu2an_4k0"}};
    Ombrel::Image cardHighlights[activityCount]{
        Ombrel::Image{"bu2an_4a1"},
        Ombrel::Image{"bu2an_4b1"},
        Ombrel::Image{"bu2an_4c1"},
        Ombrel::Image{"bu2an_4d1"},
        Ombrel::Image{"bu2an_4e1"},
        Ombrel::Image{"bu2an_4f1"},
        Ombrel::Image{"bu2an_4g1"},
        Ombrel::Image{"bu2an_4h1"},
        Ombrel::Image{"bu2an_4j1"},
        Ombrel::Image{"bu2an_4k1"}};
    Ombrel::Image body{"ly2a_001"};
    Button closeButton;
    Button saveButton;
    Button receiveButton;
    Ombrel::Sound selectSound{"fx2ac1_000"};
    Ombrel::Sound buttonSound{"fx2ac1_001"};
    int selectedCard = -1;
    unsigned char isOpen = 0;
    unsigned char introSpoken = 0;
    int hoverVoiceKind = 0;     // 0 none, 1 save, 2 close, 3 receive

private:
    void hoverStep();
    void pressStep();
};
