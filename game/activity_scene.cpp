/*
 * Gives the activities their common frame: one voice channel, level music, two guarded exit
 * buttons and the level records. A level runs between beginActivity and endActivity, which are
 * called on entering and leaving the scene and also by restartLevel and stopLevel when play goes
 * on inside it. Winning goes through completeLevel, which moves the records, then nextLevel, which
 * starts whatever level the records now name. A confirmed exit sets leaving, which stops
 * nextLevel, and hands the scene change to a SoundDoneNotifier task. Levels and play time live in
 * the player profile, not in the scene.
 */
#include "game/activity_scene.h"

#include "engine/core/debug.h"
#include "engine/core/stage.h"
#include "engine/input/input_events.h"
#include "engine/resources/ras.h"
#include "game/activity_tables.h"
#include "game/game_state.h"
#include "game/player_profile.h"

#include <cstring>

namespace {

// A second click on an exit button within this time confirms it.
constexpr int confirmMs = 7000;
const char* const closingVoice = "vo4aMC_013";

// Depths of the frame's graphics (larger is farther back).
constexpr int backgroundDepth = 1000;
constexpr int buttonDepth = -1000;
// Slightly in front of the buttons, so the indicator is not covered where they overlap.
constexpr int indicatorDepth = -1050;

} // namespace

Ombrel::Sound voiceChannel;

void playVO(const char* name)
{
    // The name may be the channel's own.
    const Kestrum::String line(name);
    // The old line is unloaded before the channel takes its new name, so a line still being spoken
    // is cut off.
    voiceChannel.unload();
    voiceChannel.setName(line.chars());
    voiceChannel.mode = 1;
    voiceChannel.loopMode = Ombrel::Sound::playOnce;
    voiceChannel.load();
    voiceChannel.play();
    Ombrel::debugPrint("playVO %s", line.chars());
}

bool isVOPlaying() { return voiceChannel.isPlaying(); }

bool isVOPlayingNamed(const char* name)
{
    // The channel keeps its name after a line has ended, so the name alone would not show that the
    // line is being spoken.
    return name != nullptr && voiceChannel.isPlaying() && std::strcmp(voiceChannel.name(), name) == 0;
}

Kestrum::String currentVOName() { return Kestrum::String(voiceChannel.name()); }

void stopVO() { voiceChannel.unload(); }

int playerGrumkinIndex()
{
    const int index = grumkinIndex(PlayerProfile::instance()->currentName().chars());
    return index >= 0 ? index : 0;
}

SoundDoneNotifier::SoundDoneNotifier(const char* target) : Ombrel::Task("SoundDoneNotifier"), targetScene(target) {}

SoundDoneNotifier::~SoundDoneNotifier() = default;

Ombrel::TaskBody SoundDoneNotifier::run()
{
    co_await sleep(1);
    playVO(closingVoice);
    // Asks for this very line, so another line taking over the channel ends the wait too. If the
    // line does not play at all, the scene change still follows.
    while (isVOPlayingNamed(closingVoice)) {
        co_await sleep(100);
    }
    Ombrel::goToScene(targetScene.chars());
    finish();
    co_return;
}

ActivityScene::ActivityScene(const char* sceneName, const char* backgroundName)
    : Base_Scene(sceneName), background(backgroundName), activityName(sceneName)
{
}

ActivityScene::~ActivityScene() = default;

PlayerProfile* ActivityScene::records()
{
    // Asked at every use rather than kept: the scenes are static objects, built
    // before the platform and the working folder are there, and a fresh engine
    // (resetEngine) gives fresh records.
    return PlayerProfile::instance();
}

void ActivityScene::init()
{
    // Opened once for the rest of the run; no activity releases it.
    Ombrel::Ras* shared = Ombrel::Ras::open("activity", nullptr, &Ombrel::dataDevice);
    shared->waitLoaded();
    shared->makeCurrent();
    Base_Scene::init();
    records();
    Ombrel::Layer* layer = screen.layer(0);
    layer->add(&background);
    layer->add(&levelScreenButton);
    layer->add(&lockerButton);
    layer->add(&levelIndicator);
    layer->add(&goldenCard);
}

