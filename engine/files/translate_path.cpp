#include "engine/core/stage.h"
#include "engine/files/file.h"
#include "engine/files/path_cache.h"

#include <platform/services.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Ombrel {
namespace {

unsigned char foldCase(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

struct NoCaseHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const
    {
        std::uint64_t hash = 14695981039346656037ull;
        for (const char c : text) {
            hash = (hash ^ foldCase(c)) * 1099511628211ull;
        }
        return static_cast<std::size_t>(hash);
    }
};

struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const
    {
        return a.size() == b.size()
            && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return foldCase(x) == foldCase(y); });
    }
};

struct ExactHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// One folder's entries. Names that differ only in letter case share a slot, sorted.
struct Listing {
    bool listed = false;            // the folder could be read
    std::int64_t changed = 0;       // its change time when read
    std::unordered_map<std::string, std::vector<std::string>, NoCaseHash, NoCaseEqual> names;
};

enum class Match { Found, Missing, Unknown };

// Folder listings by the folder's Linux path as translation builds it ("" is the
// working folder, otherwise it ends in "/"), and the paths whose every component
// was found. A name that is not found has its folder read again when the folder
// changed since, so that files made by others turn up; what the engine makes
// itself is dropped from the cache at once.
class PathCache {
public:
    std::string translate(const char* path);
    void forgetAll()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        folders_.clear();
        found_.clear();
    }
    // The entry name in folder was made, renamed, replaced or removed; exists: it
    // is there now. The folder's listing takes the change instead of being read
    // again.
    void forget(std::string_view folder, std::string_view name, bool exists)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto listing = folders_.find(folder);
        if (name.empty()) {
            if (listing != folders_.end()) {
                folders_.erase(listing);
            }
            found_.clear();
            return;
        }
        if (listing != folders_.end() && listing->second.listed) {
            note(listing->second, name, exists);
        }
        // Only a path that looked that name up in the folder may now translate
        // otherwise; the others keep their translation.
        for (auto known = found_.begin(); known != found_.end();) {
            known = passesThrough(known->second, folder, name) ? found_.erase(known) : std::next(known);
        }
    }

private:
    static std::string fileSystemPath(std::string_view folder)
    {
        return folder.empty() ? std::string(".") : std::string(folder);
    }

    // False when the folder does not exist.
    static bool read(std::string_view folder, Listing& listing)
    {
        plat::FileSystem& files = plat::files();
        const std::string path = fileSystemPath(folder);
        listing.names.clear();
        const plat::FileStatus status = files.status(path);
        if (!status.exists) {
            return false;
        }
        listing.changed = status.changed;
        std::vector<std::string> entries;
        listing.listed = files.listDirectory(path, entries);
        std::sort(entries.begin(), entries.end());
        for (std::string& entry : entries) {
            const auto slot = listing.names.find(std::string_view(entry));
            if (slot != listing.names.end()) {
                slot->second.push_back(std::move(entry));
            } else {
                std::string key = entry;
                listing.names.emplace(std::move(key), std::vector<std::string>{std::move(entry)});
            }
        }
        return true;
    }

    // Whether the translation has, right after the folder, a component that is
    // the name letter case aside (every path that found the name there has).
    static bool passesThrough(std::string_view translated, std::string_view folder, std::string_view name)
    {
        if (translated.substr(0, folder.size()) != folder) {
            return false;
        }
        const std::string_view rest = translated.substr(folder.size());
        return NoCaseEqual{}(rest.substr(0, rest.find('/')), name);
    }

    // Adds the name to the listing or removes it, keeping each slot sorted.
    static void note(Listing& listing, std::string_view name, bool exists)
    {
        const auto slot = listing.names.find(name);
        if (slot == listing.names.end()) {
            if (exists) {
                listing.names.emplace(std::string(name), std::vector<std::string>{std::string(name)});
            }
            return;
        }
        std::vector<std::string>& spellings = slot->second;
        const auto at = std::lower_bound(spellings.begin(), spellings.end(), name);
        const bool held = at != spellings.end() && *at == name;
        if (exists && !held) {
            spellings.emplace(at, name);
        } else if (!exists && held) {
            spellings.erase(at);
            if (spellings.empty()) {
                listing.names.erase(slot);
            }
        }
    }

    static const std::string* match(const Listing& listing, std::string_view name)
    {
        const auto slot = listing.names.find(name);
        if (slot == listing.names.end()) {
            return nullptr;
        }
        for (const std::string& candidate : slot->second) {
            if (candidate == name) {
                return &candidate;
            }
        }
        return &slot->second.front();
    }

    Match lookup(std::string_view folder, std::string_view name, const std::string*& found)
    {
        auto entry = folders_.find(folder);
        bool exists = true;
        if (entry == folders_.end()) {
            entry = folders_.emplace(std::string(folder), Listing{}).first;
            exists = read(folder, entry->second);
        } else {
            found = match(entry->second, name);
            if (found != nullptr) {
                return Match::Found;
            }
            const plat::FileStatus now = plat::files().status(fileSystemPath(folder));
            exists = now.exists;
            if (exists && now.changed != entry->second.changed) {
                exists = read(folder, entry->second);
            }
        }
        if (!exists) {
            folders_.erase(entry);
            return Match::Missing;
        }
        if (!entry->second.listed) {
            return Match::Unknown;
        }
        found = match(entry->second, name);
        return found != nullptr ? Match::Found : Match::Missing;
    }

    std::mutex mutex_;
    std::unordered_map<std::string, Listing, ExactHash, std::equal_to<>> folders_;
    std::unordered_map<std::string, std::string, ExactHash, std::equal_to<>> found_;
};

