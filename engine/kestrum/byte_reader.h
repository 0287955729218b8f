#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace Kestrum {

// Reads little-endian integers, bytes and fixed-size names from a block it
// does not own. It never reads past the block's end: a read that does not fit
// sets the failure flag, gives 0 (or nothing) and leaves the position where it
// was, and the flag stays set, so a parser may read a whole header and check
// once at the end.
class ByteReader {
public:
    ByteReader(const void* data, std::size_t size) noexcept
        : data_(static_cast<const std::uint8_t*>(data)), size_(data == nullptr ? 0 : size)
    {
    }

    bool ok() const { return !failed_; }
    bool failed() const { return failed_; }
    void fail() { failed_ = true; }

    std::size_t size() const { return size_; }
    std::size_t position() const { return position_; }
    std::size_t remaining() const { return size_ - position_; }
    // Whether n more bytes can be read.
    bool has(std::size_t n) const { return !failed_ && n <= remaining(); }

    // Moves to an absolute position; the end itself is allowed.
    bool seek(std::size_t position)
    {
        if (failed_ || position > size_) {
            failed_ = true;
            return false;
        }
        position_ = position;
        return true;
    }
    bool skip(std::size_t n) { return n == 0 ? ok() : take(n) != nullptr; }

    std::uint8_t u8()
    {
        const std::uint8_t* p = take(1);
        return p != nullptr ? p[0] : 0;
    }
    std::uint16_t u16()
    {
        const std::uint8_t* p = take(2);
        return p != nullptr ? static_cast<std::uint16_t>(p[0] | p[1] << 8) : 0;
    }
    std::uint32_t u32()
    {
        const std::uint8_t* p = take(4);
        return p != nullptr ? load32(p) : 0;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

    // Copies the next n bytes into out.
    bool read(void* out, std::size_t n)
    {
        const std::uint8_t* p = take(n);
        if (p == nullptr) {
            return n == 0 && ok();
        }
        std::memcpy(out, p, n);
        return true;
    }

    // The next n bytes in place, moving past them; null when they do not fit
    // (and for n = 0).
    const std::uint8_t* take(std::size_t n)
    {
        if (!has(n)) {
            failed_ = true;
            return nullptr;
        }
        if (n == 0) {
            return nullptr;
        }
        const std::uint8_t* p = data_ + position_;
        position_ += n;
        return p;
    }

    // A name stored in a field of n bytes: the text up to its first zero
    // byte, at most n characters when the field holds none.
    std::string name(std::size_t field)
    {
        const std::uint8_t* p = take(field);
        if (p == nullptr) {
            return {};
        }
        std::size_t length = 0;
        while (length < field && p[length] != 0) {
            ++length;
        }
        return std::string(reinterpret_cast<const char*>(p), length);
    }

    // The 32-bit integer at an absolute offset, without moving; fails like a read.
    std::int32_t i32At(std::size_t offset)
    {
        if (failed_ || offset > size_ || size_ - offset < 4) {
            failed_ = true;
            return 0;
        }
        return static_cast<std::int32_t>(load32(data_ + offset));
    }

    static std::uint32_t load32(const std::uint8_t* p)
    {
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
               | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    bool failed_ = false;
};

} // namespace Kestrum
