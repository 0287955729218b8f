#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class FileSystem;

// The three trees of the Windows registry that the system's keys live in.
enum class RegistryRoot : std::uint32_t {
    ClassesRoot = 0x80000000u,
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
};

struct RegistryKeyCounts {
    std::uint32_t subKeys = 0;
    std::uint32_t values = 0;
};

// A registry of keys (named by paths of names joined by backslashes, "" being the
// root itself) holding sub-keys and named text values. Names compare without regard
// to the case of ASCII letters, as Windows compares them.
class Registry {
public:
    virtual ~Registry() = default;
    // Whether the key exists.
    virtual bool openKey(RegistryRoot root, std::string_view path) = 0;
    // Its numbers of direct sub-keys and values; false when it does not exist.
    virtual bool countEntries(RegistryRoot root, std::string_view path, RegistryKeyCounts& counts) = 0;
    // Deletes the sub-key name of parent with its values; false when either is
    // missing, when the key has sub-keys of its own, or when the change cannot be kept.
    virtual bool deleteKey(RegistryRoot root, std::string_view parent, std::string_view name) = 0;
    // Makes the key and every missing key above it.
    virtual bool createKey(RegistryRoot root, std::string_view path) = 0;
    // Sets a value of the key, making the key when it is missing.
    virtual bool setValue(RegistryRoot root, std::string_view path, std::string_view name,
                          std::string_view data) = 0;
};

// A registry held in memory, for the headless backend and tests.
class MemoryRegistry : public Registry {
public:
    MemoryRegistry();
    ~MemoryRegistry() override;
    MemoryRegistry(const MemoryRegistry&) = delete;
    MemoryRegistry& operator=(const MemoryRegistry&) = delete;

    bool openKey(RegistryRoot root, std::string_view path) override;
    bool countEntries(RegistryRoot root, std::string_view path, RegistryKeyCounts& counts) override;
    bool deleteKey(RegistryRoot root, std::string_view parent, std::string_view name) override;
    bool createKey(RegistryRoot root, std::string_view path) override;
    bool setValue(RegistryRoot root, std::string_view path, std::string_view name,
                  std::string_view data) override;
    // Forgets every key.
    void clear();

    // The registry as text: one line "[ROOT\path]" per key, parents before their
    // sub-keys, each followed by its values as "name=data" lines. In names and data
    // '%', '=', ']' and line breaks are written as '%' and two upper-case hex digits.
    // ROOT is HKEY_CLASSES_ROOT, HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE.
    std::string text() const;
    // Replaces the keys with those of a text in that form; false (and no change) on
    // the first line that is not in it. Keys lie at most 512 levels below their root,
    // as in Windows: a deeper one is neither made nor read.
    bool parse(std::string_view text);

protected:
    // Called after each change; false undoes nothing but reports the change as failed.
    virtual bool changed() { return true; }

private:
    struct Key;
    std::map<RegistryRoot, std::unique_ptr<Key>> roots_;
    // The keys along the path of the last header a parse read, its root's key first.
    struct LastPath {
        RegistryRoot root = RegistryRoot::ClassesRoot;
        std::string path;
        std::vector<Key*> keys;
        std::vector<std::string_view> names;   // scratch for a path's new names
    };
    Key* find(RegistryRoot root, std::string_view path) const;
    Key* make(RegistryRoot root, std::string_view path);
    // make, starting from the keys of the last path where this one begins as it
    // does: a text names each key by its whole path, so each header adds a name.
    Key* makeFromLast(RegistryRoot root, std::string_view path, LastPath& last);
    static Key* subKey(Key& key, std::string_view name);
};

// The registry kept in a text file in MemoryRegistry's form, read at construction and
// rewritten whole after every change through FileSystem::openReplace (temporary file,
// flush, rename), so that a failed write leaves the old file. A missing file is an
// empty registry; a file that cannot be read or parsed leaves the registry empty and
// refuses every change, so that its keys are never lost.
std::unique_ptr<Registry> makeFileRegistry(FileSystem& files, std::string path);

// The registry file: $XDG_CONFIG_HOME/zib/registry, else $HOME/.config/zib/registry;
// "" when neither is an absolute path.
std::string registryFilePath(const std::function<std::string(const char* name)>& environment);

} // namespace plat
