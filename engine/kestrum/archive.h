#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/kestrum/string.h"

namespace plat {
struct FileStream;
}

namespace Kestrum {

// Raw bytes to or from a file, in one direction chosen when it is opened,
// through the platform's file system. A file written is put in place when it is
// closed (until then the old one stays).
class Archive {
public:
    enum class Mode { read, write };

    Archive() = default;
    Archive(const char* path, Mode mode);
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    ~Archive();

    bool open(const char* path, Mode mode);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    bool reading() const { return mode_ == Mode::read; }

    // Writes or reads size bytes. False without a file. A short read closes
    // the file and throws std::runtime_error.
    bool place(void* bytes, std::size_t size);
    // A 4-byte little-endian length, then the characters.
    bool placeString(String& text);
    // True on success and for size 0; false without a file.
    bool writeBlock(const void* bytes, std::size_t size);

private:
    void failRead();

    plat::FileStream* file_ = nullptr;
    Mode mode_ = Mode::read;
    std::int64_t position_ = 0;     // bytes read so far
};

} // namespace Kestrum
