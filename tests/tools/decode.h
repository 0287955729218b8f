#pragma once
// Reads the engine's parsed records back into plain pixels, to compare with
// what the writers were given.
#include "engine/kestrum/byte_reader.h"
#include "engine/resources/pixelmap.h"
#include "engine/resources/ras_load.h"
#include "engine/resources/resource.h"
#include "tools/assetwriters/asset_writers.h"

#include <cstdint>
#include <memory>
#include <vector>

// Stands for a pixel that a run-length stream leaves out.
inline constexpr std::uint64_t notDrawn = 0x100000000ull;

// The pixels of a parsed picture, row by row; notDrawn where it draws nothing.
// Marker pictures give 1 for drawn pixels.
inline std::vector<std::uint64_t> decode(const Ombrel::Pixelmap& map)
{
    std::vector<std::uint64_t> out;
    Kestrum::ByteReader reader(map.data, map.dataSize);
    const int bytes = map.bytesPerPixel();
    const auto pixel = [&reader, bytes]() -> std::uint64_t { return bytes == 1 ? reader.u8() : reader.u32(); };
    switch (map.kind()) {
    case Ombrel::codingRaw:
        for (int i = 0; i < map.width * map.height; ++i) {
            out.push_back(pixel());
        }
        break;
    case Ombrel::codingRunLength:
    case Ombrel::codingRunLength16:
        for (int y = 0; y < map.height; ++y) {
            int x = 0;
            while (x < map.width) {
                const int skip = Ombrel::readRunCount(reader, map.kind() == Ombrel::codingRunLength16);
                out.insert(out.end(), static_cast<std::size_t>(skip), notDrawn);
                x += skip;
                if (x >= map.width) {
                    break;
                }
                const int run = Ombrel::readRunCount(reader, map.kind() == Ombrel::codingRunLength16);
                for (int i = 0; i < run; ++i) {
                    out.push_back(pixel());
                }
                x += run;
            }
        }
        break;
    case Ombrel::codingMarker: {
        if (map.width == 0 || map.height == 0) {
            break;
        }
        const std::uint8_t marker = reader.u8();
        for (int y = 0; y < map.height; ++y) {
            int x = 0;
            while (x < map.width) {
                const std::uint8_t b = reader.u8();
                if (b != marker) {
                    out.push_back(b);
                    ++x;
                    continue;
                }
                const std::uint8_t value = reader.u8();
                const int count = reader.u8();
                out.insert(out.end(), static_cast<std::size_t>(count), value == marker ? notDrawn : value);
                x += count;
            }
        }
        break;
    }
    default:
        break;
    }
    return out;
}

// What decode should give for a plane: its pixels, notDrawn where the
// run-length and marker codings leave them out (marker values as bytes).
inline std::vector<std::uint64_t> expected(const Assets::Plane& plane, Assets::Coding coding)
{
    std::vector<std::uint64_t> out;
    for (int y = 0; y < plane.height; ++y) {
        for (int x = 0; x < plane.width; ++x) {
            const bool drawn = coding == Assets::Coding::raw || plane.drawn(x, y);
            std::uint64_t v = plane.at(x, y);
            if (coding == Assets::Coding::marker) {
                v = plane.bitsPerPixel == 8 ? v & 0xFF : 1;
            }
            out.push_back(drawn ? v : notDrawn);
        }
    }
    return out;
}

// The resources of a record or archive, read and parsed by the engine.
struct Loaded {
    explicit Loaded(const Assets::Bytes& bytes, int kind = Ombrel::RasLoad::wadFile, const char* fileName = "")
    {
        load.kind = kind;
        load.length = static_cast<std::int64_t>(bytes.size());
        load.origin = "memory";
        load.fileName = fileName;
        load.source = Ombrel::memorySource(bytes.data(), bytes.size());
        load.read();
    }
    template <typename T>
    T* get(std::size_t i) const
    {
        return dynamic_cast<T*>(load.resources.at(i));
    }
    Ombrel::RasLoad load;
};
