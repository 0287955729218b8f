/*
 * Runs a level in which the player slides a tray of tubes under falling canisters and caps the
 * full ones. begin() loads the settings and builds rack and pipes; run() then polls about every
 * 100 ms, sending canisters and checking for an explosion, too much wastage or finished counts.
 * Canisters change the meters and the wastage count directly and report the rest to onNotify(),
 * which mostly sets flags for run() to act on. The mouse moves the tray, Space caps tubes. end()
 * finishes the tasks that point into the rack before the next begin() rebuilds it.
 */
#include "activities/screamcollection/scream_collection.h"

#include "engine/core/debug.h"
#include "engine/core/stage.h"
#include "engine/files/database.h"
#include "engine/input/input_events.h"
#include "engine/kestrum/random.h"
#include "game/game_state.h"
#include "game/player_profile.h"

#include <platform/keys.h>

#include <cstring>

// Indexed by the value a canister sends with playVoice, so the order must match the requestVoice()
// calls: 0 to 3 follow a burp in a wrong tube, 5 and 6 a wasted canister, 7 a good one in a full
// tube.
const char* const canisterVoices[10] = {
    "vo4hME_001", "vo4hML_001", "vo4hMD_001", "vo4hMD_002", "vo4hMF_001",
    "vo4hMW_001", "vo4hMW_002", "vo4hMO_001", "vo4hMO_002", "vo4hMO_003",
};

namespace {

// The order in which levels open the pipes: a level with 3 opens pipes 3, 7 and 2. Index 7 is pipe
// 5, the trash pipe. Depths, mouths, covers and bodies share this index.
constexpr int pipeNumbers[8] = {3, 7, 2, 6, 4, 8, 1, 5};
constexpr int mouthDepths[8] = {120, 110, 130, 140, 100, 160, 170, 150};
// Smaller depths are nearer the viewer: the flood lies over the covers, and the covers over the
// windows.
constexpr int coverDepth = -1005;
constexpr int windowDepth = -1000;
constexpr int floodDepth = -10000;

bool atLastFrame(Ombrel::Animation& meter) { return meter.currentFrame() == meter.frameCount() - 1; }

} // namespace

// Tubes and kinds are matched by position, and the glass and meter names are tested elsewhere as
// text, so neither can be changed alone. The trash layout has four kinds for three tubes: the
// first takes burps and sneezes, the third screams.
const ScreamRackLayout& screamRackLayout(ScreamCollection::TubeLayout layout)
{
    static const ScreamRackLayout two{"ly4hct_001",
                                {{"ly4htg_001", "ly4hcp_y01", "ly4hmt_a"}, {"ly4htg_002", "ly4hcp_r01", "ly4hmt_c"}},
                                {"ga4hl_001", "ga4hs_001"}};
    static const ScreamRackLayout trash{"ly4hct_002",
                                  {{"ly4htg_b02", "ly4hcp_g01", "ly4hmt_b"},
                                   {"ly4htg_b01", "ly4hcp_y01", "ly4hmt_a"},
                                   {"ly4htg_b03", "ly4hcp_r01", "ly4hmt_c"}},
                                  {"ga4hb_001", "ga4hl_001", "ga4hn_001", "ga4hs_001"}};
    static const ScreamRackLayout four{"ly4hct_003",
                                 {{"ly4htg_b02", "ly4hcp_p01", "ly4hmt_d"},
                                  {"ly4htg_b01", "ly4hcp_y01", "ly4hmt_a"},
                                  {"ly4htg_b03", "ly4hcp_e01", "ly4hmt_e"},
                                  {"ly4htg_b04", "ly4hcp_r02", "ly4hmt_f"}},
                                 {"ga4hb_001", "ga4hl_001", "ga4hn_001", "ga4hs_001"}};
    switch (layout) {
    case ScreamCollection::trashTubes: return trash;
    case ScreamCollection::fourTubes: return four;
    default: return two;
    }
}

ScreamCollection screamCollection;

