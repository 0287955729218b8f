#include "activities/doorvault/vault_level.h"

#include "engine/files/database.h"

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

int intValue(Kestrum::Node* entry) { return std::atoi(entry->value().chars()); }

bool validRef(const VaultLevelData& data, DoorRef ref)
{
    return ref.track >= 0 && ref.track < static_cast<int>(data.tracks.size()) && ref.door >= 0 &&
           ref.door < static_cast<int>(data.tracks[static_cast<std::size_t>(ref.track)].size());
}

void setError(Kestrum::String& error, const char* level, const char* what)
{
    char message[240];
    std::snprintf(message, sizeof message, "DoorVaultData %.32s: %s", level, what);
    error = message;
}

} // namespace

DoorRef parseDoorRef(const Kestrum::String& text)
{
    DoorRef ref;
    ref.track = text.field(0, ',').toInt();
    ref.door = text.field(1, ',').toInt();
    return ref;
}

int vaultDoorKind(const char* name)
{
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

    if (Kestrum::Node* e = level->find("Speed"); e != nullptr) {
        next.trackSpeed = intValue(e);
    }
    if (Kestrum::Node* e = level->find("Skarle"); e != nullptr) {
        const Kestrum::String& v = e->value();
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
    if (Kestrum::Node* e = level->find("hobbinaxSockTime"); e != nullptr) {
        next.sockTime = intValue(e) * 1000;
    }
    next.seePim = level->find("SeePim") != nullptr;
    next.seeBubbles = level->find("SeeBubbles") != nullptr;
    if (Kestrum::Node* e = level->find("SkarleReturns"); e != nullptr) {
        next.skarleReturns = intValue(e);
    }
    // "SockSpeed" and "QVRSpeed" are read by the level data and change nothing.
    if (Kestrum::Node* e = level->find("Socks"); e != nullptr) {
        next.sockLanes = intValue(e);
    }
    if (Kestrum::Node* e = level->find("Pim"); e != nullptr) {
        next.pimDoor = parseDoorRef(e->value());
    }

    Kestrum::Node* tracks = level->find("Tracks");
    if (tracks == nullptr) {
        setError(error, name, "no Tracks");
        return false;
    }
    const int trackCount = countChildren(tracks);
    if (trackCount < vaultMinTracks || trackCount > vaultMaxTracks) {
        char what[64];
        std::snprintf(what, sizeof what, "%d tracks, not 3 to 5", trackCount);
        setError(error, name, what);
        return false;
    }
    int bubbleTracks = 0;
    int t = 0;
    for (Kestrum::Node* track = tracks->firstChild; track != nullptr; track = track->next, ++t) {
        std::vector<VaultDoorEntry>& doors = next.tracks.emplace_back();
        bool withBubble = false;
        for (Kestrum::Node* door = track->firstChild; door != nullptr; door = door->next) {
            VaultDoorEntry entry;
            entry.kind = vaultDoorKind(door->name());
            if (entry.kind < 0) {
                char what[128];
                std::snprintf(what, sizeof what, "track %d: unknown door kind \"%.64s\"", t, door->name());
                setError(error, name, what);
                return false;
            }
            entry.link = parseDoorRef(door->value());
            if (entry.kind == vaultBubble) {
                ++next.bubbleCount;
                withBubble = true;
            }
            doors.push_back(entry);
        }
        if (doors.empty()) {
            char what[64];
            std::snprintf(what, sizeof what, "track %d has no doors", t);
            setError(error, name, what);
            return false;
        }
        if (withBubble) {
            ++bubbleTracks;
        }
    }
    next.multiTrackBubbles = bubbleTracks > 1;

    for (std::size_t i = 0; i < next.tracks.size(); ++i) {
        for (std::size_t k = 0; k < next.tracks[i].size(); ++k) {
            const DoorRef link = next.tracks[i][k].link;
            if (!validRef(next, link)) {
                char what[64];
                std::snprintf(what, sizeof what, "door %d,%d leads to no door", static_cast<int>(i), static_cast<int>(k));
                setError(error, name, what);
                return false;
            }
        }
    }
    if (!validRef(next, next.pimDoor)) {
        char what[64];
        std::snprintf(what, sizeof what, "Pim %d,%d is no door", next.pimDoor.track, next.pimDoor.door);
        setError(error, name, what);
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
    std::snprintf(name, sizeof name, "%.8s%2.2d", backdrop, i + 1);
    return Kestrum::String(name);
}
