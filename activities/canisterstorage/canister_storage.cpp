/*
 * Plays a level in which canisters drop into a rack and matching lines vanish. run() looks at the
 * state about every 50 ms: it slides the front canister of the queue to the rack, hands it to a
 * MovingCanister, and after the landing awaits cascade() before it tests for a win or a loss.
 * rack.cells hold what the rules work on and grid holds the pictures, so the Rack callbacks and
 * landCanister() must keep the two in step. begin() builds the level before it activates the
 * scene, and end() takes it down again.
 */
#include "activities/canisterstorage/canister_storage.h"

#include "engine/core/debug.h"
#include "engine/core/scene.h"
#include "engine/core/stage.h"
#include "engine/input/input_events.h"
#include "engine/kestrum/random.h"
#include "game/activity_tables.h"
#include "game/game_state.h"
#include "game/player_profile.h"
#include "game/retained.h"

#include <platform/keys.h>

#include <cstdio>
#include <cstring>

CanisterStorage canisterStorage;

namespace {

// Divided by the level's Speed in whole numbers, so Speed must not be 0: a Speed of 10 gives 500
// ms a row, 12 gives 416.
constexpr int fallMs = 5000;
// Replaces the step interval on a fast drop: the 12 steps from the top row to the bottom one then
// take about 240 ms.
constexpr int fastFallMs = 20;
constexpr int passMs = 50;
constexpr int cascadeStepMs = 450;
constexpr int slideStepMs = 75;
constexpr int explosionStepMs = 100;
constexpr int digitCount = 6;
// Whole-number division: 7 columns give column 3, with three columns on either side.
constexpr int middleColumn = canisterColumns / 2;
// Rows count from the top, so row 0 is where a canister enters and row 12 is the lowest.
constexpr int bottomRow = canisterRows - 1;

} // namespace

// ---------------------------------------------------------------------------
// MovingCanister

MovingCanister::MovingCanister(CanisterStorage& scene, int kind, int speed)
    : scene_(scene), fall_(scene.rack, kind), stepInterval_(fallMs / speed)
{
    keyboard_.setClient(this);
    keyboard_.activate();
    // The falling picture belongs to the scene and outlasts this act, so it stays on show after
    // the landing until cascade() hides it.
    scene_.currentCanister.animation.visible = true;
    follow();
}

MovingCanister::~MovingCanister() = default;

// Only stops the act; the scene calls this before it deletes the object.
void MovingCanister::detach() { deactivate(); }

void MovingCanister::follow()
{
    // Turns the rack position into stage coordinates. It has to run after a change to fall_, or
    // the picture lags behind the cell the rules see.
    Ombrel::Animation& shown = scene_.currentCanister.animation;
    shown.x = scene_.cellX(fall_.column);
    shown.y = scene_.cellY(fall_.row);
}

Ombrel::TaskBody MovingCanister::run()
{
    // The first step comes almost at once. If the cell below the entry is taken, the canister
    // lands in row 0, which cascade() then counts as a full rack.
    co_await sleep(1);
    for (;;) {
        if (!stepDown()) {
            // The scene destroys this act while it handles the report.
            notifyClient();
            co_return;
        }
        // The interval is read afresh for each wait, so a fast drop takes effect once the wait
        // already under way has ended.
        co_await sleep(stepInterval_);
    }
}

void MovingCanister::onNotify(Ombrel::Service* sender)
{
    // The key's state is in Ombrel's globals; testing keyDown leaves key releases without effect.
    if (sender == &keyboard_ && Ombrel::keyDown) {
        handleKey();
    }
}

void MovingCanister::handleKey()
{
    switch (Ombrel::keyCode) {
    case plat::vk::Left: moveLeft(); break;
    case plat::vk::Right: moveRight(); break;
    case plat::vk::Space:
    case plat::vk::Down:
        stepInterval_ = fastFallMs;
        keyboard_.deactivate();
        break;
    default: break;
    }
}

void MovingCanister::moveLeft()
{
    // When the way is blocked fall_ keeps its column, and follow() just sets the same position
    // again.
    fall_.moveLeft();
    follow();
}

void MovingCanister::moveRight()
{
    fall_.moveRight();
    follow();
}

