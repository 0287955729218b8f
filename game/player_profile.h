#pragma once
#include "engine/files/database.h"
#include "engine/kestrum/node.h"
#include "engine/kestrum/string.h"

#include <cstdint>
#include <string>
#include <vector>

// The player records in "grumkins.dat": the signed-in character, the key cards
// each character holds with the highest and the current level of each, the cards
// each activity has handed out, the play time since the last card and the awards
// given. The only reader and writer of that file; every change rewrites it whole.
// It also owns the rules for earning key cards and awards. Main thread only.
//
// The file is read once, at the first use; from then on the tree in memory is the
// records, so a change that a failed save could not write stays and goes out with
// the next save. A damaged file gives an empty tree; the damaged file is copied
// aside ("grumkins1.bad", ...) before anything replaces it, and until a copy is
// made nothing is saved. A file read only in part (a zero byte, text left over, a
// file that reads as nothing) counts as damaged; what was read is played. The
// first save that fails in a run tells the player in a box that progress cannot
// be saved.
class PlayerProfile {
public:
    // The one profile of the game, built on first use.
    static PlayerProfile* instance();

    // Reads the records (tests build their own profiles).
    PlayerProfile();
    PlayerProfile(const PlayerProfile&) = delete;
    PlayerProfile& operator=(const PlayerProfile&) = delete;

    // The signed-in character, "" when nobody is signed in.
    Kestrum::String currentName() const { return playerName; }

    // Replaces that character's record by a fresh one; the current player stays.
    void createPlayer(const char* name);
    // Signs the character in, giving it a fresh record when it has none.
    void selectPlayer(const char* name);
    // Reads the file again and forgets the current player.
    void signOut();

    // The held cards in the order they were received.
    std::vector<Kestrum::String> cardList();

    // Levels of a held card, within 1..maxLevelCap whatever the file says; 1 for a
    // card not held. Changes to a card not held do nothing and save nothing.
    int maxLevel(const char* activity);
    int currentLevel(const char* activity);
    void setMaxLevel(const char* activity, int level);
    void setCurrentLevel(const char* activity, int level);
    // One level up unless at maxLevelCap already.
    void incCurrentLevel(const char* activity);
    // One level up unless at maxLevelCap already, then the key-card rule.
    void incMaxLevel(const char* activity);
    int keyCardsGiven(const char* activity);
    void incKeyCardsGiven(const char* activity);

    // The key-card rule for a held card that has just reached newMaxLevel: a card
    // may be due at the level the table gives for the number of cards held, and a
    // second one at level 21. A due card sets keyCardAwarded and is handed out.
    void checkLevelCard(int newMaxLevel, const char* activity);
    // Adds a card chosen at random to the cards held, unless ten are held.
    void giveNextKeyCard();
    // A card not held, drawn at random from the nine after the mail room; never
    // the dispatch as the second card. "" when every one is held.
    Kestrum::String chooseNextCard(Kestrum::Node* cards);
    // Adds the card when it is not held (an imported key-card file); true when added.
    bool addKeyCard(const char* activity);

    // Milliseconds of play since the last key card; 0 without a player.
    int timePlaying();
    void setTimePlaying(int ms);
    // Adds ms, holding the sum within the range of int.
    void addTimePlaying(int ms);

    // "none", "day", "month" or "year": the highest award that falls due now for
    // a player with all ten cards. Every award due is recorded as given.
    const char* awardDue();
    // Each: false when given already or when a card's MaxLevel is below 3 / below
    // 15 / other than 30; otherwise records the award and is true.
    bool dayAwardDue(Kestrum::Node* cards, Kestrum::Node* player);
    bool monthAwardDue(Kestrum::Node* cards, Kestrum::Node* player);
    bool yearAwardDue(Kestrum::Node* cards, Kestrum::Node* player);
    void clearAwards();
    // Developer shortcut: no awards, ten cards, every card at the top level.
    void grantAllCards();

    // How the last read of the file went.
    const Ombrel::LoadResult& loadResult() const { return loadResult_; }
    // Whether the file holds every change made so far.
    bool recordsSaved() const { return !unsaved_; }

    std::int32_t pimGameThreshold = 3600000;    // ms of play that start the Pim game
    unsigned char goldCardEarned = 0;           // the last card given was the tenth
    std::int32_t maxLevelCap = 30;              // the top level of every activity
    Ombrel::Database* database = nullptr;       // "grumkins.dat"
    Kestrum::String playerName;                 // "" when nobody is signed in

private:
    // Opens the records, reading them at the first use; the current player's topic
    // or null.
    Kestrum::Node* refresh();
    void readFile();
    void save();
    // Copies a damaged records file aside, as read just now when read is given,
    // else as it is on disk; false when no copy could be made.
    bool keepDamagedFile(const std::string* read = nullptr);
    Kestrum::Node* card(const char* activity);
    void writeLevel(const char* activity, const char* key, int level);
    // incKeyCardsGiven, checkLevelCard and giveNextKeyCard without the save, so
    // that one change goes out in one save; each is true when it changed the tree.
    bool noteKeyCardGiven(const char* activity);
    bool awardLevelCard(int newMaxLevel, const char* activity);
    bool drawKeyCard();
    void writeTimePlaying(Kestrum::Node* player, int ms);
    bool awardTest(Kestrum::Node* cards, Kestrum::Node* player, const char* flag, int lowest);

    Ombrel::LoadResult loadResult_;
    bool held_ = false;             // the file has been read; the tree is the records
    bool unsaved_ = false;          // the tree holds what the file does not
    bool damagedOnDisk_ = false;    // a damaged records file waits to be copied aside
    bool warned_ = false;           // the failing saves have been reported
    bool toldPlayer_ = false;       // the box saying nothing is saved has been shown
};

// One element drawn at random; "" from an empty list.
Kestrum::String randomListElement(const std::vector<Kestrum::String>& list);
