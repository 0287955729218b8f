#include "platform/file_system.h"

#include "platform/services.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string_view>

namespace plat {

struct FileStream {
    std::FILE* file = nullptr;
    bool replacing = false;
    bool failed = false;    // a write fell short: a replacement must not go in place
    std::string target;     // the path a replacement goes to
    std::string temporary;  // where its bytes are written until then
};

namespace {

void recordError(int code) { debug().setLastError(static_cast<std::uint32_t>(code)); }

// The folder that holds path: "." for a bare name, "/" for a name in the root.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::int64_t nanoseconds(const timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Flushes a folder's entries to disk; file systems that cannot do it count as done.
bool syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        recordError(errno);
        return false;
    }
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    if (!ok) {
        recordError(errno);
    }
    ::close(fd);
    return ok;
}

// The process id in a temporary file name of a replacement, ".zib-PID-N.tmp";
// 0 for any other name.
pid_t temporaryOwner(std::string_view name)
{
    constexpr std::string_view prefix = ".zib-";
    constexpr std::string_view suffix = ".tmp";
    if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix
        || name.substr(name.size() - suffix.size()) != suffix) {
        return 0;
    }
    const std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == middle.size()) {
        return 0;
    }
    for (std::size_t i = 0; i < middle.size(); ++i) {
        if (i != dash && (middle[i] < '0' || middle[i] > '9')) {
            return 0;
        }
    }
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(middle.data(), middle.data() + dash, pid);
    return error == std::errc() && end == middle.data() + dash ? pid : 0;
}

// Removes the temporary files that replacements of processes now gone left in
// the folder (a process killed before its rename). Files of a live process, and
// anything that is not a plain file, stay.
void removeStaleTemporaries(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return;
    }
    const pid_t self = ::getpid();
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(listing)) {
        const pid_t owner = temporaryOwner(entry->d_name);
        if (owner <= 0 || owner == self || ::kill(owner, 0) == 0 || errno != ESRCH) {
            continue;
        }
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            stale.emplace_back(entry->d_name);
        }
    }
    for (const std::string& name : stale) {
        ::unlinkat(fd, name.c_str(), 0);
    }
    ::closedir(listing);
}

// The entries of the open folder fd matching pattern, judged as they are on disk.
bool listMatching(int fd, std::string_view pattern, std::vector<FolderEntry>& entries)
{
    entries.clear();
    const int listed = ::dup(fd);
    DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (listing == nullptr) {
        recordError(errno);
        if (listed >= 0) {
            ::close(listed);
        }
        return false;
    }
    ::rewinddir(listing);
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == ".." || !wildcardMatch(pattern, name)) {
            continue;
        }
        struct stat st {};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            errno = 0;
            continue;
        }
        entries.push_back(FolderEntry{std::string(name), S_ISDIR(st.st_mode), S_ISLNK(st.st_mode)});
        errno = 0;
    }
    const int code = errno;
    ::closedir(listing);
    if (code != 0) {
        recordError(code);
        return false;
    }
    return true;
}

// One name inside a folder: no separator, not "." or "..".
bool singleName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

class PosixOpenFolder final : public OpenFolder {
public:
    explicit PosixOpenFolder(int fd) : fd_(fd) {}
    ~PosixOpenFolder() override { ::close(fd_); }
    PosixOpenFolder(const PosixOpenFolder&) = delete;
    PosixOpenFolder& operator=(const PosixOpenFolder&) = delete;

    bool findEntries(std::string_view pattern, std::vector<FolderEntry>& entries) override
    {
        return listMatching(fd_, pattern, entries);
    }

