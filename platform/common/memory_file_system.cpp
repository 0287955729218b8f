/*
 * Keeps a whole file system in one sorted map from absolute path to entry, so a folder's contents
 * are found among the keys that begin with its path. Paths are brought to their absolute form
 * before the map is searched or changed. Streams hold bytes of their own: a reader gets a copy
 * when it opens, and a replacement reaches the map only in close. Failures in the file system's
 * methods record an errno code. Open folders keep a reference to the file system and go back to it
 * by path, so it must outlive them.
 */
#include "platform/file_system.h"

#include "platform/services.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

namespace plat {
namespace {

void recordError(int code) { debug().setLastError(static_cast<std::uint32_t>(code)); }

// A file or a folder.
struct Entry {
    bool directory = false;
    // Stays empty for a folder, so status reports size 0 for it.
    std::string bytes;
    std::int64_t changed = 0;   // for folders: when an entry last came or went
};

// An open file: a copy of the bytes read, or the bytes of a replacement.
struct MemoryStream {
    std::string bytes;
    // May lie past the end of bytes after a seek: read then gives nothing, and write fills the gap
    // with zeros.
    std::size_t position = 0;
    // Set by openReplace alone; it tells close to store bytes under target.
    bool replacing = false;
    std::string target;
};

// Handles given out here are really MemoryStream pointers, so a stream opened by another
// FileSystem must not be passed in.
MemoryStream* memoryStream(FileStream* stream) { return reinterpret_cast<MemoryStream*>(stream); }
FileStream* fileStream(MemoryStream* stream) { return reinterpret_cast<FileStream*>(stream); }

// Files and folders in a map by absolute path, for runs that must not touch the
// disk (the fuzz targets). No links, no permissions, no faults.
class MemoryFileSystem final : public FileSystem {
public:
    // The root and the working folder must exist from the start, because a new entry is accepted
    // only below a folder already in the map.
    MemoryFileSystem()
    {
        entries_["/"].directory = true;
        entries_[home].directory = true;
    }

    std::unique_ptr<OpenFolder> openFolder(const std::string& path) override;

    FileStream* openRead(const std::string& path) override
    {
        const Entry* entry = find(path);
        if (entry == nullptr || entry->directory) {
            recordError(entry == nullptr ? ENOENT : EISDIR);
            return nullptr;
        }
        auto* stream = new MemoryStream;
        // With a copy, an open reader is not disturbed when the file is replaced, moved or
        // removed.
        stream->bytes = entry->bytes;
        return fileStream(stream);
    }

    FileStream* openReplace(const std::string& path) override
    {
        const std::string full = absolute(path);
        const Entry* entry = find(full);
        const Entry* folder = find(parentOf(full));
        if ((entry != nullptr && entry->directory) || folder == nullptr || !folder->directory) {
            // An entry found here can only be a folder: a file's own folder is in the map as long
            // as the file is.
            recordError(entry != nullptr ? EISDIR : ENOENT);
            return nullptr;
        }
        auto* stream = new MemoryStream;
        // The map is left alone until close, so the old file stays readable while the new bytes
        // are written.
        stream->replacing = true;
        stream->target = full;
        return fileStream(stream);
    }

    std::size_t read(FileStream* stream, void* buffer, std::size_t n) override
    {
        MemoryStream* s = memoryStream(stream);
        // Without the comparison, a position past the end would make the unsigned difference wrap
        // to a huge count.
        const std::size_t left = s->position < s->bytes.size() ? s->bytes.size() - s->position : 0;
        const std::size_t got = std::min(n, left);
        if (got > 0) {
            std::memcpy(buffer, s->bytes.data() + s->position, got);
        }
        s->position += got;
        return got;
    }

    std::size_t write(FileStream* stream, const void* buffer, std::size_t n) override
    {
        MemoryStream* s = memoryStream(stream);
        // Writes over what is there and grows the bytes as needed: with 4 bytes held, position 6
        // and n = 2, the size becomes 8 and bytes 4 and 5 are zero. On a stream from openRead this
        // alters just its copy, which close drops.
        if (s->bytes.size() < s->position + n) {
            s->bytes.resize(s->position + n);
        }
        if (n > 0) {
            std::memcpy(s->bytes.data() + s->position, buffer, n);
        }
        s->position += n;
        return n;
    }