ScreamCollection::ScreamCollection() : ActivityScene("ScreamCollection", "bg4h_100")
{
    // Built while the frame time is 0: the clock reads the engine time in seconds.
    levelClock = RateTimer(1.0f, 0.0f);
    hintTimer.stop();
    // Each record points at a picture that is a member of the scene, so the pointers hold for as
    // long as the scene does.
    for (int i = 0; i < 8; ++i) {
        pipeMouths.push_back({pipeNumbers[i], 0, &pipeMouthPictures[i]});
    }
    // The order is the index used by MoveBlob::playSound(): 0 is a right landing, 1 the splash on
    // the floor.
    const char* soundNames[6] = {"fx4hso_001", "fx4hso_002", "fx4hca_003", "fx4hca_004", "fx4hca_005", "fx4hca_006"};
    for (int i = 0; i < 6; ++i) {
        canisterSoundList[i].setName(soundNames[i]);
        canisterSounds.push_back(&canisterSoundList[i]);
    }
    for (Ombrel::Sound& sound : wastageSounds) {
        sound.setName("fx4hwa_001");
    }
}

ScreamCollection::~ScreamCollection() { deleteTubeRack(); }

int ScreamCollection::clockMs() const { return static_cast<int>(levelClock.value() * 1000.0f); }

// Trash decides first, whatever the number of targets; without it four targets mean four tubes,
// and any other number two.
ScreamCollection::TubeLayout ScreamCollection::layout() const
{
    if (settings.trash != 0) {
        return trashTubes;
    }
    return settings.targets.size() == 4 ? fourTubes : twoTubes;
}

// Returns false when the level can't be read, after setting the level back to 1 and asking for the
// Locker. Settings that are read but don't hold together stop the program with the problem's text.
bool ScreamCollection::loadScreamLevel()
{
    Ombrel::Database* data = Ombrel::Database::open("ScreamCollectionData", "dat");
    data->loadRequired();
    // Keys a level leaves out keep the values of the level before.
    const int level = currentLevel();
    if (!readScreamLevel(*data, level, settings)) {
        setLevel(1);
        Ombrel::goToScene("Locker");
        return false;
    }
    const Kestrum::String problem = screamLevelProblem(settings);
    if (problem.length() > 0) {
        Ombrel::fatal("ScreamCollectionData Level%d: %s", level, problem.chars());
    }
    return true;
}

// The rack must come before the pipes, because setupPipes() goes by the number of kinds to open
// the trash pipe.
void ScreamCollection::setupLevelGraphics()
{
    setupTray();
    buildTubeRack();
    setupPipes();
    setupWindows();
}

void ScreamCollection::setupTray()
{
    tray.setName(screamRackLayout(layout()).tray);
    screen.layer(0)->add(&tray);
    tray.load();
}

// Canisters and lids hold pointers to these lists or their pictures, so none may still be running
// when the rack is cleared.
void ScreamCollection::deleteTubeRack()
{
    tubeGlasses.clear();
    tubeCaps.clear();
    tubeMeters.clear();
    tubeKindNames.clear();
}

// Glass, cap and meter of one tube share an index across the three lists. All are shown here;
// begin() hides the caps and meters afterwards.
void ScreamCollection::buildTubeRack()
{
    deleteTubeRack();
    const ScreamRackLayout& spec = screamRackLayout(layout());
    Ombrel::Layer* layer = screen.layer(0);
    for (const ScreamTube& tube : spec.tubes) {
        tubeGlasses.push_back(std::make_unique<Ombrel::Image>(tube.glass));
        tubeCaps.push_back(std::make_unique<Ombrel::Image>(tube.cap));
        tubeMeters.push_back(std::make_unique<Ombrel::Animation>(tube.meter));
    }
    for (const char* kind : spec.kinds) {
        tubeKindNames.emplace_back(kind);
    }
    for (std::size_t i = 0; i < tubeGlasses.size(); ++i) {
        Ombrel::Graphic* pictures[] = {tubeGlasses[i].get(), tubeCaps[i].get(), tubeMeters[i].get()};
        for (Ombrel::Graphic* picture : pictures) {
            picture->load();
            layer->add(picture);
            picture->visible = true;
        }
    }
}

