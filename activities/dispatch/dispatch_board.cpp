/*
 * Keeps the board's pictures and carries out its steps. setUp loads the fixed pictures, addFolder
 * places folders by them, and the owner then calls the method that fits the current state.
 * takePress writes a colour into a ring of four entries; matchCode compares the ring with the
 * waiting folders and either moves the ring on or chooses a folder; fly takes the flight to its
 * slot; resetCode empties the ring for the next code. matched points into folderList, so it is
 * valid only while that folder exists.
 */
#include "activities/dispatch/dispatch_board.h"

#include "engine/core/stage.h"
#include "engine/kestrum/node.h"
#include "game/retained.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace {

// Names fit in 32 bytes.
using Name = char[32];

// Loaded before it joins the layer, so that it takes its place by its file's depth.
void loadOnto(Ombrel::Layer* layer, Ombrel::Graphic& g)
{
    g.load();
    layer->add(&g);
}

constexpr int folderDepth = 100;
// Measured in whole pixels by distanceBetween; a flight this near its slot jumps the rest.
constexpr int closeEnough = 49;

} // namespace

// Works in double so that squaring large differences cannot overflow an int. The result is cut to
// a whole number: (0,0) to (3,4) gives 5, (0,0) to (1,1) gives 1.
int distanceBetween(int x1, int y1, int x2, int y2)
{
    const double ddx = static_cast<double>(x2) - x1;
    const double ddy = static_cast<double>(y2) - y1;
    return static_cast<int>(std::sqrt(ddx * ddx + ddy * ddy));
}

// Only names the pictures; setUp loads them. File numbers count from 1 and array indexes from 0,
// so slot 1 is kept at index 0.
DispatchBoard::DispatchBoard()
{
    Name name;
    for (int c = 0; c < dispatchColourCount; ++c) {
        const int letter = std::toupper(static_cast<unsigned char>(dispatchColours[c]));
        for (int n = 1; n <= 4; ++n) {
            std::snprintf(name, sizeof name, "Bu4gS%c_00%d", letter, n);
            idle[c][n - 1] = std::make_unique<Ombrel::Image>(name);
            std::snprintf(name, sizeof name, "Bu4gS%c_%d00", letter, n);
            pressed[c][n - 1] = std::make_unique<Ombrel::Image>(name);
        }
    }
    for (int s = 1; s <= dispatchSlotCount; ++s) {
        // Keeps the number three digits wide: slot 9 gives Ly4gBT_009, slot 10 gives Ly4gBT_010.
        if (s < 10) {
            std::snprintf(name, sizeof name, "Ly4gBT_00%d", s);
        } else {
            std::snprintf(name, sizeof name, "Ly4gBT_0%d", s);
        }
        slots[s - 1] = std::make_unique<Ombrel::Image>(name);
        for (int j = 1; j <= 4; ++j) {
            std::snprintf(name, sizeof name, "Ly4gT%d_00%d", s, j);
            evenTabs[s - 1][j - 1] = std::make_unique<Ombrel::Image>(name);
        }
        for (int j = 1; j <= 3; ++j) {
            std::snprintf(name, sizeof name, "Ly4gT%d_%d00", s, j);
            oddTabs[s - 1][j - 1] = std::make_unique<Ombrel::Image>(name);
        }
    }
}

DispatchBoard::~DispatchBoard() { clearFolders(); }

