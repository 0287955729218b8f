#pragma once
#include "engine/kestrum/node.h"
#include "engine/kestrum/string.h"

#include <vector>

// A door of the vault by its track and its place on the track, both 0-based,
// top track and leftmost door first.
struct DoorRef {
    int track = 0;
    int door = 0;
};

// "track,door" as written in the level data.
DoorRef parseDoorRef(const Kestrum::String& text);

// Door kinds by their names in the level data (exact, case-sensitive).
enum VaultDoorKind { vaultYellow = 0, vaultRed = 1, vaultGreen = 2, vaultNoLight = 3, vaultBubble = 4 };
// The kind of a door name; -1 when it is none of the five.
int vaultDoorKind(const char* name);

struct VaultDoorEntry {
    int kind = vaultYellow;
    DoorRef link;
};

// The values of one level topic of "DoorVaultData". Speed and sock time keep the
// previous level's values when a level leaves them out, so a reader starts from
// the data of the level before.
struct VaultLevelData {
    int trackSpeed = 0;             // pixels per 75 ms door step
    int skarleLevel = 1;            // 0 no Skarle, 1..3
    bool giggleOnlyOnPimTrack = true;
    int sockTime = 0;               // ms the hero may carry a sock
    bool seePim = false;
    bool seeBubbles = false;
    int skarleReturns = 0;          // seconds, 0 never
    int sockLanes = 0;              // 0 no socks
    DoorRef pimDoor;
    std::vector<std::vector<VaultDoorEntry>> tracks;    // top track first
    int bubbleCount = 0;
    bool multiTrackBubbles = false; // bubble doors on more than one track
};

inline constexpr const char* vaultDataFile = "DoorVaultData.dat";
inline constexpr int vaultMinTracks = 3;
inline constexpr int vaultMaxTracks = 5;
// Skarle starts at this door of the second track from the bottom.
inline constexpr int vaultSkarleStartDoor = 3;
// The largest values a level may give: a door step no longer than the track,
// seconds that still fit in milliseconds, no more sock lanes than pixels.
inline constexpr int vaultMaxSpeed = 740;
inline constexpr int vaultMaxSeconds = 2147483;
inline constexpr int vaultMaxLanes = 640;

// Reads a level topic into data. A level the vault cannot play (a track count
// other than 3 to 5, an empty track, an unknown door kind, Pim missing or naming
// no door, a door link naming no door, Skarle without his start door, a number
// out of its range) gives false with the file, level, key, value and reason in
// error, and leaves data as it was.
bool readVaultLevel(Kestrum::Node* level, VaultLevelData& data, Kestrum::String& error);

// The topic "Level<n>" of the loaded "DoorVaultData", null when it is missing.
Kestrum::Node* findVaultLevel(int level);

// The backdrop for a track count, null outside 3 to 5.
const char* vaultBackdropName(int trackCount);
// The rail picture of track i (0-based) for a track count, "" outside the table.
Kestrum::String vaultRailName(int trackCount, int i);

// Door layout of a track of n doors on a screen w wide: the distance between
// door centres and the centre of door 0 (stage coordinates).
inline int vaultDoorSpacing(int w, int n) { return (w + 100) / n; }
inline int vaultFirstDoorX(int w, int n) { return vaultDoorSpacing(w, n) / 2 - w / 2; }
// Tracks alternate right (+1), left (-1), right ... from the top.
inline int vaultTrackDirection(int track) { return track % 2 == 0 ? 1 : -1; }
