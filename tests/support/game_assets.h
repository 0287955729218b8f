#pragma once
// Pictures, archives and sounds for the game's tests, made by the asset writers.
#include "tools/assetwriters/asset_writers.h"
#include "tools/assetwriters/wv6_writer.h"

#include <cstdint>
#include <cstdio>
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

// Where an activity test puts the pictures every activity shares: the locker
// and level-screen buttons at (-buttonX, y) and (buttonX, y), the level numbers
// 1 to 30 at (numberX, y), each numberStep × level over black.
struct ActivityFrame {
    int buttonW = 40;
    int buttonH = 30;
    int buttonX = 280;
    int y = -200;
    int numberX = 0;
    int numberSize = 20;
    std::uint32_t numberStep = 8;
};

// Adds those pictures and the gold card to the archive ("data/activity.wad").
inline void addActivityFrame(Assets::WadWriter& wad, const ActivityFrame& frame)
{
    wad.add(picture("if00l_000", frame.buttonW, frame.buttonH, 0xFFC0C000u, -frame.buttonX, frame.y));
    wad.add(picture("if00b_000", frame.buttonW, frame.buttonH, 0xFF00C0C0u, frame.buttonX, frame.y));
    for (int level = 1; level <= 30; ++level) {
        char name[16];
        std::snprintf(name, sizeof name, "iflv_%3.3d", level);
        wad.add(picture(name, frame.numberSize, frame.numberSize,
                        0xFF000000u + frame.numberStep * static_cast<std::uint32_t>(level), frame.numberX, frame.y));
    }
    wad.add(picture("gldcrd_001", 60, 40, 0xFFFFD700u));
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
