/*
 * Brings one canister down a pipe and settles what it does to the tray. The constructor draws the
 * pipe, then a kind, and start() places the pictures; run() walks the canister along the path,
 * lets it fall and asks landInTube() at each step, which fills a meter or calls wrongTube().
 * Glasses, meters and the wastage count belong to the scene and are used through pointers, so they
 * must outlive the task. Results go back through sendState(), one code and value at a time. A
 * second small task keeps a capped tube out of play for a second.
 */
#include "activities/screamcollection/move_blob.h"

#include "engine/core/debug.h"
#include "engine/core/stage.h"

#include <algorithm>
#include <cstring>

int goodCanisterRun = 0;

namespace {

// The values index the kinds table and are what screamKindOf() returns, so enum and table must
// keep the same order.
enum Kind : int { burps = 0, laughs = 1, sneezes = 2, screams = 3 };

// The canister and falling names also identify the kind: screamKindOf() and landInTube() compare
// them as text, so no two kinds may share one.
struct KindAssets {
    const char* canister;
    const char* falling;
    const char* splash;
    const char* puddle;
    const char* soundPrefix;     // the sounds are PREFIX_001 to PREFIX_005
};

const KindAssets kinds[] = {
    {"ga4hb_001", "ly4hbb_n", "ga4hbs_na1", "ly4hbs_bn", "fx4hbu"},
    {"ga4hl_001", "ly4heb_n", "ga4hes_na1", "ly4hes_bn", "fx4hla"},
    {"ga4hn_001", "ly4hgb_n", "ga4hgs_na1", "ly4hgs_bn", "fx4hsn"},
    {"ga4hs_001", "ly4hrb_n", "ga4hrs_na1", "ly4hrs_bn", "fx4hsc"},
};

constexpr int trashPipe = 5;
constexpr int stepMs = 30;

// Laughs and screams are the kinds to collect; the other two are held back by goodCanisterRun.
bool isGood(int kind) { return kind == laughs || kind == screams; }

// pickBlobSound: one of the kind's five sounds.
int pickBlobSound() { return gameRand() % 5 + 1; }

// An index past the rack counts as not visible, so a caller may ask for a tube the layout lacks.
bool glassVisible(const TubeGlasses& glasses, std::size_t i)
{
    return i < glasses.size() && glasses[i] != nullptr && glasses[i]->visible;
}

} // namespace

// The kind is found from the picture's name, so a canister stores no kind of its own; fillMeter()
// and wrongTube() look it up this way.
int screamKindOf(const char* canisterPicture)
{
    for (int k = 0; k < 4; ++k) {
        if (std::strcmp(kinds[k].canister, canisterPicture) == 0) {
            return k;
        }
    }
    return -1;
}

// The pipe is drawn before the choices are built because buildCanisterChoices() leaves out screams
// for the trash pipe. The fill increment is raised to at least 1, as meterStart is a remainder by
// it.
MoveBlob::MoveBlob(Ombrel::Screen* onScreen, const TubeGlasses* tubeGlasses, const TubeMeters* tubeMeters,
                   int* wastageCount, int pixelsPerStep,
                   const std::vector<Kestrum::String>& kindNames, const std::vector<PipeMouth>& pipeList,
                   const std::vector<Ombrel::Sound*>& sounds, int trashTube, Ombrel::Service* clientScene,
                   int goodBeforeTrash, int framesPerCanister)
    : Ombrel::Task("MoveBlob"), screen(onScreen), glasses(tubeGlasses), meters(tubeMeters), wastage(wastageCount),
      speed(pixelsPerStep), tubeKindNames(kindNames), pipes(pipeList), canisterSounds(sounds), trash(trashTube),
      trashRatio(goodBeforeTrash), fillIncrement(std::max(framesPerCanister, 1))
{
    setClient(clientScene);

    // The pipe: any open one, the trash pipe only after enough good canisters.
    std::vector<PipeMouth*> open;
    // pipeRecord will point into this object's own copy of the list, so pipes must not be resized
    // afterwards.
    for (PipeMouth& record : pipes) {
        if (record.open) {
            open.push_back(&record);
        }
    }
    const bool onlyTrash = std::all_of(open.begin(), open.end(), [](PipeMouth* p) { return p->number == trashPipe; });
    if (!open.empty()) {
        // Draws again while the trash pipe comes too early: with a ratio of 7 and a run of 3, pipe
        // 5 is refused until another one is drawn. onlyTrash keeps this from looping forever when
        // pipe 5 is the sole open one.
        do {
            pipeRecord = open[static_cast<std::size_t>(gameRand()) % open.size()];
        } while (pipeRecord->number == trashPipe && goodCanisterRun < trashRatio && !onlyTrash);
        pipe = pipeRecord->number;
    }
    Kestrum::String name;
    name.format("bg4hp%d_001", pipe);
    path.setName(name.chars());
    name.format("bg4hs%d_001", pipe);
    startPicture.setName(name.chars());

    buildCanisterChoices();
    chooseCanisterKind();
    // Starting at the remainder makes whole increments end exactly on frame 10: an increment of 3
    // starts at 1 and goes 4, 7, 10, while 5 starts at 0.
    meterStart = 10 % fillIncrement;
    if (pipeRecord == nullptr || candidates.empty()) {
        // Nothing to come down: the canister ends at its first step.
        done = 1;
        graphicsRemoved = 1;
        activate();
        return;
    }
    addGraphics();
    start();
}