// Closes every pipe, then opens the first ones up to the level's number, at most 8. Four tubes
// open pipes 3, 7, 2 and 6; layouts with more than two kinds add pipe 5.
void ScreamCollection::setupPipes()
{
    for (int i = 0; i < 8; ++i) {
        pipeMouths[static_cast<std::size_t>(i)].open = 0;
        pipeCovers[i].visible = true;
        pipeCovers[i].setDepth(coverDepth);
    }
    auto open = [this](int i) {
        pipeMouths[static_cast<std::size_t>(i)].open = 1;
        pipeCovers[i].visible = false;
        pipeCovers[i].setDepth(coverDepth);
    };
    for (int i = 0; i < settings.tubes && i < 8; ++i) {
        open(i);
    }
    if (tubeKindNames.size() > 2) {
        open(7);
    }
}

void ScreamCollection::setupWindows()
{
    static const char* const windows[3] = {"ly4hnw_001", "ly4h1w_001", "ly4h2w_001"};
    // A value outside 0 to 2 leaves the overlay with the picture name it had.
    if (settings.tubeWindows >= 0 && settings.tubeWindows <= 2) {
        windowOverlay.setName(windows[settings.tubeWindows]);
    }
    screen.layer(0)->add(&windowOverlay);
    windowOverlay.load();
    windowOverlay.setDepth(windowDepth);
}

void ScreamCollection::addGraphics()
{
    Ombrel::Layer* layer = screen.layer(0);
    layer->add(&collector);
    layer->add(&counts[0]);
    layer->add(&counts[1]);
    for (Ombrel::Image& mouth : pipeMouthPictures) {
        layer->add(&mouth);
    }
    for (Ombrel::Image& cover : pipeCovers) {
        layer->add(&cover);
    }
    layer->add(&countsDone[0]);
    layer->add(&countsDone[1]);
    for (Ombrel::Image& body : pipeBodies) {
        layer->add(&body);
    }
    layer->add(&wastageGauge);
    layer->add(&flood);
}

// Resets what the last level left behind, loads the settings, and only then sets up what depends
// on them: rack, counts and meter start frames. Input and the task are activated last.
void ScreamCollection::begin()
{
    exploded = 0;
    wastage = 0;
    lastDragTime = static_cast<unsigned>(Ombrel::frameTime());
    wastageShown = 0;
    started = 0;
    dragging = 0;
    // Settings persist between levels, so these two get their defaults again before loading; a
    // level that omits them has an increment of 1 and a ratio of 7, not its predecessor's values.
    settings.fillIncrement = 1;
    settings.trashRatio = 7;
    hintPending = 0;
    secondHintGiven = 0;

    levelMissing = loadScreamLevel() ? 0 : 1;
    setupLevelGraphics();

    wastageGauge.setFrame(0);
    lastSpawnTime = clockMs();

    // A meter stays hidden until a right canister lands in its tube, unless the start frame below
    // is above 0.
    for (const auto& meter : tubeMeters) {
        meter->visible = false;
    }
    for (const auto& cap : tubeCaps) {
        cap->visible = false;
    }
    for (int i = 0; i < 8; ++i) {
        pipeMouthPictures[i].setDepth(mouthDepths[i]);
        pipeBodies[i].setDepth(mouthDepths[i] + 7);
    }

    for (std::size_t i = 0; i < 2; ++i) {
        if (i < settings.targets.size()) {
            counts[i].visible = true;
            // The count runs backwards to frame 0: a target of 3 starts at frame 2, two capped
            // tubes bring it to 0, and the third finishes it in collectTube().
            counts[i].setFrame(settings.targets[i] - 1);
            counts[i].direction = -1;
            countsDone[i].visible = false;
        } else {
            // A level with fewer than two targets: that count is finished from the start.
            counts[i].visible = false;
            countsDone[i].visible = true;
        }
    }

    // The same remainder as in MoveBlob, so the first landing starts from the right frame: an
    // increment of 4 starts at 2 and goes 6, 10.
    const int meterStart = 10 % settings.fillIncrement;
    if (meterStart != 0) {
        for (const auto& meter : tubeMeters) {
            meter->visible = true;
            meter->setFrame(meterStart);
        }
    }

    hintTimer.stop();

    for (Ombrel::Sound* sound : levelSounds()) {
        sound->load();
    }
    flood.visible = false;
    flood.setFrame(0);
    flood.setDepth(floodDepth);

    keyboard.activate();
    activate();
}

