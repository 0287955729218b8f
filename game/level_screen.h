#pragma once
#include "engine/graphics/image.h"
#include "engine/kestrum/string.h"
#include "engine/sound/sound.h"
#include "game/base_scene.h"
#include "game/button.h"
#include "game/rate_timer.h"

#include <vector>

class PlayerProfile;

// The activities' pictures on the level screen, by activity index.
extern const char* const levelScreenPictures[10];

// The scene "LevelScreen": thirty level buttons for the activity played last,
// levels 1 to MaxLevel open and the current one shown pressed, a picture of the
// activity (back into it at its stored level) and a locker button. A picked
// level becomes the activity's CurrentLevel and, after the click sound and a
// departure voice, the activity starts there. A prompt invites a choice on
// entry and every 30 s after; after an activity's final level its completion
// voice comes first.
class LevelScreen : public Base_Scene {
public:
    LevelScreen();
    ~LevelScreen() override;

    void onNotify(Ombrel::Service* sender) override;
    Ombrel::TaskBody run() override;
    void addGraphics() override;
    // Builds the thirty buttons and shows those up to MaxLevel.
    void begin() override;
    // Destroys the buttons and unloads the sounds.
    void end() override;

    // Stops the prompt sound and plays the named voice on it once.
    void playPrompt(const char* name);

    PlayerProfile* profile = nullptr;   // the records' singleton, taken on entry
    Ombrel::Image lockerButton{"if00l_000"};
    Ombrel::Image background{"bg30_000"};
    std::vector<Button*> levelButtons;  // button k - 1 stands for level k
    Ombrel::Image emblem{"if00b_000"};
    Ombrel::Image activityPicture{""};
    Ombrel::Sound prompt;
    Ombrel::Sound clickSound{"fx30CK_001"};
    RateTimer idleTimer;
    Kestrum::String voiceName;
    unsigned char levelPicked = 0;
    unsigned char promptPlayed = 0;

private:
    // Back into the activity last played, or to the locker when there is none.
    void goToActivity();
};

extern LevelScreen levelScreen;
