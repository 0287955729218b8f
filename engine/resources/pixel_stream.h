#pragma once
#include "engine/kestrum/byte_reader.h"

#include <cstddef>
#include <cstdint>

namespace Ombrel {

// The coding word of a pixel or alpha map: the kind in the low bits, flags above.
enum PixelCoding : int {
    codingRaw = 0,
    codingRunLength = 1,      // per row: skip byte, run byte and run pixels, ... until the width is covered
    codingRunLength16 = 2,    // the same, a count byte 255 followed by a 16-bit count that replaces it
    codingMarker = 3,         // marker byte, then per row single pixels or marker/value/count items; hit masks only
    codingKindMask = 0x0F,
    codingAlpha = 0x10,
    codingIgnored = 0x20,
};

inline int codingKind(int coding) { return coding & codingKindMask; }

// One count of a run-length row.
inline int readRunCount(Kestrum::ByteReader& reader, bool wide)
{
    int count = reader.u8();
    if (wide && count == 255) {
        count = reader.u16();
    }
    return count;
}

// Walks the rows of a run-length stream (coding 1, or 2 when wide). For each
// run, run(row, x, count) is called with the reader at the run's pixels, which
// it must consume; false from it stops the walk. Returns the row where the walk
// stopped (stopped by run, or the reader failed), or -1 when every row was walked.
template <typename Run>
int walkRunLength(Kestrum::ByteReader& reader, int width, int height, bool wide, Run&& run)
{
    for (int row = 0; row < height; ++row) {
        int x = 0;
        while (x < width) {
            x += readRunCount(reader, wide);
            if (x >= width) {
                break;
            }
            const int count = readRunCount(reader, wide);
            if (reader.failed() || !run(row, x, count)) {
                return row;
            }
            x += count;
        }
        if (reader.failed()) {
            return row;
        }
    }
    return -1;
}

// What a pixel stream holds, found by walking it once.
struct StreamCheck {
    bool ok = false;
    std::size_t length = 0;       // bytes the rows take
    const char* problem = "";     // why it is malformed
    int row = -1;                 // the row where it went wrong, -1 for the whole stream
};

// Walks the rows of a stream of width × height pixels in the given coding kind,
// each pixel bytesPerPixel bytes, within the available bytes. A run that
// passes the width, or rows that need more bytes than there are, make it
// malformed; a skip that passes the width ends its row.
StreamCheck checkPixelStream(const std::uint8_t* data, std::size_t available, int width, int height, int kind,
    int bytesPerPixel);

} // namespace Ombrel
