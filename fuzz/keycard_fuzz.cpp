// The key-card import on arbitrary bytes as a Desktop file: it never crashes and
// loses nothing. A file that reads as a text database is moved into "keycards"
// with its bytes unchanged and gives its card; any other stays on the Desktop as
// it was and gives none. A saved card reads back. The first byte picks the
// activity whose file the rest is, and only that activity's card is imported (the
// step the import of all ten repeats). Files are kept in memory.
#include "engine/files/database.h"
#include "engine/files/file.h"
#include "fuzz/memory_files.h"
#include "game/activity_tables.h"
#include "game/key_card_file.h"
#include "game/player_profile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "keycard_fuzz: %s\n", what);
        std::abort();
    }
}

// Whether the signed-in player holds the card.
bool holds(PlayerProfile& profile, const std::string& activity)
{
    for (const Kestrum::String& card : profile.cardList()) {
        if (activity == card.chars()) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    plat::headless::Backend& backend = FuzzFiles::backend();
    static const bool ready = [&] {
        plat::files().makeDirectory("desk");
        backend.desktopFolder = plat::files().workingDirectory() + "/desk";
        return true;
    }();
    (void)ready;
    const int activity = size > 0 ? data[0] % activityCount : activityIndex("Dispatch");
    const std::string name = activityNames[activity];
    const std::string bytes = size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string();
    const std::string onDesktop = "desk/" + name + "." + keyCardExtension;
    const std::string kept = std::string(keyCardFolder) + "/" + name + "." + keyCardExtension;
    FuzzFiles::put(onDesktop, bytes.data(), bytes.size());

    // The records of a signed-in player, made once and put back for every input.
    static const std::string signedIn = [] {
        PlayerProfile first;
        first.selectPlayer("Fuzz");
        const std::string records = FuzzFiles::get("grumkins.dat");
        Ombrel::Database::open("grumkins", "dat")->clear();
        return records;
    }();
    FuzzFiles::put("grumkins.dat", signedIn.data(), signedIn.size());
    PlayerProfile profile;
    check(profile.currentName().compare("Fuzz") == 0, "the player is not signed in");
    const bool held = holds(profile, name);
    const KeyCardImport got = importKeyCard(profile, desktopFolder().chars(), activity);
    const bool moved = !got.moved.empty();
    if (moved) {
        check(FuzzFiles::get(kept) == bytes, "the moved file changed");
        check(!FuzzFiles::exists(onDesktop), "the moved file is still on the Desktop");
        check(holds(profile, name) && got.added.size() == (held ? 0u : 1u), "a moved file gave no card");
    } else {
        check(FuzzFiles::get(onDesktop) == bytes, "a refused file changed");
        check(got.added.empty() && holds(profile, name) == held, "a refused file gave a card");
    }

    // The game's own file reads back; what an import leaves does not depend on
    // the bytes, so once is enough.
    static const bool exported = [] {
        FuzzFiles::remove("desk/Dispatch.zib");
        check(exportKeyCard("Dispatch", desktopFolder().chars()) == KeyCardExport::written, "the card was not saved");
        check(readKeyCardFile("Dispatch", desktopFolder().chars()).ok(), "the saved card does not read");
        Ombrel::Database::open("Dispatch", keyCardExtension)->clear();
        FuzzFiles::remove("desk/Dispatch.zib");
        return true;
    }();
    (void)exported;

    // Nothing an input built outlives it: libFuzzer runs an input that leaves more
    // allocated than it found a second time to look for a leak.
    Ombrel::Database::open(name.c_str(), keyCardExtension)->clear();
    Ombrel::Database::open("grumkins", "dat")->clear();
    FuzzFiles::remove(kept);
    FuzzFiles::remove(onDesktop);
    FuzzFiles::remove("grumkins.dat");
    backend.debugOutput.clear();
    return 0;
}
