#pragma once
// Files of the fuzz targets, kept in the headless backend's memory file system so
// that a run never waits for the disk.
#include <platform/file_system.h>
#include <platform/headless/backend.h>
#include <platform/services.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace FuzzFiles {

// The backend of a target, with its files in memory; built on first use.
inline plat::headless::Backend& backend()
{
    static plat::headless::Backend* const made = new plat::headless::Backend(plat::headless::Backend::Files::memory);
    return *made;
}

// Replaces the file (a Linux path of the memory file system) by the bytes.
inline void put(const std::string& path, const void* data, std::size_t size)
{
    plat::FileSystem& files = plat::files();
    plat::FileStream* out = files.openReplace(path);
    if (out == nullptr || files.write(out, data, size) != size || !files.close(out)) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
}

// The bytes of the file; "" when there is none.
inline std::string get(const std::string& path)
{
    plat::FileSystem& files = plat::files();
    plat::FileStream* in = files.openRead(path);
    if (in == nullptr) {
        return {};
    }
    std::string bytes(static_cast<std::size_t>(files.size(in)), '\0');
    bytes.resize(files.read(in, bytes.data(), bytes.size()));
    files.close(in);
    return bytes;
}

inline bool exists(const std::string& path) { return plat::files().status(path).exists; }
inline void remove(const std::string& path) { plat::files().removeFile(path); }

} // namespace FuzzFiles
