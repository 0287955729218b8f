// Writes the seed corpus of the key-card fuzz target (fuzz/corpus/keycard): the
// file the game saves for each activity, made by the game's own writer, and a few
// damaged forms of it.
#include "game/activity_tables.h"
#include "game/key_card_file.h"

#include <platform/headless/backend.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path target = fs::absolute(argv[1]);
    fs::create_directories(target);
    plat::headless::Backend backend;
    // The process id in the name keeps runs going on at the same time out of each other's exports.
    const fs::path work = fs::temp_directory_path() / ("zib-keycard-seeds-" + std::to_string(::getpid()));
    fs::create_directories(work);
    backend.desktopFolder = work.string();
    for (const char* activity : {"LunchRoom", "Dispatch"}) {
        if (exportKeyCard(activity, backend.desktopFolder.c_str()) != KeyCardExport::written) {
            std::fprintf(stderr, "cannot write the %s card\n", activity);
            return 1;
        }
    }
    // Binary mode, here and in write, passes the line ends through byte for byte.
    auto read = [&](const char* name) {
        std::ifstream in(work / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::string card = read("Dispatch.zib");
    auto write = [&](const char* name, const std::string& bytes) {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file.
        std::ofstream(target / name, std::ios::binary) << bytes;
    };
    write("dispatch.zib", card);
    write("lunchroom.zib", read("LunchRoom.zib"));
    // The cut falls just before the first closing bracket, so the section header stays open.
    write("unclosed_topic.zib", card.substr(0, card.find(']')));
    // The rest of the card after its first line goes behind a new header, with two tabs put before
    // the first line kept.
    write("over_nested.zib", "[Cards]\r\n\t\t" + card.substr(card.find('\n') + 1));
    write("cut_short.zib", card.substr(0, card.size() / 2));
    fs::remove_all(work);
    return 0;
}
