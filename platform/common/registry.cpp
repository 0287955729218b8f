#include "platform/registry.h"

#include "platform/file_system.h"
#include "platform/services.h"

#include <vector>

namespace plat {
namespace {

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

constexpr struct {
    RegistryRoot root;
    std::string_view name;
} rootNames[] = {
    {RegistryRoot::ClassesRoot, "HKEY_CLASSES_ROOT"},
    {RegistryRoot::CurrentUser, "HKEY_CURRENT_USER"},
    {RegistryRoot::LocalMachine, "HKEY_LOCAL_MACHINE"},
};

// '%', '=', ']' and line breaks become "%" and two upper-case hex digits.
void escapeInto(std::string& out, std::string_view text)
{
    constexpr char hex[] = "0123456789ABCDEF";
    for (const char c : text) {
        if (c == '%' || c == '=' || c == ']' || c == '\n' || c == '\r') {
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
}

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
// bad escape. stopped tells whether the stop was found.
bool unescape(std::string_view& text, char stop, std::string& out, bool& stopped)
{
    out.clear();
    stopped = false;
    while (!text.empty()) {
        const char c = text.front();
        text.remove_prefix(1);
        if (c == stop) {
            stopped = true;
            return true;
        }
        if (c != '%') {
            out += c;
            continue;
        }
        if (text.size() < 2 || hexDigit(text[0]) < 0 || hexDigit(text[1]) < 0) {
            return false;
        }
        out += static_cast<char>(hexDigit(text[0]) * 16 + hexDigit(text[1]));
        text.remove_prefix(2);
    }
    return true;
}

} // namespace

struct MemoryRegistry::Key {
    std::string name;   // as created
    std::map<std::string, std::unique_ptr<Key>> subKeys;            // by folded name
    std::map<std::string, std::pair<std::string, std::string>> values;  // folded name -> (name, data)
};

MemoryRegistry::MemoryRegistry() = default;
MemoryRegistry::~MemoryRegistry() = default;

void MemoryRegistry::clear() { roots_.clear(); }

MemoryRegistry::Key* MemoryRegistry::find(RegistryRoot root, std::string_view path) const
{
    std::vector<std::string_view> names;
    const auto top = roots_.find(root);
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
    if (!splitPath(path, names) || names.size() > maxKeyDepth) {
        return nullptr;
    }
    std::unique_ptr<Key>& top = roots_[root];
    if (!top) {
        top = std::make_unique<Key>();
    }
    Key* key = top.get();
    for (const std::string_view name : names) {
        std::unique_ptr<Key>& sub = key->subKeys[folded(name)];
        if (!sub) {
            sub = std::make_unique<Key>();
            sub->name = std::string(name);
        }
        key = sub.get();
    }
    return key;
}

bool MemoryRegistry::openKey(RegistryRoot root, std::string_view path) { return find(root, path) != nullptr; }

bool MemoryRegistry::countEntries(RegistryRoot root, std::string_view path, RegistryKeyCounts& counts)
{
    const Key* key = find(root, path);
    if (key == nullptr) {
        return false;
    }
    counts.subKeys = static_cast<std::uint32_t>(key->subKeys.size());
    counts.values = static_cast<std::uint32_t>(key->values.size());
    return true;
}

bool MemoryRegistry::deleteKey(RegistryRoot root, std::string_view parent, std::string_view name)
{
    Key* key = find(root, parent);
    if (key == nullptr || name.empty() || name.find('\\') != std::string_view::npos) {
        return false;
    }
    const auto sub = key->subKeys.find(folded(name));
    if (sub == key->subKeys.end() || !sub->second->subKeys.empty()) {
        return false;
    }
    key->subKeys.erase(sub);
    return changed();
}

bool MemoryRegistry::createKey(RegistryRoot root, std::string_view path)
{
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
    key->values[folded(name)] = {std::string(name), std::string(data)};
    return changed();
}

std::string MemoryRegistry::text() const
{
    std::string out;
    // Depth first, parents before their sub-keys, each key with its full path.
    // path is escaped already; the backslashes between its names stay as they are.
    const auto write = [&out](const auto& self, const Key& key, const std::string& path) -> void {
        out += '[';
        out += path;
        out += "]\n";
        for (const auto& [folded, value] : key.values) {
            escapeInto(out, value.first);
            out += '=';
            escapeInto(out, value.second);
            out += '\n';
        }
        for (const auto& [folded, sub] : key.subKeys) {
            std::string subPath = path + "\\";
            escapeInto(subPath, sub->name);
            self(self, *sub, subPath);
        }
    };
    for (const auto& entry : rootNames) {
        const auto top = roots_.find(entry.root);
        if (top != roots_.end()) {
            write(write, *top->second, std::string(entry.name));
        }
    }
    return out;
}

bool MemoryRegistry::parse(std::string_view text)
{
    MemoryRegistry parsed;
    Key* current = nullptr;
    RegistryRoot currentRoot = RegistryRoot::ClassesRoot;
    std::string path;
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
            if (slash != std::string::npos && below.empty()) {
                return false;
            }
            current = parsed.make(currentRoot, below);
            if (current == nullptr) {
                return false;
            }
            continue;
        }
        std::string name;
        std::string data;
        if (current == nullptr || !unescape(line, '=', name, stopped) || !stopped
            || !unescape(line, '\n', data, stopped)) {
            return false;
        }
        current->values[folded(name)] = {name, data};
    }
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
        if (!files_.status(path_).exists) {
            return;
        }
        std::string text;
        bool readable = false;
        if (FileStream* stream = files_.openRead(path_)) {
            const std::int64_t size = files_.size(stream);
            if (size >= 0) {
                text.resize(static_cast<std::size_t>(size));
                readable = files_.read(stream, text.data(), text.size()) == text.size();
            }
            files_.close(stream);
        }
        if (!readable || !parse(text)) {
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
            const std::string folder = path_.substr(0, slash);
            if (!files_.status(folder).exists) {
                files_.makeDirectory(folder);
            }
        }
        FileStream* stream = files_.openReplace(path_);
        if (stream == nullptr) {
            return false;
        }
        const std::string bytes = text();
        const bool written = files_.write(stream, bytes.data(), bytes.size()) == bytes.size();
        return files_.close(stream) && written;
    }

private:
    FileSystem& files_;
    std::string path_;
    bool writable_ = true;
};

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
    if (config.empty()) {
        const std::string home = absolute(environment("HOME"));
        if (home.empty()) {
            return {};
        }
        config = (home == "/" ? "" : home) + "/.config";
    }
    return (config == "/" ? "" : config) + "/zib/registry";
}

} // namespace plat
