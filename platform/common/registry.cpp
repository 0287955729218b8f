/*
 * Holds a registry as one tree of keys per root and turns it into text and back. Names are looked
 * up folded, while their spelling is kept for the text. There each key is a line with its full
 * path in brackets, followed by a "name=data" line for each of its values. Creating or deleting a
 * key and setting a value end in changed(), which the file-backed registry overrides to write the
 * whole text to its file. That registry reads the file once, in its constructor, through parse.
 */
#include "platform/registry.h"

#include "platform/file_system.h"
#include "platform/services.h"

#include <algorithm>
#include <vector>

namespace plat {
namespace {

// Folds ASCII letters only, whatever the locale; names that differ in the case of other letters
// stay different keys.
std::string folded(std::string_view name)
{
    std::string key(name);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return key;
}

// Keys below a root, at most, as in Windows. The text names every key by its full
// path, so a deeper chain would make it grow with the square of the depth.
constexpr std::size_t maxKeyDepth = 512;

// The names of a path; false for an empty name ("a\\b", a leading or trailing backslash).
bool splitPath(std::string_view path, std::vector<std::string_view>& names)
{
    names.clear();
    // An empty path stands for the root itself and gives no names, unlike an empty name within a
    // path.
    if (path.empty()) {
        return true;
    }
    while (true) {
        const std::size_t slash = path.find('\\');
        const std::string_view name = path.substr(0, slash);
        if (name.empty()) {
            return false;
        }
        names.push_back(name);
        if (slash == std::string_view::npos) {
            return true;
        }
        path.remove_prefix(slash + 1);
    }
}

// The order here is also the order in which text() writes the roots.
constexpr struct {
    RegistryRoot root;
    std::string_view name;
} rootNames[] = {
    {RegistryRoot::ClassesRoot, "HKEY_CLASSES_ROOT"},
    {RegistryRoot::CurrentUser, "HKEY_CURRENT_USER"},
    {RegistryRoot::LocalMachine, "HKEY_LOCAL_MACHINE"},
};

// '%' opens an escape, '=' ends a value's name, ']' ends a key's path and a line feed ends the
// line. A backslash is not escaped, as it parts the names of a path.
bool needsEscape(char c) { return c == '%' || c == '=' || c == ']' || c == '\n' || c == '\r'; }

// '%', '=', ']' and line breaks become "%" and two upper-case hex digits; the text
// between them is appended a run at a time.
void escapeInto(std::string& out, std::string_view text)
{
    constexpr char hex[] = "0123456789ABCDEF";
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (needsEscape(text[i])) {
            // In "a=b" the run "a" is appended, then "%3D" for byte 0x3D, and the "b" by the
            // append after the loop.
            const auto byte = static_cast<unsigned char>(text[i]);
            out.append(text.substr(run, i - run));
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
            run = i + 1;
        }
    }
    out.append(text.substr(run));
}

std::size_t escapedSize(std::string_view text)
{
    std::size_t size = text.size();
    for (const char c : text) {
        // An escape puts three characters in place of one. The count must agree with escapeInto,
        // as text() reserves its memory by it.
        size += needsEscape(c) ? 2 : 0;
    }
    return size;
}

// Lower-case digits give -1, so unescape takes only the form that escapeInto writes.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Undoes escapeInto up to the first stop character, leaving text after it; false on a
// bad escape. stopped tells whether the stop was found. No escape holds a stop
// character (none is a hex digit), so the field ends at the first one.
bool unescape(std::string_view& text, char stop, std::string& out, bool& stopped)
{
    out.clear();
    const std::size_t end = text.find(stop);
    stopped = end != std::string_view::npos;
    std::string_view field = text.substr(0, end);
    text = stopped ? text.substr(end + 1) : std::string_view();
    while (true) {
        const std::size_t escape = field.find('%');
        out.append(field.substr(0, escape));
        if (escape == std::string_view::npos) {
            return true;
        }
        field.remove_prefix(escape + 1);
        // A '%' needs two digits within the same field, so "%4" at its end is refused.
        if (field.size() < 2 || hexDigit(field[0]) < 0 || hexDigit(field[1]) < 0) {
            return false;
        }
        // "%3D" gives 3 * 16 + 13 = 61, which is '='. The result goes to out and is not searched
        // again, so a decoded '%' cannot begin another escape.
        out += static_cast<char>(hexDigit(field[0]) * 16 + hexDigit(field[1]));
        field.remove_prefix(2);
    }
}

} // namespace

struct MemoryRegistry::Key {
    std::string name;   // as created
    // Keys are owned through pointers and keep their address while the maps grow, which
    // makeFromLast relies on between calls. The sorting makes the text independent of the order in
    // which keys were created.
    std::map<std::string, std::unique_ptr<Key>> subKeys;            // by folded name
    std::map<std::string, std::pair<std::string, std::string>> values;  // folded name -> (name, data)
};