std::string PathCache::translate(const char* path)
{
    const std::string_view in(path != nullptr ? path : "");
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto known = found_.find(in);
    if (known != found_.end()) {
        return known->second;
    }
    std::string out;
    out.reserve(in.size() + 16);
    std::size_t pos = 0;
    if (in.size() >= 2 && isLetter(in[0]) && in[1] == ':') {
        const char* folder = driveFolder(in[0]);
        if (*folder == 0) {
            folder = driveFolder(static_cast<char>(foldCase(in[0])));
        }
        if (*folder != 0) {
            out.append(folder);
            if (out.back() != '/') {
                out += '/';
            }
            pos = 2;
        }
    } else if (!in.empty() && isSeparator(in[0])) {
        out.push_back('/');
    }

    bool resolving = true;
    bool allFound = true;
    while (pos <= in.size()) {
        std::size_t end = pos;
        while (end < in.size() && !isSeparator(in[end])) {
            ++end;
        }
        const std::string_view component = in.substr(pos, end - pos);
        if (!component.empty()) {
            const std::string* found = nullptr;
            const bool plain = component == "." || component == "..";
            const Match result = resolving && !plain ? lookup(out, component, found) : Match::Unknown;
            if (result == Match::Found) {
                out += *found;
            } else {
                out += component;
                resolving = resolving && result != Match::Missing;
                allFound = allFound && plain;
            }
        }
        if (end == in.size()) {
            break;
        }
        if (!out.empty() && out.back() != '/') {
            out += '/';
        }
        pos = end + 1;
    }
    if (allFound) {
        found_.emplace(std::string(in), out);
    }
    return out;
}

PathCache& pathCache()
{
    static PathCache cache;
    return cache;
}

} // namespace

std::string translatePath(const char* path) { return pathCache().translate(path); }

void forgetPathCache() { pathCache().forgetAll(); }

void forgetListingOf(std::string_view linuxPath)
{
    while (linuxPath.size() > 1 && linuxPath.back() == '/') {
        linuxPath.remove_suffix(1);
    }
    const bool exists = plat::files().status(std::string(linuxPath)).exists;
    const std::size_t slash = linuxPath.rfind('/');
    if (slash == std::string_view::npos) {
        pathCache().forget(std::string_view(), linuxPath, exists);
    } else {
        pathCache().forget(linuxPath.substr(0, slash + 1), linuxPath.substr(slash + 1), exists);
    }
}

} // namespace Ombrel
