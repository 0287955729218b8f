#pragma once
#include "platform/clock.h"
#include "platform/debug.h"
#include "platform/dialog_window.h"
#include "platform/drives.h"
#include "platform/instance.h"
#include "platform/process.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat::real {

// Clock readings: the per-run base plus the milliseconds since start, never 0.
Millis clockBase(std::uint64_t seed);
Millis clockReading(Millis base, std::uint64_t elapsedMs);

// Milliseconds of CLOCK_MONOTONIC since construction plus a base that differs per run.
class MonotonicClock final : public Clock {
public:
    MonotonicClock();
    Millis milliseconds() override;
    void sleep(Millis ms) override;

private:
    std::uint64_t startNs_ = 0;
    Millis base_ = 0;
};

// Debugger output goes to standard error when it is asked for (a player sees no
// debugger); error texts are the C library's, in the C locale.
class StderrDebug final : public Debug {
public:
    // Whether ZIB_DEBUG asks for the output: set, and neither empty nor "0".
    static bool wanted();
    explicit StderrDebug(bool toTerminal = wanted()) : toTerminal_(toTerminal) {}
    void output(std::string_view text) override;
    std::uint32_t lastError() override { return lastError_; }
    void setLastError(std::uint32_t code) override { lastError_ = code; }
    std::string errorText(std::uint32_t code) override;

private:
    bool toTerminal_;
    std::uint32_t lastError_ = 0;
};

// Web links through xdg-open, started with the link as its one argument and no
// shell; links that are not web links are refused with a debug line.
class XdgLinks final : public Links {
public:
    explicit XdgLinks(Debug& debug) : debug_(debug) {}
    bool openLink(std::string_view link) override;

private:
    Debug& debug_;
};

class PosixProcess final : public Process {
public:
    PosixProcess(int argc, char** argv, Debug& debug);
    std::vector<std::string> arguments() override { return arguments_; }
    std::string programFolder() override;
    std::string workingFolder() override;
    bool changeWorkingFolder(const std::string& folder) override;
    [[noreturn]] void exitNow(int code) override;

private:
    std::vector<std::string> arguments_;
    Debug& debug_;
};

// The lock file name for an instance name: "zib-" and the hex of its bytes.
std::string instanceKey(std::string_view name);
// The folder of the lock files: $XDG_RUNTIME_DIR when it is the user's own, else
// "zib" in $XDG_CACHE_HOME (or ~/.cache), else /tmp/zib-<uid>, each made for the
// user alone and taken only when nobody else can write to it; "" when none is.
std::string instanceLockFolder();
// The display session the program runs in, as a file name part: $DISPLAY without
// its screen number (or $WAYLAND_DISPLAY), other bytes than letters, digits and
// '-' as '_'; "" without a display.
std::string displaySession();
// The lock file of a name: "<folder>/<key>@<session>.lock" ("<key>.lock" without a
// display); "" without a lock folder.
std::string instanceLockPath(std::string_view name);

// A name is claimed by an exclusive flock on its lock file, per user and display
// session, held until the process ends. The holder listens on an abstract Unix
// socket named after the lock file's path and the user; a later copy sends
// "restore" there (onRestore runs on the listener thread) and says so in one line
// on standard error.
class LockFileInstance final : public SingleInstance {
public:
    LockFileInstance(Debug& debug, std::function<void()> onRestore);
    ~LockFileInstance() override;
    LockFileInstance(const LockFileInstance&) = delete;
    LockFileInstance& operator=(const LockFileInstance&) = delete;

    bool claim(std::string_view name) override;
    bool askToRestore(std::string_view name) override;

private:
    struct Listener;
    Debug& debug_;
    std::function<void()> onRestore_;
    std::vector<std::unique_ptr<Listener>> listeners_;
};

// A disc file system mounted somewhere, as read from a mountinfo table.
struct OpticalMount {
    unsigned major = 0;
    unsigned minor = 0;
    std::string mountPoint;
    std::string source;
    std::string fileSystem;
};

// The iso9660 and udf mounts of a /proc/<pid>/mountinfo text, in its order, one per
// device (mounts of a sub-folder and repeated mounts are left out).
std::vector<OpticalMount> parseOpticalMounts(std::string_view mountInfo);
// Undoes the octal escapes of mountinfo fields ("\040" is a blank).
std::string decodeMountEscapes(std::string_view field);
// Undoes the "\x20" escapes of udev's /dev/disk/by-label names.
std::string decodeLabelEscapes(std::string_view name);
// The volume label of an ISO 9660 volume from its descriptors (the bytes from sector 16
// on): the Joliet label when there is one, else the primary one, trailing blanks trimmed;
// code page 1251. "" when there are no descriptors.
std::string isoVolumeLabel(std::span<const unsigned char> descriptors);

// The mounted discs with their labels, then the folders of $ZIB_DRIVES.
class MountedDrives final : public DriveTable {
public:
    explicit MountedDrives(std::string mountInfoPath = "/proc/self/mountinfo",
                           std::string labelFolder = "/dev/disk/by-label");
    std::vector<Drive> opticalDrives() override;

private:
    std::string label(const OpticalMount& mount) const;
    std::string mountInfoPath_;
    std::string labelFolder_;
};

} // namespace plat::real
