/*
 * Turns a topic of the level database into the values the vault plays, and refuses one that breaks
 * a rule. readVaultLevel works on a copy of the previous level: it reads the single keys, then the
 * tracks with their doors, and checks door references once the full layout is known. The caller's
 * data is replaced only after the last check has passed; a failed check leaves its reason in
 * error. The remaining functions find the topic and name the pictures that fit a track count.
 */
#include "activities/doorvault/vault_level.h"

#include "engine/files/database.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int countChildren(const Kestrum::Node* node)
{
    int n = 0;
    for (const Kestrum::Node* c = node->firstChild; c != nullptr; c = c->next) {
        ++n;
    }
    return n;
}

bool validRef(const VaultLevelData& data, DoorRef ref)
{
    return ref.track >= 0 && ref.track < static_cast<int>(data.tracks.size()) && ref.door >= 0 &&
           ref.door < static_cast<int>(data.tracks[static_cast<std::size_t>(ref.track)].size());
}

// The error of a level: the file, the level, the key and its value, and why.
void setError(Kestrum::String& error, const char* level, const char* key, const char* value, const char* why)
{
    char message[400];
    std::snprintf(message, sizeof message, "%s %.32s: %.64s = \"%.64s\": %s", vaultDataFile, level, key, value, why);
    error = message;
}

// A number as the standard atoi reads it (blanks, a sign, digits, then anything),
// within min..max; false when it lies outside, an overflow included.
bool readNumber(const char* text, long long min, long long max, int& out)
{
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number. Text without digits reads as 0 and passes wherever min is 0.
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE || value < min || value > max) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

// A "track,door" text whose numbers fit: toInt wraps a long run of digits.
bool refFits(const char* text)
{
    // Allows nine digits a field, since 999999999 still fits an int. The count starts again at a
    // comma but not at other characters: "12345,678901" passes with five and six digits, although
    // it holds eleven.
    int digits = 0;
    for (const char* p = text; *p != 0; ++p) {
        if (*p == ',') {
            digits = 0;
        } else if (*p >= '0' && *p <= '9' && ++digits > 9) {
            return false;
        }
    }
    return true;
}

// Reads a numeric key into out when present; false with the error set when its
// value is out of range.
bool numberKey(Kestrum::Node* level, const char* key, long long min, long long max, int& out, Kestrum::String& error)
{
    // A missing key is no error and leaves out untouched, which is how Speed carries over from the
    // previous level.
    Kestrum::Node* e = level->find(key);
    if (e == nullptr) {
        return true;
    }
    if (!readNumber(e->value().chars(), min, max, out)) {
        char why[80];
        std::snprintf(why, sizeof why, "not a number from %lld to %lld", min, max);
        setError(error, level->name(), key, e->value().chars(), why);
        return false;
    }
    return true;
}

} // namespace

DoorRef parseDoorRef(const Kestrum::String& text)
{
    // Checks nothing itself: readVaultLevel calls refFits before it and validRef once the tracks
    // are known. "2,5" gives track 2, door 5.
    DoorRef ref;
    ref.track = text.field(0, ',').toInt();
    ref.door = text.field(1, ',').toInt();
    return ref;
}

int vaultDoorKind(const char* name)
{
    // The index is returned as the kind, so the order must match VaultDoorKind.
    static const char* const names[] = {"yellow", "red", "green", "nolight", "bubble"};
    for (int k = 0; k < 5; ++k) {
        if (std::strcmp(name, names[k]) == 0) {
            return k;
        }
    }
    return -1;
}

