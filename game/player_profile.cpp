#include "game/player_profile.h"

#include "engine/core/debug.h"
#include "engine/core/stage.h"
#include "engine/core/reset.h"
#include "engine/files/file.h"
#include "engine/kestrum/random.h"
#include "game/activity_tables.h"
#include "game/game_state.h"

#include <platform/dialogs.h>
#include <platform/services.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

using Kestrum::Node;

constexpr int cardsForAll = 10;         // one card per activity
constexpr int keptCopies = 9;           // grumkins1.bad .. grumkins9.bad

// "The saved-games file grumkins.dat cannot be written. The game goes on, but the
// players' progress will not be saved." (code page 1251)
constexpr const char* notSavedText =
    "\xCD\xE5 \xF3\xE4\xE0\xE5\xF2\xF1\xFF \xE7\xE0\xEF\xE8\xF1\xE0\xF2\xFC \xF4\xE0\xE9\xEB "
    "\xF1\xEE\xF5\xF0\xE0\xED\xE5\xED\xE8\xE9 grumkins.dat.\n"
    "\xC8\xE3\xF0\xE0 \xEF\xF0\xEE\xE4\xEE\xEB\xE6\xE8\xF2\xF1\xFF, \xED\xEE \xF3\xF1\xEF\xE5\xF5\xE8 "
    "\xE8\xE3\xF0\xEE\xEA\xEE\xE2 \xED\xE5 \xE1\xF3\xE4\xF3\xF2 \xF1\xEE\xF5\xF0\xE0\xED\xE5\xED\xFB.";

const char* const dayFlag = "GaveEmployeeOfDayAward";
const char* const monthFlag = "GaveEmployeeOfMonthAward";
const char* const yearFlag = "GaveEmployeeOfYearAward";

// The first child of that name, letter case aside. Unlike Node::find the name is
// taken as it is: a backslash in a name from the file leads nowhere else.
Node* childNamed(Node* parent, const char* name)
{
    if (parent == nullptr || name == nullptr || name[0] == 0) {
        return nullptr;
    }
    for (Node* child = parent->firstChild; child != nullptr; child = child->next) {
        if (Kestrum::compareNoCase(child->name(), name) == 0) {
            return child;
        }
    }
    return nullptr;
}

// Deletes, at every depth, the entries without name or value (lines of blanks in a
// damaged file): the file cannot hold them, and what follows them would read as
// something else. The damaged file's copy keeps them.
void removeNameless(Node* parent)
{
    for (Node* child = parent->firstChild; child != nullptr;) {
        Node* next = child->next;
        if (child->name()[0] == 0 && (child->payload == nullptr || child->payload->value().length() == 0)) {
            delete child;
        } else {
            removeNameless(child);
        }
        child = next;
    }
}

// Deletes what the file cannot hold: the nameless entries and, as the same kind
// of damage, a topic's entries not flagged whose name begins with a backslash
// (written back, that would read as a flag).
void removeUnwritable(Node* root)
{
    for (Node* topic = root->firstChild; topic != nullptr; topic = topic->next) {
        for (Node* entry = topic->firstChild; entry != nullptr;) {
            Node* next = entry->next;
            if (entry->flag == 0 && entry->name()[0] == '\\') {
                delete entry;
            }
            entry = next;
        }
    }
    removeNameless(root);
}

// Deletes every child of that name.
void removeChildren(Node* parent, const char* name)
{
    while (Node* child = childNamed(parent, name)) {
        delete child;
    }
}

int clampInt(long long n) { return n < INT_MIN ? INT_MIN : n > INT_MAX ? INT_MAX : static_cast<int>(n); }

// A decimal number as atoi reads it (blanks, a sign, digits), held within the
// range of int; 0 for a missing entry.
int numberOf(Node* entry)
{
    if (entry == nullptr || entry->payload == nullptr) {
        return 0;
    }
    return clampInt(std::strtoll(entry->payload->value().chars(), nullptr, 10));
}

