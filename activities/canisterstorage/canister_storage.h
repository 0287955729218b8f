#pragma once
#include "activities/canisterstorage/canister_data.h"
#include "activities/canisterstorage/canister_parts.h"
#include "activities/canisterstorage/canister_rules.h"
#include "activities/canisterstorage/canister_supply.h"
#include "engine/graphics/rectangle.h"
#include "engine/input/input.h"
#include "game/activity_scene.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class CanisterStorage;

// The falling canister: moves its kind through the rack one row per step
// (5000 / Speed ms), steered by its own keyboard (left and right arrows; space
// or down drops it fast and ends the steering), and reports its landing to the
// scene, which destroys it.
class MovingCanister : public Ombrel::Act {
public:
    MovingCanister(CanisterStorage& scene, int kind, int speed);
    ~MovingCanister() override;

    Ombrel::TaskBody run() override;
    void onNotify(Ombrel::Service* sender) override;
    void detach() override;

    void handleKey();
    void moveLeft();
    void moveRight();
    // One row down (true), or the landing in the cell it is in (false).
    bool stepDown();

private:
    void follow();

    CanisterStorage& scene_;
    FallingCanister fall_;
    Ombrel::Keyboard keyboard_;
    int stepInterval_;
};

// The canister storage: a rack of 13 rows by 7 columns filled from the
// bottom. Skarle knocks the front canister of the queue off the shelf; it
// slides into the top-middle cell and falls row by row, steered by the child.
// Lines of three or more of one colour or symbol are removed, the canisters
// above fall, and further lines go in a cascade that multiplies its points.
// The level is won when the score passes the required points, lost when the
// top row fills or trash explodes.
// Level data: "CanisterStorageData.dat", a topic "Level%d" per level and the
// shared rows "SpecifiedRows".
class CanisterStorage : public ActivityScene {
public:
    CanisterStorage();
    ~CanisterStorage() override;

    // The run's first entry: what lasts the whole run starts afresh.
    void init() override;
    void addGraphics() override;
    void begin() override;
    void end() override;
    Ombrel::TaskBody run() override;
    void onNotify(Ombrel::Service* sender) override;

    // The current level's settings as read and counted down.
    const CanisterLevel& settings() const { return level_; }
    std::int32_t score() const { return score_; }
    // The stage position of a rack cell's centre.
    int cellX(int column) const { return cellX_[static_cast<std::size_t>(column)]; }
    int cellY(int row) const { return cellY_[static_cast<std::size_t>(row)]; }

protected:
    // Loads the current level as it looks.
    bool hasLevel() override;

private:
    friend class MovingCanister;

    // The rules with their effects on the scene's pictures, sounds and voices.
    class Rack : public CanisterRack {
    public:
        explicit Rack(CanisterStorage& scene) : scene_(scene) {}

    protected:
        void onRemoved(int row, int column) override;
        void onMovedDown(int row, int column) override;
        void onExploded(int row, int column, bool special) override;
        void onCyclingSweep() override;
        int shownFrame(int row, int column) const override;

    private:
        CanisterStorage& scene_;
    };

    // Reads the current level (false when its topic is missing) and shows its
    // required points.
    bool loadCanisterLevel();
    void addScore(std::int32_t n);
    void showRequiredPoints();
    void showNumber(std::vector<std::unique_ptr<Ombrel::Image>>& digits,
                    const std::vector<std::unique_ptr<Ombrel::Image>>& slots, std::int32_t value);
    void showPlayerPicture();
    void buildGrid();
    void applySpecifiedRows();
    void clearQueue();
    void queueNewCanister();
    void slideStep();
    void spawnMovingCanister();
    void landCanister(int row, int column, int kind);
    void playMatchSound();
    void explodeAt(int row, int column, bool special);
    Ombrel::TaskBody introductions();
    Ombrel::TaskBody slide();
    Ombrel::TaskBody cascade();
    Ombrel::TaskBody winLevel();
    Ombrel::TaskBody loseLevel();
    // At a fatal error's shutdown the task and layer lists are frozen: what
    // the level built is left to the ending program rather than freed under them.
    void abandonLevel();

    Rack rack{*this};
    CanisterPicker picker;
    CanisterLevel level_;
    unsigned keysSet_ = 0;
    std::array<std::array<std::unique_ptr<Canister>, canisterColumns>, canisterRows> grid;
    std::deque<std::unique_ptr<Canister>> queue;
    std::deque<std::unique_ptr<Ombrel::Rectangle>> queueShades;
    std::array<int, canisterColumns> cellX_{};
    std::array<int, canisterRows> cellY_{};

    CurrentCanister currentCanister;
    int currentKind = emptyCanisterKind;
    std::unique_ptr<MovingCanister> movingCanister;
    Skarle skarle;

    Ombrel::Image playerFrame{"ly4kch_100"};
    Ombrel::Image playerPicture{"ly4kch_001"};
    unsigned char playerPictureAdded = 0;
    Ombrel::Image queueAnchor{"ly4krt_001"};
    Ombrel::Image shelf{"ly4kw_001"};
    Ombrel::Animation explosion{"ga4k4exr_0"};
    std::vector<std::unique_ptr<Ombrel::Image>> scoreSlots;
    std::vector<std::unique_ptr<Ombrel::Image>> requiredSlots;
    std::vector<std::unique_ptr<Ombrel::Image>> scoreDigits;
    std::vector<std::unique_ptr<Ombrel::Image>> requiredDigits;

    Ombrel::Sound landedSound{"fx4kCF_001"};
    Ombrel::Sound slideSound{"fx4kCS_001"};
    Ombrel::Sound smallSound{"fx4kCX_001"};
    Ombrel::Sound explosionSound{"fx4kCX_401"};
    Ombrel::Sound mediumSound{"fx4kCB_001"};
    Ombrel::Sound largeSound{"fx4kCB_002"};

    std::int32_t score_ = 0;
    std::int32_t removedPoints = 0;
    std::int32_t chain = 0;
    std::int32_t landedSymbol = 0;
    const int dropDelay = 1000;
    unsigned lastLandingTime = 0;
    unsigned char dropArmed = 0;
    unsigned char landed = 0;
    unsigned char sliding = 0;
    unsigned char halfWarnedA = 0;
    unsigned char halfWarnedB = 0;
    unsigned char goldIntroSaid = 0;
    unsigned char trashIntroSaid = 0;
    unsigned char cyclingIntroSaid = 0;
    float slideFactor = 1.0f;
    Kestrum::String voiceName;
};

extern CanisterStorage canisterStorage;
