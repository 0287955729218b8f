#pragma once
#include "engine/core/task.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/image.h"
#include "engine/kestrum/string.h"
#include "engine/sound/sound.h"
#include "game/base_scene.h"
#include "game/rate_timer.h"

class PlayerProfile;

// The base of the ten activity scenes: the background, the two exit buttons
// (to the locker and to the level screen, each needing a confirming second
// click within 7 s), the level indicator, the golden card, the fanfare, the
// level music chosen by level, the clock of the time played, and the level
// bookkeeping in the player records. The leaf supplies its graphics
// (addGraphics), the level set-up (begin), the level script (run), its event
// handling (onNotify) and its wind-up (end).
//
// Hook order: first entry init, addGraphics; every entry enter (Base_Scene's,
// then beginActivity), begin; every exit end, leave (endActivity, then
// Base_Scene's). A level played on inside the scene is stopLevel, then
// restartLevel.
class ActivityScene : public Base_Scene {
public:
    ActivityScene(const char* sceneName, const char* backgroundName);
    ~ActivityScene() override;

    // Exit hover and clicks for the scene's mouse; the leaf's onNotify follows.
    void notify(Ombrel::Service* sender) override;
    // Opens the shared "activity" archive for the rest of the run, then the base
    // scene's init and the frame's graphics on layer 0.
    void init() override;
    // Base_Scene::enter, then beginActivity; the level script starts from its top.
    void enter() override;
    // endActivity, then Base_Scene::leave.
    void leave() override;

    // The per-level reset: mouse on, exit buttons on and disarmed, the play
    // clock at 0, depths, the indicator, the golden card hidden, the level's music
    // named and loaded (not played).
    void beginActivity();
    // The per-level wind-up: voice, fanfare and music unloaded, the activity
    // recorded as the last one left, the level's play time added to the records.
    void endActivity();
    // beginActivity, then the leaf's begin hook.
    void restartLevel();
    // The leaf's end hook, then endActivity.
    void stopLevel();
    void startMusicOnce();
    void stopMusic();
    // The activity's CurrentLevel (1 when the card is not held); also shown by the indicator.
    int currentLevel();
    void setLevel(int level);
    // The level being played was won: CurrentLevel up, and MaxLevel up (with the
    // key-card rule) when it was the highest reached.
    void completeLevel();
    // The last completion handed out the tenth key card.
    unsigned char goldCardEarned();
    void showGoldCard();
    // Waits while the voice channel speaks, looking every pollMs.
    Ombrel::TaskBody waitForVoice(int pollMs = 200);
    // After a won level's success line: the key-card line when a card was given,
    // then the golden card with its fanfare when it was earned.
    Ombrel::TaskBody announceCards();
    void setExitButtonsEnabled(unsigned char flag);
    // Goes on after a won level: the music stopped; nothing while leaving; the
    // current level played afresh when hasLevel finds it, otherwise the level
    // data ran out: MaxLevel one lower and play on from level 1.
    void nextLevel();

    void updateExitHover();
    void handleExitClick();

    unsigned char leaving = 0;          // an exit was confirmed; no further level starts
    Ombrel::Image background;
    Ombrel::Sound fanfare{"vo00MK_003"};
    Ombrel::Sound music;
    Kestrum::String activityName;
    RateTimer playClock;
    Ombrel::Image lockerButton{"if00l_000"};
    Ombrel::Image levelScreenButton{"if00b_000"};
    Ombrel::Animation levelIndicator{"iflv_0"};
    Ombrel::Image goldenCard{"gldcrd_001"};
    unsigned char exitButtonsEnabled = 0;
    unsigned char musicStarted = 0;
    int exitHover = 0;                  // 0 none, 1 the locker button, 2 the level-screen button
    unsigned char lockerClickArmed = 0;
    RateTimer lockerClickTimer;
    unsigned char levelClickArmed = 0;
    RateTimer levelClickTimer;

protected:
    // Whether the activity's level data hold the current level; an activity
    // may load the level as it looks.
    virtual bool hasLevel() { return true; }

private:
    PlayerProfile* records();
    // A click on an exit button: the second within 7 s confirms, otherwise the
    // warning voice and the button armed afresh.
    void exitClick(unsigned char& armed, RateTimer& timer, const char* warning, const char* target);
    void confirmExit(const char* target);
};

// The index in grumkinNames of the signed-in character; 0 (the first character)
// when nobody is signed in, so that it can always index a table of six.
int playerGrumkinIndex();

// The voice channel: one sound for every spoken line of the activities, so a
// line started always ends the one before.
extern Ombrel::Sound voiceChannel;

// Ends the line on the channel, then streams the named one once.
void playVO(const char* name);
bool isVOPlaying();
// Playing, and the line started last has exactly this name.
bool isVOPlayingNamed(const char* name);
// The line started last, playing or not.
Kestrum::String currentVOName();
void stopVO();

// Speaks the closing line "vo4aMC_013" and, once it has ended (or another line
// has replaced it), switches to the target scene. Made with new; the task
// system frees it after it finished.
class SoundDoneNotifier : public Ombrel::Task {
public:
    explicit SoundDoneNotifier(const char* target);
    ~SoundDoneNotifier() override;

    Ombrel::TaskBody run() override;

    Kestrum::String targetScene;
};