    bool seek(FileStream* stream, std::int64_t offset, SeekFrom from) override
    {
        MemoryStream* s = memoryStream(stream);
        const std::int64_t base = from == SeekFrom::Start   ? 0
                                  : from == SeekFrom::End ? static_cast<std::int64_t>(s->bytes.size())
                                                          : static_cast<std::int64_t>(s->position);
        // The offset is checked before the sum is formed. With 10 bytes, -10 from the end gives
        // position 0, while -11 is refused and leaves the position as it was. The upper limit
        // applies to the offset, not to the resulting position.
        if (offset < -base || offset > (std::int64_t{1} << 40)) {
            recordError(EINVAL);
            return false;
        }
        s->position = static_cast<std::size_t>(base + offset);
        return true;
    }

    std::int64_t size(FileStream* stream) override { return static_cast<std::int64_t>(memoryStream(stream)->bytes.size()); }

    bool close(FileStream* stream) override
    {
        MemoryStream* s = memoryStream(stream);
        bool ok = true;
        // A null stream skips the commit and closes with success.
        if (s != nullptr && s->replacing) {
            // Looked up again, because since openReplace the folder may have been removed or a
            // folder made under the target's name.
            const Entry* now = find(s->target);
            const Entry* folder = find(parentOf(s->target));
            ok = (now == nullptr || !now->directory) && folder != nullptr && folder->directory;
            if (ok) {
                const bool added = now == nullptr;
                Entry& entry = entries_[s->target];
                // The old content goes as a whole, however few bytes were written.
                entry.bytes = std::move(s->bytes);
                entry.changed = ++time_;
                // Replacing a file's bytes does not count as a change of its folder; a new name in
                // it does.
                if (added) {
                    touchParent(s->target);
                }
            } else {
                recordError(ENOENT);
            }
        }
        // The stream is freed on failure too, so the handle must not be used after close whatever
        // it returns.
        delete s;
        return ok;
    }

    FileStatus status(const std::string& path) override
    {
        FileStatus result;
        const Entry* entry = find(path);
        if (entry == nullptr) {
            recordError(ENOENT);
            return result;
        }
        result.exists = true;
        result.directory = entry->directory;
        result.size = static_cast<std::int64_t>(entry->bytes.size());
        result.changed = entry->changed;
        return result;
    }

    bool makeDirectory(const std::string& path) override
    {
        const std::string full = absolute(path);
        const Entry* folder = find(parentOf(full));
        // Makes one level only: the parent must already be a folder. The root counts as its own
        // parent and is refused as existing.
        if (find(full) != nullptr || folder == nullptr || !folder->directory) {
            recordError(find(full) != nullptr ? EEXIST : ENOENT);
            return false;
        }
        Entry& entry = entries_[full];
        entry.directory = true;
        entry.changed = ++time_;
        touchParent(full);
        return true;
    }

    bool listDirectory(const std::string& path, std::vector<std::string>& names) override
    {
        names.clear();
        std::vector<FolderEntry> entries;
        if (!findEntries(path, "*", entries)) {
            return false;
        }
        for (FolderEntry& entry : entries) {
            names.push_back(std::move(entry.name));
        }
        return true;
    }

    bool findEntries(const std::string& folder, std::string_view pattern, std::vector<FolderEntry>& entries) override
    {
        entries.clear();
        const std::string full = absolute(folder);
        const Entry* entry = find(full);
        if (entry == nullptr || !entry->directory) {
            recordError(entry == nullptr ? ENOENT : ENOTDIR);
            return false;
        }
        // The root already ends in a slash; a second one would give "//", with which no key
        // begins.
        const std::string prefix = full == "/" ? full : full + "/";
        // Keys with the same prefix lie side by side in the sorted map, so the walk starts at the
        // first and ends at the first key without it. For "/a" the slash in "/a/" keeps out
        // "/a-b", which sorts before it, and "/ab", which sorts after.
        for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.starts_with(prefix); ++it) {
            const std::string_view name = std::string_view(it->first).substr(prefix.size());
            // The walk also meets entries deeper down, such as "b/c" below "/a", and for the root
            // its own key with an empty name; neither is a direct child.
            if (!name.empty() && name.find('/') == std::string_view::npos && wildcardMatch(pattern, name)) {
                entries.push_back(FolderEntry{std::string(name), it->second.directory, false});
            }
        }
        return true;
    }