void ActivityScene::enter()
{
    Base_Scene::enter();
    // Every entry starts the level script from its top, not where the last visit left it.
    resetWait();
    beginActivity();
}

void ActivityScene::leave()
{
    // The level is wound up first, while the scene is still entered; its play time is credited
    // here.
    endActivity();
    Base_Scene::leave();
}

void ActivityScene::beginActivity()
{
    mouse.activate();
    exitButtonsEnabled = 1;
    exitHover = 0;
    leaving = 0;
    lockerClickArmed = 0;
    levelClickArmed = 0;
    musicStarted = 0;

    playClock.restart();

    background.setDepth(backgroundDepth);
    levelScreenButton.setDepth(buttonDepth);
    lockerButton.setDepth(buttonDepth);
    goldenCard.setDepth(buttonDepth);
    levelIndicator.setDepth(indicatorDepth);
    background.setHitMode(0, true);

    // Levels count from 1 and frames from 0, so level 1 shows frame 0.
    levelIndicator.setFrame(records()->currentLevel(activityName.chars()) - 1);
    goldenCard.visible = false;
    keyCardAwarded = 0;

    const int level = currentLevel();
    // Cycles through three pieces of music: levels 1, 2, 3 give variants 1, 2, 3, level 4 gives 1
    // again and level 6 gives 3.
    const int variant = level % 3 == 0 ? 3 : level % 3;
    const int row = activityIndex(activityName.chars());
    // A scene name that is not in the activity table gives -1, which must not index the prefixes;
    // the music then keeps the name it had. For MailRoom at level 5 the variant is 2 and the name
    // becomes "mu4a_200".
    if (row >= 0) {
        Kestrum::String musicName;
        musicName.format("%s%1.1d00", activityMusicPrefixes[row], variant);
        music.setName(musicName.chars());
    }
    music.mode = 1;
    music.loopMode = Ombrel::Sound::loopForever;
    music.load();
    fanfare.load();
    exitButtonsEnabled = 1;
}

void ActivityScene::endActivity()
{
    stopVO();
    fanfare.unload();
    stopMusic();
    musicStarted = 0;
    lastActivityName = name();
    // Adds the time since beginActivity restarted the clock, so every level played is credited
    // separately. The intro scenes compare the total with the bonus game's threshold.
    records()->addTimePlaying(playClock.elapsedMs());
}

void ActivityScene::restartLevel()
{
    beginActivity();
    begin();
}

void ActivityScene::stopLevel()
{
    end();
    endActivity();
}

void ActivityScene::startMusicOnce()
{
    // Makes repeated calls harmless within a level; beginActivity and endActivity both clear the
    // flag, so the next level can start its own music.
    if (!musicStarted) {
        music.play();
        musicStarted = 1;
    }
}

void ActivityScene::stopMusic()
{
    music.stop();
    music.unload();
}

int ActivityScene::currentLevel()
{
    const int level = records()->currentLevel(activityName.chars());
    // Reading the level also refreshes the indicator, so this is not a pure getter.
    levelIndicator.setFrame(level - 1);
    return level;
}

void ActivityScene::setLevel(int level)
{
    records()->setCurrentLevel(activityName.chars(), level);
    levelIndicator.setFrame(level - 1);
}

void ActivityScene::nextLevel()
{
    // Comes before the test of leaving, so the music falls silent even when no further level
    // starts.
    stopMusic();
    if (leaving) {
        return;
    }
    // Asks about the level the records now name, which completeLevel has already moved on after a
    // win. Since hasLevel may load that level, it is called just once here.
    if (!hasLevel()) {
        PlayerProfile* player = records();
        player->setMaxLevel(activityName.chars(), player->maxLevel(activityName.chars()) - 1);
        previousSceneName = name();
        setLevel(1);
    }
    // The order matters: stopLevel credits the finished level's time before restartLevel sets the
    // clock back to zero.
    stopLevel();
    restartLevel();
}

