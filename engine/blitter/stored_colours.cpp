/*
 * Caches, per picture, the palette colour of each byte of its pixel stream, refilling a stale
 * entry on request and evicting others to stay in budget.
 */
#include "engine/blitter/stored_colours.h"

#include "engine/resources/palette.h"
#include "engine/resources/pixelmap.h"

namespace Ombrel::Blitting {

const std::uint8_t* StoredColours::colours(const Pixelmap& map, const Palette& palette)
{
    const std::size_t size = map.dataSize;
    // The limit counts stream bytes, which take four bytes each once stored: with the default 16
    // MiB, a stream of up to 1 MiB is kept, as 4 MiB of colours.
    if (size == 0 || size > budget_ / 16) {
        return nullptr;
    }
    Entry& entry = entries_[&map];
    entry.lastUse = ++uses_;
    if (entry.mapVersion != map.version() || entry.paletteVersion != palette.version() || entry.data != map.data
        || entry.table != palette.colours || entry.colours.size() != size) {
        // The old bytes leave the total before room is made, so a stale copy does not push out
        // other pictures. This entry itself must survive makeRoom, since the reference to it is
        // used below.
        bytes_ -= entry.colours.size() * 4;
        entry.colours.clear();
        makeRoom(size * 4, &map);
        entry.colours.resize(size);
        const Color* table = palette.colours;
        for (std::size_t i = 0; i < size; ++i) {
            entry.colours[i] = table[map.data[i]].value;
        }
        bytes_ += size * 4;
        entry.mapVersion = map.version();
        entry.paletteVersion = palette.version();
        entry.data = map.data;
        entry.table = table;
    }
    return reinterpret_cast<const std::uint8_t*>(entry.colours.data());
}

void StoredColours::makeRoom(std::size_t bytes, const Pixelmap* keep)
{
    while (bytes_ + bytes > budget_) {
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first != keep && (oldest == entries_.end() || it->second.lastUse < oldest->second.lastUse)) {
                oldest = it;
            }
        }
        if (oldest == entries_.end()) {
            return;
        }
        bytes_ -= oldest->second.colours.size() * 4;
        entries_.erase(oldest);
    }
}

} // namespace Ombrel::Blitting
