/*
 * Holds the day care's lookup tables and turns one level topic into checked level data. A word is
 * found by exact search, and its position then picks the picture prefix, the digit in a picture
 * name or the baby's place, so the order of the tables matters as much as their contents.
 * findDayCareLevel fetches a topic, which may be null, and readDayCareLevel takes a topic that is
 * not null. It fills a local copy entry by entry and hands it to the caller only after the last
 * check has passed.
 */
#include "activities/daycare/daycare_data.h"

#include "engine/files/database.h"
#include "game/level_number.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* const dayCareToyNames[dayCareToyCount] = {"bear",     "block", "ball",   "rattle", "pacifier",   "rings",
                                                      "food",     "phone", "bottle", "blanket", "helicopter", "car"};
// Runs parallel to dayCareToyNames: entry i belongs to toy i. The last letters skip from h to j,
// so a prefix can't be computed from the index; "bottle", index 8, has "ga4btj".
const char* const dayCareToyPrefixes[dayCareToyCount] = {"ga4bta", "ga4btb", "ga4btc", "ga4btd", "ga4bte", "ga4btf",
                                                         "ga4btg", "ga4bth", "ga4btj", "ga4btk", "ga4btl", "ga4btm"};
// Pim must stay at index 0, because readDayCareLevel recognises him by that index. Moving any
// other name changes the number in its picture names.
const char* const dayCareBabyNames[dayCareBabyCount] = {"Pim",  "Gaddle", "Zumble", "Vossa", "Drubb",
                                                        "Tupp", "Mirk",   "Tupp2",  "Drubb2"};

namespace {

int indexIn(const char* const* table, int count, const char* word)
{
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(table[i], word) == 0) {
            return i;
        }
    }
    return -1;
}

// The level name is cut to 32 characters so that the reason still fits: 12 + 32 + 2 characters and
// at most 159 from the callers' buffers stay below 240.
void setError(Kestrum::String& error, const char* level, const char* what)
{
    char message[240];
    std::snprintf(message, sizeof message, "DayCareData %.32s: %s", level, what);
    error = message;
}

} // namespace

int dayCareToyIndex(const char* toy) { return indexIn(dayCareToyNames, dayCareToyCount, toy); }

int dayCareBabyIndex(const char* name) { return indexIn(dayCareBabyNames, dayCareBabyCount, name); }

bool isDayCareMood(const char* mood)
{
    // Only membership counts here, so this order need not match the one in babyPictureName.
    static const char* const moods[] = {"content", "happy", "sleeping", "unhappy", "dirtydiaper"};
    return indexIn(moods, 5, mood) >= 0;
}

Kestrum::String babyPictureName(const char* mood, int number)
{
    static const char* const moods[] = {"content", "happy", "unhappy", "sleeping", "dirtydiaper"};
    // Parallel to moods above: sleeping is 6 and dirtydiaper 5, so the codes don't simply count
    // up. Baby 1 sleeping gives "ga4b16_0".
    static const int codes[] = {1, 2, 3, 6, 5};
    const int m = indexIn(moods, 5, mood);
    // The limit of nine also keeps the number to the single digit the name has room for.
    if (m < 0 || number < 1 || number > dayCareBabyCount) {
        return Kestrum::String("");
    }
    char name[16];
    std::snprintf(name, sizeof name, "ga4b%1.1d%1.1d_0", number, codes[m]);
    return Kestrum::String(name);
}

Kestrum::String toyPictureName(const char* toy, int slot, int which)
{
    const int k = dayCareToyIndex(toy);
    if (k < 0 || which < 0 || which > 2) {
        return Kestrum::String("");
    }
    char name[16];
    // The picture number is which + 1, after a fixed 0. "block" in slot 7 with which 2 gives
    // "ga4btb_R03".
    std::snprintf(name, sizeof name, "%s_%c0%d", dayCareToyPrefixes[k], slot < 6 ? 'L' : 'R', which + 1);
    return Kestrum::String(name);
}

