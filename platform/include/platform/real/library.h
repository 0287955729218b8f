#pragma once
#include <memory>

namespace plat::real {

// The platform of a library loaded by a program outside the system: POSIX files,
// user folders and debug output, the process's arguments from /proc/self/cmdline,
// message boxes through SDL (on standard error, with the safe answer, without a
// display) and the registry file (registryFilePath). Constructing it installs its
// services; destroying it uninstalls them.
class LibraryBackend {
public:
    LibraryBackend();
    ~LibraryBackend();
    LibraryBackend(const LibraryBackend&) = delete;
    LibraryBackend& operator=(const LibraryBackend&) = delete;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace plat::real
