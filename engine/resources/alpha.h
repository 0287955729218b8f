#pragma once
#include "engine/resources/pixelmap.h"

namespace Ombrel {

// An alpha map ("alf"): the pixel map's eight ints (width, height and coding
// used), and at 120 the offset from byte 4 of its alpha bytes (0 transparent
// to 255 opaque). For an 8-bit picture the bytes lie parallel to the picture's
// pixel stream; for a 32-bit picture they are decoded by the alpha map's own
// coding and merged into the pixels' top bytes.
class Alpha : public Pixelmap {
public:
    class Factory;

    static constexpr int alphaDataAt = 120;
    static constexpr int minimumLength = 124;

    explicit Alpha(const char* name) : Pixelmap(name) {}

    const char* className() const override { return "Alpha"; }
    const char* type() const override { return "alf"; }
    // Here dataSize is every byte from the alpha data to the record's end: its
    // own coding is checked only where it is decoded.
    void parse(const std::uint8_t* record = nullptr) override;

    // The pixel map it belongs to (set when an image loads it).
    Pixelmap* pixelmap = nullptr;
};

class Alpha::Factory : public Resource::Factory {
public:
    Factory() : Resource::Factory("alf") {}
    Resource* create(const char* name) override { return new Alpha(name); }
};

// Writes the alpha map, decoded by its own coding, into the top bytes of its
// 32-bit pixel map: every pixel of a raw map, the run pixels of a run-length
// one. Nothing for a pixel map without data or not of 32 bits; a size that
// differs from the pixel map's, or alpha data that do not decode to that
// size, skip the merge with a debug line.
void mergeAlpha(Alpha* alpha);

} // namespace Ombrel