bool MovingCanister::stepDown()
{
    if (fall_.stepDown()) {
        follow();
        return true;
    }
    // By now fall_ has written the canister into rack.cells; this call brings the cell's picture
    // and frame into line before run() reports the landing.
    scene_.landCanister(fall_.row, fall_.column, scene_.currentKind);
    return false;
}

// ---------------------------------------------------------------------------
// The rules' effects

void CanisterStorage::Rack::onRemoved(int row, int column)
{
    scene_.grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]->startRemoval();
}

// The row given is the one moved into, so it must be at least 1. The picture objects stay with
// their cells and exchange their looks instead: for a fall from row 4 to row 5, the object of row
// 5 takes the fallen kind's picture, and the object of row 4 takes the old name of row 5 and is
// hidden.
void CanisterStorage::Rack::onMovedDown(int row, int column)
{
    Canister& lower = *scene_.grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    Canister& upper = *scene_.grid[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column)];
    // Kept before lower is renamed, because upper takes this name further down.
    const Kestrum::String lowerName(lower.picture.name());
    const CanisterCell& moved = cells[row][column];
    lower.picture.setName(canisterKind(moved.kind).picture);
    lower.picture.opacity = 255;
    loadInPlace(lower.picture);
    lower.picture.visible = true;
    lower.resetWait();
    // Set after loadInPlace(), which puts a picture at its own stored place rather than at this
    // cell.
    lower.picture.x = scene_.cellX(column);
    lower.picture.y = scene_.cellY(row);
    lower.kindColour = moved.kindColour;
    lower.symbol = moved.symbol;
    upper.picture.setName(lowerName.chars());
    loadInPlace(upper.picture);
    upper.picture.visible = false;
    upper.resetWait();
    upper.picture.x = scene_.cellX(column);
    upper.picture.y = scene_.cellY(row - 1);
    upper.kindColour = 0;
    upper.symbol = 0;
}

void CanisterStorage::Rack::onExploded(int row, int column, bool special) { scene_.explodeAt(row, column, special); }

void CanisterStorage::Rack::onCyclingSweep() { playVO("vo4kRH_003"); }

int CanisterStorage::Rack::shownFrame(int row, int column) const
{
    // The rules ask for the frame on show, which can differ from the stored one while a picture is
    // animated. Before buildGrid() and after end() the cell has no picture, and the stored frame
    // answers instead.
    const auto& canister = scene_.grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    return canister != nullptr ? canister->picture.currentFrame() : cells[row][column].frame;
}

void CanisterStorage::explodeAt(int row, int column, bool special)
{
    if (special) {
        playVO("vo4kAH_004");
    }
    Canister& canister = *grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    // One animation serves the whole rack and is moved onto the cell that blew up. Its frames are
    // stepped through later, in loseLevel().
    explosion.x = canister.picture.x;
    explosion.y = canister.picture.y;
    canister.picture.visible = false;
    canister.symbol = 0;
    explosion.visible = true;
    explosionSound.play();
    if (!special) {
        playVO(gameRand() % 2 == 0 ? "vo4kRH_001" : "vo4kAH_004");
    }
}

void CanisterStorage::playMatchSound()
{
    // Chosen by the points of the whole cascade so far, so cascade() must add a removal's points
    // before it calls this. A name that fits none of the three sounds plays nothing.
    const char* name = matchSoundName(removedPoints);
    for (Ombrel::Sound* sound : {&smallSound, &mediumSound, &largeSound}) {
        if (std::strcmp(sound->name(), name) == 0) {
            sound->play();
        }
    }
}

// ---------------------------------------------------------------------------
// The scene

CanisterStorage::CanisterStorage() : ActivityScene("CanisterStorage", "bg4k_100")
{
    // The slots are stored from number 6 down to 1, so index 0 holds "ly4kst_006". showNumber()
    // relies on this order, as it writes the units digit into slot 0.
    char name[16];
    for (int k = digitCount; k >= 1; --k) {
        std::snprintf(name, sizeof name, "ly4kst_0%2.2d", k);
        scoreSlots.push_back(std::make_unique<Ombrel::Image>(name));
    }
    for (int k = digitCount; k >= 1; --k) {
        std::snprintf(name, sizeof name, "ly4ksp_0%2.2d", k);
        requiredSlots.push_back(std::make_unique<Ombrel::Image>(name));
    }
}

