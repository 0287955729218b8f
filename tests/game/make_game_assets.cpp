// zib_game_test_assets FOLDER: writes the installation the game's program tests
// run in (data\cursor.wad).
#include "tests/game/game_assets.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

// Exits with 2 on a wrong argument count, 1 when a standard exception stops the work, 0 once the
// archive is written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s INSTALL-FOLDER\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path data = std::filesystem::path(argv[1]) / "data";
        // Creates missing parent folders too; a folder that already exists is no error.
        std::filesystem::create_directories(data);
        Assets::writeFile((data / "cursor.wad").string(), GameTest::cursorArchive());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
