/*
 * Reads "label=root" entries parted by ';' and gives them consecutive drive letters until the list
 * or the alphabet ends.
 */
#include "platform/drive_list.h"

namespace plat {

std::vector<Drive> parseDriveList(std::string_view list, char firstLetter)
{
    std::vector<Drive> drives;
    char letter = firstLetter;
    while (!list.empty() && letter <= 'Z') {
        const std::size_t end = list.find(';');
        const std::string_view entry = list.substr(0, end);
        list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);

        const std::size_t equals = entry.find('=');
        // A skipped entry uses up no letter: from 'C', "a=/x;bad;b=/y/" gives C with root "/x/"
        // and D with root "/y/".
        if (equals == std::string_view::npos || equals + 1 >= entry.size()) {
            continue;
        }
        Drive drive;
        drive.letter = letter++;
        drive.label = std::string(entry.substr(0, equals));
        drive.root = std::string(entry.substr(equals + 1));
        if (drive.root.back() != '/') {
            drive.root += '/';
        }
        drives.push_back(std::move(drive));
    }
    return drives;
}

} // namespace plat