void DispatchBoard::setUp(Ombrel::Layer* layer, int row)
{
    layer_ = layer;
    activeRow = row;
    passCounter = 0;
    lastBlinkPass = 0;
    ringPosition = 0;
    flying = 0;
    flightSteps = 0;
    for (unsigned char& flag : pressFlags) {
        flag = 0;
    }
    // A visit left in the middle of a code must not lend its presses to the next.
    for (char& entry : code) {
        entry = 0;
    }
    for (int n = 0; n < 4; ++n) {
        for (int c = 0; c < dispatchColourCount; ++c) {
            loadOnto(layer, *idle[c][n]);
            // All four rows are loaded, but just the active one is shown.
            idle[c][n]->visible = n == row;
        }
        for (int c = 0; c < dispatchColourCount; ++c) {
            loadOnto(layer, *pressed[c][n]);
            pressed[c][n]->visible = false;
        }
    }
    // Slots and tab places stay hidden and serve as markers: later code reads their positions and
    // sizes, so they must be loaded all the same.
    for (auto& slot : slots) {
        loadOnto(layer, *slot);
        slot->visible = false;
    }
    for (int s = 0; s < dispatchSlotCount; ++s) {
        for (auto& place : evenTabs[s]) {
            loadOnto(layer, *place);
            place->visible = false;
        }
        for (auto& place : oddTabs[s]) {
            loadOnto(layer, *place);
            place->visible = false;
        }
    }
}

// Slot numbers count from 1, j from 0. Four tabs use all the even places and two tabs the middle
// pair, so slot 3 with two tabs puts tab 1 at evenTabs[2][2]. Any other count uses the three odd
// places, where j may not exceed 2.
Ombrel::Image& DispatchBoard::tabPosition(int slotNumber, int count, int j)
{
    const int s = slotNumber - 1;
    if (count == 4) {
        return *evenTabs[s][j];
    }
    if (count == 2) {
        return *evenTabs[s][j + 1];
    }
    return *oddTabs[s][j];
}

// Needs setUp first, for the layer and the slot positions. The returned reference is to a folder
// the board owns, and it ends with clearFolders.
Folder& DispatchBoard::addFolder(const FolderSpec& spec, Layout layout)
{
    folderList.push_back(std::make_unique<Folder>(spec.slotNumber, spec.tabs));
    Folder& folder = *folderList.back();
    const Ombrel::Image& slot = slotPicture(folder.slot);
    folder.isDelivered = 0;

    folder.waiting.load();
    folder.waiting.depth = folderDepth;
    layer_->add(&folder.waiting);
    folder.waiting.x = slot.x;
    // The scene centres the folder on its slot, which needs the loaded height: a slot at y 100, 60
    // high, puts a folder 40 high at 100 + 30 - 20 = 110. The demonstration aligns the tops.
    folder.waiting.y = layout == Layout::scene ? slot.y + slot.height / 2 - folder.waiting.height / 2 : slot.y;

    Name name;
    std::snprintf(name, sizeof name, "Ly4gF_0%2.2d", spec.slotNumber);
    folder.delivered.setName(name);
    folder.delivered.load();
    folder.delivered.depth = folderDepth;
    layer_->add(&folder.delivered);
    if (layout == Layout::scene) {
        folder.delivered.x = folder.waiting.x;
        folder.delivered.y = slot.y + slot.height / 2 - folder.delivered.height / 2;
    }
    folder.delivered.visible = false;

    if (layout == Layout::demonstration) {
        for (int k = 0; k < 2; ++k) {
            std::snprintf(name, sizeof name, "Bg4gFS_00%d", k + 1);
            Ombrel::Image& frame = folder.highlights[k];
            frame.setName(name);
            frame.load();
            frame.depth = folderDepth;
            layer_->add(&frame);
            frame.visible = false;
            frame.x = folder.waiting.x;
            frame.y = folder.waiting.y;
        }
    }

    for (int j = 0; j < maxTabs; ++j) {
        const char colour = folder.colourAt(j);
        // Folders with fewer than four tabs have no colour at the remaining positions, so no
        // picture is made there.
        if (colourIndex(colour) < 0) {
            continue;
        }
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(colour)));
        const Ombrel::Image& place = tabPosition(spec.slotNumber, folder.tabCount, j);
        // Both versions of a tab lie on the same spot, and blinkTabs shows one or the other; the
        // normal one shows first.
        for (int lit = 0; lit < 2; ++lit) {
            Ombrel::Image& tab = lit ? folder.highlightedTabs[j] : folder.normalTabs[j];
            std::snprintf(name, sizeof name, "Ga4gD%c_00%d", letter, lit + 1);
            tab.setName(name);
            loadOnto(layer_, tab);
            tab.x = place.x;
            tab.y = place.y;
            tab.visible = lit == 0;
        }
    }
    return folder;
}