// begin() loads and end() unloads through this one list, so a sound added here is covered by both.
std::vector<Ombrel::Sound*> ScreamCollection::levelSounds()
{
    std::vector<Ombrel::Sound*> all = canisterSounds;
    all.push_back(&cappedSound);
    all.push_back(&nothingToCapSound);
    for (Ombrel::Sound& sound : wastageSounds) {
        all.push_back(&sound);
    }
    return all;
}

// The canister list holds plain pointers, so it is emptied before the tasks are finished. The
// cursor is shown again because a held tray may have left it hidden.
void ScreamCollection::end()
{
    for (Ombrel::Sound* sound : levelSounds()) {
        sound->unload();
    }
    flyingCanisters.clear();
    cursor.visible = true;
    Ombrel::finishAllTasks();
    resetWait();
}

// With every glass hidden a new canister would have no kind to choose from.
bool ScreamCollection::canSpawn() const
{
    for (const auto& glass : tubeGlasses) {
        if (glass->visible) {
            return true;
        }
    }
    return false;
}

// Rack and wastage go in as pointers, so the canister sees caps and changes as they happen. Kind
// names, pipes and sounds are copied into it and stay as they were at its start.
std::unique_ptr<MoveBlob> ScreamCollection::makeCanister(int canisterSpeed)
{
    return std::make_unique<MoveBlob>(&screen, &tubeGlasses, &tubeMeters, &wastage, canisterSpeed, tubeKindNames,
                                      pipeMouths, canisterSounds, settings.trash, this, settings.trashRatio,
                                      settings.fillIncrement);
}

void ScreamCollection::spawnCanister()
{
    // Started as a weak child: the task system frees it.
    MoveBlob* canister = makeCanister(settings.speed).release();
    flyingCanisters.push_back(canister);
    startWeakChild(canister);
    lastSpawnTime = clockMs();
}

// Puddles are left alone to run out their own time; the others end at their next step.
void ScreamCollection::clearFlyingCanisters()
{
    for (MoveBlob* canister : flyingCanisters) {
        if (!canister->hasSplashed()) {
            canister->dismiss();
        }
    }
}

// Shows the wastage as a share of the level's limit. Warnings sound only when the count has grown;
// a puddle that has gone lowers the gauge silently. A limit below 1 is refused first, as it is a
// divisor.
void ScreamCollection::updateWastageGauge()
{
    const int frames = wastageGauge.frameCount();
    if (frames == 0 || settings.wastage < 1) {
        return;
    }
    // With 10 frames and a limit of 5 the scale is 2: a count of 3 gives frame 6 and a ratio of
    // 0.7, the first warning; 4 gives frame 8 and 0.9, the second. A count of 5 would give 10 and
    // is held at frame 9.
    const double scale = static_cast<double>(frames) / settings.wastage;
    if (wastage > wastageShown) {
        int frame = static_cast<int>(wastage * scale);
        if (frame > frames - 1) {
            frame = frames - 1;
        }
        wastageGauge.setFrame(frame);
        wastageShown = wastage;
        const double ratio = static_cast<double>(wastageGauge.currentFrame() + 1) / frames;
        if (ratio >= 0.75) {
            playVO("vo4hMS_002");
            wastageSounds[1].play();
        } else if (ratio >= 0.5) {
            playVO("vo4hMS_001");
            wastageSounds[0].play();
        }
    } else if (wastage < wastageShown) {
        wastageGauge.setFrame(static_cast<int>(wastage * scale));
        wastageShown = wastage;
    }
}

