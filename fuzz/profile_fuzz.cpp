// The player records on arbitrary bytes, read as the game reads "grumkins.dat":
// the profile starts from them (a damaged file kept as a copy first), answers
// every question the scenes ask, and what it writes after a sign-in, a level, an
// imported card and a sign-out reads back. Files are kept in memory.
#include "engine/files/database.h"
#include "engine/files/file.h"
#include "fuzz/memory_files.h"
#include "game/activity_tables.h"
#include "game/player_profile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    plat::headless::Backend& backend = FuzzFiles::backend();
    for (int n = 1; n <= 9; ++n) {
        FuzzFiles::remove("grumkins" + std::to_string(n) + ".bad");
    }
    FuzzFiles::put("grumkins.dat", data, size);

    PlayerProfile profile;
    const bool damaged = !profile.loadResult().ok() || !profile.loadResult().intact();
    if (damaged && size > 0 && FuzzFiles::get("grumkins1.bad") != std::string(reinterpret_cast<const char*>(data), size)
        && profile.loadResult().status != Ombrel::LoadStatus::missing) {
        std::fprintf(stderr, "profile_fuzz: the damaged file was not kept\n");
        std::abort();
    }
    for (const Kestrum::String& card : profile.cardList()) {
        profile.maxLevel(card.chars());
        profile.currentLevel(card.chars());
        profile.keyCardsGiven(card.chars());
    }
    profile.timePlaying();
    profile.awardDue();

    const Kestrum::String current = profile.currentName();
    profile.selectPlayer(current.length() > 0 ? current.chars() : grumkinNames[0]);
    profile.incMaxLevel(activityNames[0]);
    profile.incCurrentLevel(activityNames[0]);
    profile.addKeyCard(activityNames[6]);
    profile.addTimePlaying(1000);
    profile.signOut();
    // Records that hold nothing are written as an empty file, which reads as none.
    const Ombrel::LoadResult back = PlayerProfile().loadResult();
    const bool emptyWritten = back.status == Ombrel::LoadStatus::missing && FuzzFiles::get("grumkins.dat").empty();
    if (!back.ok() && !emptyWritten) {
        std::fprintf(stderr, "profile_fuzz: the records written do not read back\n");
        std::abort();
    }
    backend.debugOutput.clear();
    backend.boxes.clear();
    return 0;
}
