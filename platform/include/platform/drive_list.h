#pragma once
#include "platform/drives.h"

#include <string_view>
#include <vector>

namespace plat {

// Parses a list of folders that stand for discs, "LABEL=FOLDER;LABEL=FOLDER".
// Entries without '=' or with an empty folder are skipped. Each folder gets a
// trailing '/'. Letters are given from firstLetter on.
std::vector<Drive> parseDriveList(std::string_view list, char firstLetter = 'D');

} // namespace plat
