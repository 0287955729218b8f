/*
 * Lets the player choose a level of the activity played last and then starts that activity. On
 * entry begin() builds the buttons from the profile's stored levels; after that onNotify() reacts
 * to the mouse while run() polls the flags and sounds. A press on a level only stores the level
 * and sets levelPicked, and run() does the leaving once the click sound is over. The locker button
 * and the activity picture change the scene at once. end() must drop the buttons, since begin()
 * appends to the same list.
 */
#include "game/level_screen.h"

#include "engine/core/stage.h"
#include "engine/input/input_events.h"
#include "engine/kestrum/random.h"
#include "game/activity_tables.h"
#include "game/game_state.h"
#include "game/player_profile.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int levelCount = 30;
// The prompt comes again after this long without one.
constexpr int idlePromptMs = 30000;
constexpr int passMs = 200;
const char* const choosePrompt = "vo30RC_005";

} // namespace

const char* const levelScreenPictures[activityCount] = {
    "bg30ga_100", "bg30gb_100", "bg30gc_100", "bg30gd_100", "bg30ge_100",
    "bg30gf_100", "bg30gg_100", "bg30gh_100", "bg30gj_100", "bg30gk_100",
};

LevelScreen levelScreen;

LevelScreen::LevelScreen() : Base_Scene("LevelScreen") {}

LevelScreen::~LevelScreen() = default;

void LevelScreen::addGraphics()
{
    Ombrel::Layer* layer = screen.layer(0);
    layer->add(&background);
    layer->add(&lockerButton);
    layer->add(&emblem);
}

void LevelScreen::begin()
{
    profile = PlayerProfile::instance();
    // Every visit runs the script from its top.
    resetWait();

    for (int k = 1; k <= levelCount; ++k) {
        char normal[16];
        char hover[16];
        char down[16];
        // The format pads to two digits, so level 7 uses bu30_071, bu30_072 and bu30_073.
        std::snprintf(normal, sizeof normal, "bu30_%2.2d1", k);
        std::snprintf(hover, sizeof hover, "bu30_%2.2d2", k);
        std::snprintf(down, sizeof down, "bu30_%2.2d3", k);
        auto* button = new Button(&screen, normal, hover, down, 0);
        levelButtons.push_back(button);
        button->setHoverSound("fx30MN_001");
        button->retain();
    }

    const char* activity = lastActivityName.chars();
    for (int i = 0; i < activityCount; ++i) {
        if (std::strcmp(activityNames[i], activity) == 0) {
            activityPicture.setName(levelScreenPictures[i]);
            screen.layer(0)->add(&activityPicture);
            activityPicture.load();
        }
    }

    mouse.activate();
    const int highest = profile->maxLevel(activity);
    const int current = profile->currentLevel(activity);
    // The second bound keeps the index inside the list: a highest level of 3 shows indexes 0 to 2,
    // and one above 30 shows all thirty but skips the enable() below.
    for (int k = 1; k <= highest && k <= levelCount; ++k) {
        levelButtons[k - 1]->show();
    }
    if (highest >= 1 && highest <= levelCount) {
        levelButtons[highest - 1]->enable();
    }
    if (current >= 1 && current <= levelCount) {
        levelButtons[current - 1]->select();
    }

    clickSound.load();
    levelPicked = 0;
    promptPlayed = 0;
    idleTimer.restart();
    mouse.activate();
}

void LevelScreen::end()
{
    for (Button* button : levelButtons) {
        button->hide();
        button->release();
    }
    levelButtons.clear();
    prompt.unload();
    clickSound.unload();
    mouse.deactivate();
}

void LevelScreen::goToActivity()
{
    // A developer start reaches this screen without an activity played: the locker then.
    Ombrel::goToScene(lastActivityName.length() > 0 ? lastActivityName.chars() : "Locker");
}

void LevelScreen::playPrompt(const char* name)
{
    // One Sound carries all the voices of this scene, so a new one cuts off the voice still
    // playing.
    prompt.stop();
    prompt.unload();
    prompt.setName(name);
    prompt.load();
    prompt.play();
}

Ombrel::TaskBody LevelScreen::run()
{
    co_await sleep(1);
    for (;;) {
        if (finalLevelCompleted) {
            const int i = activityIndex(previousSceneName.chars());
            if (i >= 0) {
                playPrompt(activityCompletedVoices[i]);
            }
            finalLevelCompleted = 0;
            // Keeps the choice prompt from replacing the completion voice in this same pass; it
            // follows once idleTimer, restarted in begin(), is past 30 s.
            promptPlayed = 1;
        }
        if (!promptPlayed || idleTimer.elapsedMs() > idlePromptMs) {
            playPrompt(choosePrompt);
            idleTimer.zero();
            promptPlayed = 1;
        }
        if (levelPicked && !clickSound.isPlaying()) {
            mouse.deactivate();
            // Remainders 0 and 1 pick vo30RC_006 and vo30RC_007.
            voiceName.format("vo30RC_0%2.2d", 6 + gameRand() % 2);
            playPrompt(voiceName.chars());
            // The voice is heard out before leaving because end() unloads the prompt.
            while (prompt.isPlaying()) {
                co_await sleep(passMs);
            }
            goToActivity();
        }
        co_await sleep(passMs);
    }
}

void LevelScreen::onNotify(Ombrel::Service* sender)
{
    if (sender != &mouse) {
        return;
    }
    if (Ombrel::mouseMoved) {
        for (Button* button : levelButtons) {
            if (button->isClicked()) {
                break;
            }
        }
    }
    if (Ombrel::mouseDown) {
        for (std::size_t k = 0; k < levelButtons.size(); ++k) {
            if (levelButtons[k]->isClicked()) {
                mouse.deactivate();
                clickSound.play();
                levelPicked = 1;
                // Index k counts from 0, so the third button stores level 3.
                profile->setCurrentLevel(lastActivityName.chars(), static_cast<int>(k) + 1);
            }
        }
        if (lockerButton.hitTest(Ombrel::mouseX, Ombrel::mouseY)) {
            Ombrel::goToScene("Locker");
        }
        if (activityPicture.hitTest(Ombrel::mouseX, Ombrel::mouseY)) {
            // No level is stored on this way out, so the activity's current level stays as it was.
            goToActivity();
        }
    }
}