void DispatchBoard::clearFolders()
{
    // Cleared first, because it would otherwise point to a folder that is about to go.
    matched = nullptr;
    if (engineListsFrozen()) {
        // The layers keep their entries now: the pictures stay for the ending program.
        for (auto& folder : folderList) {
            static_cast<void>(folder.release());
        }
    }
    folderList.clear();
}

int DispatchBoard::buttonAt(int x, int y)
{
    for (int c = 0; c < dispatchColourCount; ++c) {
        if (idle[c][activeRow]->hitTest(x, y)) {
            return c;
        }
    }
    return -1;
}

// Takes one press per call, lowest colour first, and leaves other flags set. With colours 0 and 3
// flagged, 0 is taken now and 3 when the board next waits for a press.
void DispatchBoard::takePress()
{
    for (int c = 0; c < dispatchColourCount; ++c) {
        if (pressFlags[c]) {
            pressFlags[c] = 0;
            idle[c][activeRow]->visible = false;
            pressed[c][activeRow]->visible = true;
            code[ringPosition] = dispatchColours[c];
            state = matching;
            return;
        }
    }
}

// Compares backwards from the newest press, so older presses in front of a code do no harm: after
// C, A, B a folder with the code A, B matches. The search does not stop at the first hit; if
// several folders fit, the last one added is chosen.
bool DispatchBoard::matchCode()
{
    Folder* found = nullptr;
    for (const auto& folder : folderList) {
        const int count = folder->tabCount;
        if (folder->isDelivered || count < 2 || count > maxTabs) {
            continue;
        }
        bool same = true;
        for (int k = 0; k < count && same; ++k) {
            same = folder->colourAt(count - 1 - k) == ring(-k);
        }
        if (same) {
            found = folder.get();
        }
    }
    if (found != nullptr) {
        matched = found;
        state = flyingToFolder;
        return true;
    }
    state = waitingForPress;
    // Must come before the ring moves on, since ring(1) is counted from the current position: it
    // is the entry that the next press overwrites.
    updateOldestButton(ring(1));
    // The mask wraps the position from 3 to 0.
    ringPosition = (ringPosition + 1) & 3;
    return false;
}

void DispatchBoard::updateOldestButton(char colour)
{
    const int c = colourIndex(colour);
    if (c < 0) {
        return;
    }
    Ombrel::Image& down = *pressed[c][activeRow];
    Ombrel::Image& up = *idle[c][activeRow];
    // The colour about to drop out of the ring has its button raised, unless the newest press is
    // the same colour. After A, B, C, D button A comes up; after A, B, C, A it stays down.
    if (down.visible && colour != ring(0)) {
        down.visible = false;
        up.visible = true;
    } else {
        down.visible = true;
        up.visible = false;
    }
}

void DispatchBoard::setFlightVector(int x1, int y1, int x2, int y2)
{
    dy = static_cast<float>(y2 - y1);
    dx = static_cast<float>(x2 - x1);
}

// A nearly vertical flight, less than 20 pixels across, has its own picture, and this test also
// keeps dx from being 0 in the division. Otherwise the sign of the slope decides: 100 across and
// -50 down gives -0.5 and ga4gPA_1, while -100 and -50 give 0.5 and ga4gPA_3.
const char* DispatchBoard::pictureForFlight() const
{
    const int across = static_cast<int>(dx);
    if (across > -20 && across < 20) {
        return "ga4gPA_2";
    }
    return dy / dx > 0.0f ? "ga4gPA_3" : "ga4gPA_1";
}