MoveBlob::~MoveBlob()
{
    // A canister finished from outside (the scene's end) never reached the end of its body.
    removeGraphics();
}

// expectedCanisters is indexed by tube, so an entry goes in even when the glass is hidden, while
// candidates need a visible one. In the trash layout four kind names meet three glasses: burps and
// laughs take entries 0 and 1, sneezes is skipped and screams takes entry 2.
void MoveBlob::buildCanisterChoices()
{
    candidates.clear();
    expectedCanisters.clear();
    const TubeGlasses& glassList = *glasses;
    for (std::size_t i = 0; i < glassList.size() && i < tubeKindNames.size(); ++i) {
        const int kind = screamKindOf(tubeKindNames[i].chars());
        if (kind < 0) {
            continue;
        }
        if (glassVisible(glassList, i)) {
            candidates.push_back({kind, pickBlobSound()});
        }
        if (!(kind == sneezes && trash != 0)) {
            expectedCanisters.emplace_back(kinds[kind].falling);
        }
    }
    if (trash != 0) {
        // The third tube of the trash layout takes screams.
        if (glassVisible(glassList, 2) && pipe != trashPipe) {
            candidates.push_back({screams, pickBlobSound()});
        }
        expectedCanisters.emplace_back(kinds[screams].falling);
    }
}

// With a ratio of 7, seven draws must be good before trash may come. After that any candidate can
// be drawn: a good one leaves the run at 7, a trash one sets it back to 0.
void MoveBlob::chooseCanisterKind()
{
    if (candidates.empty()) {
        return;
    }
    const std::size_t count = candidates.size();
    const bool goodOffered =
        std::any_of(candidates.begin(), candidates.end(), [](const Candidate& c) { return isGood(c.kind); });
    std::size_t drawn = 0;
    if (goodCanisterRun < trashRatio && goodOffered) {
        // This ends because goodOffered has shown that at least one candidate is good.
        do {
            drawn = static_cast<std::size_t>(gameRand()) % count;
        } while (!isGood(candidates[drawn].kind));
        ++goodCanisterRun;
    } else {
        drawn = static_cast<std::size_t>(gameRand()) % count;
        if (!isGood(candidates[drawn].kind)) {
            goodCanisterRun = 0;
        }
    }
    const KindAssets& assets = kinds[candidates[drawn].kind];
    canister.setName(assets.canister);
    falling.setName(assets.falling);
    tubeSplash.setName(assets.splash);
    puddle.setName(assets.puddle);
    Kestrum::String soundName;
    // The number is padded to three digits: burps with sound 3 give fx4hbu_003.
    soundName.format("%s_%3.3d", assets.soundPrefix, candidates[drawn].soundNumber);
    sound.setName(soundName.chars());
}

void MoveBlob::addGraphics()
{
    Ombrel::Layer* layer = screen->layer(0);
    layer->add(&startPicture);
    layer->add(&path);
    layer->add(&canister);
    layer->add(&falling);
    layer->add(&tubeSplash);
    layer->add(&puddle);
    layer->add(&explosion);
}

