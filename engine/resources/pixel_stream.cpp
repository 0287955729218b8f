/*
 * Checks that a pixel stream holds all its rows within the bytes available, and measures its
 * length, without decoding a pixel. checkPixelStream settles bad or empty sizes first, then
 * computes a raw length or walks the coded rows with a ByteReader. The result carries either a
 * length or a problem, with the row where it arose if one is known.
 */
#include "engine/resources/pixel_stream.h"

namespace Ombrel {
namespace {

StreamCheck malformed(const char* problem, int row)
{
    StreamCheck check;
    check.problem = problem;
    check.row = row;
    return check;
}

StreamCheck wellFormed(std::size_t length)
{
    StreamCheck check;
    check.ok = true;
    check.length = length;
    return check;
}

constexpr const char* pastTheEnd = "the pixel data run past the end of the record";

StreamCheck checkRunLength(Kestrum::ByteReader& reader, int width, int height, bool wide, int bytesPerPixel)
{
    // The walk reports only a row, so the reason starts as the end of the data and the callback
    // replaces it when a run is too long: with width 10, a skip of 4 and a run of 7 fail because 7
    // > 6.
    const char* problem = pastTheEnd;
    const int row = walkRunLength(reader, width, height, wide, [&](int, int x, int run) {
        if (run > width - x) {
            problem = "a run passes the width";
            return false;
        }
        return reader.skip(static_cast<std::size_t>(run) * static_cast<std::size_t>(bytesPerPixel));
    });
    return row >= 0 ? malformed(problem, row) : wellFormed(reader.position());
}

StreamCheck checkMarker(Kestrum::ByteReader& reader, int width, int height)
{
    const std::uint8_t marker = reader.u8();
    for (int row = 0; row < height; ++row) {
        int x = 0;
        while (x < width && reader.ok()) {
            if (reader.u8() != marker) {
                ++x;
                continue;
            }
            // A marker is followed by a value and a count, so marker, 0, 4 moves x by 4 in 3
            // bytes. A count of 0 moves nothing, but the bytes used up still bring the loop to an
            // end.
            reader.u8();
            x += reader.u8();
        }
        if (reader.failed()) {
            return malformed(pastTheEnd, row);
        }
    }
    return wellFormed(reader.position());
}

} // namespace

StreamCheck checkPixelStream(const std::uint8_t* data, std::size_t available, int width, int height, int kind,
    int bytesPerPixel)
{
    if (width < 0 || height < 0) {
        return malformed("the size is negative", -1);
    }
    Kestrum::ByteReader reader(data, available);
    if (width == 0 || height == 0) {
        // Nothing to read; a row of width 0 is covered before its first count.
        return kind >= codingRaw && kind <= codingMarker ? wellFormed(0) : malformed("the coding is unknown", -1);
    }
    switch (kind) {
    case codingRaw: {
        // 64 bits are enough: two sides of 2^31 - 1 at 4 bytes per pixel stay below 2^64.
        const auto length = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height)
                            * static_cast<std::uint64_t>(bytesPerPixel);
        if (length > available) {
            return malformed(pastTheEnd, -1);
        }
        return wellFormed(static_cast<std::size_t>(length));
    }
    case codingRunLength:
    case codingRunLength16:
        return checkRunLength(reader, width, height, kind == codingRunLength16, bytesPerPixel);
    case codingMarker:
        return checkMarker(reader, width, height);
    default:
        return malformed("the coding is unknown", -1);
    }
}

} // namespace Ombrel