// A level from the file, within 1..cap.
int levelOf(Node* entry, int cap)
{
    const int level = numberOf(entry);
    return level < 1 ? 1 : level > cap ? cap : level;
}

void setNumber(Node* parent, const char* key, int n)
{
    Node* entry = childNamed(parent, key);
    if (entry == nullptr) {
        entry = parent->addNamedChild(nullptr, key);
    }
    entry->value().setInt(n);
}

Node* cardsOf(Node* player) { return childNamed(player, "Cards"); }

// Whether a held card has exactly this name.
bool holdsExactly(Node* cards, const char* name)
{
    for (Node* card = cards != nullptr ? cards->firstChild : nullptr; card != nullptr; card = card->next) {
        if (std::strcmp(card->name(), name) == 0) {
            return true;
        }
    }
    return false;
}

int cardCount(Node* cards) { return cards != nullptr ? cards->children.count : 0; }

void addCard(Node* cards, const char* name)
{
    Node* card = cards->addNamedChild(nullptr, name);
    setNumber(card, "MaxLevel", 1);
    setNumber(card, "CurrentLevel", 1);
    setNumber(card, "KeyCardsGiven", 0);
}

void addFreshRecord(Node* root, const char* name)
{
    Node* player = root->addNamedChild(nullptr, name);
    addCard(player->addNamedChild(nullptr, "Cards"), activityNames[0]);
}

} // namespace

Kestrum::String randomListElement(const std::vector<Kestrum::String>& list)
{
    if (list.empty()) {
        return {};
    }
    const Kestrum::Random seeding;  // seeds the sequence once per run
    return list[static_cast<std::size_t>(gameRand()) % list.size()];
}

namespace {

// Built at the first use. After resetEngine the next use builds it again in
// place (the records read afresh); until then a pointer kept by a static scene
// still reaches the old one.
std::optional<PlayerProfile>& profileSlot()
{
    static std::optional<PlayerProfile> profile;
    return profile;
}

bool profileStale = false;

void resetProfile() { profileStale = true; }

Ombrel::StateReset profileReset(resetProfile);

} // namespace

PlayerProfile* PlayerProfile::instance()
{
    std::optional<PlayerProfile>& profile = profileSlot();
    if (profileStale) {
        profileStale = false;
        profile.reset();
    }
    if (!profile) {
        profile.emplace();
    }
    return &*profile;
}

PlayerProfile::PlayerProfile()
{
    database = Ombrel::Database::open("grumkins", "dat");
    readFile();
    Node* current = childNamed(database->topic(nullptr), "currentGrumkin");
    Node* name = childNamed(current, "name");
    playerName = name != nullptr ? name->value() : Kestrum::String();
}

Node* PlayerProfile::refresh()
{
    // Databases stay registered for good: the one opened at construction is it.
    if (database == nullptr) {
        database = Ombrel::Database::open("grumkins", "dat");
    }
    if (!held_ && !database->isLoaded()) {
        readFile();
    }
    return childNamed(database->topic(nullptr), playerName.chars());
}

void PlayerProfile::readFile()
{
    held_ = true;
    damagedOnDisk_ = false;
    std::string read;
    loadResult_ = database->tryLoad(&read);
    if (loadResult_.status == Ombrel::LoadStatus::missing || (loadResult_.ok() && loadResult_.intact())) {
        return;
    }
    // A file read only in part is damaged too: what was read is played, and the
    // whole file is kept before anything replaces it.
    Ombrel::debugPrint("PlayerProfile: %s",
                       loadResult_.ok() ? loadResult_.damage.chars() : loadResult_.message.chars());
    // Only a damaged file here is at stake; saves never replace the disc's copy.
    removeUnwritable(database->topic(nullptr));
    // Text before a topic's header is no record; written back trimmed it could read
    // as headers and entries of its own.
    for (Node* topic = database->topic(nullptr)->firstChild; topic != nullptr; topic = topic->next) {
        if (topic->payload != nullptr) {
            topic->payload->value().clear();
        }
    }
    const Kestrum::String path(database->path(nullptr, database->name(), "dat"));
    if (Ombrel::fileSize(path.chars()) > 0) {
        damagedOnDisk_ = true;
        unsaved_ = true;
        keepDamagedFile(read.empty() ? nullptr : &read);
    }
}

