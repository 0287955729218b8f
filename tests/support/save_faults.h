#pragma once
// The ways a test cuts a save of the whole file short, for checks that the file
// saved before stays whole.
#include <platform/file_system.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZibTest {

struct SaveFault {
    const char* name;
    plat::WriteFaults faults;
};

// A save of `size` bytes (at least 2) meeting a full disk at once, half way and
// one byte short, and a process killed before the rename.
inline std::vector<SaveFault> saveFaults(std::size_t size)
{
    const auto bytes = static_cast<std::int64_t>(size);
    return {
        {"disk full at once", {0, false}},
        {"disk full half way", {bytes / 2, false}},
        {"disk full one byte short", {bytes - 1, false}},
        {"killed before the rename", {-1, true}},
    };
}

} // namespace ZibTest
