#pragma once
// Pictures, archives and sounds for the game's tests, made by the asset writers.
#include "tools/assetwriters/asset_writers.h"
#include "tools/assetwriters/wv6_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GameTest {

// A raw 32-bit picture of one colour, placed by its record.
inline Assets::Bytes picture(const std::string& name, int w, int h, std::uint32_t argb, int x = 0, int y = 0,
                             int depth = 0)
{
    Assets::PixelmapOptions options;
    options.x = x;
    options.y = y;
    options.depth = depth;
    options.coding = Assets::Coding::raw;
    return Assets::pixelmapRecord(name, Assets::Plane::colours(w, h, std::vector<std::uint32_t>(w * h, argb)),
                                  options);
}

// An archive of these records.
inline Assets::Bytes wadOf(const std::vector<Assets::Bytes>& records)
{
    Assets::WadWriter wad;
    for (const Assets::Bytes& record : records) {
        wad.add(record);
    }
    return wad.bytes();
}

// The shared cursor archive: a white block of odd width and height, 7 × 11.
inline constexpr int cursorWidth = 7;
inline constexpr int cursorHeight = 11;
inline Assets::Bytes cursorArchive()
{
    Assets::WadWriter wad;
    wad.add(picture("cursor", cursorWidth, cursorHeight, 0xFFFFFFFFu));
    return wad.bytes();
}

// The cursor archive with the card cursors as well: the cursor of w × h, and
// CSR00_001 (all cards held) and CSR00_002 (some) of their sizes.
inline Assets::Bytes cardCursorArchive(int w, int h, int allW = 9, int allH = 13, int someW = 5, int someH = 7)
{
    return wadOf({picture("cursor", w, h, 0xFFFFFFFFu), picture("CSR00_001", allW, allH, 0xFFFFD700u),
                  picture("CSR00_002", someW, someH, 0xFFC0C0C0u)});
}

// A tone of ms milliseconds at 44100 Hz, as a WV6 file.
inline Assets::Bytes tone(int ms)
{
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 441 * ms / 10; ++i) {
        samples.push_back(static_cast<std::int16_t>((i / 20) % 2 == 0 ? 8000 : -8000));
    }
    Assets::Wv6Options options;
    options.sampleRate = 44100;
    return Assets::writeWv6(samples, options);
}

} // namespace GameTest
