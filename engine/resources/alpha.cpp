/*
 * Reads alpha map records and merges their alpha bytes into 32-bit pixel maps. Parsing takes the
 * fields and the data pointer through the readers inherited from Pixelmap and leaves the alpha
 * stream itself unexamined. mergeAlpha then decodes that stream into a temporary plane of one byte
 * per pixel and walks the target's own stream to place the bytes. Both maps have to be parsed, and
 * the pixel map linked, before the merge.
 */
#include "engine/resources/alpha.h"

#include "engine/core/debug.h"
#include "engine/kestrum/byte_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Ombrel {

void Alpha::parse(const std::uint8_t* record)
{
    Resource::parse(record);
    const int length = checkedLength(minimumLength);
    Kestrum::ByteReader reader(block, static_cast<std::size_t>(length));
    readFields(reader);
    data = dataFrom(reader, alphaDataAt, length);
    // dataFrom keeps data at or before the record's end, so the difference is never negative; an
    // offset of length - 4 gives 0 bytes.
    dataSize = static_cast<std::size_t>(block + length - data);
}

namespace {

// Decodes the alpha map into a plane of width × height bytes. Rows are clamped
// to the width; false when the data end before the rows do.
bool decodePlane(const Alpha& alpha, std::vector<std::uint8_t>& plane)
{
    const int width = alpha.width;
    const auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(alpha.height);
    plane.assign(size, 0);
    Kestrum::ByteReader reader(alpha.data, alpha.dataSize);
    switch (alpha.kind()) {
    case codingRaw:
        return reader.read(plane.data(), size);
    case codingRunLength:
    case codingRunLength16: {
        const auto copyRun = [&](int row, int x, int run) {
            std::uint8_t* line = plane.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
            // With width 10, x 7 and a run of 5, 3 bytes are copied and 2 skipped, so the reader
            // still lands on the next count.
            const int kept = std::min(run, width - x);
            reader.read(line + x, static_cast<std::size_t>(kept));
            return reader.skip(static_cast<std::size_t>(run - kept));
        };
        return walkRunLength(reader, width, alpha.height, alpha.kind() == codingRunLength16, copyRun) < 0;
    }
    default:
        return false;
    }
}

} // namespace

void mergeAlpha(Alpha* alpha)
{
    Pixelmap* target = alpha != nullptr ? alpha->pixelmap : nullptr;
    if (target == nullptr || target->data == nullptr || target->bitsPerPixel != 32 || alpha->data == nullptr) {
        return;
    }
    if (alpha->width != target->width || alpha->height != target->height) {
        debugPrint("mergeAlpha: alpha map %s is %dx%d, pixel map %s %dx%d; not merged", alpha->name(),
            alpha->width, alpha->height, target->name(), target->width, target->height);
        return;
    }
    std::vector<std::uint8_t> plane;
    if (!decodePlane(*alpha, plane)) {
        debugPrint("mergeAlpha: alpha map %s (coding %d) does not decode to %dx%d; not merged", alpha->name(),
            alpha->coding, alpha->width, alpha->height);
        return;
    }
    const int width = target->width;
    switch (target->kind()) {
    case codingRaw:
        for (std::size_t i = 0; i < plane.size(); ++i) {
            // The pixels are little-endian 0xAARRGGBB, so alpha is the fourth byte: pixel 2 has it
            // at byte 11.
            target->data[i * 4 + 3] = plane[i];
        }
        break;
    case codingRunLength:
    case codingRunLength16: {
        // The pixel map was checked when parsed, so its rows fit in its data.
        Kestrum::ByteReader reader(target->data, target->dataSize);
        // Only run pixels have bytes in the stream, so plane values under skipped pixels are
        // dropped. The reader walks the same bytes that are written here, which works because the
        // pixels change and the counts do not.
        const auto mergeRun = [&](int row, int x, int run) {
            const std::size_t start = reader.position();
            if (!reader.skip(static_cast<std::size_t>(run) * 4)) {
                return false;
            }
            const std::uint8_t* line = plane.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
            for (int i = 0; i < run; ++i) {
                target->data[start + static_cast<std::size_t>(i) * 4 + 3] = line[x + i];
            }
            return true;
        };
        walkRunLength(reader, width, target->height, target->kind() == codingRunLength16, mergeRun);
        break;
    }
    default:
        break;
    }
    target->changed();
}

} // namespace Ombrel