    std::unique_ptr<OpenFolder> openFolder(std::string_view name) override
    {
        if (!singleName(name)) {
            recordError(EINVAL);
            return nullptr;
        }
        const int fd = ::openat(fd_, std::string(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            recordError(errno);
            return nullptr;
        }
        return std::make_unique<PosixOpenFolder>(fd);
    }

    bool removeFile(std::string_view name) override { return remove(name, 0); }
    bool removeDirectory(std::string_view name) override { return remove(name, AT_REMOVEDIR); }

private:
    bool remove(std::string_view name, int flags)
    {
        // unlinkat never follows a link in the name; with AT_REMOVEDIR a link fails.
        if (!singleName(name) || ::unlinkat(fd_, std::string(name).c_str(), flags) != 0) {
            recordError(singleName(name) ? errno : EINVAL);
            return false;
        }
        ::fsync(fd_);
        return true;
    }

    int fd_;
};

class PosixFileSystem final : public FileSystem {
public:
    std::unique_ptr<OpenFolder> openFolder(const std::string& path) override
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            recordError(errno);
            return nullptr;
        }
        return std::make_unique<PosixOpenFolder>(fd);
    }

    explicit PosixFileSystem(WriteFaults* faults) : faults_(faults) {}

    FileStream* openRead(const std::string& path) override
    {
        std::FILE* file = std::fopen(path.c_str(), "rbe");
        if (file == nullptr) {
            recordError(errno);
            return nullptr;
        }
        struct stat st {};
        if (::fstat(::fileno(file), &st) != 0 || S_ISDIR(st.st_mode)) {
            const int code = S_ISDIR(st.st_mode) ? EISDIR : errno;
            std::fclose(file);
            recordError(code);
            return nullptr;
        }
        auto* stream = new FileStream;
        stream->file = file;
        return stream;
    }

    FileStream* openReplace(const std::string& path) override
    {
        struct stat old {};
        const bool exists = ::stat(path.c_str(), &old) == 0;
        if (exists && S_ISDIR(old.st_mode)) {
            recordError(EISDIR);
            return nullptr;
        }
        const std::string folder = folderOf(path);
        sweepOnce(folder);
        std::string temporary;
        int fd = -1;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temporary = folder + "/.zib-" + std::to_string(::getpid()) + "-"
                + std::to_string(nextTemporary_++) + ".tmp";
            fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST) {
                break;
            }
        }
        if (fd < 0) {
            recordError(errno);
            return nullptr;
        }
        if (exists) {
            ::fchmod(fd, (old.st_mode & 07777) | S_IWUSR);
        }
        std::FILE* file = ::fdopen(fd, "wb");
        if (file == nullptr) {
            recordError(errno);
            ::close(fd);
            ::unlink(temporary.c_str());
            return nullptr;
        }
        auto* stream = new FileStream;
        stream->file = file;
        stream->replacing = true;
        stream->target = path;
        stream->temporary = temporary;
        return stream;
    }

    std::size_t read(FileStream* stream, void* buffer, std::size_t n) override
    {
        const std::size_t got = std::fread(buffer, 1, n, stream->file);
        if (got < n && std::ferror(stream->file) != 0) {
            recordError(errno);
        }
        return got;
    }

    std::size_t write(FileStream* stream, const void* buffer, std::size_t n) override
    {
        std::size_t allowed = n;
        if (faults_ != nullptr && faults_->byteBudget >= 0) {
            const auto budget = static_cast<std::size_t>(faults_->byteBudget);
            allowed = n < budget ? n : budget;
            faults_->byteBudget -= static_cast<std::int64_t>(allowed);
        }
        const std::size_t put = allowed > 0 ? std::fwrite(buffer, 1, allowed, stream->file) : 0;
        if (put < allowed) {
            recordError(errno);
        } else if (put < n) {
            recordError(ENOSPC);
        }
        stream->failed = stream->failed || put < n;
        return put;
    }

    bool seek(FileStream* stream, std::int64_t offset, SeekFrom from) override
    {
        const int whence = from == SeekFrom::Start ? SEEK_SET : from == SeekFrom::End ? SEEK_END : SEEK_CUR;
        if (::fseeko(stream->file, static_cast<off_t>(offset), whence) != 0) {
            recordError(errno);
            return false;
        }
        return true;
    }

    std::int64_t size(FileStream* stream) override
    {
        struct stat st {};
        if ((stream->replacing && std::fflush(stream->file) != 0) || ::fstat(::fileno(stream->file), &st) != 0) {
            recordError(errno);
            return -1;
        }
        return st.st_size;
    }

    bool close(FileStream* stream) override
    {
        if (stream == nullptr) {
            return true;
        }
        bool ok = true;
        if (stream->replacing && !stream->failed) {
            ok = std::fflush(stream->file) == 0 && ::fsync(::fileno(stream->file)) == 0;
            if (!ok) {
                recordError(errno);
            }
        }
        ok = ok && !stream->failed;
        if (std::fclose(stream->file) != 0 && ok) {
            recordError(errno);
            ok = false;
        }
        if (stream->replacing) {
            if (ok) {
                ok = finishReplace(*stream);
            } else {
                ::unlink(stream->temporary.c_str());
            }
        }
        delete stream;
        return ok;
    }

    FileStatus status(const std::string& path) override
    {
        FileStatus result;
        struct stat st {};
        result.link = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        if (::stat(path.c_str(), &st) != 0) {
            recordError(errno);
            return result;
        }
        result.exists = true;
        result.directory = S_ISDIR(st.st_mode);
        result.size = st.st_size;
        result.changed = nanoseconds(st.st_mtim);
        return result;
    }

    bool makeDirectory(const std::string& path) override
    {
        if (::mkdir(path.c_str(), 0777) != 0) {
            recordError(errno);
            return false;
        }
        return true;
    }

    bool listDirectory(const std::string& path, std::vector<std::string>& names) override
    {
        names.clear();
        DIR* folder = ::opendir(path.c_str());
        if (folder == nullptr) {
            recordError(errno);
            return false;
        }
        errno = 0;
        while (const dirent* entry = ::readdir(folder)) {
            const std::string_view name(entry->d_name);
            if (name != "." && name != "..") {
                names.emplace_back(name);
            }
        }
        const int code = errno;
        ::closedir(folder);
        if (code != 0) {
            recordError(code);
            return false;
        }
        return true;
    }

    bool findEntries(const std::string& folder, std::string_view pattern,
                     std::vector<FolderEntry>& entries) override
    {
        entries.clear();
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            recordError(errno);
            return false;
        }
        const bool listed = listMatching(fd, pattern, entries);
        ::close(fd);
        return listed;
    }

    bool removeFile(const std::string& path) override
    {
        if (::unlink(path.c_str()) != 0) {
            recordError(errno);
            return false;
        }
        syncFolder(folderOf(path));
        return true;
    }

    bool removeDirectory(const std::string& path) override
    {
        // rmdir does not follow a link in the last component: it fails with ENOTDIR.
        if (::rmdir(path.c_str()) != 0) {
            recordError(errno);
            return false;
        }
        return true;
    }

    bool makeWritable(const std::string& path) override
    {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) {
            recordError(errno);
            return false;
        }
        return true;
    }

    bool moveFile(const std::string& from, const std::string& to) override
    {
        struct stat st {};
        if (::lstat(from.c_str(), &st) != 0) {
            recordError(errno);
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            recordError(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
            return false;
        }
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
            syncFolders(from, to);
            return true;
        }
        int code = errno;
        if (code == EINVAL || code == ENOSYS) {
            // No exclusive rename here: a hard link never replaces either.
            if (::link(from.c_str(), to.c_str()) == 0) {
                if (::unlink(from.c_str()) != 0) {
                    recordError(errno);
                    ::unlink(to.c_str());
                    return false;
                }
                syncFolders(from, to);
                return true;
            }
            code = errno;
        }
        if (code != EXDEV && code != EPERM) {
            recordError(code);
            return false;
        }
        return copyThenRemove(from, to);
    }

    std::string workingDirectory() override
    {
        std::string buffer(256, '\0');
        for (;;) {
            if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
                buffer.resize(std::string_view(buffer.c_str()).size());
                return buffer;
            }
            if (errno != ERANGE) {
                recordError(errno);
                return {};
            }
            buffer.resize(buffer.size() * 2);
        }
    }

