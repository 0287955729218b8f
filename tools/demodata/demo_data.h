#pragma once
// The demo data: placeholder pictures, sounds and movies under the names the
// game shell asks for, split into what is installed and what stays on the disc.
#include <string>

namespace Demo {

struct Counts {
    int archives = 0;
    int pictures = 0;
    int sounds = 0;
    int movies = 0;
    int levelFiles = 0;
};

// Writes the archives ("data\<name>.wad") and the level data ("NAME.dat") into install and the sounds
// ("audio\<name>.wv6") and movies ("Movies\<name>.mov") into disc, which is the
// disc's data folder ("setup/game" of the disc). Folders are made as needed;
// files of the same names are replaced whole, nothing else is touched (the
// player records stay). Throws std::runtime_error naming what failed.
Counts writeDemoData(const std::string& install, const std::string& disc);

} // namespace Demo
