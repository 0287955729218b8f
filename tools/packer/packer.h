#pragma once
#include "tools/assetwriters/asset_writers.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace Packer {

enum class AlphaMode { automatic, none, flag, alf };

struct Options {
    std::string output = ".";
    int bits = 32;
    Assets::Coding coding = Assets::Coding::automatic;
    bool codingGiven = false;
    AlphaMode alpha = AlphaMode::automatic;
    int x = 0;
    int y = 0;
    int depth = 0;
    std::string name;
    std::string palette;
    std::vector<std::string> inputs;
};

// One finished record and the file name it has (name with extension).
struct Record {
    std::string fileName;
    Assets::Bytes bytes;
};

// The records of one PNG under these options: the picture, and its palette
// and alpha map when it has them. Throws std::runtime_error naming the file.
std::vector<Record> convertPng(const std::string& path, const Options& options);

// The packer's command line: the exit status, messages on out and err.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

extern const char* const usage;

} // namespace Packer
