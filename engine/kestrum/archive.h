#pragma once
#include <cstddef>
#include <cstdio>

#include "engine/kestrum/string.h"

namespace Kestrum {

// Raw bytes to or from a file, in one direction chosen when it is opened.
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

    std::FILE* file_ = nullptr;
    Mode mode_ = Mode::read;
};

} // namespace Kestrum