private:
    // A move between file systems: the copy goes in place under the target's name
    // only once it is whole on disk, and only then is the original removed.
    bool copyThenRemove(const std::string& from, const std::string& to)
    {
        const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (in < 0) {
            recordError(errno);
            return false;
        }
        struct stat st {};
        if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
            recordError(S_ISREG(st.st_mode) ? errno : EINVAL);
            ::close(in);
            return false;
        }
        FileStream* out = openReplace(to);
        if (out == nullptr) {
            ::close(in);
            return false;
        }
        out->target.clear();
        char buffer[65536];
        bool ok = true;
        for (;;) {
            const ssize_t got = ::read(in, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                recordError(errno);
                ok = false;
            }
            if (got <= 0) {
                break;
            }
            if (write(out, buffer, static_cast<std::size_t>(got)) != static_cast<std::size_t>(got)) {
                ok = false;
                break;
            }
        }
        ::close(in);
        ok = ok && !out->failed && std::fflush(out->file) == 0 && ::fsync(::fileno(out->file)) == 0;
        if (!ok && errno != 0 && !out->failed) {
            recordError(errno);
        }
        std::fclose(out->file);
        const std::string temporary = out->temporary;
        delete out;
        if (ok && ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
            const int code = errno;
            ok = (code == EINVAL || code == ENOSYS) && ::link(temporary.c_str(), to.c_str()) == 0;
            if (!ok) {
                recordError(code == EINVAL || code == ENOSYS ? errno : code);
            }
        }
        ::unlink(temporary.c_str());
        if (!ok) {
            return false;
        }
        syncFolder(folderOf(to));
        if (::unlink(from.c_str()) != 0) {
            // The file is in both places: nothing is lost, but the move is not done.
            recordError(errno);
            return false;
        }
        syncFolder(folderOf(from));
        return true;
    }

    // The move is done; flushing its folders is as far as it can be made to last.
    static void syncFolders(const std::string& from, const std::string& to)
    {
        syncFolder(folderOf(to));
        syncFolder(folderOf(from));
    }

    // The bytes are on disk: put them in place of the target.
    bool finishReplace(const FileStream& stream)
    {
        if (faults_ != nullptr && faults_->stopBeforeRename) {
            recordError(EINTR);
            return false;
        }
        if (std::rename(stream.temporary.c_str(), stream.target.c_str()) != 0) {
            recordError(errno);
            ::unlink(stream.temporary.c_str());
            return false;
        }
        return syncFolder(folderOf(stream.target));
    }

    // The first replacement in a folder clears what killed processes left there.
    void sweepOnce(const std::string& folder)
    {
        char* resolved = ::realpath(folder.c_str(), nullptr);
        const std::string key = resolved != nullptr ? resolved : folder;
        std::free(resolved);
        const std::lock_guard<std::mutex> lock(sweptLock_);
        if (swept_.insert(key).second) {
            removeStaleTemporaries(folder);
        }
    }

    WriteFaults* faults_;
    std::atomic<unsigned> nextTemporary_{0};
    std::mutex sweptLock_;
    std::set<std::string> swept_;   // folders already cleared of stale temporary files
};

} // namespace

bool wildcardMatch(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*") {
        pattern = "*";
    }
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // Greedy with one back-track point: the last '*' seen.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string_view::npos;
    std::size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

std::unique_ptr<FileSystem> makePosixFileSystem(WriteFaults* faults)
{
    return std::make_unique<PosixFileSystem>(faults);
}

} // namespace plat
