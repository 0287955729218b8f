// The player records on arbitrary bytes, read as the game reads "grumkins.dat":
// the profile starts from them (a damaged file kept as a copy first) and answers
// every question the scenes ask. The first byte picks what happens next: one
// change (a sign-in, a level, a level played, an imported card, play time, the
// award check or a sign-out) or all of them in turn; whatever is written then
// reads back. One change per input keeps each run cheap; over a run every change
// meets every file. The remaining bytes are the file. Files are kept in memory.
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

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "profile_fuzz: %s\n", what);
    std::abort();
}

enum Change : std::uint8_t { signIn, level, levelPlayed, card, playTime, award, signOut, all, changeCount };

// Signs in the player the records name, or the first player when they name none.
void signInCurrent(PlayerProfile& profile)
{
    const Kestrum::String current = profile.currentName();
    profile.selectPlayer(current.length() > 0 ? current.chars() : grumkinNames[0]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    plat::headless::Backend& backend = FuzzFiles::backend();
    const auto change = static_cast<Change>(size > 0 ? data[0] % changeCount : all);
    const std::string file = size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string();
    FuzzFiles::put("grumkins.dat", file.data(), file.size());

    PlayerProfile profile;
    const bool damaged = !profile.loadResult().ok() || !profile.loadResult().intact();
    if (damaged && !file.empty() && FuzzFiles::get("grumkins1.bad") != file
        && profile.loadResult().status != Ombrel::LoadStatus::missing) {
        fail("the damaged file was not kept");
    }
    for (const Kestrum::String& name : profile.cardList()) {
        profile.maxLevel(name.chars());
        profile.currentLevel(name.chars());
        profile.keyCardsGiven(name.chars());
    }
    profile.timePlaying();

    switch (change) {
    case signIn: signInCurrent(profile); break;
    case level: profile.incMaxLevel(activityNames[0]); break;
    case levelPlayed: profile.incCurrentLevel(activityNames[0]); break;
    case card: profile.addKeyCard(activityNames[6]); break;
    case playTime: profile.addTimePlaying(1000); break;
    case award: profile.awardDue(); break;
    case signOut: profile.signOut(); break;
    default:
        profile.awardDue();
        signInCurrent(profile);
        profile.incMaxLevel(activityNames[0]);
        profile.incCurrentLevel(activityNames[0]);
        profile.addKeyCard(activityNames[6]);
        profile.addTimePlaying(1000);
        profile.signOut();
        break;
    }
    // What a change wrote reads back; a file no change touched is as it came.
    // Records that hold nothing are written as an empty file, which reads as none.
    const std::string written = FuzzFiles::get("grumkins.dat");
    if (written != file) {
        const Ombrel::LoadResult back = PlayerProfile().loadResult();
        const bool emptyWritten = back.status == Ombrel::LoadStatus::missing && written.empty();
        if (!back.ok() && !emptyWritten) {
            fail("the records written do not read back");
        }
    }
    // Nothing an input built outlives it: libFuzzer runs an input that leaves more
    // allocated than it found a second time to look for a leak.
    Ombrel::Database::open("grumkins", "dat")->clear();
    // Copies are made in the first free place, so they are numbered from 1 on.
    for (int n = 1; n <= 9 && FuzzFiles::exists("grumkins" + std::to_string(n) + ".bad"); ++n) {
        FuzzFiles::remove("grumkins" + std::to_string(n) + ".bad");
    }
    backend.debugOutput.clear();
    backend.boxes.clear();
    return 0;
}
