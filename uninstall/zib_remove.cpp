#include "uninstall/zib_remove.h"

#include "platform/services.h"

#include <vector>

namespace ZibRemove {
namespace {

// "Удалить файлы сохранений?", "Файлы сохранений удалены", "Удаление игры" in code page 1251.
constexpr std::string_view askText = "\xD3\xE4\xE0\xEB\xE8\xF2\xFC \xF4\xE0\xE9\xEB\xFB "
                                     "\xF1\xEE\xF5\xF0\xE0\xED\xE5\xED\xE8\xE9?";
constexpr std::string_view doneText = "\xD4\xE0\xE9\xEB\xFB \xF1\xEE\xF5\xF0\xE0\xED\xE5\xED\xE8\xE9 "
                                      "\xF3\xE4\xE0\xEB\xE5\xED\xFB";
constexpr std::string_view caption = "\xD3\xE4\xE0\xEB\xE5\xED\xE8\xE5 \xE8\xE3\xF0\xFB";

// Adds a separator unless the text already ends with one.
std::string joined(const std::string& folder, std::string_view name)
{
    if (folder.empty() || folder.back() == '/') {
        return folder + std::string(name);
    }
    return folder + "/" + std::string(name);
}

// A name from a listing that names an entry of the listed folder and nothing else.
bool plainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

} // namespace

const plat::SpecialFolder SpecialFolderList[6] = {
    plat::SpecialFolder::Windows,       plat::SpecialFolder::System,        plat::SpecialFolder::Personal,
    plat::SpecialFolder::AppData,       plat::SpecialFolder::CommonAppData, plat::SpecialFolder::CommonDocuments,
};

const SaveFileRule SaveFileRules[] = {
    {0, 0, "keycards", "*.*"},
    {0, 0, "", "grumkins.dat"},
    // The copies the player records keep of a damaged records file.
    {0, 0, "", "grumkins1.bad"},
    {0, 0, "", "grumkins2.bad"},
    {0, 0, "", "grumkins3.bad"},
    {0, 0, "", "grumkins4.bad"},
    {0, 0, "", "grumkins5.bad"},
    {0, 0, "", "grumkins6.bad"},
    {0, 0, "", "grumkins7.bad"},
    {0, 0, "", "grumkins8.bad"},
    {0, 0, "", "grumkins9.bad"},
    {0, 0, nullptr, nullptr},
};

using plat::RegistryRoot;

// Deeper keys before their parents, so that a parent emptied by the removal of its
// last sub-key goes in the same pass.
const KeyEntry EmptyKeyList[] = {
    {RegistryRoot::CurrentUser, "SOFTWARE\\Quenmarl Interactive\\Varlow_GrumkinsAC_Rus"},
    {RegistryRoot::CurrentUser, "SOFTWARE\\Quenmarl Interactive"},
    {RegistryRoot::LocalMachine, "SOFTWARE\\Classes\\zibDureduvuRoKeyCard\\shell\\open\\command"},
    {RegistryRoot::LocalMachine, "SOFTWARE\\Classes\\zibDureduvuRoKeyCard\\shell\\open"},
    {RegistryRoot::LocalMachine, "SOFTWARE\\Classes\\zibDureduvuRoKeyCard\\shell"},
    {RegistryRoot::LocalMachine, "SOFTWARE\\Classes\\zibDureduvuRoKeyCard\\DefaultIcon"},
    {RegistryRoot::LocalMachine, "SOFTWARE\\Classes\\zibDureduvuRoKeyCard"},
    {RegistryRoot::LocalMachine, "SOFTWARE\\Classes\\Applications\\zib.exe\\shell\\open\\command"},
    {RegistryRoot::LocalMachine, "SOFTWARE\\Classes\\Applications\\zib.exe\\shell\\open"},
    {RegistryRoot::LocalMachine, "SOFTWARE\\Classes\\Applications\\zib.exe\\shell"},
    {RegistryRoot::LocalMachine, "SOFTWARE\\Classes\\Applications\\zib.exe"},
    {RegistryRoot::ClassesRoot, "zibDureduvuRoKeyCard\\shell\\open\\command"},
    {RegistryRoot::ClassesRoot, "zibDureduvuRoKeyCard\\shell\\open"},
    {RegistryRoot::ClassesRoot, "zibDureduvuRoKeyCard\\shell"},
    {RegistryRoot::ClassesRoot, "zibDureduvuRoKeyCard\\DefaultIcon"},
    {RegistryRoot::ClassesRoot, "zibDureduvuRoKeyCard"},
    {RegistryRoot::ClassesRoot, "Applications\\ZIb.exe\\shell\\open\\command"},
    {RegistryRoot::ClassesRoot, "Applications\\ZIb.exe\\shell\\open"},
    {RegistryRoot::ClassesRoot, "Applications\\ZIb.exe\\shell"},
    {RegistryRoot::ClassesRoot, "Applications\\ZIb.exe"},
    {RegistryRoot::ClassesRoot, ".zib"},
    {RegistryRoot::ClassesRoot, nullptr},
};

std::string installationFolder(std::string_view commandLine)
{
    const std::size_t option = commandLine.rfind("-c");
    if (option == std::string_view::npos) {
        return {};
    }
    // The text after the option as it stands: no blanks or quotes removed.
    std::string_view text = commandLine.substr(option + 2);
    const std::size_t separator = text.find_last_of("\\/");
    if (separator == std::string_view::npos) {
        return {};
    }
    std::string folder(text.substr(0, separator));
    for (char& c : folder) {
        if (c == '\\') {
            c = '/';
        }
    }
    // A relative folder would depend on the uninstaller's working folder.
    if (folder.empty() || folder.front() != '/') {
        return {};
    }
    return folder;
}

void DeleteByRule(const PathTable& paths, const SaveFileRule& rule)
{
    const std::string& base = paths[rule.base < paths.size() ? rule.base : 0];
    if (base.empty()) {
        return;
    }
    const std::string_view subFolder = rule.subFolder;
    const std::string folder = subFolder.empty() ? base : joined(base, subFolder);
    plat::FileSystem& files = plat::files();
    std::vector<plat::FolderEntry> entries;
    // The listing refuses a folder that is a link, so nothing outside is reached.
    if (!files.findEntries(folder, rule.pattern, entries)) {
        return;
    }
    for (const plat::FolderEntry& entry : entries) {
        if (!plainName(entry.name)) {
            continue;
        }
        const std::string path = joined(folder, entry.name);
        if ((rule.flags & 1) == 0) {
            // A link is removed itself, never what it points to.
            if (!entry.directory) {
                files.removeFile(path);
            }
            continue;
        }
        if (!entry.directory) {
            continue;
        }
        if ((rule.flags & 2) != 0) {
            const std::string childFolder = subFolder.empty() ? entry.name : joined(std::string(subFolder), entry.name);
            const SaveFileRule child{rule.base, 0, childFolder.c_str(), "*.*"};
            DeleteByRule(paths, child);
        }
        files.removeDirectory(path);
    }
}

int uninstInitialize()
{
    if (plat::dialogs().messageBox(askText, caption, plat::Buttons::YesNo, plat::BoxIcon::None, false)
        != plat::Answer::Yes) {
        return 0;
    }
    // The command line as the program's arguments joined by blanks.
    std::string commandLine;
    for (const std::string& argument : plat::process().arguments()) {
        if (!commandLine.empty()) {
            commandLine += ' ';
        }
        commandLine += argument;
    }
    PathTable paths;
    paths[0] = installationFolder(commandLine);
    if (paths[0].empty()) {
        return 0;
    }
    for (std::size_t i = 0; i < std::size(SpecialFolderList); ++i) {
        paths[i + 1] = plat::userFolders().specialFolder(SpecialFolderList[i]);
    }
    for (const SaveFileRule* rule = SaveFileRules; rule->subFolder != nullptr; ++rule) {
        DeleteByRule(paths, *rule);
    }
    plat::dialogs().messageBox(doneText, caption, plat::Buttons::Ok, plat::BoxIcon::None, false);
    return 0;
}

int uninstUnInitialize()
{
    plat::Registry& registry = plat::registry();
    for (const KeyEntry* entry = EmptyKeyList; entry->path != nullptr; ++entry) {
        const std::string_view path = entry->path;
        plat::RegistryKeyCounts counts;
        if (!registry.openKey(entry->root, path) || !registry.countEntries(entry->root, path, counts)
            || counts.subKeys != 0 || counts.values != 0) {
            continue;
        }
        const std::size_t slash = path.rfind('\\');
        const std::string_view parent = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
        const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (registry.openKey(entry->root, parent)) {
            registry.deleteKey(entry->root, parent, name);
        }
    }
    return 0;
}

} // namespace ZibRemove
