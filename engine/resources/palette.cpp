/*
 * Loads a colour table record into a fixed table of 256 colours, checking the table's offset and
 * count against the record before any colour is read.
 */
#include "engine/resources/palette.h"

#include "engine/kestrum/byte_reader.h"

#include <algorithm>

namespace Ombrel {

void Palette::parse(const std::uint8_t* record)
{
    Resource::parse(record);
    const int length = checkedLength(tableOffsetAt + 4);
    Kestrum::ByteReader reader(block, static_cast<std::size_t>(length));
    const std::int32_t offset = reader.i32At(tableOffsetAt);
    if (offset < 0 || offset > length - 4) {
        corrupt("the colour table offset %d lies outside the record of %d bytes", offset, length);
    }
    reader.seek(static_cast<std::size_t>(offset));
    const std::int32_t stored = reader.i32();
    // Dividing the remaining bytes avoids the overflow that stored * 4 could cause; 1020 bytes
    // left allow 255 colours.
    if (stored < 0 || static_cast<std::size_t>(stored) > reader.remaining() / 4) {
        corrupt("%d colours do not fit in the record of %d bytes", stored, length);
    }
    count = stored;
    std::fill(std::begin(table_), std::end(table_), Color());
    // A count above 256 is kept in count, but only the first 256 colours are read.
    for (int i = 0; i < std::min(count, entries); ++i) {
        table_[i] = Color(reader.u32());
    }
}

} // namespace Ombrel