    bool removeFile(const std::string& path) override
    {
        const std::string full = absolute(path);
        const auto it = entries_.find(full);
        if (it == entries_.end() || it->second.directory) {
            recordError(it == entries_.end() ? ENOENT : EISDIR);
            return false;
        }
        entries_.erase(it);
        touchParent(full);
        return true;
    }

    bool removeDirectory(const std::string& path) override
    {
        const std::string full = absolute(path);
        const auto it = entries_.find(full);
        std::vector<FolderEntry> inside;
        // A folder with entries inside must stay: erasing it would leave keys whose parent is no
        // longer in the map.
        if (it == entries_.end() || !it->second.directory || full == "/" || !findEntries(full, "*", inside)
            || !inside.empty()) {
            recordError(it == entries_.end() ? ENOENT : ENOTEMPTY);
            return false;
        }
        entries_.erase(it);
        touchParent(full);
        return true;
    }

    bool makeWritable(const std::string& path) override
    {
        // Entries hold no permissions, so there is nothing to change and only a missing path
        // fails.
        if (find(path) == nullptr) {
            recordError(ENOENT);
            return false;
        }
        return true;
    }

    bool moveFile(const std::string& from, const std::string& to) override
    {
        const std::string source = absolute(from);
        const std::string target = absolute(to);
        const auto it = entries_.find(source);
        const Entry* folder = find(parentOf(target));
        // Only files move, and never onto an existing name. A folder's entries carry its path in
        // their own keys and would be left behind under the old one.
        if (it == entries_.end() || it->second.directory || find(target) != nullptr || folder == nullptr
            || !folder->directory) {
            recordError(it == entries_.end() ? ENOENT : EEXIST);
            return false;
        }
        // The map's node moves under its new name.
        auto moved = entries_.extract(it);
        touchParent(source);
        // The key can be changed only while the node is outside the map, since the map's order
        // depends on it. The entry keeps its bytes and its own change time.
        moved.key() = target;
        entries_.insert(std::move(moved));
        touchParent(target);
        return true;
    }

    std::string workingDirectory() override { return home; }