bool readVaultLevel(Kestrum::Node* level, VaultLevelData& data, Kestrum::String& error)
{
    // trackSpeed and sockTime survive from the copy; the other fields are set back to their
    // defaults here, so nothing else leaks in from the level before.
    VaultLevelData next = data;
    next.skarleLevel = 1;
    next.giggleOnlyOnPimTrack = true;
    next.seePim = next.seeBubbles = false;
    next.skarleReturns = 0;
    next.sockLanes = 0;
    next.pimDoor = DoorRef{};
    next.tracks.clear();
    next.bubbleCount = 0;
    next.multiTrackBubbles = false;
    const char* name = level->name();

    if (!numberKey(level, "Speed", 0, vaultMaxSpeed, next.trackSpeed, error)) {
        return false;
    }
    Kestrum::String skarleWord("");
    if (Kestrum::Node* e = level->find("Skarle"); e != nullptr) {
        const Kestrum::String& v = e->value();
        skarleWord = v;
        // A word other than the three tested here, a misspelled one included, gives level 1, the
        // same as a missing key.
        next.skarleLevel = std::strcmp(v.chars(), "no") == 0       ? 0
                           : std::strcmp(v.chars(), "medium") == 0 ? 2
                           : std::strcmp(v.chars(), "high") == 0   ? 3
                                                                   : 1;
    }
    if (Kestrum::Node* e = level->find("PlayPimGiggleOnlyWhenOnHerRow"); e != nullptr) {
        if (std::strcmp(e->value().chars(), "false") == 0) {
            next.giggleOnlyOnPimTrack = false;
        }
    }
    int sockSeconds = next.sockTime / 1000;
    if (level->find("hobbinaxSockTime") != nullptr) {
        if (!numberKey(level, "hobbinaxSockTime", 0, vaultMaxSeconds, sockSeconds, error)) {
            return false;
        }
        // Written back only when the key is present, so a carried-over time is not cut to whole
        // seconds. The upper limit of 2147483 s gives 2147483000 ms, just inside an int.
        next.sockTime = sockSeconds * 1000;
    }
    // Presence alone switches these two on; the value is not looked at, so "no" would count as
    // yes.
    next.seePim = level->find("SeePim") != nullptr;
    next.seeBubbles = level->find("SeeBubbles") != nullptr;
    if (!numberKey(level, "SkarleReturns", 0, vaultMaxSeconds, next.skarleReturns, error)) {
        return false;
    }
    // "SockSpeed" and "QVRSpeed" change nothing.
    if (!numberKey(level, "Socks", 0, vaultMaxLanes, next.sockLanes, error)) {
        return false;
    }
    Kestrum::Node* pim = level->find("Pim");
    if (pim == nullptr) {
        setError(error, name, "Pim", "", "missing; a level needs Pim's door");
        return false;
    }
    if (!refFits(pim->value().chars())) {
        setError(error, name, "Pim", pim->value().chars(), "no door of the level");
        return false;
    }
    next.pimDoor = parseDoorRef(pim->value());

    Kestrum::Node* tracks = level->find("Tracks");
    if (tracks == nullptr) {
        setError(error, name, "Tracks", "", "missing");
        return false;
    }
    const int trackCount = countChildren(tracks);
    // Also guarantees that size() - 2 further down cannot wrap below zero: three tracks give index
    // 1.
    if (trackCount < vaultMinTracks || trackCount > vaultMaxTracks) {
        char value[32];
        std::snprintf(value, sizeof value, "%d tracks", trackCount);
        setError(error, name, "Tracks", value, "not 3 to 5 tracks");
        return false;
    }
    int bubbleTracks = 0;
    int t = 0;
    char key[96];
    for (Kestrum::Node* track = tracks->firstChild; track != nullptr; track = track->next, ++t) {
        std::vector<VaultDoorEntry>& doors = next.tracks.emplace_back();
        bool withBubble = false;
        int d = 0;
        for (Kestrum::Node* door = track->firstChild; door != nullptr; door = door->next, ++d) {
            std::snprintf(key, sizeof key, "Tracks track %d door %d %.32s", t, d, door->name());
            VaultDoorEntry entry;
            entry.kind = vaultDoorKind(door->name());
            if (entry.kind < 0) {
                setError(error, name, key, door->value().chars(), "no door kind");
                return false;
            }
            if (!refFits(door->value().chars())) {
                setError(error, name, key, door->value().chars(), "leads to no door");
                return false;
            }
            entry.link = parseDoorRef(door->value());
            // bubbleCount adds up doors, while withBubble marks the track once, so three bubbles
            // on one track leave multiTrackBubbles false.
            if (entry.kind == vaultBubble) {
                ++next.bubbleCount;
                withBubble = true;
            }
            doors.push_back(entry);
        }
        if (doors.empty()) {
            std::snprintf(key, sizeof key, "Tracks track %d %.32s", t, track->name());
            setError(error, name, key, "", "a track without doors");
            return false;
        }
        if (withBubble) {
            ++bubbleTracks;
        }
    }
    next.multiTrackBubbles = bubbleTracks > 1;

    // Links need a second pass because a door may lead to a track further down that the first pass
    // had not read yet. Nodes and entries are walked in step: one entry was stored per node, so
    // door is not null inside the loop.
    Kestrum::Node* track = tracks->firstChild;
    for (std::size_t i = 0; i < next.tracks.size(); ++i, track = track->next) {
        Kestrum::Node* door = track->firstChild;
        for (std::size_t k = 0; k < next.tracks[i].size(); ++k, door = door->next) {
            if (!validRef(next, next.tracks[i][k].link)) {
                std::snprintf(key, sizeof key, "Tracks track %d door %d %.32s", static_cast<int>(i),
                              static_cast<int>(k), door->name());
                setError(error, name, key, door->value().chars(), "leads to no door");
                return false;
            }
        }
    }
    if (!validRef(next, next.pimDoor)) {
        setError(error, name, "Pim", pim->value().chars(), "no door of the level");
        return false;
    }
    // Skarle starts at door 3 of the second track from the bottom, so that track needs at least
    // four doors; at skarleLevel 0 its length does not matter.
    const std::size_t skarleTrack = next.tracks.size() - 2;
    if (next.skarleLevel != 0 && next.tracks[skarleTrack].size() < static_cast<std::size_t>(vaultSkarleStartDoor + 1)) {
        char why[96];
        std::snprintf(why, sizeof why, "Skarle starts at door %d of track %d, which has %d doors", vaultSkarleStartDoor,
                      static_cast<int>(skarleTrack), static_cast<int>(next.tracks[skarleTrack].size()));
        setError(error, name, "Skarle", skarleWord.chars(), why);
        return false;
    }
    data = std::move(next);
    error = "";
    return true;
}

Kestrum::Node* findVaultLevel(int level)
{
    Ombrel::Database* data = Ombrel::Database::open("DoorVaultData", "dat");
    data->load();
    char topicName[32];
    std::snprintf(topicName, sizeof topicName, "Level%d", level);
    return data->topic(nullptr)->find(topicName);
}

const char* vaultBackdropName(int trackCount)
{
    // The numbers do not rise with the count: four tracks use 300 and five use 200.
    switch (trackCount) {
    case 3: return "bg4eDT_100";
    case 4: return "bg4eDT_300";
    case 5: return "bg4eDT_200";
    default: return nullptr;
    }
}

Kestrum::String vaultRailName(int trackCount, int i)
{
    const char* backdrop = vaultBackdropName(trackCount);
    if (backdrop == nullptr || i < 0 || i >= trackCount) {
        return Kestrum::String("");
    }
    char name[24];
    // Keeps the first eight characters of the backdrop name and appends i + 1 in two digits: four
    // tracks and i = 3 give "bg4eDT_304".
    std::snprintf(name, sizeof name, "%.8s%2.2d", backdrop, i + 1);
    return Kestrum::String(name);
}
