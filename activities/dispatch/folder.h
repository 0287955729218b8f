#pragma once
#include "engine/graphics/animation.h"
#include "engine/graphics/image.h"
#include "engine/kestrum/node.h"
#include "engine/kestrum/object.h"

#include <array>
#include <string>
#include <vector>

// The five tab and button colours, always taken in this order.
inline constexpr char dispatchColours[5] = {'b', 'o', 'p', 'y', 'w'};
inline constexpr int dispatchColourCount = 5;
inline constexpr int dispatchSlotCount = 13;
inline constexpr int maxTabs = 4;

// The index of a colour letter in dispatchColours; -1 for any other byte.
int colourIndex(char letter);

// One folder waiting at a numbered slot of the board, its tabs' colours in tab
// order being its code. It holds its pictures: the waiting and the delivered
// folder, a normal and a highlighted picture per tab, two highlight frames for
// the demonstration and the flight that carries the code to it.
class Folder : public Kestrum::Object {
public:
    // slotNumber 1 to 13; colours in tab order, 0 where there is no tab.
    Folder(int slotNumber, const std::array<char, maxTabs>& colours);
    ~Folder() override;

    const char* className() const override { return "Folder"; }

    // Shown as delivered: the waiting picture and every tab hidden.
    void markDelivered();
    // The colour of tab k; 0 past the last tab and for k outside 0 to 3.
    char colourAt(int k) const;
    // The demonstration's second highlight frame shown or hidden.
    void showHighlight(bool shown) { highlights[1].visible = shown; }

private:
    // The board lays the folder out on its slot, blinks its tabs and flies to it.
    friend class DispatchBoard;
    friend struct FolderProbe;      // the tests' read-only view

    int slot = 0;                   // the slot number - 1
    int tabCount = 0;
    int highlightedTab = 0;
    std::array<char, maxTabs> tabs{};
    Ombrel::Image normalTabs[maxTabs]{Ombrel::Image(""), Ombrel::Image(""), Ombrel::Image(""), Ombrel::Image("")};
    Ombrel::Image highlightedTabs[maxTabs]{Ombrel::Image(""), Ombrel::Image(""), Ombrel::Image(""),
                                           Ombrel::Image("")};
    Ombrel::Image waiting{"Ly4gFd_001"};
    Ombrel::Image delivered{""};
    Ombrel::Image highlights[2]{Ombrel::Image(""), Ombrel::Image("")};
    Ombrel::Animation flight{""};
    int isDelivered = 0;
};

// One folder as the level data give it.
struct FolderSpec {
    int slotNumber = 0;
    std::array<char, maxTabs> tabs{};
};

// One topic of "DispatchData.dat" as read.
struct DispatchLevelData {
    std::vector<FolderSpec> folders;
    int time = 120;                 // the clock's level value
    int speed = 8;                  // passes between two tab highlights
};

// Reads one topic ("Level N" or "Intro"). Tokens of "folders" are a slot number,
// ':' and up to four colour letters (a fifth and later are ignored), read up to
// the first empty one. A value the game cannot play is fatal, naming the file,
// the topic, the key and the value: no "folders" (when needFolders), a slot
// outside 1 to 13, no tab, a tab letter outside the five colours, a "time" or
// "speed" that is no whole number in range.
DispatchLevelData readDispatchTopic(Kestrum::Node* topic, bool needFolders);

// The greatest "time" whose clock step (value × 40 ms) still fits an int.
inline constexpr int maxDispatchTime = 2147483647 / 40;
