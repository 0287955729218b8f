// The key-card import on arbitrary bytes as a Desktop file: it never crashes and
// loses nothing. A file that reads as a text database is moved into "keycards"
// with its bytes unchanged and gives its card; any other stays on the Desktop as
// it was and gives none. A saved card reads back. Files are kept in memory.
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
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    FuzzFiles::put("desk/Dispatch.zib", data, size);

    PlayerProfile profile;
    profile.selectPlayer("Fuzz");
    const KeyCardImport got = importKeyCards(profile, desktopFolder().chars());
    const bool moved = !got.moved.empty();
    if (moved) {
        check(FuzzFiles::get("keycards/Dispatch.zib") == bytes, "the moved file changed");
        check(!FuzzFiles::exists("desk/Dispatch.zib"), "the moved file is still on the Desktop");
        check(got.added.size() == 1, "a moved file gave no card");
    } else {
        check(FuzzFiles::get("desk/Dispatch.zib") == bytes, "a refused file changed");
        check(got.added.empty(), "a refused file gave a card");
    }

    // The game's own file reads back; what an import leaves does not depend on
    // the bytes, so once is enough.
    static const bool exported = [] {
        FuzzFiles::remove("desk/Dispatch.zib");
        check(exportKeyCard("Dispatch", desktopFolder().chars()) == KeyCardExport::written, "the card was not saved");
        check(readKeyCardFile("Dispatch", desktopFolder().chars()).ok(), "the saved card does not read");
        return true;
    }();
    (void)exported;

    // Nothing an input built outlives it: libFuzzer runs an input that leaves more
    // allocated than it found a second time to look for a leak.
    for (const char* activity : activityNames) {
        Ombrel::Database::open(activity, keyCardExtension)->clear();
    }
    Ombrel::Database::open("grumkins", "dat")->clear();
    FuzzFiles::remove("keycards/Dispatch.zib");
    FuzzFiles::remove("desk/Dispatch.zib");
    FuzzFiles::remove("grumkins.dat");
    backend.debugOutput.clear();
    return 0;
}
