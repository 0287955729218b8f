#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

// Special folders named as Windows names them. Windows and System have no Linux
// counterpart and are always "".
enum class SpecialFolder { Windows, System, Personal, AppData, CommonAppData, CommonDocuments };

// The user's special folders.
class UserFolders {
public:
    virtual ~UserFolders() = default;
    // The current user's Desktop as an absolute Linux path without a trailing
    // separator; "" when it cannot be determined. The folder need not exist.
    virtual std::string desktopFolder() = 0;
    // A special folder in the same form; "" when there is none.
    virtual std::string specialFolder(SpecialFolder /*folder*/) { return {}; }
};

// The value of an environment variable, "" when it is not set.
using EnvironmentLookup = std::function<std::string(const char* name)>;

// The Desktop by the XDG rules: $XDG_DESKTOP_DIR, else the XDG_DESKTOP_DIR line of
// user-dirs.dirs in $XDG_CONFIG_HOME (or $HOME/.config), else $HOME/Desktop. Only
// absolute results count; "" without any. readFile gives a file's text, "" when
// it cannot be read.
std::string xdgDesktopFolder(const EnvironmentLookup& environment,
                             const std::function<std::string(const std::string& path)>& readFile);
// The value of XDG_DESKTOP_DIR in a user-dirs.dirs text: the quoted value with a
// leading "$HOME" replaced by home and the shell escapes undone; "" when absent.
std::string desktopFromUserDirs(std::string_view text, std::string_view home);

// A special folder by the XDG rules: Personal is XDG_DOCUMENTS_DIR (environment, then
// user-dirs.dirs, then $HOME/Documents), AppData $XDG_DATA_HOME (else
// $HOME/.local/share), CommonAppData the first absolute folder of $XDG_DATA_DIRS (else
// /usr/local/share); Windows, System and CommonDocuments are "".
std::string xdgSpecialFolder(SpecialFolder folder, const EnvironmentLookup& environment,
                             const std::function<std::string(const std::string& path)>& readFile);
// The value of a KEY="..." line of a user-dirs.dirs text, as desktopFromUserDirs.
std::string userDirFromUserDirs(std::string_view text, std::string_view key, std::string_view home);

// The XDG look-up on the process's environment and files, made at every call.
std::unique_ptr<UserFolders> makeXdgUserFolders();

} // namespace plat