// The last tube of each finished count has kept its cap on, so the caps are hidden here.
void ScreamCollection::hideCapsAndNextLevel()
{
    for (const auto& cap : tubeCaps) {
        cap->visible = false;
    }
    nextLevel();
}

// The checks run in a fixed order: explosion, wastage, then the win, so a level that is lost in
// the same pass as its last tube is capped counts as lost.
Ombrel::TaskBody ScreamCollection::run()
{
    co_await sleep(1);
    for (;;) {
        startMusicOnce();
        if (levelMissing) {
            // Asked from the body: a switch asked for in begin would be dropped.
            levelMissing = 0;
            Ombrel::goToScene("Locker");
        }
        // started is set by the first grab of the tray; until then no canister comes and no check
        // runs.
        if (!started || leaving) {
            co_await sleep(100);
            continue;
        }
        // The hint waits for the current voice line to end; hintPending keeps the request until
        // then.
        if (hintPending && !isVOPlaying()) {
            playVO("vo4hMH_001");
            hintPending = 0;
        }
        // The timer runs from a full meter until tubes are capped; four seconds without that bring
        // this hint, once a level.
        if (hintTimer.elapsedMs() >= 4000 && !secondHintGiven) {
            hintTimer.stop();
            playVO("vo4hMH_002");
            secondHintGiven = 1;
        }
        // Ten seconds without a mouse notification while the tray is held give the cursor back and
        // let the tray go.
        if (static_cast<unsigned>(Ombrel::frameTime()) - lastDragTime > 10000u && !cursor.visible) {
            cursor.visible = true;
            dragging = 0;
            lastDragTime = static_cast<unsigned>(Ombrel::frameTime());
        }
        // While no glass is visible the spawn time is not renewed, so an overdue canister comes as
        // soon as a cap is off again. With an interval of 3000 and a last spawn at 12000, 15000 is
        // still too early.
        if (clockMs() - lastSpawnTime > settings.timeBetweenCanisters && canSpawn()) {
            spawnCanister();
        }
        // The keyboard goes off first so nothing more can be capped, and the voice line plays out
        // before the change. completeLevel() is not called on this path or the next one, only on a
        // win.
        if (exploded) {
            keyboard.deactivate();
            clearFlyingCanisters();
            while (isVOPlaying()) {
                co_await sleep(200);
            }
            nextLevel();
            co_await sleep(100);
            continue;
        }
        updateWastageGauge();
        // Canisters change the count between two checks: it may pass the limit.
        if (wastage >= settings.wastage) {
            clearFlyingCanisters();
            keyboard.deactivate();
            playVO("vo4hMS_003");
            wastageSounds[2].play();
            flood.visible = true;
            // advance() stands first so that it runs on every pass; the loop ends when both the
            // flood and the voice are through.
            while (flood.advance() || isVOPlaying()) {
                co_await sleep(100);
            }
            nextLevel();
            co_await sleep(100);
            continue;
        }
        // A count blocks the win only if it has a target other than 0 and its finished picture is
        // not showing yet.
        bool won = true;
        for (std::size_t i = 0; i < 2; ++i) {
            if (!countsDone[i].visible && i < settings.targets.size() && settings.targets[i] != 0) {
                won = false;
            }
        }
        if (won) {
            clearFlyingCanisters();
            completeLevel();
            keyboard.deactivate();
            Kestrum::String line;
            // One of five lines: a draw of 3 gives vo4hMC_003.
            line.format("vo4hMC_0%2.2d", gameRand() % 5 + 1);
            playVO(line.chars());
            while (isVOPlaying()) {
                co_await sleep(200);
            }
            co_await announceCards();
            // After the final level the scene ends its own task here instead of going on to
            // another level.
            if (finalLevelCompleted) {
                playVO("vo4cRW_001");
                while (isVOPlaying()) {
                    co_await sleep(200);
                }
                Ombrel::goToScene("LevelScreen");
                finish();
                co_return;
            }
            hideCapsAndNextLevel();
        }
        co_await sleep(100);
    }
}

