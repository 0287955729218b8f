#pragma once
#include "engine/kestrum/object.h"

#include <string>

namespace plat {
struct FileStream;
}

namespace Ombrel {

// A file by its path (the object's name): backslash separators, relative to the
// working folder, or under a drive root such as "E:\". Reading falls back to the
// game disc; writing never goes there.
class File : public Kestrum::Object {
public:
    explicit File(const char* path);
    // Folder, sub-folder, name and extension joined with "\" and "."; an empty or
    // null part is left out with its separator.
    File(const char* folder, const char* subFolder, const char* name, const char* extension);
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Raises "File::<operation> on <path> failed!".
    [[noreturn]] void fail(const char* operation) const;

    // Opens the path for binary reading, else the same path under fileDiscRoot.
    bool openRead();
    // Opens the path for binary writing, replacing the file when closed (a read-only
    // one too); never on the disc. Until the close the old file stays as it was.
    bool openWrite();
    // False when the file could not be closed or, after writing, put in place.
    bool close();
    bool isOpen() const { return stream_ != nullptr; }

    // The counts done; fewer at the end of the file or on an error.
    int read(void* buffer, int n);
    int write(const void* buffer, int n);
    int length();
    // Origin 0 from the current position, 1 from the end, -1 from the start; 0 on
    // success, -1 when the move failed, -666 for any other origin.
    int seek(int origin, int offset);

private:
    void requireOpen(const char* operation) const;

    plat::FileStream* stream_ = nullptr;
    std::string writeTarget_;   // the Linux path being written, "" while reading
};

// Whole files above this size are not read (their size drives one allocation).
inline constexpr int maxWholeFileSize = 16 * 1024 * 1024;

// The size in bytes, 0 for a missing file or a folder (a 0-byte file counts as missing).
int fileSize(const char* path);
// Reads n bytes from the start of the file; true when all n were read. With the
// disc fallback (as File::openRead), or from exactly this path without it.
bool readWholeFile(const char* path, void* buffer, int n, bool discFallback = true);
// Replaces the file by the n bytes; true when every byte was written and the file
// closed and put in place. An interrupted write leaves the old file as it was.
bool writeWholeFile(const char* path, const void* buffer, int n);
// Makes one folder; false when it exists already or cannot be made.
bool makeDir(const char* path);
// Moves a file to a path where nothing is yet, as MoveFile does (also onto another
// disc); links, folders and devices are not moved. False leaves the file where it was.
bool moveFile(const char* from, const char* to);
// Whether a file or folder of that path exists.
bool fileExists(const char* path);
// Whether the path's last component is a symbolic link (whatever it points to).
bool isSymbolicLink(const char* path);
// The working folder, or only its last component; one shared text that the next
// call overwrites.
const char* currentDirectory(bool whole);

// The Linux path of a path of the system: "\" becomes "/", a drive root "D:\" the
// drive's folder, and every existing component takes the letter case found on disk
// (ASCII letters only; an exact match wins). Components from the first missing one
// on keep the case given. Folder listings are cached.
std::string translatePath(const char* path);
// Drops the cached listings; for a change of the working folder.
void forgetPathCache();

} // namespace Ombrel
