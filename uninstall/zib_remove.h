#pragma once
#include "platform/registry.h"
#include "platform/user_folders.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The uninstall clean-up: deletes the saved player files on request and removes the
// game's registry keys that the uninstaller left empty. Everything goes through the
// installed platform services; every failure is silent.
namespace ZibRemove {

// [0] the installation folder, [1..6] the special folders of SpecialFolderList.
using PathTable = std::array<std::string, 7>;

struct SaveFileRule {
    std::uint8_t base;      // entry of PathTable; 7 or more means entry 0
    std::uint8_t flags;     // bit 0 folder mode, bit 1 also the files in each matched folder
    const char* subFolder;  // "" for the base itself; null ends the table
    const char* pattern;    // Windows wildcards
};

struct KeyEntry {
    plat::RegistryRoot root;
    const char* path;       // null ends the table
};

extern const plat::SpecialFolder SpecialFolderList[6];
extern const SaveFileRule SaveFileRules[];
extern const KeyEntry EmptyKeyList[];

// The installation folder named by a command line: the text after the last "-c",
// cut at its last separator ('\' or '/'), backslashes turned into '/'. "" without a
// "-c", without a separator, or when the result is not an absolute path.
std::string installationFolder(std::string_view commandLine);

// Applies one rule to the folders of paths.
void DeleteByRule(const PathTable& paths, const SaveFileRule& rule);

// The two exports' work; both return 0.
int uninstInitialize();
int uninstUnInitialize();

} // namespace ZibRemove