// Called at the end of run() and again by the destructor; the flag makes the second call do
// nothing. The pictures are members, so they have to leave the layer before the object goes.
void MoveBlob::removeGraphics()
{
    if (graphicsRemoved) {
        return;
    }
    graphicsRemoved = 1;
    Ombrel::Graphic* pictures[] = {&startPicture, &path, &canister, &falling, &tubeSplash, &puddle, &explosion};
    for (Ombrel::Graphic* picture : pictures) {
        picture->visible = false;
        picture->detach();
        picture->unload();
    }
    sound.unload();
}

// The pictures are loaded first because the start position is worked out from startPicture's place
// and height.
void MoveBlob::start()
{
    Ombrel::Graphic* pictures[] = {&startPicture, &path, &canister, &falling, &tubeSplash, &puddle, &explosion};
    for (Ombrel::Graphic* picture : pictures) {
        picture->load();
    }
    sound.mode = 1;
    sound.loopMode = Ombrel::Sound::playOnce;
    sound.load();

    // The path is hit by its pixels also while hidden.
    path.setHitMode(1, false);
    path.visible = false;
    startPicture.visible = false;
    puddle.visible = false;
    tubeSplash.visible = false;
    explosion.visible = false;
    tubeSplash.setDepth(50);
    explosion.setDepth(-10);

    x = startPicture.x;
    y = startPicture.y - startPicture.height / 2;
    canister.x = x;
    canister.y = y;
    // A larger depth lies further back: with a mouth at 120 the canister is at 125, in front of
    // the pipe body, which the scene puts at 127.
    canister.setDepth(pipeRecord->mouth->depth + 5);
    canister.setHitMode(-1, true);

    falling.visible = false;
    falling.setDepth(10);
    falling.playMode = Ombrel::Animation::loop;

    // Taking the pixel above as the previous one stops the first followPath() from stepping
    // straight up.
    previousX = x;
    previousY = y - 1;
    puddleTime = 0;
    activate();
}