// The cursor tells the state: visible means the tray is free, hidden means it is held. A press
// while it is hidden just brings it back; letting go is left to releaseTray().
void ScreamCollection::grabTray()
{
    if (cursor.visible && tray.hitTest(Ombrel::mouseX, Ombrel::mouseY)) {
        // The pointer takes hold of the tray's centre: the next move brings it under the pointer.
        eventX = tray.x;
        cursor.visible = false;
        started = 1;
        dragging = 1;
        dragStartTime = static_cast<unsigned>(clockMs());
        lastMouseX = eventX;
    } else if (cursor.visible) {
        lastMouseX = eventX;
    } else {
        cursor.visible = true;
        lastMouseX = eventX;
    }
}

// Tray, glasses, meters and caps move by the same amount, because landings are tested against the
// glasses' positions. After a grab with the tray at 40 and the pointer at 60 nothing moves at
// first; a move to 63 then shifts everything by 23. The last position is kept even when nothing is
// held, so that a later drag doesn't jump.
void ScreamCollection::dragTray()
{
    if (dragging) {
        const int dx = eventX - lastMouseX;
        tray.x += dx;
        for (const auto& glass : tubeGlasses) {
            glass->x += dx;
        }
        for (const auto& meter : tubeMeters) {
            meter->x += dx;
        }
        for (const auto& cap : tubeCaps) {
            cap->x += dx;
        }
    }
    lastDragTime = static_cast<unsigned>(clockMs());
    lastMouseX = eventX;
}

// A click of up to a second leaves the tray held, so it follows the mouse without the button; 400
// ms keeps it, 1500 ms drops it.
void ScreamCollection::releaseTray()
{
    if (static_cast<unsigned>(Ombrel::frameTime()) - dragStartTime > 1000u) {
        dragging = 0;
    }
}

// Goes through every tube on its meter's last frame. Laugh and scream tubes count towards their
// target and are left alone once it is met; a full trash tube is simply capped and emptied. If
// nothing was capped, a voice line and another sound answer the key.
void ScreamCollection::capFullTubes()
{
    bool capped = false;
    const std::size_t meterCount = tubeMeters.size();
    for (std::size_t i = 0; i < meterCount; ++i) {
        Ombrel::Animation& meter = *tubeMeters[i];
        if (!atLastFrame(meter)) {
            continue;
        }
        hintTimer.stop();
        const char* meterName = meter.name();
        const bool laughMeter = std::strcmp(meterName, "ly4hmt_a") == 0;
        // The scream meter is _c in the two-tube and trash layouts and _f with four tubes. The
        // names must match those in screamRackLayout().
        const bool screamMeter =
            (std::strcmp(meterName, "ly4hmt_c") == 0 && (settings.trash != 0 || meterCount == 2)) ||
            (std::strcmp(meterName, "ly4hmt_f") == 0 && settings.trash == 0);
        if (laughMeter) {
            if (!countsDone[0].visible) {
                collectTube(i, 0);
                capped = true;
            }
        } else if (screamMeter) {
            if (!countsDone[1].visible) {
                collectTube(i, 1);
                capped = true;
            }
        } else {
            capTube(i);
            capped = true;
        }
    }
    if (capped) {
        cappedSound.play();
    } else {
        playVO("vo4hMB_001");
        nothingToCapSound.play();
    }
}