// Defined here, where Key is complete, because destroying the owned keys needs its full
// definition.
MemoryRegistry::MemoryRegistry() = default;
MemoryRegistry::~MemoryRegistry() = default;

// Drops the keys in memory without calling changed().
void MemoryRegistry::clear() { roots_.clear(); }

MemoryRegistry::Key* MemoryRegistry::find(RegistryRoot root, std::string_view path) const
{
    std::vector<std::string_view> names;
    const auto top = roots_.find(root);
    // A root in which nothing was made has no entry, so even its empty path is not found.
    if (top == roots_.end() || !splitPath(path, names)) {
        return nullptr;
    }
    Key* key = top->second.get();
    for (const std::string_view name : names) {
        const auto sub = key->subKeys.find(folded(name));
        if (sub == key->subKeys.end()) {
            return nullptr;
        }
        key = sub->second.get();
    }
    return key;
}

MemoryRegistry::Key* MemoryRegistry::make(RegistryRoot root, std::string_view path)
{
    std::vector<std::string_view> names;
    // Checked before roots_ is touched, so a refused path leaves no keys behind. 512 names pass,
    // 513 do not.
    if (!splitPath(path, names) || names.size() > maxKeyDepth) {
        return nullptr;
    }
    std::unique_ptr<Key>& top = roots_[root];
    if (!top) {
        top = std::make_unique<Key>();
    }
    Key* key = top.get();
    for (const std::string_view name : names) {
        key = subKey(*key, name);
    }
    return key;
}

MemoryRegistry::Key* MemoryRegistry::subKey(Key& key, std::string_view name)
{
    std::unique_ptr<Key>& sub = key.subKeys[folded(name)];
    // The spelling is taken when the key is made; a later use in other letter case finds the same
    // key and leaves its name alone.
    if (!sub) {
        sub = std::make_unique<Key>();
        sub->name = std::string(name);
    }
    return sub.get();
}

// Does the work of make, but starts from the keys that the previous path left in last: keys[0] is
// the root's and keys[i] that of the i-th name. Only the names after the shared beginning are
// looked up. The paths are compared exactly, so a difference in case merely shortens the shared
// part, and subKey still finds the same key.
MemoryRegistry::Key* MemoryRegistry::makeFromLast(RegistryRoot root, std::string_view path, LastPath& last)
{
    const auto nameEnds = [](std::string_view names, std::size_t at) {
        return at == names.size() || names[at] == '\\';
    };
    std::size_t kept = 0;   // whole names the last path began with too
    std::size_t end = 0;    // where they end in path
    if (!last.keys.empty() && last.root == root) {
        // In a text the last path is mostly where this one begins.
        end = path.starts_with(last.path)
                  ? last.path.size()
                  : static_cast<std::size_t>(
                      std::mismatch(path.begin(), path.end(), last.path.begin(), last.path.end()).first
                      - path.begin());
        // The shared characters may end inside a name: "ab" and "abc" share two, yet name
        // different keys. The end then goes back to the last backslash, or to 0. After "a\b\c",
        // the path "a\b\d" shares 4 characters and is cut back to 3, the length of "a\b".
        if (!nameEnds(path, end) || !nameEnds(last.path, end)) {
            const std::size_t slash = path.substr(0, end).rfind('\\');
            end = slash == std::string_view::npos ? 0 : slash;
        }
        if (end > 0) {
            // The names of the last path less those after end, which are fewer
            // to count in a text that goes deeper step by step.
            const std::string_view after = std::string_view(last.path).substr(end);
            // After "a\b\c" there are 4 keys, and the rest "\c" holds one backslash, so 4 - 1 - 1
            // = 2 names are kept.
            kept = last.keys.size() - 1 - static_cast<std::size_t>(std::count(after.begin(), after.end(), '\\'));
        }
    }
    std::vector<std::string_view>& names = last.names;
    names.clear();
    if (end < path.size()) {
        // After kept names comes a backslash and at least one more name.
        const std::string_view rest = path.substr(end > 0 ? end + 1 : 0);
        // splitPath takes an empty path as valid, so a backslash at the end of path, right after
        // the shared names, has to be caught here.
        if ((end > 0 && rest.empty()) || !splitPath(rest, names)) {
            return nullptr;
        }
    }
    if (kept + names.size() > maxKeyDepth) {
        return nullptr;
    }
    if (kept == 0) {
        std::unique_ptr<Key>& top = roots_[root];
        if (!top) {
            top = std::make_unique<Key>();
        }
        last.keys.assign(1, top.get());
    } else {
        // Forgets the last path's deeper keys, which stay in the tree; the extra one is the
        // root's.
        last.keys.resize(kept + 1);
    }
    for (const std::string_view name : names) {
        last.keys.push_back(subKey(*last.keys.back(), name));
    }
    names.clear();  // they point into path
    last.root = root;
    // Copied, because parse reuses the buffer that path points into for its next key line.
    last.path.assign(path);
    return last.keys.back();
}

