/*
 * Parses picture records and supplies the bounded field and offset readers that Alpha also uses.
 * Pixelmap::parse reads the fields first, since the size, depth and coding decide how the pixel
 * stream is checked, then the names, and last the stream, whose checked length becomes dataSize.
 * The data pointer refers into the block, so no pixels are copied.
 */
#include "engine/resources/pixelmap.h"

#include "engine/kestrum/byte_reader.h"

#include <cstring>

namespace Ombrel {

void Pixelmap::parse(const std::uint8_t* record)
{
    Resource::parse(record);
    const int length = checkedLength(minimumLength);
    Kestrum::ByteReader reader(block, static_cast<std::size_t>(length));
    readFields(reader);
    // Tested here and not in readFields, because Alpha shares readFields and accepts other depths.
    if (bitsPerPixel != 8 && bitsPerPixel != 32) {
        corrupt("%d bits per pixel (8 or 32 expected)", bitsPerPixel);
    }
    paletteName = nameAt(reader, paletteNameAt, length, "palette name");
    alphaName = nameAt(reader, alphaNameAt, length, "alpha map name");
    data = dataFrom(reader, dataAt, length);
    const auto available = static_cast<std::size_t>(block + length - data);
    const StreamCheck check = checkPixelStream(data, available, width, height, kind(), bytesPerPixel());
    if (!check.ok) {
        if (check.row >= 0) {
            corrupt("row %d of the %dx%d pixels: %s", check.row, width, height, check.problem);
        }
        corrupt("%dx%d pixels of coding %d: %s", width, height, coding, check.problem);
    }
    dataSize = check.length;
}

void Pixelmap::readFields(Kestrum::ByteReader& reader)
{
    reader.seek(fieldsAt);
    x = reader.i32();
    y = reader.i32();
    depth = reader.i32();
    width = reader.i32();
    height = reader.i32();
    unused = reader.i32();
    bitsPerPixel = reader.i32();
    coding = reader.i32();
    if (width < 0 || height < 0) {
        corrupt("the size %dx%d is negative", width, height);
    }
}

std::uint8_t* Pixelmap::dataFrom(Kestrum::ByteReader& reader, int at, int length)
{
    const std::int32_t offset = reader.i32At(static_cast<std::size_t>(at));
    // An offset equal to length - 4 is allowed and points at the record's end, leaving no bytes; a
    // picture passes with that only when its width or height is 0.
    if (offset < 0 || offset > length - 4) {
        corrupt("the data offset %d lies outside the record of %d bytes", offset, length);
    }
    return block + 4 + offset;
}

Kestrum::String Pixelmap::nameAt(Kestrum::ByteReader& reader, int at, int length, const char* what)
{
    const std::int32_t offset = reader.i32At(static_cast<std::size_t>(at));
    if (offset == 0) {
        return {};
    }
    // Unlike a data offset, a name offset must leave at least one byte, so room below is 1 or
    // more.
    if (offset < 0 || offset >= length - 4) {
        corrupt("the %s offset %d lies outside the record of %d bytes", what, offset, length);
    }
    // The name ends at its zero byte, or at the record's end when it has none.
    const char* text = reinterpret_cast<const char*>(block + 4 + offset);
    const auto room = static_cast<std::size_t>(length - 4 - offset);
    Kestrum::String name(static_cast<int>(strnlen(text, room)), text);
    name.truncate(4);
    return name;
}

} // namespace Ombrel