CanisterStorage::~CanisterStorage() = default;

void CanisterStorage::init()
{
    // Settings carried from level to level, the picker's budgets and histories,
    // and the introductions said once: a run starts them from nothing, also
    // after the engine was reset in the same process.
    level_ = CanisterLevel{};
    keysSet_ = 0;
    picker = CanisterPicker{};
    goldIntroSaid = trashIntroSaid = cyclingIntroSaid = 0;
    ActivityScene::init();
}

// Adds the pictures that last as long as the scene. Those of the grid, the queue and the digits
// join the layer when they are built, and playerPicture joins once showPlayerPicture() has found
// its name.
void CanisterStorage::addGraphics()
{
    Ombrel::Layer* layer = screen.layer(0);
    for (const auto& slot : scoreSlots) {
        layer->add(slot.get());
    }
    for (const auto& slot : requiredSlots) {
        layer->add(slot.get());
    }
    layer->add(&currentCanister.animation);
    layer->add(&playerFrame);
    layer->add(&queueAnchor);
    layer->add(&shelf);
    layer->add(&explosion);
}

bool CanisterStorage::loadCanisterLevel()
{
    // The budgets count down in the picker; a level without the key keeps what is left.
    level_.GoldCanisters = picker.GoldCanisters;
    level_.RandomTrash = picker.RandomTrash;
    level_.ColorCycling = picker.ColorCycling;
    // The budgets travel through level_ and back: with 2 gold canisters left and no such key in
    // this level, 2 go in and 2 return to the picker.
    const bool found = readPlayableCanisterLevel(loadCanisterData(), currentLevel(), level_, keysSet_);
    picker.GoldCanisters = level_.GoldCanisters;
    picker.RandomTrash = level_.RandomTrash;
    picker.ColorCycling = level_.ColorCycling;
    showRequiredPoints();
    return found;
}

// More than a question: it overwrites level_ and the picker's budgets and redraws the required
// points.
bool CanisterStorage::hasLevel() { return loadCanisterLevel(); }

void CanisterStorage::begin()
{
    // Cleared before loadCanisterLevel() reads into the same level_, so that neither this value
    // nor randomTrashLevel below is carried over from the level before.
    level_.TrashInRows = 0;
    // The wait for special canisters starts again with the level, while the picker's colour and
    // symbol histories go on.
    picker.dropCount = 0;
    explosion.visible = false;
    explosion.setFrame(0);
    halfWarnedA = halfWarnedB = 0;
    level_.randomTrashLevel = 0;
    sliding = 0;
    score_ = 0;
    rack.reset();
    // Adding nothing redraws the digits, which takes the old score off the screen.
    addScore(0);
    if (!loadCanisterLevel()) {
        // Nothing to play: a level left unread would run on settings of no level.
        Ombrel::fatal("%s Level%d: the topic Level%d is missing.", canisterDataFile, currentLevel(), currentLevel());
    }
    // Comes before the queue and the shelf are set up, since both take their depth from skarle.
    skarle.show(screen.layer(0));
    queueAnchor.visible = false;
    for (Ombrel::Sound* sound :
         {&landedSound, &slideSound, &smallSound, &explosionSound, &mediumSound, &largeSound}) {
        sound->load();
    }
    buildGrid();
    clearQueue();
    // Sets the queue's length for the level: spawnMovingCanister() takes one canister out and puts
    // one in. With 0 the queue stays empty and run() drops nothing.
    for (int i = 0; i < level_.VisibleCanisters; ++i) {
        queueNewCanister();
    }
    shelf.setDepth(skarle.depth() + 5);
    // The slots only mark where the digits go, so they are hidden themselves.
    for (const auto& slot : scoreSlots) {
        slot->visible = false;
    }
    for (const auto& slot : requiredSlots) {
        slot->visible = false;
    }
    currentCanister.animation.visible = false;
    landed = 0;
    // Needs the pictures and cell positions that buildGrid() made.
    applySpecifiedRows();
    rack.clearMarks();
    showPlayerPicture();
    activate();
    // Every level: the falling canister keeps changing its frame while it falls.
    currentCanister.activate();
}

