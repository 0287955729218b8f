/*
 * Finds the user's desktop, documents and data folders from environment variables, the
 * user-dirs.dirs file and defaults under the home folder. The lookups receive the environment and
 * the file reader as functions; XdgUserFolders passes in getenv and readSmallFile. Paths from the
 * environment and the file go through absoluteFolder, whose empty result sends the lookup on to
 * its next source, so a relative path counts as unset. An empty final result means that no folder
 * was found.
 */
#include "platform/user_folders.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace plat {
namespace {

// Absolute, without trailing separators (the root stays "/"); "" for a relative path.
std::string absoluteFolder(std::string path)
{
    if (path.empty() || path.front() != '/') {
        return {};
    }
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Returns a view into the caller's text, which must outlive it. The carriage return is dropped
// only at the end, where a line with CRLF ending leaves it.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string readSmallFile(const std::string& path)
{
    std::string text;
    // The "e" flag closes the descriptor on exec, so that a program started meanwhile does not
    // inherit it.
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    // A file that cannot be opened reads as empty, which the parser treats like a file without
    // assignments.
    if (file == nullptr) {
        return text;
    }
    char buffer[4096];
    std::size_t got = 0;
    // user-dirs.dirs is a few hundred bytes; anything past 64 KiB is not one.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < 65536) {
        text.append(buffer, got);
    }
    std::fclose(file);
    return text;
}

class XdgUserFolders final : public UserFolders {
public:
    std::string desktopFolder() override
    {
        return xdgDesktopFolder(
            [](const char* name) {
                const char* value = std::getenv(name);
                // getenv returns null for an unset variable, and a std::string must not be built
                // from null.
                return std::string(value != nullptr ? value : "");
            },
            readSmallFile);
    }
    std::string specialFolder(SpecialFolder folder) override
    {
        return xdgSpecialFolder(
            folder,
            [](const char* name) {
                const char* value = std::getenv(name);
                return std::string(value != nullptr ? value : "");
            },
            readSmallFile);
    }
};

} // namespace

std::string desktopFromUserDirs(std::string_view text, std::string_view home)
{
    return userDirFromUserDirs(text, "XDG_DESKTOP_DIR", home);
}

// Reads shell-style assignments line by line. With key XDG_DESKTOP_DIR and home "/h", the line
// XDG_DESKTOP_DIR="$HOME/Desk/" yields the value "$HOME/Desk/", then "/h/Desk/", and at last
// "/h/Desk". Lines that do not fit the pattern are skipped and leave an earlier result standing.
std::string userDirFromUserDirs(std::string_view text, std::string_view key, std::string_view home)
{
    std::string result;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        // Moves on before the line is examined, so that each continue below still advances. A last
        // line without a newline leaves an empty view, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.substr(0, key.size()) != key) {
            continue;
        }
        line = trimmed(line.substr(key.size()));
        // Also rejects longer names that merely begin with the key: for XDG_DESKTOP_DIR2 the rest
        // starts with "2", not "=".
        if (line.empty() || line.front() != '=') {
            continue;
        }
        line = trimmed(line.substr(1));
        if (line.size() < 2 || line.front() != '"') {
            continue;
        }
        std::string value;
        bool closed = false;
        for (std::size_t i = 1; i < line.size(); ++i) {
            // A backslash makes the next character literal, so an escaped quote does not end the
            // value.
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value += line[i];
            }
        }
        if (!closed) {
            continue;
        }
        constexpr std::string_view homeVariable = "$HOME";
        // Expands $HOME only as a whole leading component: "$HOME" and "$HOME/x" match, "$HOMEX/x"
        // does not and is later dropped as relative.
        if (value.compare(0, homeVariable.size(), homeVariable) == 0
            && (value.size() == homeVariable.size() || value[homeVariable.size()] == '/')) {
            if (home.empty()) {
                continue;
            }
            value = std::string(home) + value.substr(homeVariable.size());
        }
        // The last assignment wins, as when the file is sourced by a shell.
        result = absoluteFolder(value);
    }
    return result;
}

std::string xdgDesktopFolder(const EnvironmentLookup& environment,
                             const std::function<std::string(const std::string& path)>& readFile)
{
    // The environment variable takes precedence over the file.
    std::string folder = absoluteFolder(environment("XDG_DESKTOP_DIR"));
    if (!folder.empty()) {
        return folder;
    }
    const std::string home = absoluteFolder(environment("HOME"));
    std::string config = absoluteFolder(environment("XDG_CONFIG_HOME"));
    if (config.empty() && !home.empty()) {
        config = home + "/.config";
    }
    if (!config.empty()) {
        folder = desktopFromUserDirs(readFile(config + "/user-dirs.dirs"), home);
        if (!folder.empty()) {
            return folder;
        }
    }
    // A home of "/" is handled apart to avoid "//Desktop".
    return home.empty() ? std::string() : (home == "/" ? "/Desktop" : home + "/Desktop");
}

std::string xdgSpecialFolder(SpecialFolder folder, const EnvironmentLookup& environment,
                             const std::function<std::string(const std::string& path)>& readFile)
{
    const std::string home = absoluteFolder(environment("HOME"));
    // Empty for a root home, so that appending "/Documents" gives one slash. Whether a home exists
    // at all must still be tested on home, as homeBase is empty in both cases.
    const std::string homeBase = home == "/" ? std::string() : home;
    switch (folder) {
    case SpecialFolder::Personal: {
        std::string found = absoluteFolder(environment("XDG_DOCUMENTS_DIR"));
        if (!found.empty()) {
            return found;
        }
        std::string config = absoluteFolder(environment("XDG_CONFIG_HOME"));
        if (config.empty() && !home.empty()) {
            config = homeBase + "/.config";
        }
        if (!config.empty()) {
            found = userDirFromUserDirs(readFile(config + "/user-dirs.dirs"), "XDG_DOCUMENTS_DIR", home);
            if (!found.empty()) {
                return found;
            }
        }
        return home.empty() ? std::string() : homeBase + "/Documents";
    }
    case SpecialFolder::AppData: {
        const std::string data = absoluteFolder(environment("XDG_DATA_HOME"));
        if (!data.empty()) {
            return data;
        }
        return home.empty() ? std::string() : homeBase + "/.local/share";
    }
    case SpecialFolder::CommonAppData: {
        // Takes the first absolute entry of a colon-separated list: ":rel:/opt/share/" skips the
        // empty entry and the relative one and returns "/opt/share".
        const std::string all = environment("XDG_DATA_DIRS");
        std::string_view dirs = all;
        while (!dirs.empty()) {
            const std::size_t colon = dirs.find(':');
            const std::string first = absoluteFolder(std::string(dirs.substr(0, colon)));
            if (!first.empty()) {
                return first;
            }
            dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        }
        return "/usr/local/share";
    }
    // These have no folder here and yield an empty string.
    case SpecialFolder::Windows:
    case SpecialFolder::System:
    case SpecialFolder::CommonDocuments: break;
    }
    return {};
}

std::unique_ptr<UserFolders> makeXdgUserFolders() { return std::make_unique<XdgUserFolders>(); }

} // namespace plat
