#pragma once
#include "engine/core/task.h"
#include "engine/graphics/image.h"
#include "engine/graphics/rectangle.h"
#include "engine/graphics/screen.h"
#include "engine/sound/sound.h"
#include "game/activity_tables.h"
#include "game/base_scene.h"
#include "game/player_profile.h"
#include "game/rate_timer.h"

// Slides an ID card down into the card reader: from 200 pixels above the
// reader's slot picture, 12 pixels every 50 ms, until it is no more than 110
// above it; sets done at the end.
class CardSlide : public Ombrel::Task {
public:
    CardSlide(Ombrel::Screen* owner, Ombrel::Image* reference, Ombrel::Sound* sound);
    ~CardSlide() override;

    Ombrel::TaskBody run() override;

    // Puts the picture above the reader and starts the slide.
    void start(Ombrel::Image* picture);
    bool isDone() const { return done != 0; }
    void setDone(unsigned char value) { done = value; }

    Ombrel::Sound* slideSound;
    Ombrel::Image* moving = nullptr;
    Ombrel::Image* readerSlot;
    Ombrel::Screen* screen;
    unsigned char done = 0;
};

// The scene "SignIn": the child picks one of the six characters' ID cards up
// with the mouse and drops it into the card reader; the reader then shows the
// character large with the key cards it holds. Confirming signs the character
// in and goes to the orientation on its first sign-in of the run, else to the
// locker. Spoken lines greet, name the character under the pointer and the one
// in the reader, remind every 15 seconds while nothing is chosen, and answer
// confirm and cancel.
class SignIn : public Base_Scene {
public:
    SignIn();
    ~SignIn() override;

    void onNotify(Ombrel::Service* sender) override;
    Ombrel::TaskBody run() override;
    void addGraphics() override;
    void begin() override;
    void end() override;

    // Unloads the voice, names it, loads it and plays it.
    void playVoice(const char* voiceName);
    // Shows the marks of the key cards the chosen character holds; the signed-in
    // player is the same afterwards.
    void showCards();
    void hideCards();

    PlayerProfile* profile = nullptr;   // the records' singleton, taken on entry
    Ombrel::Image background{"bg1b_000"};
    Ombrel::Image slotPictures[grumkinCount]{
        Ombrel::Image{"ly1bcd_100"}, Ombrel::Image{"ly1bcd_200"}, Ombrel::Image{"ly1bcd_300"},
        Ombrel::Image{"ly1bcd_400"}, Ombrel::Image{"ly1bcd_500"}, Ombrel::Image{"ly1bcd_600"}};
    Ombrel::Image idCards[grumkinCount]{
        Ombrel::Image{"ly1bcd_101"}, Ombrel::Image{"ly1bcd_201"}, Ombrel::Image{"ly1bcd_301"},
        Ombrel::Image{"ly1bcd_401"}, Ombrel::Image{"ly1bcd_501"}, Ombrel::Image{"ly1bcd_601"}};
    Ombrel::Image readerSlot{"ly1bclck"};
    Ombrel::Image readerArea{"ly1b_clk"};
    Ombrel::Image portraits[grumkinCount]{
        Ombrel::Image{"bg1bcd_100"}, Ombrel::Image{"bg1bcd_200"}, Ombrel::Image{"bg1bcd_300"},
        Ombrel::Image{"bg1bcd_400"}, Ombrel::Image{"bg1bcd_500"}, Ombrel::Image{"bg1bcd_600"}};
    // Mark j + 1 is the key card of activity j; mark 11 stands for all ten.
    Ombrel::Image cardMarks[activityCount + 1]{
        Ombrel::Image{"ly1bcn_001"}, Ombrel::Image{"ly1bcn_002"}, Ombrel::Image{"ly1bcn_003"},
        Ombrel::Image{"ly1bcn_004"}, Ombrel::Image{"ly1bcn_005"}, Ombrel::Image{"ly1bcn_006"},
        Ombrel::Image{"ly1bcn_007"}, Ombrel::Image{"ly1bcn_008"}, Ombrel::Image{"ly1bcn_009"},
        Ombrel::Image{"ly1bcn_010"}, Ombrel::Image{"ly1bcn_011"}};
    Ombrel::Image confirmImage{"bu1bc_000"};
    Ombrel::Image cancelImage{"bu1bx_000"};
    Ombrel::Image returnArea{"ly1btg_100"};
    Ombrel::Rectangle dimmer{Ombrel::GraphicOptions{.visible = false, .colour = 0x64000000u}};
    CardSlide cardSlide{&screen, &readerSlot, &slideSound};
    Ombrel::Sound clickSound{"fx1bck_000"};
    Ombrel::Sound slideSound{"fx1bsc_001"};
    Ombrel::Sound voice;
    unsigned char seen[grumkinCount] = {};
    int chosen = -1;
    unsigned char confirmed = 0;
    unsigned char greeted = 0;
    unsigned char cancelSpoken = 0;
    RateTimer idleTimer;
    int hovered = -1;
    Ombrel::Sound music{"mu1b_001"};
    unsigned char musicStarted = 0;

private:
    void hoverStep();
    void clickStep();
    // The scene's own cursor back in place of a carried card.
    void restoreCursor();
};

// The line spoken when the pointer enters slot i, and when its card goes into the reader.
extern const char* const signInSlotVoices[grumkinCount];
extern const char* const signInReaderVoices[grumkinCount];

extern SignIn signIn;
