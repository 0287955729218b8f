#pragma once
#include "engine/files/database.h"
#include "engine/kestrum/string.h"

#include <vector>

class PlayerProfile;

// Key-card files pass cards between players: "<activity>.zib", named exactly as in
// activityNames, a text database that the game writes with the topic "Cards"
// holding the activity's name. On import only the file's name counts: any file of
// such a name that reads as a text database gives that card. Files are looked for
// under the activity names alone, so nothing in a file's name or content picks a
// path. Imported files are kept in the folder "keycards" of the working folder.
inline constexpr const char* keyCardFolder = "keycards";
inline constexpr const char* keyCardExtension = "zib";

// The current user's Desktop as a path of the system; "" when it is unknown.
Kestrum::String desktopFolder();

enum class KeyCardExport {
    written,            // the file is new on the Desktop
    alreadyThere,       // a file of that name was there already and is left as it is
    notWritten,         // the save failed; nothing was replaced
    noDesktop,          // the Desktop folder is unknown
    notAnActivity,      // the name is not one of activityNames
};

// Writes the card's file into the folder (the Desktop) unless a file or folder of
// that name is there already, even one that does not read: it may be another
// player's and is never replaced.
KeyCardExport exportKeyCard(const char* activity, const char* desktop);

// A Desktop file of an activity's name that is not a key card; it stays where it is.
struct RefusedKeyCard {
    Kestrum::String activity;
    Ombrel::LoadResult reason;
};

struct KeyCardImport {
    bool desktopKnown = false;
    bool folderIsLink = false;                  // "keycards" is a symbolic link: nothing moved, no card read
    std::vector<Kestrum::String> moved;         // taken from the Desktop into "keycards"
    std::vector<Kestrum::String> added;         // cards the player did not hold before
    std::vector<RefusedKeyCard> refused;        // Desktop files that do not read
    std::vector<RefusedKeyCard> damagedKept;    // files in "keycards" that do not read
};

// Moves every key-card file of the Desktop folder into "keycards" (a file of that
// name there already stays on the Desktop), then gives the player the card of
// every activity whose file in "keycards" reads. A Desktop file that does not read
// as a text database is not moved, so the child still has it. When "keycards" is
// a symbolic link, every Desktop file is refused and stays, and no card is given.
KeyCardImport importKeyCards(PlayerProfile& profile, const char* desktop);
// The same for the one activity of that index only (nothing for another number).
KeyCardImport importKeyCard(PlayerProfile& profile, const char* desktop, int activity);

// How the key-card file at that path reads (through the activity's database of
// the given name, whose tree it replaces).
Ombrel::LoadResult readKeyCardFile(const char* activity, const char* folder);
