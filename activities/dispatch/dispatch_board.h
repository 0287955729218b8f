#pragma once
#include "activities/dispatch/folder.h"
#include "engine/graphics/image.h"
#include "engine/graphics/screen.h"

#include <memory>
#include <vector>

// The board that the dispatch and its demonstration share: four rows of five
// colour buttons (one row active), thirteen slot pictures and the tab position
// pictures (hidden, they give places), the folders of the level, the presses
// waiting to be taken, the ring of the last four presses, and the flight of a
// matched code to its folder. Each pass of the owner's script runs one state
// step (0 take a press, 1 match, 2 fly, 3 reset) and the tab blink.
class DispatchBoard {
public:
    enum State { waitingForPress = 0, matching = 1, flyingToFolder = 2, resetting = 3, ending = 4 };
    // Where the folder pictures go: the dispatch's (waiting and delivered
    // pictures on the slot's bottom edge) or the demonstration's (the waiting
    // picture on the slot, highlight frames, the delivered picture where its
    // file puts it).
    enum class Layout { scene, demonstration };

    DispatchBoard();
    ~DispatchBoard();
    DispatchBoard(const DispatchBoard&) = delete;
    DispatchBoard& operator=(const DispatchBoard&) = delete;

    // The buttons, slots and tab positions named, loaded and put on layer, only
    // the active row's idle buttons showing; counters, ring and flags cleared.
    void setUp(Ombrel::Layer* layer, int row);
    // A folder of the level, laid out on its slot.
    Folder& addFolder(const FolderSpec& spec, Layout layout);
    // Deletes the folders (left alone once the program is shutting down: the
    // layers no longer let go of their pictures).
    void clearFolders();

    // A click on the active row's button of colour index i waits to be taken.
    void press(int i) { pressFlags[i] = 1; }
    // The active row's idle button that a click at (x, y) hits, in colour
    // order; -1 for none.
    int buttonAt(int x, int y);

    // State 0: the first waiting press in colour order goes into the ring.
    void takePress();
    // State 1: true when the last presses spell a waiting folder's code (the
    // last such folder in list order is matched; state 2); otherwise state 0
    // and the ring moves on.
    bool matchCode();
    // State 2: one pass of the flight, each step fraction of the flight vector;
    // true on the pass the flight has landed (the folder is then delivered and
    // the state is 3).
    bool fly(float fraction, int stepsToArrive);
    // State 3: the ring emptied, the buttons up, the state afterState.
    void resetCode(int afterState);
    // Every speed passes the next tab of each waiting folder lights up.
    void blinkTabs();

    // One step of g toward the matched folder's slot: put on it when within
    // 49 px, otherwise moved by fraction of the flight vector; after
    // stepsToArrive steps it is put on the slot however far it still is.
    // Whether g is on the slot.
    bool flyStep(Ombrel::Graphic& g, float fraction, int stepsToArrive, int& steps);
    void setFlightVector(int x1, int y1, int x2, int y2);

    Ombrel::Image& idleButton(int colour, int row) { return *idle[colour][row]; }
    const Ombrel::Image& idleButton(int colour, int row) const { return *idle[colour][row]; }
    Ombrel::Image& pressedButton(int colour, int row) { return *pressed[colour][row]; }
    const Ombrel::Image& pressedButton(int colour, int row) const { return *pressed[colour][row]; }
    Ombrel::Image& slotPicture(int slot) { return *slots[slot]; }
    const Ombrel::Image& slotPicture(int slot) const { return *slots[slot]; }
    const std::vector<std::unique_ptr<Folder>>& folders() const { return folderList; }

    // The state step the owner's script runs next, or puts the board in.
    int step() const { return state; }
    void goToStep(int next) { state = next; }
    // The row of buttons in play, 0 the top one.
    int row() const { return activeRow; }
    // Passes between two tab highlights.
    void setSpeed(int passes) { speed = passes; }
    // One pass of the owner's script done.
    void countPass() { ++passCounter; }
    // A code was matched and its flight is under way.
    bool hasMatch() const { return matched != nullptr; }
    void dropMatch() { matched = nullptr; }
    // The flight vector set last.
    float flightX() const { return dx; }
    float flightY() const { return dy; }

private:
    int state = waitingForPress;
    int activeRow = 0;
    int passCounter = 0;
    int lastBlinkPass = 0;
    int speed = 8;
    float dy = 0.0f;
    float dx = 0.0f;
    Folder* matched = nullptr;
    unsigned char flying = 0;

    char ring(int k) const { return code[static_cast<unsigned>(ringPosition + k) & 3u]; }
    void updateOldestButton(char colour);
    const char* pictureForFlight() const;
    bool flyAndLand(Ombrel::Animation& picture, float fraction, int stepsToArrive);
    // The tab position picture of tab j of a folder of count tabs at slot number s.
    Ombrel::Image& tabPosition(int slotNumber, int count, int j);

    Ombrel::Layer* layer_ = nullptr;
    std::unique_ptr<Ombrel::Image> idle[dispatchColourCount][4];
    std::unique_ptr<Ombrel::Image> pressed[dispatchColourCount][4];
    std::unique_ptr<Ombrel::Image> slots[dispatchSlotCount];
    std::unique_ptr<Ombrel::Image> evenTabs[dispatchSlotCount][4];   // for four and two tabs
    std::unique_ptr<Ombrel::Image> oddTabs[dispatchSlotCount][3];    // for one and three tabs
    std::vector<std::unique_ptr<Folder>> folderList;
    unsigned char pressFlags[dispatchColourCount] = {};
    char code[4] = {};
    int ringPosition = 0;
    int flightSteps = 0;
};

// The Euclidean distance, truncated toward zero.
int distanceBetween(int x1, int y1, int x2, int y2);