// Moves by a fixed share of the whole vector, not of the distance left. With a slot 90 pixels to
// the right and a fraction of one ninth, x grows by 10 a call; after five steps 40 pixels remain,
// and the sixth call jumps to the slot. Later calls find the distance 0 and keep reporting
// arrival.
bool DispatchBoard::flyStep(Ombrel::Graphic& g, float fraction, int stepsToArrive, int& steps)
{
    const Ombrel::Image& target = slotPicture(matched->slot);
    if (distanceBetween(g.x, g.y, target.x, target.y) <= closeEnough || steps >= stepsToArrive) {
        // After the steps that cover the flight vector it lands whatever the
        // pictures' geometry, rather than flying on past its slot.
        g.x = target.x;
        g.y = target.y;
    } else {
        g.x = static_cast<int>(static_cast<float>(g.x) + dx * fraction);
        g.y = static_cast<int>(static_cast<float>(g.y) + dy * fraction);
        ++steps;
    }
    return g.x == target.x && g.y == target.y;
}

// After arrival each call advances the landing animation, and its end hides the picture. The
// result is true while the flight is still to be continued.
bool DispatchBoard::flyAndLand(Ombrel::Animation& picture, float fraction, int stepsToArrive)
{
    if (flyStep(picture, fraction, stepsToArrive, flightSteps)) {
        picture.playMode = Ombrel::Animation::once;
        picture.direction = 1;
        if (!picture.advance()) {
            picture.setFrame(0);
            picture.visible = false;
        }
    }
    return picture.visible;
}

// Needs matched to be set, as matchCode does before it asks for this step. The first call sets the
// flight up and already makes its first move; later calls go on until the picture is hidden, and
// the one that delivers the folder returns true.
bool DispatchBoard::fly(float fraction, int stepsToArrive)
{
    Folder* folder = matched;
    if (!flying) {
        const int last = colourIndex(folder->colourAt(folder->tabCount - 1));
        const Ombrel::Image& button = *idle[last][activeRow];
        setFlightVector(button.x, button.y, folder->waiting.x, folder->waiting.y);
        folder->flight.setName(pictureForFlight());
        loadOnto(layer_, folder->flight);
        folder->flight.x = button.x;
        folder->flight.y = button.y;
        folder->flight.visible = true;
        flightSteps = 0;
    }
    flying = flyAndLand(folder->flight, fraction, stepsToArrive) ? 1 : 0;
    if (flying) {
        return false;
    }
    // From now on matchCode and blinkTabs pass over this folder.
    folder->markDelivered();
    state = resetting;
    return true;
}

// Leaves the press flags alone, so a press flagged during a flight is still taken once the board
// waits again.
void DispatchBoard::resetCode(int afterState)
{
    for (char& entry : code) {
        entry = 0;
    }
    matched = nullptr;
    ringPosition = 0;
    for (int c = 0; c < dispatchColourCount; ++c) {
        idle[c][activeRow]->visible = true;
        pressed[c][activeRow]->visible = false;
    }
    state = afterState;
}

void DispatchBoard::blinkTabs()
{
    // The test is for equality, so the method must see each value of the counter: with speed 10,
    // tabs change at 10, 20 and so on.
    if (passCounter - lastBlinkPass != speed) {
        return;
    }
    for (const auto& folder : folderList) {
        if (folder->isDelivered || folder->tabCount < 1) {
            continue;
        }
        const int h = folder->highlightedTab;
        // highlightedTab is the tab to light now, so the one to put out is the one before it,
        // going round: with three tabs, 0 puts out 2.
        const int before = h == 0 ? folder->tabCount - 1 : h - 1;
        if (before >= 0 && before < maxTabs) {
            folder->normalTabs[before].visible = true;
            folder->highlightedTabs[before].visible = false;
        }
        folder->normalTabs[h].visible = false;
        folder->highlightedTabs[h].visible = true;
        // Goes back to 0 after the last colour. The check h < 3 comes first so that a folder with
        // four tabs is not asked for a fifth.
        folder->highlightedTab = h < 3 && folder->colourAt(h + 1) != 0 ? h + 1 : 0;
    }
    lastBlinkPass = passCounter;
}
