// The key-card import on arbitrary bytes as a Desktop file: it never crashes and
// loses nothing. A file that reads as a text database is moved into "keycards"
// with its bytes unchanged and gives its card; any other stays on the Desktop as
// it was and gives none. The saved card then reads back.
#include "engine/files/database.h"
#include "engine/files/file.h"
#include "game/key_card_file.h"
#include "game/player_profile.h"

#include <platform/headless/backend.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string readAll(const char* path)
{
    std::string text;
    std::FILE* in = std::fopen(path, "rb");
    if (in == nullptr) {
        return text;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        text.append(buffer, got);
    }
    std::fclose(in);
    return text;
}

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
    static plat::headless::Backend backend;
    static bool ready = false;
    if (!ready) {
        ::mkdir("desk", 0777);
        char here[4096];
        check(::getcwd(here, sizeof here) != nullptr, "no working folder");
        backend.desktopFolder = std::string(here) + "/desk";
        ready = true;
    }
    backend.debugOutput.clear();
    std::remove("keycards/Dispatch.zib");
    std::remove("desk/Dispatch.zib");
    std::remove("grumkins.dat");
    Ombrel::forgetPathCache();

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::FILE* out = std::fopen("desk/Dispatch.zib", "wb");
    check(out != nullptr, "cannot write the Desktop file");
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    PlayerProfile profile;
    profile.selectPlayer("Fuzz");
    const KeyCardImport got = importKeyCards(profile, desktopFolder().chars());
    const bool moved = !got.moved.empty();
    if (moved) {
        check(readAll("keycards/Dispatch.zib") == bytes, "the moved file changed");
        check(::access("desk/Dispatch.zib", F_OK) != 0, "the moved file is still on the Desktop");
        check(got.added.size() == 1, "a moved file gave no card");
    } else {
        check(readAll("desk/Dispatch.zib") == bytes, "a refused file changed");
        check(got.added.empty(), "a refused file gave a card");
    }

    // The game's own file always reads back.
    std::remove("desk/Dispatch.zib");
    Ombrel::forgetPathCache();
    check(exportKeyCard("Dispatch", desktopFolder().chars()) == KeyCardExport::written, "the card was not saved");
    check(readKeyCardFile("Dispatch", desktopFolder().chars()).ok(), "the saved card does not read");
    return 0;
}