bool MemoryRegistry::openKey(RegistryRoot root, std::string_view path) { return find(root, path) != nullptr; }

bool MemoryRegistry::countEntries(RegistryRoot root, std::string_view path, RegistryKeyCounts& counts)
{
    const Key* key = find(root, path);
    if (key == nullptr) {
        return false;
    }
    // Counts direct sub-keys and values, not those further down. A missing key leaves counts
    // untouched.
    counts.subKeys = static_cast<std::uint32_t>(key->subKeys.size());
    counts.values = static_cast<std::uint32_t>(key->values.size());
    return true;
}

bool MemoryRegistry::deleteKey(RegistryRoot root, std::string_view parent, std::string_view name)
{
    Key* key = find(root, parent);
    // The name must be a single one; an empty name would otherwise stand for no sub-key at all.
    if (key == nullptr || name.empty() || name.find('\\') != std::string_view::npos) {
        return false;
    }
    const auto sub = key->subKeys.find(folded(name));
    // A key with sub-keys is refused, while its values go with it.
    if (sub == key->subKeys.end() || !sub->second->subKeys.empty()) {
        return false;
    }
    key->subKeys.erase(sub);
    return changed();
}

bool MemoryRegistry::createKey(RegistryRoot root, std::string_view path)
{
    // A key that exists is a success without changed(), so the file-backed registry does not write
    // its file again.
    if (find(root, path) != nullptr) {
        return true;
    }
    return make(root, path) != nullptr && changed();
}

bool MemoryRegistry::setValue(RegistryRoot root, std::string_view path, std::string_view name,
                              std::string_view data)
{
    Key* key = make(root, path);
    if (key == nullptr) {
        return false;
    }
    // An existing value is replaced together with the spelling of its name. Missing keys on the
    // way were made above.
    key->values[folded(name)] = {std::string(name), std::string(data)};
    return changed();
}

std::string MemoryRegistry::text() const
{
    // The size first, so that the text is written into one allocation: a deep
    // chain of keys makes it grow with the square of the depth.
    const auto size = [](const auto& self, const Key& key, std::size_t pathSize) -> std::size_t {
        // The 3 are the brackets and the line feed: a bare "HKEY_CURRENT_USER" of 17 characters
        // takes 20.
        std::size_t total = pathSize + 3;
        for (const auto& [folded, value] : key.values) {
            // The 2 are the '=' and the line feed.
            total += escapedSize(value.first) + escapedSize(value.second) + 2;
        }
        for (const auto& [folded, sub] : key.subKeys) {
            // The 1 is the backslash before the sub-key's name.
            total += self(self, *sub, pathSize + 1 + escapedSize(sub->name));
        }
        return total;
    };
    std::size_t total = 0;
    for (const auto& entry : rootNames) {
        const auto top = roots_.find(entry.root);
        if (top != roots_.end()) {
            total += size(size, *top->second, entry.name.size());
        }
    }
    std::string out;
    out.reserve(total);
    // Depth first, parents before their sub-keys, each key with its full path.
    // path is escaped already; the backslashes between its names stay as they are.
    // One path buffer for the whole walk: a sub-key's name is added for its part
    // and taken off again.
    std::string path;
    const auto write = [&out, &path](const auto& self, const Key& key) -> void {
        out += '[';
        out += path;
        out += "]\n";
        // Values come before the sub-keys, because parse gives each value line to the key line
        // last read; after a sub-key they would land in that one.
        for (const auto& [folded, value] : key.values) {
            escapeInto(out, value.first);
            out += '=';
            escapeInto(out, value.second);
            out += '\n';
        }
        const std::size_t length = path.size();
        for (const auto& [folded, sub] : key.subKeys) {
            path += '\\';
            escapeInto(path, sub->name);
            self(self, *sub);
            path.resize(length);
        }
    };
    for (const auto& entry : rootNames) {
        const auto top = roots_.find(entry.root);
        if (top != roots_.end()) {
            path.assign(entry.name);
            write(write, *top->second);
        }
    }
    return out;
}