void CanisterStorage::buildGrid()
{
    Ombrel::Layer* layer = screen.layer(0);
    for (auto& row : grid) {
        for (auto& cell : row) {
            cell = std::make_unique<Canister>(emptyCanisterKind);
            layer->add(&cell->picture);
            loadInPlace(cell->picture);
        }
    }
    // The empty picture's stored place is the bottom-left cell; the rack grows
    // up and to the right by the cell's size.
    const Ombrel::Animation& corner = grid[0][0]->picture;
    // With the corner at x 100 and a cell width of 50, column 3 lies at 100 + 3 * 50 = 250.
    for (int c = 0; c < canisterColumns; ++c) {
        cellX_[static_cast<std::size_t>(c)] = corner.x + c * corner.width;
    }
    // The bottom row gets the corner's own y and row 0 lies 12 cell heights above it, as y grows
    // downwards.
    for (int r = 0; r < canisterRows; ++r) {
        cellY_[static_cast<std::size_t>(r)] = corner.y - (bottomRow - r) * corner.height;
    }
    // A loop of its own, because corner refers to the picture of grid[0][0], which is moved here;
    // both position tables must be finished first.
    for (int r = 0; r < canisterRows; ++r) {
        for (int c = 0; c < canisterColumns; ++c) {
            Ombrel::Animation& picture = grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]->picture;
            picture.visible = false;
            picture.x = cellX(c);
            picture.y = cellY(r);
        }
    }
}

void CanisterStorage::applySpecifiedRows()
{
    Ombrel::Database& data = loadCanisterData();
    ::applySpecifiedRows(rack, data, level_);
    // The call above filled the rules' cells; the pictures of those rows are now set from them, so
    // the order cannot be swapped.
    for (int row : specifiedGridRows(level_)) {
        for (int c = 0; c < canisterColumns; ++c) {
            grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)]->showKind(rack.cells[row][c].kind, cellX(c),
                                                                                      cellY(row));
        }
    }
}

void CanisterStorage::showPlayerPicture()
{
    const Kestrum::String player = PlayerProfile::instance()->currentName();
    for (int i = 0; i < grumkinCount; ++i) {
        // The player's place in grumkinNames picks the picture: index 0 gives "ly4kch_001". A name
        // not in the list leaves the picture as it was.
        if (std::strcmp(player.chars(), grumkinNames[i]) != 0) {
            continue;
        }
        char name[16];
        std::snprintf(name, sizeof name, "ly4kch_0%2.2d", i + 1);
        playerPicture.setName(name);
        // The picture stays on the layer from level to level, so the flag keeps it from being
        // added twice.
        if (!playerPictureAdded) {
            screen.layer(0)->add(&playerPicture);
            playerPictureAdded = 1;
        }
        loadInPlace(playerPicture);
    }
}

void CanisterStorage::abandonLevel()
{
    // release() gives up the pointers without deleting the objects, so the clear() calls below
    // drop nothing but null pointers.
    for (auto& row : grid) {
        for (auto& cell : row) {
            static_cast<void>(cell.release());
        }
    }
    for (auto& canister : queue) {
        static_cast<void>(canister.release());
    }
    for (auto& shade : queueShades) {
        static_cast<void>(shade.release());
    }
    for (auto* digits : {&scoreDigits, &requiredDigits}) {
        for (auto& digit : *digits) {
            static_cast<void>(digit.release());
        }
        digits->clear();
    }
    static_cast<void>(movingCanister.release());
    queue.clear();
    queueShades.clear();
}

void CanisterStorage::end()
{
    // Tested before anything else, because the normal path deletes pictures and tasks that the
    // frozen lists still hold.
    if (engineListsFrozen()) {
        abandonLevel();
        return;
    }
    skarle.hide();
    for (Ombrel::Sound* sound :
         {&landedSound, &slideSound, &smallSound, &explosionSound, &mediumSound, &largeSound}) {
        sound->unload();
    }
    // Each picture is hidden and stopped before it is deleted. The cells end up null, which
    // shownFrame() tests for.
    for (auto& row : grid) {
        for (auto& cell : row) {
            if (cell != nullptr) {
                cell->hideAndStop();
                cell.reset();
            }
        }
    }
    if (movingCanister != nullptr) {
        movingCanister->detach();
        movingCanister.reset();
    }
    for (auto& canister : queue) {
        canister->hideAndStop();
    }
    queue.clear();
    queueShades.clear();
    deactivate();
    resetWait();
    Ombrel::finishAllTasks();
}