    // The absolute path of a path of this file system: relative to the working
    // folder, empty and "." components dropped, ".." going up (never above "/").
    static std::string absolute(const std::string& path)
    {
        if (isPlain(path)) {
            return path;
        }
        if (!path.empty() && path.front() != '/' && plainParts(path)) {
            return home + "/" + path;
        }
        // These are views into joined, which must stay unchanged until the result is built. For
        // "/a/./b/../c" the list grows to a, b, loses b at "..", and ends as a, c, giving "/a/c".
        std::vector<std::string_view> parts;
        const std::string joined = !path.empty() && path.front() == '/' ? path : home + "/" + path;
        std::size_t start = 0;
        while (start <= joined.size()) {
            const std::size_t end = std::min(joined.find('/', start), joined.size());
            const std::string_view part(joined.data() + start, end - start);
            if (part == "..") {
                if (!parts.empty()) {
                    parts.pop_back();
                }
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            start = end + 1;
        }
        std::string result;
        for (const std::string_view part : parts) {
            result += '/';
            result += part;
        }
        // Nothing is left of a path such as "/..", which therefore means the root.
        return result.empty() ? "/" : result;
    }

    // An absolute path already in its shortest form: no empty, "." or ".." component.
    static bool isPlain(std::string_view path)
    {
        // The root is let through by its size, because what follows its slash is an empty
        // component that plainParts refuses.
        return !path.empty() && path.front() == '/' && (path.size() == 1 || plainParts(path.substr(1)));
    }

    // Components that are none of empty, "." or "..".
    static bool plainParts(std::string_view parts)
    {
        std::size_t start = 0;
        // The "<=" gives a trailing slash one more round: in "a/" the start reaches 2, the length
        // is 0 and the path is not plain.
        while (start <= parts.size()) {
            const std::size_t end = std::min(parts.find('/', start), parts.size());
            const std::size_t length = end - start;
            if (length == 0 || (length == 1 && parts[start] == '.')
                || (length == 2 && parts[start] == '.' && parts[start + 1] == '.')) {
                return false;
            }
            start = end + 1;
        }
        return true;
    }

    // Expects an absolute plain path: "/a/b" gives "/a", while "/a" and "/" both give "/". The
    // result may point into full and must not outlive it.
    static std::string_view parentOf(std::string_view full)
    {
        const std::size_t slash = full.rfind('/');
        return slash == 0 || slash == std::string_view::npos ? std::string_view("/") : full.substr(0, slash);
    }

    // The entry at the path; a plain path is looked up as it is, a plain relative
    // one joined in a buffer kept for the next lookup.
    Entry* find(std::string_view path)
    {
        auto it = entries_.end();
        if (isPlain(path)) {
            it = entries_.find(path);
        } else if (!path.empty() && path.front() != '/' && plainParts(path)) {
            // The buffer keeps its capacity between calls, so repeated lookups of relative paths
            // seldom need an allocation.
            thread_local std::string joined;
            joined.assign(home).append(1, '/').append(path);
            it = entries_.find(joined);
        } else {
            it = entries_.find(absolute(std::string(path)));
        }
        return it != entries_.end() ? &it->second : nullptr;
    }

private:
    void touchParent(std::string_view full)
    {
        if (Entry* folder = find(parentOf(full))) {
            folder->changed = ++time_;
        }
    }

    static inline const std::string home = "/memory";
    // std::less<> allows lookups by string_view without building a key. Map nodes stay where they
    // are, so a pointer from find holds while other entries come and go, until its own entry is
    // erased.
    std::map<std::string, Entry, std::less<>> entries_;
    // A counter in place of a clock: later changes get greater numbers, and the same calls give
    // the same times in every run. The first change gets 2.
    std::int64_t time_ = 1;
};

// A folder of the memory file system by its path; names are looked up inside it.
class MemoryOpenFolder final : public OpenFolder {
public:
    MemoryOpenFolder(MemoryFileSystem& files, std::string path) : files_(files), path_(std::move(path)) {}

    bool findEntries(std::string_view pattern, std::vector<FolderEntry>& entries) override
    {
        return files_.findEntries(path_, pattern, entries);
    }

    std::unique_ptr<OpenFolder> openFolder(std::string_view name) override
    {
        // A name with a slash, or "..", could lead out of this folder.
        if (!single(name)) {
            recordError(EINVAL);
            return nullptr;
        }
        const std::string inside = at(name);
        const Entry* entry = files_.find(inside);
        if (entry == nullptr || !entry->directory) {
            recordError(entry == nullptr ? ENOENT : ENOTDIR);
            return nullptr;
        }
        return std::make_unique<MemoryOpenFolder>(files_, inside);
    }

    bool removeFile(std::string_view name) override { return single(name) && files_.removeFile(at(name)); }
    bool removeDirectory(std::string_view name) override { return single(name) && files_.removeDirectory(at(name)); }

private:
    static bool single(std::string_view name)
    {
        return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
    }
    // The root's path brings its own slash: "/" and "x" give "/x", "/a" and "x" give "/a/x".
    std::string at(std::string_view name) const { return (path_ == "/" ? path_ : path_ + "/") + std::string(name); }

    MemoryFileSystem& files_;
    // Absolute and plain. Holding the path rather than an Entry pointer means that a folder
    // removed meanwhile is reported as missing instead of leaving the pointer dangling.
    std::string path_;
};

// Defined down here because it creates a MemoryOpenFolder, whose class must be complete first.
std::unique_ptr<OpenFolder> MemoryFileSystem::openFolder(const std::string& path)
{
    const std::string full = absolute(path);
    const Entry* entry = find(full);
    if (entry == nullptr || !entry->directory) {
        recordError(entry == nullptr ? ENOENT : ENOTDIR);
        return nullptr;
    }
    return std::make_unique<MemoryOpenFolder>(*this, full);
}

} // namespace

std::unique_ptr<FileSystem> makeMemoryFileSystem() { return std::make_unique<MemoryFileSystem>(); }

} // namespace plat
