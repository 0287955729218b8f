#pragma once
// Private to engine/blitter.
#include "engine/kestrum/color.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Ombrel {
class Palette;
class Pixelmap;
} // namespace Ombrel

namespace Ombrel::Blitting {

// The colours of 8-bit pictures looked up ahead, so that their spans draw
// from 32-bit colours: per picture drawn, its palette's colour of every byte
// of its pixel stream (count bytes too, unused), 4 bytes each. An entry holds
// the versions of the pixel map and palette it was made from and is made
// again once either changes. At most budget bytes are held: the least
// recently drawn pictures go first, and a picture above a quarter of the
// budget is not kept at all.
class StoredColours {
public:
    static constexpr std::size_t defaultBudget = std::size_t{16} << 20;

    explicit StoredColours(std::size_t budget = defaultBudget) : budget_(budget) {}

    // The colours of the picture under the palette, or null when it is not kept.
    const std::uint8_t* colours(const Pixelmap& map, const Palette& palette);
    // The bytes the colours held take.
    std::size_t bytes() const { return bytes_; }

private:
    struct Entry {
        std::uint64_t mapVersion = 0;
        std::uint64_t paletteVersion = 0;
        const std::uint8_t* data = nullptr;
        const Color* table = nullptr;
        std::uint64_t lastUse = 0;
        std::vector<std::uint32_t> colours;
    };
    void makeRoom(std::size_t bytes, const Pixelmap* keep);

    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::uint64_t uses_ = 0;
    std::unordered_map<const Pixelmap*, Entry> entries_;
};

} // namespace Ombrel::Blitting