void CanisterStorage::showNumber(std::vector<std::unique_ptr<Ombrel::Image>>& digits,
                                 const std::vector<std::unique_ptr<Ombrel::Image>>& slots, std::int32_t value)
{
    // Old digits are deleted and new ones made for each slot, units first. In six slots 450 gives
    // 0, 5, 4, 0, 0, 0 and reads 000450; digits beyond the last slot are dropped. The value must
    // not be negative, as the remainders would be negative too.
    digits.clear();
    std::int32_t rest = value;
    for (std::size_t k = 0; k < slots.size(); ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "ga4kn_0%2.2d", rest % 10);
        rest /= 10;
        auto digit = std::make_unique<Ombrel::Image>(name);
        screen.layer(0)->add(digit.get());
        loadInPlace(*digit);
        digit->x = slots[k]->x;
        digit->y = slots[k]->y;
        digits.push_back(std::move(digit));
    }
}

void CanisterStorage::addScore(std::int32_t n)
{
    score_ += n;
    showNumber(scoreDigits, scoreSlots, score_);
}

void CanisterStorage::showRequiredPoints() { showNumber(requiredDigits, requiredSlots, level_.RequiredPoints); }

// ---------------------------------------------------------------------------
// The supply

void CanisterStorage::clearQueue() { queue.clear(); }

void CanisterStorage::queueNewCanister()
{
    Ombrel::Layer* layer = screen.layer(0);
    // The kind is drawn when the canister joins the queue, not when it falls. With 3 visible
    // canisters, the one queued at drop 15 is the first that can be gold, and it falls as drop 18.
    auto canister = std::make_unique<Canister>(picker.pickKind());
    layer->add(&canister->queueAnimation);
    loadInPlace(canister->queueAnimation);
    // A canister has three pictures: one for the queue, one for the slide and one for the rack.
    // Just the first is on show until slide() begins.
    layer->add(&canister->slideAnimation);
    loadInPlace(canister->slideAnimation);
    canister->slideAnimation.visible = false;
    layer->add(&canister->picture);
    loadInPlace(canister->picture);
    canister->picture.visible = false;
    auto shade = std::make_unique<Ombrel::Rectangle>();
    layer->add(shade.get());
    shade->load();
    shade->width = canister->queueAnimation.width;
    shade->height = canister->queueAnimation.height;
    // Read before the canister is moved into the queue, which leaves the local pointer null.
    const int w = canister->queueAnimation.width;
    queue.push_back(std::move(canister));
    queueShades.push_back(std::move(shade));

    const int skarleDepth = skarle.depth();
    // The whole queue is laid out again, since the others move up when the front one leaves. With
    // a width of 60 they stand 62 apart, each 2 lower than the one before.
    for (std::size_t i = 0; i < queue.size(); ++i) {
        Canister& waiting = *queue[i];
        const int n = static_cast<int>(i);
        waiting.setX(queueAnchor.x + n * (w + 2));
        waiting.setY(queueAnchor.y + 2 * n);
        waiting.queueAnimation.setDepth(skarleDepth + 10);
        Ombrel::Rectangle& darker = *queueShades[i];
        // The front canister has no shade; those behind get 100, 150, 200 and so on in the top
        // byte. Index 4 gives 250, the last value that fits there.
        darker.colour = i == 0 ? 0u : static_cast<std::uint32_t>((n + 1) * 50) << 24;
        darker.x = waiting.queueAnimation.x;
        darker.y = waiting.queueAnimation.y;
        darker.setDepth(skarleDepth + 9);
    }
}

