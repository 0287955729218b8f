/*
 * Opens, reads, writes and moves files through the platform's file system, turning each path into
 * a Linux path with translatePath on the way. A File holds at most one stream: an open call closes
 * the one before, and read, write, length and seek stop the program when nothing is open. Written
 * data take the place of the old file at close, which then also tells the path cache. The
 * whole-file functions wrap open, transfer and close in one call, and the functions that make or
 * move entries keep the cache in step with the disk.
 */
#include "engine/files/file.h"

#include "engine/core/debug.h"
#include "engine/core/stage.h"
#include "engine/files/path_cache.h"

#include <platform/services.h>

#include <climits>
#include <cstdint>

namespace Ombrel {
namespace {

// Each part brings the separator that goes before it, used only when some text is already there.
// Null, "data", "a" and "txt" give "data\a.txt"; with the name alone no separator appears.
Kestrum::String joinPath(const char* folder, const char* subFolder, const char* name, const char* extension)
{
    const struct {
        const char* text;
        const char* separator;
    } parts[] = {{folder, ""}, {subFolder, "\\"}, {name, "\\"}, {extension, "."}};
    Kestrum::String path;
    for (const auto& part : parts) {
        if (part.text == nullptr || part.text[0] == 0) {
            continue;
        }
        if (path.length() > 0) {
            path.append(part.separator);
        }
        path.append(part.text);
    }
    return path;
}

// Sizes are 64-bit in the platform but int here: a negative one becomes 0, one above INT_MAX
// becomes INT_MAX.
int clampToInt(std::int64_t n) { return n < 0 ? 0 : n > INT_MAX ? INT_MAX : static_cast<int>(n); }

// The path itself, else (with the fallback) the same path under the disc root.
plat::FileStream* openForReading(const char* path, bool discFallback)
{
    plat::FileSystem& files = plat::files();
    plat::FileStream* stream = files.openRead(translatePath(path));
    if (stream == nullptr && discFallback && fileDiscRoot.length() > 0) {
        Kestrum::String onDisc(fileDiscRoot);
        // Joined without a separator, so the root has to bring its own.
        onDisc.append(path);
        stream = files.openRead(translatePath(onDisc.chars()));
    }
    return stream;
}

} // namespace

File::File(const char* path) : Kestrum::Object(path) {}

File::File(const char* folder, const char* subFolder, const char* name, const char* extension)
    : Kestrum::Object(joinPath(folder, subFolder, name, extension).chars())
{
}

// The result of close is lost here; a caller that must know whether a write was put in place calls
// close itself.
File::~File() { close(); }

// The file as the system names it.
void File::fail(const char* operation) const
{
    fatal("File::%s on %s failed!", operation, translatePath(name()).c_str());
}

void File::requireOpen(const char* operation) const
{
    if (stream_ == nullptr) {
        fail(operation);
    }
}

bool File::openRead()
{
    close();
    stream_ = openForReading(name(), true);
    return isOpen();
}

bool File::openWrite()
{
    close();
    plat::FileSystem& files = plat::files();
    const std::string target = translatePath(name());
    const plat::FileStatus old = files.status(target);
    // A read-only file is made writable first, so that it can be replaced.
    if (old.exists && !old.directory) {
        files.makeWritable(target);
    }
    stream_ = files.openReplace(target);
    if (stream_ != nullptr) {
        // Set only for writing; close uses it to tell whether the cache has to hear of a change.
        writeTarget_ = target;
    }
    return isOpen();
}

bool File::close()
{
    if (stream_ == nullptr) {
        // Closing twice is harmless, which the destructor relies on after an explicit close.
        return true;
    }
    if (!plat::installed()) {
        // A static object's file at exit, after the platform has gone: the
        // process is ending and takes its descriptors with it.
        stream_ = nullptr;
        return true;
    }
    const bool closed = plat::files().close(stream_);
    stream_ = nullptr;
    // Done after a failed close too: forgetListingOf asks the disk what is there now.
    if (!writeTarget_.empty()) {
        forgetListingOf(writeTarget_);
        writeTarget_.clear();
    }
    return closed;
}

int File::read(void* buffer, int n)
{
    requireOpen("read");
    return n > 0 ? static_cast<int>(plat::files().read(stream_, buffer, static_cast<std::size_t>(n))) : 0;
}

int File::write(const void* buffer, int n)
{
    requireOpen("write");
    return n > 0 ? static_cast<int>(plat::files().write(stream_, buffer, static_cast<std::size_t>(n))) : 0;
}

int File::length()
{
    requireOpen("length");
    return clampToInt(plat::files().size(stream_));
}

int File::seek(int origin, int offset)
{
    requireOpen("seek");
    plat::SeekFrom from = plat::SeekFrom::Current;
    switch (origin) {
    case 0: from = plat::SeekFrom::Current; break;
    case 1: from = plat::SeekFrom::End; break;
    case -1: from = plat::SeekFrom::Start; break;
    default: return -666;
    }
    return plat::files().seek(stream_, offset, from) ? 0 : -1;
}

int fileSizeAt(const std::string& linuxPath)
{
    const plat::FileStatus status = plat::files().status(linuxPath);
    return status.exists && !status.directory ? clampToInt(status.size) : 0;
}

// Looks at this path alone; a file found only under the disc root gives 0, though openRead would
// open it.
int fileSize(const char* path) { return fileSizeAt(translatePath(path)); }

namespace {

// n bytes from the start of the open file, which is closed.
bool readAll(plat::FileStream* stream, void* buffer, int n)
{
    // Takes the result of an open call directly, so a failed open arrives here as null.
    if (stream == nullptr) {
        return false;
    }
    plat::FileSystem& files = plat::files();
    const std::size_t got = n > 0 ? files.read(stream, buffer, static_cast<std::size_t>(n)) : 0;
    files.close(stream);
    // A request for 0 bytes or fewer counts as a failure, but the stream is closed all the same.
    return n > 0 && got == static_cast<std::size_t>(n);
}

} // namespace

bool readWholeFileAt(const std::string& linuxPath, void* buffer, int n)
{
    return readAll(plat::files().openRead(linuxPath), buffer, n);
}

bool readWholeFile(const char* path, void* buffer, int n, bool discFallback)
{
    return readAll(openForReading(path, discFallback), buffer, n);
}

bool writeWholeFile(const char* path, const void* buffer, int n)
{
    // Refused before the open, so the old file is not touched; 0 is allowed and leaves an empty
    // file.
    if (n < 0) {
        return false;
    }
    File file(path);
    if (!file.openWrite()) {
        return false;
    }
    const int written = file.write(buffer, n);
    return file.close() && written == n;
}

bool makeDir(const char* path)
{
    const std::string folder = translatePath(path);
    if (!plat::files().makeDirectory(folder)) {
        return false;
    }
    forgetListingOf(folder);
    return true;
}

bool moveFile(const char* from, const char* to)
{
    const std::string source = translatePath(from);
    const std::string target = translatePath(to);
    const bool moved = plat::files().moveFile(source, target);
    // Both folders are checked against the disk whether or not the move succeeded.
    forgetListingOf(source);
    forgetListingOf(target);
    return moved;
}

bool fileExists(const char* path) { return plat::files().status(translatePath(path)).exists; }

bool isSymbolicLink(const char* path) { return plat::files().status(translatePath(path)).link; }

const char* currentDirectory(bool whole)
{
    static Kestrum::String text;
    const std::string folder = plat::files().workingDirectory();
    const std::size_t last = folder.find_last_of("/\\");
    // "/home/game" gives "game" when only the last component is wanted; a folder without a
    // separator is given whole.
    text.assign(whole || last == std::string::npos ? folder.c_str() : folder.c_str() + last + 1);
    return text.chars();
}

} // namespace Ombrel
