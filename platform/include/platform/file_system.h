#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// An open file, owned by the file system that opened it.
struct FileStream;

enum class SeekFrom { Start, Current, End };

struct FileStatus {
    bool exists = false;
    bool directory = false;
    std::int64_t size = 0;          // bytes, for a file
    std::int64_t changed = 0;       // last change, in nanoseconds; for folders: of their entries
    bool link = false;              // the path itself is a symbolic link (the rest is of its target)
};

// An entry of a folder as it is on disk: a symbolic link is a link, whatever it points to.
struct FolderEntry {
    std::string name;
    bool directory = false;
    bool link = false;
};

// Faults a test can have file writes meet.
struct WriteFaults {
    // Bytes that may still be written; every write beyond fails with ENOSPC. -1: no limit.
    std::int64_t byteBudget = -1;
    // A replacement stops just before its rename, as a process killed there would:
    // the temporary file stays and the target keeps its old bytes.
    bool stopBeforeRename = false;
};

// A folder held open: what is listed, opened and removed through it is looked up
// by one name inside it, so every entry reached lies in the folder that was opened,
// whatever is renamed or linked on the way. Failures record errno.
class OpenFolder {
public:
    virtual ~OpenFolder() = default;
    // The entries whose names match a wildcard pattern, as FileSystem::findEntries.
    virtual bool findEntries(std::string_view pattern, std::vector<FolderEntry>& entries) = 0;
    // The folder of that name inside; null for a link, a file or a missing name.
    virtual std::unique_ptr<OpenFolder> openFolder(std::string_view name) = 0;
    // Removes a file or a symbolic link itself by name; false for a folder.
    virtual bool removeFile(std::string_view name) = 0;
    // Removes an empty folder by name; false when it holds entries or is a link.
    virtual bool removeDirectory(std::string_view name) = 0;
};

// Files and folders by Linux path (byte strings, never converted). Every failure
// records errno through Debug::setLastError.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The folder the path leads to (links on the way followed), held open; null
    // when it is no folder.
    virtual std::unique_ptr<OpenFolder> openFolder(const std::string& path) = 0;

    // A file for binary reading; null when it cannot be opened or is a folder.
    virtual FileStream* openRead(const std::string& path) = 0;
    // A new file that replaces path when closed: the bytes go to a temporary file in
    // the same folder, which close flushes to disk and renames over path, then it
    // flushes the folder. Until then path keeps its old bytes. The new file takes the
    // old one's permissions, writable by its owner. The first replacement in a folder
    // removes the temporary files there of processes that are gone.
    virtual FileStream* openReplace(const std::string& path) = 0;
    // Bytes read or written; fewer on an error or at the end of the file.
    virtual std::size_t read(FileStream* stream, void* buffer, std::size_t n) = 0;
    virtual std::size_t write(FileStream* stream, const void* buffer, std::size_t n) = 0;
    virtual bool seek(FileStream* stream, std::int64_t offset, SeekFrom from) = 0;
    // The size of the open file; -1 on an error.
    virtual std::int64_t size(FileStream* stream) = 0;
    // Closes and frees the stream; for a replacement also puts it in place. False when
    // anything on the way failed; a failed replacement, or one that had a write fall
    // short, leaves path as it was.
    virtual bool close(FileStream* stream) = 0;

    virtual FileStatus status(const std::string& path) = 0;
    // One folder; false when it exists already or cannot be made.
    virtual bool makeDirectory(const std::string& path) = 0;
    // The entry names of a folder, without "." and "..", in no particular order.
    virtual bool listDirectory(const std::string& path, std::vector<std::string>& names) = 0;
    // The entries of a folder whose names match a wildcard pattern (wildcardMatch),
    // without "." and "..", in no particular order. A folder that is itself a
    // symbolic link is not listed (false), so that a listing never leaves it.
    virtual bool findEntries(const std::string& folder, std::string_view pattern,
                             std::vector<FolderEntry>& entries) = 0;
    // Removes a file, or a symbolic link itself (never what it points to); false for a folder.
    virtual bool removeFile(const std::string& path) = 0;
    // Removes an empty folder; false when it holds entries or is a symbolic link.
    virtual bool removeDirectory(const std::string& path) = 0;
    // Gives the owner write permission (clears a read-only mark).
    virtual bool makeWritable(const std::string& path) = 0;
    // Moves a regular file to a path that does not exist yet, also onto another file
    // system (copied, flushed, then the original removed). Never replaces a target, and
    // moves no link, folder or device. A failure leaves the file where it was.
    virtual bool moveFile(const std::string& from, const std::string& to) = 0;
    // The absolute path of the working folder, "" on an error.
    virtual std::string workingDirectory() = 0;
};

// Windows wildcards: '*' any run of characters, '?' any one; ASCII letters match in
// either case; "*.*" matches every name, with or without a dot.
bool wildcardMatch(std::string_view pattern, std::string_view name);

// The implementation on POSIX calls. With faults, writes meet them.
std::unique_ptr<FileSystem> makePosixFileSystem(WriteFaults* faults = nullptr);
// Files and folders in memory only, for runs that must not touch the disk (the fuzz
// targets): the working folder is "/memory", replacements go in place at once when
// closed, and there are no links, permissions or faults.
std::unique_ptr<FileSystem> makeMemoryFileSystem();

} // namespace plat
