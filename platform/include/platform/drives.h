#pragma once
#include <string>
#include <vector>

namespace plat {

struct Drive {
    char letter = 0;        // 'D', 'E', ...
    std::string label;      // volume label, as stored on the disc
    std::string root;       // folder of the drive's root, ending in '/'
};

// The CD-ROM drives with a disc in them. Each call scans afresh.
class DriveTable {
public:
    virtual ~DriveTable() = default;
    virtual std::vector<Drive> opticalDrives() = 0;
};

} // namespace plat