bool MemoryRegistry::parse(std::string_view text)
{
    // Filled apart and taken over only at the end, so a text that is refused leaves the present
    // keys as they were.
    MemoryRegistry parsed;
    Key* current = nullptr;
    RegistryRoot currentRoot = RegistryRoot::ClassesRoot;
    std::string path;
    LastPath last;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty()) {
            continue;
        }
        bool stopped = false;
        if (line.front() == '[') {
            line.remove_prefix(1);
            // The bracket must close on the same line with nothing after it.
            if (!unescape(line, ']', path, stopped) || !stopped || !line.empty()) {
                return false;
            }
            const std::size_t slash = path.find('\\');
            const std::string_view rootName = std::string_view(path).substr(0, slash);
            bool known = false;
            for (const auto& entry : rootNames) {
                if (entry.name == rootName) {
                    currentRoot = entry.root;
                    known = true;
                }
            }
            if (!known) {
                return false;
            }
            const std::string_view below =
                slash == std::string::npos ? std::string_view() : std::string_view(path).substr(slash + 1);
            // A path such as "HKEY_CURRENT_USER\" leaves an empty rest, which would otherwise pass
            // for the root itself.
            if (slash != std::string::npos && below.empty()) {
                return false;
            }
            current = parsed.makeFromLast(currentRoot, below, last);
            if (current == nullptr) {
                return false;
            }
            continue;
        }
        std::string name;
        std::string data;
        // A value needs a key line before it. The line holds no line feed, so the second unescape
        // takes everything up to its end, further '=' characters included.
        if (current == nullptr || !unescape(line, '=', name, stopped) || !stopped
            || !unescape(line, '\n', data, stopped)) {
            return false;
        }
        // When a key has the same name twice, the later line wins.
        current->values[folded(name)] = {name, data};
    }
    // changed() is not called, so loading a file does not write it back.
    roots_ = std::move(parsed.roots_);
    return true;
}

namespace {

class FileRegistry final : public MemoryRegistry {
public:
    FileRegistry(FileSystem& files, std::string path)
        : files_(files)
        , path_(std::move(path))
    {
        // A missing file means an empty registry that may be written; the file comes with the
        // first change.
        if (!files_.status(path_).exists) {
            return;
        }
        std::string text;
        bool readable = false;
        if (FileStream* stream = files_.openRead(path_)) {
            const std::int64_t size = files_.size(stream);
            if (size >= 0) {
                text.resize(static_cast<std::size_t>(size));
                // A short read counts as unreadable, since a text cut off at a line end could
                // still parse and lose keys at the next write.
                readable = files_.read(stream, text.data(), text.size()) == text.size();
            }
            files_.close(stream);
        }
        if (!readable || !parse(text)) {
            // Otherwise the next change would replace the file by a text without its old keys.
            // From here on changed() returns false.
            writable_ = false;
            if (installed()) {
                debug().output("\nRegistry file " + path_ + " cannot be read; it is left unchanged.\n");
            }
        }
    }

protected:
    bool changed() override
    {
        if (!writable_) {
            return false;
        }
        // The folders above the file, made as needed.
        for (std::size_t slash = path_.find('/', 1); slash != std::string::npos;
             slash = path_.find('/', slash + 1)) {
            // For "/a/b/registry" the search begins after the leading slash and gives "/a", then
            // "/a/b".
            const std::string folder = path_.substr(0, slash);
            if (!files_.status(folder).exists) {
                // The result is not looked at: if the folder is still missing, openReplace below
                // is what fails.
                files_.makeDirectory(folder);
            }
        }
        FileStream* stream = files_.openReplace(path_);
        if (stream == nullptr) {
            return false;
        }
        const std::string bytes = text();
        const bool written = files_.write(stream, bytes.data(), bytes.size()) == bytes.size();
        // close comes first in the condition so that it runs after a failed write too; the other
        // way round the stream would stay open.
        return files_.close(stream) && written;
    }

private:
    // Must outlive the registry, which uses it at each change.
    FileSystem& files_;
    std::string path_;
    bool writable_ = true;
};

// Gives an empty path for one that is not absolute, and drops trailing slashes but for the root's
// own: "/a//" becomes "/a".
std::string absolute(std::string path)
{
    if (path.empty() || path.front() != '/') {
        return {};
    }
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

std::unique_ptr<Registry> makeFileRegistry(FileSystem& files, std::string path)
{
    return std::make_unique<FileRegistry>(files, std::move(path));
}

std::string registryFilePath(const std::function<std::string(const char* name)>& environment)
{
    std::string config = absolute(environment("XDG_CONFIG_HOME"));
    // A relative or unset XDG_CONFIG_HOME falls back to ".config" in the home folder, and with no
    // absolute home either the result is empty. HOME = "/a/" alone gives
    // "/a/.config/zib/registry".
    if (config.empty()) {
        const std::string home = absolute(environment("HOME"));
        if (home.empty()) {
            return {};
        }
        // A home of "/" is left out, as its slash would double the one that follows.
        config = (home == "/" ? "" : home) + "/.config";
    }
    return (config == "/" ? "" : config) + "/zib/registry";
}

} // namespace plat