void ActivityScene::completeLevel()
{
    PlayerProfile* player = records();
    finalLevelCompleted = 0;
    // Cleared before the records move, so that goldCardEarned() cannot report an earlier win.
    player->goldCardEarned = 0;
    const char* activity = activityName.chars();
    const int highest = player->maxLevel(activity);
    const int current = player->currentLevel(activity);
    // Both values are read before either is raised. With current 2 and highest 4 only the current
    // level moves; with both at 4 the highest is raised as well. The cap is compared with the
    // highest level before this win.
    if (current >= highest) {
        if (highest == player->maxLevelCap) {
            finalLevelCompleted = 1;
        }
        player->incMaxLevel(activity);
    }
    player->incCurrentLevel(activity);
}

unsigned char ActivityScene::goldCardEarned() { return records()->goldCardEarned; }

Ombrel::TaskBody ActivityScene::waitForVoice(int pollMs)
{
    // Waits for the channel, not for a certain line: a line started in the meantime prolongs the
    // wait.
    while (isVOPlaying()) {
        co_await sleep(pollMs);
    }
}

Ombrel::TaskBody ActivityScene::announceCards()
{
    // beginActivity clears this flag, so the announcement has to run before the next level is set
    // up.
    if (keyCardAwarded) {
        playVO("vo00MK_001");
        co_await waitForVoice(200);
    }
    if (goldCardEarned()) {
        showGoldCard();
        while (fanfare.isPlaying()) {
            co_await sleep(200);
        }
    }
}

void ActivityScene::showGoldCard()
{
    fanfare.play();
    goldenCard.visible = true;
}

void ActivityScene::setExitButtonsEnabled(unsigned char flag) { exitButtonsEnabled = flag; }

void ActivityScene::notify(Ombrel::Service* sender)
{
    Base_Scene::notify(sender);
    if (sender != &mouse) {
        return;
    }
    // Hover is handled before the click. Both speak on the same channel, so when one notice
    // carries both, the click's warning replaces the hover line.
    if (Ombrel::mouseMoved) {
        updateExitHover();
    }
    if (Ombrel::mouseDown) {
        handleExitClick();
    }
}

void ActivityScene::updateExitHover()
{
    if (lockerButton.hitTest(Ombrel::mouseX, Ombrel::mouseY) && exitButtonsEnabled) {
        // The line is spoken only when the pointer arrives on the button, not at every move over
        // it. With the buttons disabled the state falls back to 0, so the first move after
        // enabling them speaks again.
        if (exitHover != 1) {
            playVO("vo30RC_002");
        }
        exitHover = 1;
    } else if (levelScreenButton.hitTest(Ombrel::mouseX, Ombrel::mouseY) && exitButtonsEnabled) {
        if (exitHover != 2) {
            playVO("vo30RC_009");
        }
        exitHover = 2;
    } else {
        exitHover = 0;
    }
}

void ActivityScene::handleExitClick()
{
    if (!exitButtonsEnabled) {
        return;
    }
    if (lockerButton.hitTest(Ombrel::mouseX, Ombrel::mouseY)) {
        exitClick(lockerClickArmed, lockerClickTimer, "vo30RC_008", "Locker");
    } else if (levelScreenButton.hitTest(Ombrel::mouseX, Ombrel::mouseY)) {
        exitClick(levelClickArmed, levelClickTimer, "vo30RC_004", "levelScreen");
    }
}

// Each button has its own flag and timer, so a click on one does not confirm the other. After a
// first click, a second at 6999 ms confirms; at 7000 ms it counts as a first click again, with the
// warning repeated and the time restarted.
void ActivityScene::exitClick(unsigned char& armed, RateTimer& timer, const char* warning, const char* target)
{
    if (armed && timer.elapsedMs() < confirmMs) {
        confirmExit(target);
        return;
    }
    playVO(warning);
    armed = 1;
    timer.restart();
}

void ActivityScene::confirmExit(const char* target)
{
    // The flags stay: the scene is about to be left, and the next entry clears them.
    mouse.deactivate();
    // From here nextLevel starts nothing more, even if the level script goes on while the closing
    // line is spoken.
    leaving = 1;
    startWeakChild(new SoundDoneNotifier(target));
}