bool PlayerProfile::keepDamagedFile(const std::string* read)
{
    const Kestrum::String path(database->path(nullptr, database->name(), "dat"));
    std::vector<char> fromDisk;
    const char* bytes = read != nullptr ? read->data() : nullptr;
    int size = read != nullptr ? static_cast<int>(read->size()) : 0;
    if (read == nullptr) {
        size = Ombrel::fileSize(path.chars());
        if (size == 0) {
            damagedOnDisk_ = false;     // gone meanwhile: nothing left to keep
            return true;
        }
        if (size > Ombrel::maxWholeFileSize) {
            return false;
        }
        fromDisk.resize(static_cast<std::size_t>(size));
        if (!Ombrel::readWholeFile(path.chars(), fromDisk.data(), size, false)) {
            return false;
        }
        bytes = fromDisk.data();
    }
    Kestrum::String stem(path);
    stem.truncate(4);   // ".dat"
    for (int n = 1; n <= keptCopies; ++n) {
        Kestrum::String copy;
        copy.format("%s%d.bad", stem.chars(), n);
        if (Ombrel::fileExists(copy.chars())) {
            continue;
        }
        if (!Ombrel::writeWholeFile(copy.chars(), bytes, size)) {
            return false;
        }
        Ombrel::debugPrint("PlayerProfile: the damaged %s is kept as %s", path.chars(), copy.chars());
        damagedOnDisk_ = false;
        return true;
    }
    return false;
}

void PlayerProfile::save()
{
    const bool saved = (!damagedOnDisk_ || keepDamagedFile()) && database->save();
    if (saved) {
        unsaved_ = false;
        warned_ = false;
        return;
    }
    unsaved_ = true;
    if (!warned_) {
        warned_ = true;
        Ombrel::debugPrint(damagedOnDisk_ ? "PlayerProfile: no copy of the damaged %s.dat could be made; the records "
                                            "are kept in memory only"
                                          : "PlayerProfile: %s.dat not saved; the records are kept in memory",
                           database->name());
    }
    // The player is told once a run; the records keep going out at every change.
    if (!toldPlayer_) {
        toldPlayer_ = true;
        plat::dialogs().messageBox(notSavedText, Ombrel::theStage != nullptr ? Ombrel::theStage->name.chars() : "",
                                   plat::Buttons::Ok, plat::BoxIcon::Warning, Ombrel::stageWindow != nullptr);
    }
}

void PlayerProfile::createPlayer(const char* name)
{
    if (name == nullptr || name[0] == 0) {
        return;
    }
    refresh();
    Node* root = database->topic(nullptr);
    removeChildren(root, name);
    save();
    addFreshRecord(root, name);
    save();
}

void PlayerProfile::selectPlayer(const char* name)
{
    if (name == nullptr || name[0] == 0) {
        return;
    }
    refresh();
    Node* root = database->topic(nullptr);
    Node* current = childNamed(root, "currentGrumkin");
    if (current == nullptr) {
        current = root->addNamedChild(nullptr, "CurrentGrumkin");
    }
    Node* entry = childNamed(current, "name");
    if (entry == nullptr) {
        entry = current->addNamedChild(nullptr, "name");
    }
    entry->value() = name;
    if (childNamed(root, name) == nullptr) {
        addFreshRecord(root, name);
    }
    save();
    playerName = name;
}

void PlayerProfile::signOut()
{
    refresh();
    // Read the file again only when it holds everything; should it have gone or
    // been damaged meanwhile, the tree as it was is put back.
    if (!unsaved_) {
        Kestrum::String held;
        database->serialize(held);
        readFile();
        if (!database->isLoaded()) {
            database->tryParse(held.chars());
            unsaved_ = true;
        }
    }
    removeChildren(childNamed(database->topic(nullptr), "currentGrumkin"), "name");
    playerName.clear();
    save();
}

