#pragma once
#include "platform/registry.h"
#include "platform/user_folders.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The installation folder named by the command line's arguments: the text after
// the "-c" that begins the last argument beginning with it (the rest of the
// command line, arguments joined by blanks), cut at its last separator ('\' or
// '/'), backslashes turned into '/'. "" without such an argument, without a
// separator, when the result is not an absolute path or has a "." or ".."
// component.
std::string installationFolder(const std::vector<std::string>& arguments);

// Applies one rule to the folders of paths. The base folder is opened once
// (links on its path followed) and every name after it is looked up inside the
// folder opened before, never through a link, so nothing outside it is deleted.
void DeleteByRule(const PathTable& paths, const SaveFileRule& rule);

// The two exports' work; both return 0.
int uninstInitialize();
int uninstUnInitialize();

} // namespace ZibRemove
