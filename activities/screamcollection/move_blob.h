#pragma once
#include "engine/core/task.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/image.h"
#include "engine/graphics/screen.h"
#include "engine/kestrum/random.h"
#include "engine/kestrum/string.h"
#include "engine/sound/sound.h"

#include <memory>
#include <vector>

// One pipe of the scream collection: its number (5 is the trash pipe), whether
// it is open this level, and its mouth picture (the canister sits just behind it).
struct PipeMouth {
    int number = 0;
    unsigned char open = 0;
    Ombrel::Image* mouth = nullptr;
};

// Good canisters in a row, for the whole run; the trash pipe and the trash
// kinds come only once it has reached the level's TrashRatio.
extern int goodCanisterRun;

// The tubes of the tray: glasses and meters, in rack order.
using TubeGlasses = std::vector<std::unique_ptr<Ombrel::Image>>;
using TubeMeters = std::vector<std::unique_ptr<Ombrel::Animation>>;

// One canister: it walks its pipe's path picture pixel by pixel, falls out of
// the pipe end and lands in a tube of the tray or splashes on the floor, where
// it lies as a puddle counted in the scene's wastage. It tells the scene what
// happened through state codes.
class MoveBlob : public Ombrel::Task {
public:
    // State codes sent to the client.
    enum : int { meterFull = 1, hintWanted = 2, playVoice = 3, blewUp = 4 };

    MoveBlob(Ombrel::Screen* screen, const TubeGlasses* glasses, const TubeMeters* meters,
             int* wastage, int speed, const std::vector<Kestrum::String>& kindNames,
             const std::vector<PipeMouth>& pipes, const std::vector<Ombrel::Sound*>& sounds, int trash,
             Ombrel::Service* client, int trashRatio, int fillIncrement);
    ~MoveBlob() override;

    const char* className() const override { return "MoveBlob"; }
    Ombrel::TaskBody run() override;

    // The kind's canister picture ("ga4hb_001" and so on).
    const char* pictureName() const { return canister.name(); }
    // The pipe it comes down (5 is the trash pipe).
    int pipeNumber() const { return pipe; }
    // The meters' empty frame for the level's fill increment.
    int meterStartFrame() const { return meterStart; }
    // The state code of the last notification and its value.
    int lastState() const { return state; }
    int lastArgument() const { return argument; }
    // Whether it has landed in a tube (or on the floor) and is going.
    bool isDone() const { return done != 0; }
    bool hasSplashed() const { return splashed != 0; }
    // Whether its landing blows it up.
    bool blowsUp() const { return exploded != 0; }
    // Where it is on the screen: its falling picture once out of the pipe.
    int screenX() const { return falling.visible ? falling.x : canister.x; }
    // Called off: it ends at its next step.
    void dismiss() { done = 1; }

    // Candidates and the tubes' expected kinds from the visible glasses.
    void buildCanisterChoices();
    // Draws the kind from the candidates, counting goodCanisterRun.
    void chooseCanisterKind();
    void addGraphics();
    void removeGraphics();
    void start();
    // One pixel along the path picture; stays at a dead end.
    void followPath();
    // Out of the pipe at (px, py): the canister shown falling from there.
    void leavePipe(int px, int py);
    // Whether the falling canister came down on a visible glass; judges it.
    bool landInTube();

private:
    friend struct ScreamCollectionProbe;    // the tests' read-only view

    void fillMeter(int tube);
    void wrongTube(int tube);

    Ombrel::Screen* screen;
    const TubeGlasses* glasses;
    const TubeMeters* meters;
    int* wastage;
    int speed;
    std::vector<Kestrum::String> tubeKindNames;
    std::vector<PipeMouth> pipes;
    std::vector<Ombrel::Sound*> canisterSounds;
    int trash;
    int trashRatio;
    int fillIncrement;
    std::vector<Kestrum::String> expectedCanisters;

    Ombrel::Image canister{"ga4hb_001"};
    Ombrel::Image path{"bg4hp1_001"};
    Ombrel::Image startPicture{"bg4hs1_001"};
    Ombrel::Image tubeSplash{"ga4hbs_na1"};
    Ombrel::Animation falling{"ly4hbb_n"};
    Ombrel::Animation puddle{"ly4hbs_bn"};
    Ombrel::Animation explosion{"ga4hex_0"};
    Ombrel::Sound sound;

    int pipe = 0;
    PipeMouth* pipeRecord = nullptr;
    int meterStart = 0;
    int x = 0, y = 0;
    int previousX = 0, previousY = 0;
    int puddleTime = 0;
    unsigned char done = 0;
    unsigned char splashed = 0;
    unsigned char exploded = 0;
    int state = 0;
    int argument = 0;
    unsigned char graphicsRemoved = 0;
    Kestrum::Random random;

    struct Candidate {
        int kind;
        int soundNumber;
    };
    void sendState(int code, int value);
    void drain(Ombrel::Animation& meter);
    void resetMeter(Ombrel::Animation& meter);
    void wasted();
    void playSound(int index);
    void requestVoice(int index);

    std::vector<Candidate> candidates;
};

// Shows a capped tube's cap for one second.
class CoverLid : public Ombrel::Task {
public:
    CoverLid(Ombrel::Screen* screen, Ombrel::Image* glass, Ombrel::Image* cap);
    ~CoverLid() override;

    const char* className() const override { return "CoverLid"; }
    Ombrel::TaskBody run() override;

private:
    Ombrel::Screen* screen;
    Ombrel::Image* glass;
    Ombrel::Image* cap;
};

// Kinds by canister picture: 0 burps, 1 laughs, 2 sneezes, 3 screams; -1 none.
int screamKindOf(const char* canisterPicture);
