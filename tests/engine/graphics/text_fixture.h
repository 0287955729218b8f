#pragma once
#include "engine/graphics/frame.h"

#include <platform/headless/backend.h>
#include <platform/text.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A small render target filled with a background, with guard pixels after every
// row and a guard row above and below that no drawing may touch. Made current,
// it is the target of the drawing calls; its drawing-context origin is its centre.
class GuardedTarget {
public:
    static constexpr std::uint32_t guard = 0x5A5A5A5Au;

    GuardedTarget(int w, int h, std::uint32_t background)
        : pitch_(w + 3), memory_(static_cast<std::size_t>(pitch_) * (h + 2), guard)
    {
        record.width = w;
        record.height = h;
        record.pitch = pitch_ * 4;
        record.pixels = memory_.data() + pitch_;
        record.viewportX = w / 2;
        record.viewportY = h / 2;
        fill(background);
    }
    ~GuardedTarget()
    {
        if (Ombrel::currentTarget == &record) {
            Ombrel::currentTarget = &Ombrel::mainTarget;
            Ombrel::targetMode = Ombrel::lockedPixels;
        }
    }
    GuardedTarget(const GuardedTarget&) = delete;
    GuardedTarget& operator=(const GuardedTarget&) = delete;

    void makeCurrent(int mode)
    {
        Ombrel::currentTarget = &record;
        Ombrel::targetMode = mode;
    }

    void fill(std::uint32_t background)
    {
        for (int y = 0; y < record.height; ++y) {
            for (int x = 0; x < record.width; ++x) {
                at(x, y) = background;
            }
        }
    }

    std::uint32_t& at(int x, int y) { return record.pixels[static_cast<std::size_t>(y) * pitch_ + x]; }

    // The pixels as rows of characters: each pixel's legend character, '?' for any other value.
    std::string picture(const std::map<std::uint32_t, char>& legend)
    {
        std::string rows;
        for (int y = 0; y < record.height; ++y) {
            for (int x = 0; x < record.width; ++x) {
                const auto found = legend.find(at(x, y));
                rows += found != legend.end() ? found->second : '?';
            }
            rows += '\n';
        }
        return rows;
    }

    // The count of pixels that are not the value.
    int countOther(std::uint32_t value)
    {
        int count = 0;
        for (int y = 0; y < record.height; ++y) {
            for (int x = 0; x < record.width; ++x) {
                count += at(x, y) != value ? 1 : 0;
            }
        }
        return count;
    }

    bool guardsIntact() const
    {
        for (std::size_t i = 0; i < memory_.size(); ++i) {
            const std::size_t row = i / pitch_;
            const std::size_t column = i % pitch_;
            const bool inside = row >= 1 && row <= static_cast<std::size_t>(record.height) &&
                                column < static_cast<std::size_t>(record.width);
            if (!inside && memory_[i] != guard) {
                return false;
            }
        }
        return true;
    }

    plat::PixelView view() { return {record.pixels, record.width, record.height, pitch_}; }

    Ombrel::SurfaceRecord record;

private:
    int pitch_;
    std::vector<std::uint32_t> memory_;
};

// Rows of a picture joined, for tables written one row per line.
inline std::string rows(std::initializer_list<const char*> lines)
{
    std::string joined;
    for (const char* line : lines) {
        joined += line;
        joined += '\n';
    }
    return joined;
}
