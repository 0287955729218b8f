#include "uninstall/zib_remove.h"

#include "platform/services.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace ZibRemove {
namespace {

// "Удалить файлы сохранений?", "Файлы сохранений удалены", "Удаление игры" in code page 1251.
constexpr std::string_view askText = "\xD3\xE4\xE0\xEB\xE8\xF2\xFC \xF4\xE0\xE9\xEB\xFB "
                                     "\xF1\xEE\xF5\xF0\xE0\xED\xE5\xED\xE8\xE9?";
constexpr std::string_view doneText = "\xD4\xE0\xE9\xEB\xFB \xF1\xEE\xF5\xF0\xE0\xED\xE5\xED\xE8\xE9 "
                                      "\xF3\xE4\xE0\xEB\xE5\xED\xFB";
constexpr std::string_view caption = "\xD3\xE4\xE0\xEB\xE5\xED\xE8\xE5 \xE8\xE3\xF0\xFB";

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

std::string installationFolder(const std::vector<std::string>& arguments)
{
    // The last argument that begins with "-c"; a "-c" inside a path is no option.
    std::size_t option = arguments.size();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i].rfind("-c", 0) == 0) {
            option = i;
        }
    }
    if (option == arguments.size()) {
        return {};
    }
    // The rest of the command line as it stands: no blanks or quotes removed.
    std::string text = arguments[option].substr(2);
    for (std::size_t i = option + 1; i < arguments.size(); ++i) {
        text += ' ';
        text += arguments[i];
    }
    const std::size_t separator = text.find_last_of("\\/");
    if (separator == std::string::npos) {
        return {};
    }
    std::string folder = text.substr(0, separator);
    for (char& c : folder) {
        if (c == '\\') {
            c = '/';
        }
    }
    // A relative folder would depend on the uninstaller's working folder; one with
    // "." or ".." components may name another folder than it seems to.
    if (folder.empty() || folder.front() != '/') {
        return {};
    }
    for (std::size_t start = 1; start <= folder.size();) {
        const std::size_t end = std::min(folder.find('/', start), folder.size());
        const std::string_view component(folder.data() + start, end - start);
        if (component == "." || component == "..") {
            return {};
        }
        start = end + 1;
    }
    return folder;
}

namespace {

// Applies a rule inside the open base folder: every name is looked up in the
// folder opened before it, so nothing outside the base is reached.
void deleteInFolder(plat::OpenFolder& base, const SaveFileRule& rule)
{
    std::unique_ptr<plat::OpenFolder> opened;
    plat::OpenFolder* folder = &base;
    const std::string_view subFolder = rule.subFolder;
    // The sub-folder, component by component; a link on the way ends the rule.
    for (std::size_t start = 0; start < subFolder.size();) {
        const std::size_t end = std::min(subFolder.find_first_of("\\/", start), subFolder.size());
        if (end > start) {
            opened = folder->openFolder(subFolder.substr(start, end - start));
            if (opened == nullptr) {
                return;
            }
            folder = opened.get();
        }
        start = end + 1;
    }
    std::vector<plat::FolderEntry> entries;
    if (!folder->findEntries(rule.pattern, entries)) {
        return;
    }
    for (const plat::FolderEntry& entry : entries) {
        if (!plainName(entry.name)) {
            continue;
        }
        if ((rule.flags & 1) == 0) {
            // A link is removed itself, never what it points to.
            if (!entry.directory) {
                folder->removeFile(entry.name);
            }
            continue;
        }
        if (!entry.directory) {
            continue;
        }
        if ((rule.flags & 2) != 0) {
            if (std::unique_ptr<plat::OpenFolder> matched = folder->openFolder(entry.name)) {
                deleteInFolder(*matched, SaveFileRule{rule.base, 0, "", "*.*"});
            }
        }
        folder->removeDirectory(entry.name);
    }
}

} // namespace

void DeleteByRule(const PathTable& paths, const SaveFileRule& rule)
{
    const std::string& base = paths[rule.base < paths.size() ? rule.base : 0];
    if (base.empty()) {
        return;
    }
    // The base is resolved once; everything after is relative to the open folder.
    if (std::unique_ptr<plat::OpenFolder> folder = plat::files().openFolder(base)) {
        deleteInFolder(*folder, rule);
    }
}

int uninstInitialize()
{
    if (plat::dialogs().messageBox(askText, caption, plat::Buttons::YesNo, plat::BoxIcon::None, false)
        != plat::Answer::Yes) {
        return 0;
    }
    PathTable paths;
    paths[0] = installationFolder(plat::process().arguments());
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