// Tries the eight neighbours in a fixed order and takes the first on the path. Only the pixel just
// left is barred, which prevents turning straight back. From (10, 20), coming from (10, 19), a
// path pixel at (11, 21) wins over one at (10, 21). If none fits nothing changes, and run() reads
// the standstill as the pipe's end.
void MoveBlob::followPath()
{
    static const int steps[8][2] = {{1, 1}, {-1, -1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {-1, 1}, {1, -1}};
    for (const auto& step : steps) {
        const int nx = x + step[0];
        const int ny = y + step[1];
        if (nx == previousX && ny == previousY) {
            continue;
        }
        if (path.hitTest(nx, ny)) {
            previousX = x;
            previousY = y;
            x = nx;
            y = ny;
            return;
        }
    }
}

// falling.visible doubles as the flag for being out of the pipe; landInTube(), run() and screenX()
// go by it.
void MoveBlob::leavePipe(int px, int py)
{
    falling.x = px;
    falling.y = py;
    falling.visible = true;
    canister.visible = false;
}

// Tests whether a glass's position lies in the falling picture and judges the first such tube. A
// hidden glass, as behind a cap, lets the canister fall past.
bool MoveBlob::landInTube()
{
    if (!falling.visible) {
        return false;
    }
    const TubeGlasses& glassList = *glasses;
    for (std::size_t i = 0; i < glassList.size(); ++i) {
        Ombrel::Image* glass = glassList[i].get();
        if (glass == nullptr || !glass->visible || !falling.hitTest(glass->x, glass->y)) {
            continue;
        }
        const bool expected = i < expectedCanisters.size() && std::strcmp(expectedCanisters[i].chars(), falling.name()) == 0;
        // In the trash layout the first tube expects burps but takes sneezes as well.
        const bool trashTakesSneeze = std::strcmp(falling.name(), kinds[sneezes].falling) == 0 &&
                                      std::strcmp(glass->name(), "ly4htg_b02") == 0 && trash != 0;
        if (expected || trashTakesSneeze) {
            playSound(0);
            if (i < meters->size()) {
                (*meters)[i]->visible = true;
                fillMeter(static_cast<int>(i));
            }
        } else {
            wrongTube(static_cast<int>(i));
        }
        falling.visible = false;
        tubeSplash.x = glass->x;
        tubeSplash.y = tubeKindNames.size() > 2 ? glass->y - 10 : glass->y;
        tubeSplash.visible = true;
        // run() still shows the splash and any explosion before this ends the task.
        done = 1;
        return true;
    }
    return false;
}

// Moves the meter by one whole increment; the last advance stands apart because its result tells
// whether there was room. In a full tube a good canister sends the meter back to its start, while
// a trash one adds to the wastage and leaves it full.
void MoveBlob::fillMeter(int tube)
{
    Ombrel::Animation& meter = *(*meters)[static_cast<std::size_t>(tube)];
    for (int k = 0; k < fillIncrement - 1; ++k) {
        meter.advance();
    }
    if (!meter.advance()) {
        // The meter was already full.
        if (isGood(screamKindOf(canister.name()))) {
            requestVoice(7);
            sendState(hintWanted, 0);
            resetMeter(meter);
        } else {
            requestVoice(gameRand() % 2 == 0 ? 8 : 9);
            playSound(4);
            sendState(hintWanted, 0);
            ++*wastage;
        }
    }
    if (meter.currentFrame() == meter.frameCount() - 1) {
        sendState(meterFull, 0);
    }
}

// The outcome depends on kind, layout and glass: the meter loses one increment, is emptied, the
// canister is wasted, or it blows up. A tube's own kind has no branch because landInTube() has
// already accepted it. Voice numbers index the scene's canisterVoices, sound numbers its canister
// sounds.
void MoveBlob::wrongTube(int tube)
{
    Ombrel::Animation* meterPointer =
        static_cast<std::size_t>(tube) < meters->size() ? (*meters)[static_cast<std::size_t>(tube)].get() : nullptr;
    const char* glass = (*glasses)[static_cast<std::size_t>(tube)]->name();
    const bool twoTubes = tubeKindNames.size() <= 2;
    const bool trashLayout = !twoTubes && trash != 0;
    auto is = [glass](const char* name) { return std::strcmp(glass, name) == 0; };
    auto drainIt = [&] {
        if (meterPointer != nullptr) {
            drain(*meterPointer);
        }
    };
    auto resetIt = [&] {
        if (meterPointer != nullptr) {
            playSound(5);
            resetMeter(*meterPointer);
        }
    };

    switch (screamKindOf(canister.name())) {
    case burps:
        // Burps blow up in every wrong tube.
        exploded = 1;
        if (twoTubes) {
            break;
        }
        if (is("ly4htg_b01")) {
            playSound(3);
            requestVoice(1);
        } else if (trashLayout && is("ly4htg_b03")) {
            playSound(2);
            requestVoice(0);
        } else if (!trashLayout && is("ly4htg_b03")) {
            playSound(4);
            requestVoice(gameRand() % 2 == 0 ? 2 : 3);
        } else if (!trashLayout && is("ly4htg_b04")) {
            playSound(2);
            requestVoice(0);
        }
        break;
    case sneezes:
        if (twoTubes) {
            break;
        }
        // b03 in the trash layout and b04 in the four-tube one are both the tube for screams.
        if (is("ly4htg_b01") || (trashLayout && is("ly4htg_b03")) || (!trashLayout && is("ly4htg_b04"))) {
            resetIt();
        } else if (!trashLayout && is("ly4htg_b02")) {
            requestVoice(4);
            playSound(4);
            exploded = 1;
        }
        break;
    case laughs:
        if (twoTubes) {
            drainIt();
        } else if (is("ly4htg_b02")) {
            // b02 takes trash in the trash layout, so a laugh is merely lost there; with four
            // tubes it is the burp tube and the laugh sets it off.
            if (trashLayout) {
                wasted();
            } else {
                playSound(3);
                requestVoice(4);
                exploded = 1;
            }
        } else if (trashLayout ? is("ly4htg_b03") : is("ly4htg_b04")) {
            drainIt();
        } else if (!trashLayout && is("ly4htg_b03")) {
            wasted();
        }
        break;
    case screams:
        if (twoTubes || is("ly4htg_b01")) {
            drainIt();
        } else if (is("ly4htg_b02")) {
            if (trashLayout) {
                wasted();
            } else {
                playSound(2);
                requestVoice(4);
                exploded = 1;
            }
        } else if (!trashLayout && is("ly4htg_b03")) {
            wasted();
        }
        break;
    default: break;
    }
}

// Takes back one landing: with an increment of 3, frame 7 falls to 4, while a meter at its start
// frame 1 stays there. The sound plays either way.
void MoveBlob::drain(Ombrel::Animation& meter)
{
    playSound(5);
    if (meter.currentFrame() != meterStart) {
        // Never below empty: setFrame wraps, and a wrapped frame would show the tube nearly full.
        meter.setFrame(std::max(meter.currentFrame() - fillIncrement, 0));
    }
}

void MoveBlob::resetMeter(Ombrel::Animation& meter)
{
    meter.setFrame(0);
    if (meterStart != 0) {
        meter.setFrame(meterStart);
    }
}

// This wastage stays for the level, unlike a puddle's, which run() takes back.
void MoveBlob::wasted()
{
    requestVoice(gameRand() % 2 == 0 ? 5 : 6);
    ++*wastage;
}

void MoveBlob::playSound(int index)
{
    if (static_cast<std::size_t>(index) < canisterSounds.size() && canisterSounds[static_cast<std::size_t>(index)]) {
        canisterSounds[static_cast<std::size_t>(index)]->play();
    }
}

void MoveBlob::requestVoice(int index) { sendState(playVoice, index); }

// The fields hold just the latest message, so the client has to read them while it is being
// notified.
void MoveBlob::sendState(int code, int value)
{
    state = code;
    argument = value;
    notifyClient();
}

// Each pass tests for a landing, then plays an explosion, then moves. The explosion comes before
// the second test of done because the landing has already set it; leaving earlier would drop the
// animation and the blewUp message.
Ombrel::TaskBody MoveBlob::run()
{
    co_await sleep(1);
    if (!done) {
        sound.play();
    }
    // A stage 480 high gives 240 - 50 = 190.
    const int floorY = (Ombrel::theStage != nullptr ? Ombrel::theStage->height : 480) / 2 - 50;
    for (;;) {
        if (done) {
            break;
        }
        if (landInTube()) {
            co_await sleep(100);
            tubeSplash.visible = false;
        }
        if (exploded) {
            explosion.x = meters->empty() ? x : meters->front()->x;
            explosion.visible = true;
            while (explosion.advance()) {
                co_await sleep(50);
            }
            sendState(blewUp, 0);
            done = 1;
        }
        if (done) {
            break;
        }
        const int oldX = x;
        const int oldY = y;
        // The speed is in pixels per 30 ms step. If the path ends midway through these calls the
        // canister has still moved, so it leaves the pipe one step later.
        for (int k = 0; k < speed; ++k) {
            followPath();
        }
        canister.x = x;
        canister.y = y;
        if (x == oldX && y == oldY && !falling.visible) {
            // The end of the path: out of the pipe.
            leavePipe(x, y);
        }
        if (falling.visible) {
            falling.advance();
            falling.y += speed;
            // Once below the meters the picture goes from depth 10 to -10, nearer the viewer.
            if (!meters->empty() && falling.y > meters->front()->y + meters->front()->height) {
                falling.setDepth(-10);
            }
            if (falling.y >= floorY) {
                splashed = 1;
                playSound(1);
                falling.visible = false;
                puddle.x = falling.x;
                puddle.y = floorY;
                puddle.visible = true;
                co_await sleep(100);
                puddle.advance();
                // A puddle counts only while it lies there: at most 600 waits of 100 ms, about a
                // minute, or less if done is set from outside. Both ways out of the wait take the
                // count back.
                ++*wastage;
                while (puddleTime < 600 && !done) {
                    co_await sleep(100);
                    ++puddleTime;
                }
                --*wastage;
                done = 1;
                continue;
            }
        }
        co_await sleep(stepMs);
    }
    removeGraphics();
    finish();
    co_return;
}

CoverLid::CoverLid(Ombrel::Screen* onScreen, Ombrel::Image* tubeGlass, Ombrel::Image* tubeCap)
    : Ombrel::Task("CoverLid"), screen(onScreen), glass(tubeGlass), cap(tubeCap)
{
}

CoverLid::~CoverLid() = default;

// Hiding the glass is what closes the tube, since landInTube() and buildCanisterChoices() pass
// over hidden glasses. Glass and cap belong to the scene's rack, which must not be rebuilt while
// this runs.
Ombrel::TaskBody CoverLid::run()
{
    co_await sleep(1);
    glass->visible = false;
    cap->visible = true;
    co_await sleep(1000);
    cap->visible = false;
    glass->visible = true;
    finish();
    co_return;
}
