/*
 * Moves raw bytes and length-prefixed strings between memory and one platform file, in the
 * direction chosen at opening. place and placeString serve both directions, so the same calling
 * code can save and load. A failed write returns false, while a short read goes through failRead,
 * which closes the file and throws.
 */
#include "engine/kestrum/archive.h"

#include <platform/services.h>

#include <climits>
#include <cstdint>
#include <stdexcept>

namespace Kestrum {

Archive::Archive(const char* path, Mode mode) { open(path, mode); }

Archive::~Archive() { close(); }

bool Archive::open(const char* path, Mode mode)
{
    // A stream still open is closed first, so an archive can be reused; a null path then leaves it
    // closed and gives false.
    close();
    mode_ = mode;
    position_ = 0;
    if (path != nullptr) {
        plat::FileSystem& files = plat::files();
        file_ = mode == Mode::read ? files.openRead(path) : files.openReplace(path);
    }
    return file_ != nullptr;
}

void Archive::close()
{
    if (file_ != nullptr) {
        plat::files().close(file_);
        file_ = nullptr;
    }
}

bool Archive::place(void* bytes, std::size_t size)
{
    if (mode_ == Mode::write) {
        return writeBlock(bytes, size);
    }
    if (file_ == nullptr) {
        return false;
    }
    if (size > 0) {
        const std::size_t got = plat::files().read(file_, bytes, size);
        position_ += static_cast<std::int64_t>(got);
        if (got != size) {
            failRead();
        }
    }
    return true;
}

bool Archive::placeString(String& text)
{
    if (file_ == nullptr) {
        return false;
    }
    unsigned char length[4];
    if (mode_ == Mode::write) {
        const auto n = static_cast<std::uint32_t>(text.length());
        for (int i = 0; i < 4; ++i) {
            // Lowest byte first whatever the machine's byte order: 258 is stored as 2, 1, 0, 0.
            length[i] = static_cast<unsigned char>(n >> (8 * i));
        }
        return writeBlock(length, sizeof length)
            && writeBlock(text.chars(), static_cast<std::size_t>(text.length()));
    }
    place(length, sizeof length);
    const std::uint32_t n = length[0] | std::uint32_t{length[1]} << 8
        | std::uint32_t{length[2]} << 16 | std::uint32_t{length[3]} << 24;
    if (n == 0) {
        text.clear();
        return true;
    }
    // A length beyond the rest of the file is a short read; finding that out
    // first keeps a damaged length from taking a huge buffer.
    const std::int64_t fileSize = plat::files().size(file_);
    // The length must also fit the int that resize takes. A negative file size skips the
    // comparison, and place then finds a short read itself.
    if (n >= INT_MAX || (fileSize >= 0 && fileSize - position_ < static_cast<std::int64_t>(n))) {
        failRead();
    }
    text.resize(static_cast<int>(n), false, false);
    place(text.chars_, n);
    return true;
}

bool Archive::writeBlock(const void* bytes, std::size_t size)
{
    if (file_ == nullptr) {
        return false;
    }
    return size == 0 || plat::files().write(file_, bytes, size) == size;
}

void Archive::failRead()
{
    close();
    throw std::runtime_error("Kestrum::Archive::place bad read");
}

} // namespace Kestrum