const char* goalPosterName(bool happy, bool content, bool sleeping)
{
    // Indexed by happy × 4 + content × 2 + sleeping.
    static const char* const posters[8] = {nullptr,      "ly4bss_000", "ly4bsc_000", "ly4bcs_001",
                                           "ly4bsh_000", "ly4bhs_001", "ly4bhc_001", "ly4bhcs_001"};
    // Happy and content without sleeping gives 4 + 2 + 0 = 6, "ly4bhc_001"; no mood at all gives
    // entry 0, the null.
    return posters[(happy ? 4 : 0) + (content ? 2 : 0) + (sleeping ? 1 : 0)];
}

const char* dayCareInstructionVoice(int level)
{
    // Entry level - 1 belongs to the level. Neighbouring levels may share a voice, as 7, 8 and 9
    // do, so a new level needs its own entry even when it repeats one, and the bound below must
    // grow with the table.
    static const char* const voices[30] = {
        "vo4bSL_001", "vo4bSL_002", "vo4bSL_003", "vo4bSL_004", "vo4bSL_005", "vo4bSL_006", "vo4bSL_007", "vo4bSL_007",
        "vo4bSL_007", "vo4bSL_010", "vo4bSL_010", "vo4bSL_010", "vo4bSL_013", "vo4bSL_014", "vo4bSL_015", "vo4bSL_016",
        "vo4bSL_016", "vo4bSL_016", "vo4bSL_016", "vo4bSL_016", "vo4bSL_010", "vo4bSL_010", "vo4bSL_010", "vo4bSL_010",
        "vo4bSL_007", "vo4bSL_007", "vo4bSL_007", "vo4bSL_013", "vo4bSL_014", "vo4bSL_015"};
    return level >= 1 && level <= 30 ? voices[level - 1] : nullptr;
}

std::vector<std::string> dayCareWords(const Kestrum::String& text)
{
    std::vector<std::string> words;
    for (int n = 0;; ++n) {
        const Kestrum::String& field = text.field(n, ' ');
        // A "0" ends the list wherever it stands: "ball 0 car" gives only "ball", and a lone "0"
        // is how an entry states an empty list.
        if (field.length() == 0 || field.compare("0") == 0) {
            break;
        }
        words.emplace_back(field.chars());
    }
    return words;
}

