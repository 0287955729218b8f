/*
 * Runs short read scripts against a bounds-checked reader over one 12-byte array. A script checks
 * the values it reads, then the loop compares the ok flag and the position, so a failed read is
 * judged by its result and by what it leaves behind.
 */
#include "engine/kestrum/byte_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace {

using Kestrum::ByteReader;

// 300 is 0x012C, so its low byte 0x2C comes first. The last byte has index 11, which makes 12 the
// end position.
const std::uint8_t bytes[] = {0x2C, 0x01, 0x00, 0x00, 0xFF, 0xFE, 'a', 'b', 0, 'c', 'd', 'e'};

TEST(ByteReader, ReadsLittleEndianAndStopsAtTheEnd)
{
    struct Case {
        const char* name;
        std::function<void(ByteReader&)> reads;
        bool ok;
        std::size_t position;
    };
    // Adding an int's 4 bytes to SIZE_MAX - 1 wraps round to 2, so a bounds check on that sum
    // would accept the offset.
    const Case cases[] = {
        {"int of 300", [](ByteReader& r) { EXPECT_EQ(r.i32(), 300); }, true, 4},
        {"u16 after the int", [](ByteReader& r) { r.i32(); EXPECT_EQ(r.u16(), 0xFEFF); }, true, 6},
        {"name ends at its zero", [](ByteReader& r) { r.seek(6); EXPECT_EQ(r.name(4), "ab"); }, true, 10},
        {"name without a zero is bounded by its field",
            [](ByteReader& r) { r.seek(9); EXPECT_EQ(r.name(3), "cde"); }, true, 12},
        {"int past the end gives 0 and keeps the position",
            [](ByteReader& r) { r.seek(10); EXPECT_EQ(r.i32(), 0); }, false, 10},
        {"failure is sticky", [](ByteReader& r) { r.seek(11); r.u16(); EXPECT_EQ(r.u8(), 0); }, false, 11},
        {"seek to the end is allowed", [](ByteReader& r) { EXPECT_TRUE(r.seek(12)); }, true, 12},
        {"seek past the end fails", [](ByteReader& r) { EXPECT_FALSE(r.seek(13)); }, false, 0},
        {"huge skip fails", [](ByteReader& r) { EXPECT_FALSE(r.skip(SIZE_MAX)); }, false, 0},
        {"int at an offset does not move", [](ByteReader& r) { EXPECT_EQ(r.i32At(0), 300); }, true, 0},
        {"int at an offset past the end", [](ByteReader& r) { EXPECT_EQ(r.i32At(9), 0); }, false, 0},
        {"int at a huge offset", [](ByteReader& r) { EXPECT_EQ(r.i32At(SIZE_MAX - 1), 0); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Failure sticks to a reader, so cases cannot share one.
        ByteReader reader(bytes, sizeof bytes);
        c.reads(reader);
        EXPECT_EQ(reader.ok(), c.ok);
        EXPECT_EQ(reader.position(), c.position);
    }
}

} // namespace