std::vector<Kestrum::String> PlayerProfile::cardList()
{
    std::vector<Kestrum::String> names;
    Node* cards = cardsOf(refresh());
    for (Node* card = cards != nullptr ? cards->firstChild : nullptr; card != nullptr; card = card->next) {
        names.emplace_back(card->name());
    }
    return names;
}

Node* PlayerProfile::card(const char* activity) { return childNamed(cardsOf(refresh()), activity); }

int PlayerProfile::maxLevel(const char* activity) { return levelOf(childNamed(card(activity), "MaxLevel"), maxLevelCap); }

int PlayerProfile::currentLevel(const char* activity)
{
    return levelOf(childNamed(card(activity), "CurrentLevel"), maxLevelCap);
}

void PlayerProfile::writeLevel(const char* activity, const char* key, int level)
{
    Node* held = card(activity);
    if (held == nullptr) {
        return;
    }
    setNumber(held, key, level);
    save();
}

void PlayerProfile::setMaxLevel(const char* activity, int level) { writeLevel(activity, "MaxLevel", level); }

void PlayerProfile::setCurrentLevel(const char* activity, int level) { writeLevel(activity, "CurrentLevel", level); }

void PlayerProfile::incCurrentLevel(const char* activity)
{
    const int level = currentLevel(activity);
    writeLevel(activity, "CurrentLevel", level < maxLevelCap ? level + 1 : level);
}

void PlayerProfile::incMaxLevel(const char* activity)
{
    Node* held = card(activity);
    if (held == nullptr) {
        return;
    }
    int level = maxLevel(activity);
    if (level < maxLevelCap) {
        ++level;
    }
    // The level and a card it hands out go out in one save.
    setNumber(held, "MaxLevel", level);
    awardLevelCard(level, activity);
    save();
}

int PlayerProfile::keyCardsGiven(const char* activity) { return numberOf(childNamed(card(activity), "KeyCardsGiven")); }

void PlayerProfile::incKeyCardsGiven(const char* activity)
{
    if (noteKeyCardGiven(activity)) {
        save();
    }
}

bool PlayerProfile::noteKeyCardGiven(const char* activity)
{
    const int given = keyCardsGiven(activity);
    Node* held = card(activity);
    if (held == nullptr) {
        return false;
    }
    setNumber(held, "KeyCardsGiven", given < INT_MAX ? given + 1 : given);
    return true;
}

void PlayerProfile::checkLevelCard(int newMaxLevel, const char* activity)
{
    if (awardLevelCard(newMaxLevel, activity)) {
        save();
    }
}

bool PlayerProfile::awardLevelCard(int newMaxLevel, const char* activity)
{
    if (card(activity) == nullptr) {
        return false;
    }
    const int held = cardCount(cardsOf(refresh()));
    if (held >= cardsForAll) {
        return false;
    }
    const int level = newMaxLevel;
    bool due = false;
    switch (keyCardsGiven(activity)) {
    case 0:
        due = (level == 2 && held == 1) || (level == 4 && held <= 3) || (level == 5 && held <= 5)
              || (level == 6 && held <= 7) || (level == 7 && held <= 9);
        break;
    case 1: due = level == 21; break;
    default: break;
    }
    if (!due) {
        return false;
    }
    keyCardAwarded = 1;
    noteKeyCardGiven(activity);
    drawKeyCard();
    return true;
}

void PlayerProfile::giveNextKeyCard()
{
    if (drawKeyCard()) {
        save();
    }
}

bool PlayerProfile::drawKeyCard()
{
    goldCardEarned = 0;
    Node* cards = cardsOf(refresh());
    if (cards == nullptr || cardCount(cards) >= cardsForAll) {
        return false;
    }
    const Kestrum::String name = chooseNextCard(cards);
    if (name.length() == 0) {
        return false;
    }
    // The play time and the card go out in one save.
    Node* player = refresh();
    setNumber(player, "TimePlaying", 0);
    addCard(cards, name.chars());
    if (cardCount(cards) == 3) {
        setNumber(player, "TimePlaying", pimGameThreshold);
    }
    if (cardCount(cards) == cardsForAll) {
        goldCardEarned = 1;
    }
    return true;
}