bool readDayCareLevel(Kestrum::Node* level, DayCareLevelData& data, Kestrum::String& error)
{
    const char* name = level->name();
    DayCareLevelData next;
    char what[160];
    // These entries are checked first because the code below uses the result of find on them
    // without testing it again.
    for (const char* key : {"Goal", "timeForLevel", "DiaperProblems", "Toyshelf", "Babies"}) {
        if (level->find(key) == nullptr) {
            std::snprintf(what, sizeof what, "no %s", key);
            setError(error, name, what);
            return false;
        }
    }
    next.goal = dayCareWords(level->find("Goal")->value());
    // Unhappy or dirty babies alone end the level as lost before the goal is looked at.
    const bool goalPlayable = std::any_of(next.goal.begin(), next.goal.end(), [](const std::string& mood) {
        return mood == "happy" || mood == "content" || mood == "sleeping";
    });
    if (!goalPlayable) {
        std::snprintf(what, sizeof what, "Goal=%.64s names none of happy, content and sleeping",
                      level->find("Goal")->value().chars());
        setError(error, name, what);
        return false;
    }
    const LevelNumbers numbers{"DayCareData", name};
    next.timeForLevelMs = numbers.milliseconds("timeForLevel", level->find("timeForLevel")->value().chars());
    next.diaperProblems = numbers.integer("DiaperProblems", level->find("DiaperProblems")->value().chars());
    // This entry is optional; when it is absent, changesAfterToy keeps its default of false.
    if (Kestrum::Node* e = level->find("StateChangesAfterGettingToy"); e != nullptr) {
        next.changesAfterToy = e->value().compare("yes") == 0;
    }
    next.toyshelf = dayCareWords(level->find("Toyshelf")->value());
    // Each word takes one slot, so twelve words fill slots 0 to 11. An empty shelf passes, and so
    // does the same toy in two slots.
    if (next.toyshelf.size() > static_cast<std::size_t>(dayCareToyCount)) {
        std::snprintf(what, sizeof what, "%d toys on a shelf of %d", static_cast<int>(next.toyshelf.size()),
                      dayCareToyCount);
        setError(error, name, what);
        return false;
    }
    for (const std::string& toy : next.toyshelf) {
        if (dayCareToyIndex(toy.c_str()) < 0) {
            std::snprintf(what, sizeof what, "unknown toy \"%.64s\"", toy.c_str());
            setError(error, name, what);
            return false;
        }
    }
    bool placeTaken[dayCareBabyCount] = {};
    bool otherThanPim = false;
    for (Kestrum::Node* entry = level->find("Babies")->firstChild; entry != nullptr; entry = entry->next) {
        DayCareBabyData baby;
        baby.name = entry->name();
        baby.nameIndex = dayCareBabyIndex(entry->name());
        // Must come before placeTaken is used, since -1 would index outside the array.
        if (baby.nameIndex < 0) {
            std::snprintf(what, sizeof what, "unknown baby \"%.64s\"", entry->name());
            setError(error, name, what);
            return false;
        }
        // Each name has one place; two babies of one name would sit on each other.
        if (placeTaken[baby.nameIndex]) {
            std::snprintf(what, sizeof what, "baby %.64s twice", entry->name());
            setError(error, name, what);
            return false;
        }
        placeTaken[baby.nameIndex] = true;
        otherThanPim = otherThanPim || baby.nameIndex != 0;
        // All six must be present even when a baby has no toy for a mood; such a list is written
        // as "0".
        for (const char* key : {"modeTime", "start", "happy", "content", "sleeping", "unhappy"}) {
            // A child entry of that name, not one a level further down.
            Kestrum::Node* e = entry->find(key);
            if (e == nullptr) {
                std::snprintf(what, sizeof what, "baby %.64s has no %s", entry->name(), key);
                setError(error, name, what);
                return false;
            }
        }
        // The key alone is the same for every baby, so the name is put in front, as in "Mirk
        // modeTime".
        const std::string modeKey = std::string(entry->name()) + " modeTime";
        baby.modeTimeMs = numbers.milliseconds(modeKey.c_str(), entry->find("modeTime")->value().chars());
        baby.start = entry->find("start")->value().chars();
        // Any of the five moods is accepted, so a baby may begin the level with a dirty diaper.
        if (!isDayCareMood(baby.start.c_str())) {
            std::snprintf(what, sizeof what, "baby %.32s starts \"%.64s\", no mood", entry->name(), baby.start.c_str());
            setError(error, name, what);
            return false;
        }
        baby.happy = dayCareWords(entry->find("happy")->value());
        baby.content = dayCareWords(entry->find("content")->value());
        baby.sleeping = dayCareWords(entry->find("sleeping")->value());
        baby.unhappy = dayCareWords(entry->find("unhappy")->value());
        next.babies.push_back(std::move(baby));
    }
    // No baby: every baby is unhappy and every baby reaches the goal at once.
    if (next.babies.empty()) {
        setError(error, name, "Babies lists no baby");
        return false;
    }
    // The dirty diaper goes to a baby other than Pim; without one the draw would never end.
    if (next.diaperProblems > 0 && !otherThanPim) {
        setError(error, name, "dirty diapers without a baby other than Pim");
        return false;
    }
    // The only write to the caller's data; every earlier return leaves it untouched. Clearing
    // error removes a reason left from a previous call.
    data = std::move(next);
    error = "";
    return true;
}

Kestrum::Node* findDayCareLevel(int level)
{
    Ombrel::Database* data = Ombrel::Database::open("DayCareData", "dat");
    // The data has to be loaded before a topic can be looked up in it.
    data->loadRequired();
    char topicName[32];
    std::snprintf(topicName, sizeof topicName, "Level%d", level);
    return data->topic(nullptr)->find(topicName);
}