void CanisterStorage::slideStep()
{
    Canister& front = *queue.front();
    // Read once, so the tests below judge the position before this step. Above 100 the canister
    // rises by 4, and below 150 it also drops by a growing amount: slideFactor goes 1.9, 3.61,
    // 6.85, which adds 1, 3 and 6. At x 140 the first such step is therefore 3 upwards in total.
    const int x = front.queueAnimation.x;
    if (x > 100) {
        front.moveYBy(-4);
    }
    if (x < 150) {
        slideFactor *= 1.9f;
        front.moveYBy(static_cast<int>(slideFactor));
    }
    // Near the rack the slide picture gives way to the rack picture, whose frame the falling
    // canister takes over.
    if (x < 75) {
        front.picture.visible = true;
        front.slideAnimation.visible = false;
    }
    front.moveXBy(-25);
    // Stops a step of 25 from overshooting, so the canister ends exactly over its column and the
    // loop in slide() finishes.
    if (front.queueAnimation.x < cellX(middleColumn)) {
        front.setX(cellX(middleColumn));
    }
}

void CanisterStorage::spawnMovingCanister()
{
    ++picker.dropCount;
    Canister& front = *queue.front();
    // Saved because the front canister is deleted below, while landCanister() still needs its
    // kind.
    currentKind = front.kind;
    Ombrel::Animation& shown = currentCanister.animation;
    shown.setName(front.picture.name());
    loadInPlace(shown);
    // Carries the frame over so that the picture does not jump when the fall begins.
    shown.setFrame(front.picture.currentFrame());
    movingCanister = std::make_unique<MovingCanister>(*this, currentKind, level_.Speed);
    // Set before the act starts, so that its landing report reaches onNotify().
    movingCanister->setClient(this);
    movingCanister->activate();
    // Holds back the next canister until cascade() has dealt with this one.
    dropArmed = 0;
    lastLandingTime = static_cast<unsigned>(Ombrel::frameTime());
    front.hideAndStop();
    queue.pop_front();
    queueShades.front()->unload();
    queueShades.pop_front();
    queueNewCanister();
    queue.front()->setX(queueAnchor.x);
}

void CanisterStorage::landCanister(int row, int column, int kind)
{
    Canister& cell = *grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    cell.showKind(kind, cellX(column), cellY(row));
    const int frame = currentCanister.animation.currentFrame();
    cell.picture.setFrame(frame);
    // The rules get the frame the cell really shows, read back from its picture.
    rack.cells[row][column].frame = cell.picture.currentFrame();
    // Kept for the score, which cascade() works out after the landed canister may have been
    // removed.
    landedSymbol = canisterKind(kind).symbol;
}

void CanisterStorage::onNotify(Ombrel::Service* sender)
{
    // The null test matters: with no canister falling movingCanister is null too, and a null
    // sender would match it.
    if (sender == nullptr || sender != movingCanister.get()) {
        return;
    }
    movingCanister->detach();
    movingCanister.reset();
    // Just a flag: run() sees it on its next pass and awaits cascade(), which this plain callback
    // cannot do.
    landed = 1;
    landedSound.play();
}

// ---------------------------------------------------------------------------
// The level script

Ombrel::TaskBody CanisterStorage::introductions()
{
    // run() comes here on each pass, so a flag is set as its voice starts and later passes skip
    // it. Two introductions due together are spoken one after the other.
    if (level_.ColorCycling != 0 && !cyclingIntroSaid) {
        playVO("vo4kRI_001");
        cyclingIntroSaid = 1;
        co_await waitForVoice(200);
    }
    if (level_.GoldCanisters != 0 && !goldIntroSaid) {
        playVO("vo4kRA_004");
        goldIntroSaid = 1;
        co_await waitForVoice(200);
    }
    if (level_.randomTrashLevel && !trashIntroSaid) {
        playVO("vo4kRI_002");
        trashIntroSaid = 1;
        co_await waitForVoice(200);
    }
}

Ombrel::TaskBody CanisterStorage::slide()
{
    sliding = 1;
    slideFactor = 1.0f;
    queue.front()->slideAnimation.visible = true;
    queue.front()->queueAnimation.visible = false;
    // At 25 a step and 75 ms a wait, a way of 150 takes 6 steps, about 450 ms. run() waits here,
    // so nothing else in the level script goes on meanwhile.
    while (queue.front()->queueAnimation.x > cellX(middleColumn)) {
        slideStep();
        co_await sleep(slideStepMs);
    }
    spawnMovingCanister();
    sliding = 0;
}

