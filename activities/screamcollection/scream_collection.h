#pragma once
#include "activities/screamcollection/move_blob.h"
#include "activities/screamcollection/scream_data.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/image.h"
#include "engine/sound/sound.h"
#include "game/activity_scene.h"
#include "game/rate_timer.h"

#include <memory>
#include <vector>

// The scream collection: canisters come down eight pipes; the child drags the
// tray of two to four tubes under them so that each kind falls into its tube,
// and caps full tubes with the space key to count down the level's laugh and
// scream targets. Puddles and wasted canisters count towards the level's
// wastage limit; some wrong tubes blow the canister up. Both lose the level.
class ScreamCollection : public ActivityScene {
public:
    // Tube layouts by level data.
    enum TubeLayout : int { twoTubes = 0, trashTubes = 1, fourTubes = 2 };

    ScreamCollection();
    ~ScreamCollection() override;

    void addGraphics() override;
    bool hasLevel() override;
    void begin() override;
    void end() override;
    Ombrel::TaskBody run() override;
    void onNotify(Ombrel::Service* sender) override;

    TubeLayout layout() const;
    // A canister of this level at that speed, told to the scene, not yet started.
    std::unique_ptr<MoveBlob> makeCanister(int canisterSpeed);

private:
    friend struct ScreamCollectionProbe;    // the tests' read-only view

    // Reads the current level; false (and the child sent to the locker at
    // level 1) when its topic is missing. Settings no level can be played with are fatal.
    bool loadScreamLevel();
    void setupLevelGraphics();
    void setupTray();
    void buildTubeRack();
    void setupPipes();
    void setupWindows();
    bool canSpawn() const;
    void spawnCanister();
    void clearFlyingCanisters();
    void updateWastageGauge();
    void grabTray();
    void dragTray();
    void releaseTray();
    void capFullTubes();
    void collectTube(std::size_t tube, int count);
    // The tube's meter back at the start frame, its cap shown for a second.
    void capTube(std::size_t tube);
    void hideCapsAndNextLevel();
    // Drops the done canisters from flyingCanisters, and the sender when it finished.
    void pruneFlyingCanisters(MoveBlob* sender);
    int clockMs() const;
    void deleteTubeRack();
    // The sounds loaded for a level and unloaded after it.
    std::vector<Ombrel::Sound*> levelSounds();

    ScreamLevel settings;       // the level played

    RateTimer levelClock;
    RateTimer hintTimer;

    Ombrel::Image tray{"ly4hct_001"};
    Ombrel::Image collector{"ly4hcb_001"};
    Ombrel::Image windowOverlay{"ly4hnw_001"};
    Ombrel::Animation wastageGauge{"ly4har_0"};
    Ombrel::Animation flood{"fx4hcd_0"};
    Ombrel::Animation counts[2] = {Ombrel::Animation("ly4hcn_y"), Ombrel::Animation("ly4hcn_r")};
    Ombrel::Image countsDone[2] = {Ombrel::Image("ly4hcn_y00"), Ombrel::Image("ly4hcn_r00")};

    std::vector<PipeMouth> pipeMouths;
    // In pipe order 3, 7, 2, 6, 4, 8, 1, 5.
    Ombrel::Image pipeMouthPictures[8] = {
        Ombrel::Image("ly4ht3_100"), Ombrel::Image("ly4ht7_100"), Ombrel::Image("ly4ht2_100"),
        Ombrel::Image("ly4ht6_100"), Ombrel::Image("ly4ht4_100"), Ombrel::Image("ly4ht8_100"),
        Ombrel::Image("ly4ht1_100"), Ombrel::Image("ly4ht5_100")};
    Ombrel::Image pipeBodies[8] = {
        Ombrel::Image("bg4hu3_001"), Ombrel::Image("bg4hu7_001"), Ombrel::Image("bg4hu2_001"),
        Ombrel::Image("bg4hu6_001"), Ombrel::Image("bg4hu4_001"), Ombrel::Image("bg4hu8_001"),
        Ombrel::Image("bg4hu1_001"), Ombrel::Image("bg4hu5_001")};
    Ombrel::Image pipeCovers[8] = {
        Ombrel::Image("ly4hP_003"), Ombrel::Image("ly4hP_006"), Ombrel::Image("ly4hP_002"),
        Ombrel::Image("ly4hP_005"), Ombrel::Image("ly4hP_004"), Ombrel::Image("ly4hP_007"),
        Ombrel::Image("ly4hP_001"), Ombrel::Image("ly4hPT_000")};

    // The rack's tubes; the canisters look at the glasses and meters.
    std::vector<std::unique_ptr<Ombrel::Image>> tubeGlasses;
    std::vector<std::unique_ptr<Ombrel::Image>> tubeCaps;
    std::vector<std::unique_ptr<Ombrel::Animation>> tubeMeters;
    std::vector<Kestrum::String> tubeKindNames;

    Ombrel::Sound canisterSoundList[6];
    std::vector<Ombrel::Sound*> canisterSounds;
    Ombrel::Sound cappedSound{"fx4hca_001"};
    Ombrel::Sound nothingToCapSound{"fx4hca_002"};
    Ombrel::Sound wastageSounds[3];

    // The canisters on their way (weak children: the task system frees them).
    std::vector<MoveBlob*> flyingCanisters;

    int wastage = 0;
    int wastageShown = 0;
    unsigned char started = 0;
    unsigned char dragging = 0;
    unsigned char exploded = 0;
    unsigned char hintPending = 0;
    unsigned char secondHintGiven = 0;
    unsigned dragStartTime = 0;
    unsigned lastDragTime = 0;
    int lastSpawnTime = 0;
    int lastMouseX = 0;
    int eventX = 0;                 // the mouse x of the event being handled
    unsigned char levelMissing = 0; // begin found no topic; the body goes to the locker
};

// A layout's tubes from left to right of the rack (glass, cap and meter
// pictures) and the canister kinds of its tubes.
struct ScreamTube {
    const char* glass;
    const char* cap;
    const char* meter;
};
struct ScreamRackLayout {
    const char* tray;
    std::vector<ScreamTube> tubes;
    std::vector<const char*> kinds;
};
const ScreamRackLayout& screamRackLayout(ScreamCollection::TubeLayout layout);

// The voices the canisters ask for by number.
extern const char* const canisterVoices[10];

extern ScreamCollection screamCollection;