// Frame 0 means that one tube is still needed, so any other frame just steps the count down and
// empties the tube.
void ScreamCollection::collectTube(std::size_t tube, int count)
{
    Ombrel::Animation& counter = counts[count];
    if (counter.currentFrame() != 0) {
        capTube(tube);
        counter.advance();
        return;
    }
    // The last tube this count needed: the tube stays capped.
    counter.visible = false;
    countsDone[count].visible = true;
    // With the glass hidden for good, new canisters can no longer draw this kind. The meter stays
    // full, but capFullTubes() passes over it because the count is finished.
    tubeGlasses[tube]->visible = false;
    tubeCaps[tube]->visible = true;
    const char* kind = count == 0 ? "ga4hl_001" : "ga4hs_001";
    // Canisters of the finished kind still on their way have no tube left and are called off;
    // puddles stay.
    for (MoveBlob* canister : flyingCanisters) {
        if (!canister->hasSplashed() && std::strcmp(canister->pictureName(), kind) == 0) {
            canister->dismiss();
        }
    }
}

// Empties the meter to its start frame at once, while the lid keeps the tube closed for a second.
void ScreamCollection::capTube(std::size_t tube)
{
    Ombrel::Animation& meter = *tubeMeters[tube];
    meter.setFrame(0);
    if (10 % settings.fillIncrement != 0) {
        meter.setFrame(10 % settings.fillIncrement);
    }
    // Started as a weak child: the task system frees it.
    startWeakChild(new CoverLid(&screen, tubeGlasses[tube].get(), tubeCaps[tube].get()));
}

// The list doesn't own the canisters, so a pointer has to leave it before the task system frees
// the canister. This runs after each canister message has been handled.
void ScreamCollection::pruneFlyingCanisters(MoveBlob* sender)
{
    for (std::size_t i = 0; i < flyingCanisters.size(); ++i) {
        if (flyingCanisters[i]->isDone()) {
            flyingCanisters.erase(flyingCanisters.begin() + static_cast<std::ptrdiff_t>(i));
            // The entry moved into this place waits for a later notification.
        }
    }
    if (sender != nullptr && !sender->isActive()) {
        // A finished canister is freed by the task manager: it must not stay listed.
        for (std::size_t i = 0; i < flyingCanisters.size(); ++i) {
            if (flyingCanisters[i] == sender) {
                flyingCanisters.erase(flyingCanisters.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
}

// Sorts by sender: mouse, keyboard, then canisters. A canister's message is read before pruning,
// and explosion and hint only set flags, so the waiting and the level change stay in run().
void ScreamCollection::onNotify(Ombrel::Service* sender)
{
    if (sender == &mouse) {
        // The position is stored before grabTray(), which may replace it with the tray's centre,
        // and dragTray() comes last to use the result.
        eventX = Ombrel::mouseX;
        if (Ombrel::mouseDown) {
            grabTray();
        } else if (Ombrel::mouseMoved && Ombrel::mouseLeftHeld) {
            cursor.visible = true;
        } else if (Ombrel::mouseUp) {
            releaseTray();
        }
        dragTray();
        return;
    }
    if (sender == &keyboard) {
        // Space does nothing until the tray has been grabbed once.
        if (Ombrel::keyDown && Ombrel::keyCode == plat::vk::Space && started) {
            capFullTubes();
        }
        return;
    }
    auto* canister = dynamic_cast<MoveBlob*>(sender);
    if (canister == nullptr) {
        return;
    }
    switch (canister->lastState()) {
    case MoveBlob::blewUp: exploded = 1; break;
    case MoveBlob::meterFull:
        // This starts the wait that run() compares with 4000 ms.
        hintTimer.stop();
        hintTimer.setRate(1.0f);
        break;
    case MoveBlob::hintWanted: hintPending = 1; break;
    case MoveBlob::playVoice:
        // The range check matches the ten entries of canisterVoices.
        if (canister->lastArgument() >= 0 && canister->lastArgument() < 10) {
            playVO(canisterVoices[canister->lastArgument()]);
        }
        break;
    default: break;
    }
    pruneFlyingCanisters(canister);
}

// More than a question: it reads the level into settings, and for a missing level it sets the
// level to 1 and asks for the Locker.
bool ScreamCollection::hasLevel() { return loadScreamLevel(); }