Ombrel::TaskBody CanisterStorage::cascade()
{
    // The landed canister is now shown by its cell's own picture.
    currentCanister.animation.visible = false;
    removedPoints = 0;
    chain = 0;
    // Each round removes the marked lines, clears the marks and lets the rack settle fully before
    // it looks again, so a line is not judged while canisters are still falling. With no match at
    // all, chain and removedPoints stay 0.
    while (rack.findMatches()) {
        ++chain;
        removedPoints += rack.removeMarked();
        playMatchSound();
        rack.clearMarks();
        co_await sleep(cascadeStepMs);
        while (rack.gravityStep()) {
            co_await sleep(cascadeStepMs);
        }
    }
    const std::int32_t points = cascadeScore(removedPoints, chain, landedSymbol);
    if (points > 0) {
        addScore(points);
    }
    // The pause before the next drop counts from the end of the cascade, not from the landing.
    lastLandingTime = static_cast<unsigned>(Ombrel::frameTime());
    dropArmed = 1;
    landed = 0;
    if (rack.middleRowOccupied() && !halfWarnedA) {
        // Picks one of three voices, 1 to 3. The flag lasts until begin(), so the warning comes
        // once a level.
        voiceName.format("vo4kRL_0%2.2d", gameRand() % 3 + 1);
        playVO(voiceName.chars());
        halfWarnedA = 1;
    }
    if (rack.middleRowOccupied() && !halfWarnedB) {
        playVO("vo4kRH_002");
        halfWarnedB = 1;
    }
    if (rack.topRowOccupied()) {
        voiceName.format("vo4kRC_0%2.2d", gameRand() % 5 + 6);
        playVO(voiceName.chars());
        // Only noted here; run() tests the score first, so a landing that fills the top row but
        // passes the required points still wins.
        rack.failed = 1;
    }
}

Ombrel::TaskBody CanisterStorage::winLevel()
{
    completeLevel();
    voiceName.format("vo4kRC_0%2.2d", gameRand() % 5 + 1);
    playVO(voiceName.chars());
    co_await waitForVoice(100);
    co_await announceCards();
    if (finalLevelCompleted) {
        playVO("vo4kRW_001");
        co_await waitForVoice(200);
        Ombrel::goToScene("LevelScreen");
    } else {
        nextLevel();
    }
}

Ombrel::TaskBody CanisterStorage::loseLevel()
{
    // Trash that blew up plays its animation to the end, and then the canisters above the gap
    // fall. A full top row skips this.
    if (rack.exploded) {
        while (explosion.advance()) {
            co_await sleep(explosionStepMs);
        }
        explosion.visible = false;
        while (rack.gravityStep()) {
            co_await sleep(cascadeStepMs);
        }
    }
    co_await waitForVoice(100);
    // The same call as after a win, but without completeLevel() before it.
    nextLevel();
}

Ombrel::TaskBody CanisterStorage::run()
{
    co_await sleep(1);
    // Makes the first canister wait the full dropDelay as well.
    lastLandingTime = static_cast<unsigned>(Ombrel::frameTime());
    dropArmed = 1;
    for (;;) {
        startMusicOnce();
        co_await introductions();
        const unsigned now = static_cast<unsigned>(Ombrel::frameTime());
        // Unsigned subtraction keeps the difference right when the clock wraps round: from
        // 4294967000 to 1000 gives 1296 ms, which is over the delay of 1000.
        if (now - lastLandingTime > static_cast<unsigned>(dropDelay) && dropArmed && !queue.empty()) {
            // Repeated on each pass until skarle has reached the front canister; the slide starts
            // on that pass.
            skarle.trigger();
            if (skarle.hasReached(queue.front()->queueAnimation)) {
                co_await slide();
            }
        }
        if (landed) {
            co_await cascade();
        }
        // The score has to pass the mark: with 500 required, 500 plays on and 501 wins.
        if (score_ > level_.RequiredPoints) {
            co_await winLevel();
        } else if (rack.failed) {
            // A won last level goes to the level screen; nothing of it restarts.
            co_await loseLevel();
        }
        co_await sleep(passMs);
    }
}