Kestrum::String PlayerProfile::chooseNextCard(Node* cards)
{
    std::vector<Kestrum::String> candidates;
    for (int i = 1; i < activityCount; ++i) {
        if (!holdsExactly(cards, activityNames[i])) {
            candidates.emplace_back(activityNames[i]);
        }
    }
    Kestrum::String pick = randomListElement(candidates);
    // The second card is never the dispatch.
    while (cardCount(cards) == 1 && candidates.size() > 1 && pick.compare("Dispatch") == 0) {
        pick = randomListElement(candidates);
    }
    return pick;
}

bool PlayerProfile::addKeyCard(const char* activity)
{
    Node* player = refresh();
    Node* cards = cardsOf(player);
    if (cards == nullptr || activity == nullptr || activity[0] == 0) {
        return false;
    }
    const bool added = !holdsExactly(cards, activity);
    if (added) {
        addCard(cards, activity);
    }
    // The play time and the card go out in one save.
    if (cardCount(cards) == 3) {
        setNumber(player, "TimePlaying", pimGameThreshold);
    }
    save();
    return added;
}

int PlayerProfile::timePlaying() { return numberOf(childNamed(refresh(), "TimePlaying")); }

void PlayerProfile::writeTimePlaying(Node* player, int ms)
{
    setNumber(player, "TimePlaying", ms);
    save();
}

void PlayerProfile::setTimePlaying(int ms)
{
    Node* player = refresh();
    if (player != nullptr) {
        writeTimePlaying(player, ms);
    }
}

void PlayerProfile::addTimePlaying(int ms)
{
    Node* player = refresh();
    if (player != nullptr) {
        writeTimePlaying(player, clampInt(static_cast<long long>(numberOf(childNamed(player, "TimePlaying"))) + ms));
    }
}

const char* PlayerProfile::awardDue()
{
    Node* player = refresh();
    if (player == nullptr) {
        return "none";
    }
    const char* result = "none";
    Node* cards = cardsOf(player);
    if (cardCount(cards) == cardsForAll) {
        if (dayAwardDue(cards, player)) {
            result = "day";
        }
        if (monthAwardDue(cards, player)) {
            result = "month";
        }
        if (yearAwardDue(cards, player)) {
            result = "year";
        }
    }
    save();
    return result;
}

bool PlayerProfile::awardTest(Node* cards, Node* player, const char* flag, int lowest)
{
    if (cards == nullptr || player == nullptr || childNamed(player, flag) != nullptr) {
        return false;
    }
    for (Node* held = cards->firstChild; held != nullptr; held = held->next) {
        if (levelOf(childNamed(held, "MaxLevel"), maxLevelCap) < lowest) {
            return false;
        }
    }
    player->addNamedChild(nullptr, flag);
    return true;
}

bool PlayerProfile::dayAwardDue(Node* cards, Node* player) { return awardTest(cards, player, dayFlag, 3); }

bool PlayerProfile::monthAwardDue(Node* cards, Node* player) { return awardTest(cards, player, monthFlag, 15); }

bool PlayerProfile::yearAwardDue(Node* cards, Node* player) { return awardTest(cards, player, yearFlag, 30); }

void PlayerProfile::clearAwards()
{
    Node* player = refresh();
    if (player == nullptr) {
        return;
    }
    for (const char* flag : {dayFlag, monthFlag, yearFlag}) {
        removeChildren(player, flag);
    }
    save();
}

void PlayerProfile::grantAllCards()
{
    clearAwards();
    for (int i = 0; i < cardsForAll; ++i) {
        giveNextKeyCard();
    }
    for (const Kestrum::String& name : cardList()) {
        setMaxLevel(name.chars(), maxLevelCap);
        setCurrentLevel(name.chars(), 1);
    }
}
