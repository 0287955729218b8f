#pragma once
#include "engine/kestrum/string.h"
#include "engine/resources/pixel_stream.h"
#include "engine/resources/resource.h"

#include <cstddef>
#include <cstdint>

namespace Kestrum {
class ByteReader;
}

namespace Ombrel {

// A picture ("sp5"): placement, size, depth 8 (palette indexes) or 32
// (0xAARRGGBB), coding, and the names of its palette and alpha map.
//
// Record layout after the 44-byte head: 44 unread bytes; at 88 the ints x, y,
// depth, width, height, an unread int, bits per pixel and coding; at 120, 124
// and 128 the offsets from byte 4 of the palette name, the alpha map name
// (0 = none) and the pixel data.
class Pixelmap : public Resource {
public:
    class Factory;

    static constexpr int fieldsAt = 88;
    static constexpr int paletteNameAt = 120;
    static constexpr int alphaNameAt = 124;
    static constexpr int dataAt = 128;
    static constexpr int minimumLength = 132;

    explicit Pixelmap(const char* name) : Resource(name) {}

    const char* className() const override { return "Pixelmap"; }
    const char* type() const override { return "sp5"; }
    void parse(const std::uint8_t* record = nullptr) override;

    int kind() const { return codingKind(coding); }
    bool hasAlpha() const { return (coding & codingAlpha) != 0; }
    int bytesPerPixel() const { return bitsPerPixel / 8; }

    int x = 0;
    int y = 0;
    int depth = 0;
    int width = 0;
    int height = 0;
    int unused = 0;
    int bitsPerPixel = 0;
    int coding = 0;
    // The pixel stream inside the block, and the bytes its rows take.
    std::uint8_t* data = nullptr;
    std::size_t dataSize = 0;
    Kestrum::String paletteName;
    Kestrum::String alphaName;

protected:
    // The eight ints at 88, with the width and height checked.
    void readFields(Kestrum::ByteReader& reader);
    // The data at byte 4 plus the int at `at`, within a record of `length` bytes.
    std::uint8_t* dataFrom(Kestrum::ByteReader& reader, int at, int length);

private:
    Kestrum::String nameAt(Kestrum::ByteReader& reader, int at, int length, const char* what);
};

class Pixelmap::Factory : public Resource::Factory {
public:
    Factory() : Resource::Factory("sp5") {}
    Resource* create(const char* name) override { return new Pixelmap(name); }
};

} // namespace Ombrel
