#pragma once
#include "engine/kestrum/color.h"
#include "engine/resources/resource.h"

namespace Ombrel {

// A colour table ("plt"): at offset 92 the offset from the record's start of
// an int count followed by that many colours 0xAARRGGBB.
class Palette : public Resource {
public:
    class Factory;

    static constexpr int tableOffsetAt = 92;
    static constexpr int entries = 256;

    explicit Palette(const char* name) : Resource(name) {}

    const char* className() const override { return "Palette"; }
    const char* type() const override { return "plt"; }
    void parse(const std::uint8_t* record = nullptr) override;

    // The count stored in the record; the table always has 256 entries, those
    // past the count zero, so any 8-bit index reads a colour.
    int count = 0;
    const Color* colours = table_;

private:
    Color table_[entries] = {};
};

class Palette::Factory : public Resource::Factory {
public:
    Factory() : Resource::Factory("plt") {}
    Resource* create(const char* name) override { return new Palette(name); }
};

} // namespace Ombrel
