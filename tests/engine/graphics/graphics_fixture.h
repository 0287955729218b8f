#pragma once
#include "engine/core/stage.h"
#include "engine/graphics/display.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/graphic.h"
#include "engine/graphics/screen.h"
#include "tests/engine/files/temp_tree.h"   // fatalText

#include <platform/headless/backend.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Every draw of a Probe, by name, in order.
inline std::vector<std::string> drawLog;

// A graphic that records its draws and, with a colour, fills its box on the target
// (placed by its centre as pictures are).
class Probe : public Ombrel::Graphic {
public:
    explicit Probe(const char* name, int atDepth = 0, int w = 10, int h = 10, int atX = 0, int atY = 0)
        : Ombrel::Graphic(atX, atY, atDepth, w, h, 0, true, 0xFF000000u, 0, 0, 0, -1, 0xFFFF00FFu)
    {
        setName(name);
    }

    int surfaceMode() const override { return mode; }
    void draw() override
    {
        drawLog.emplace_back(name());
        const Ombrel::SurfaceRecord* target = Ombrel::currentTarget;
        if (fill == 0 || target == nullptr || target->pixels == nullptr) {
            return;
        }
        const int left = x + (target->width - width) / 2;
        const int top = y + (target->height - height) / 2;
        for (int row = std::max(top, 0); row < std::min(top + height, target->height); ++row) {
            for (int column = std::max(left, 0); column < std::min(left + width, target->width); ++column) {
                target->pixels[static_cast<std::size_t>(row) * target->width + column] = fill;
            }
        }
    }

    int mode = Ombrel::lockedPixels;
    std::uint32_t fill = 0;
};

// A stage of the given size on the headless backend; the display is started by start().
class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drawLog.clear();
        Ombrel::renderingSuspended = 0;
        Ombrel::cursorGraphic = nullptr;
        Ombrel::cursorOffsetX = 0;
        Ombrel::cursorOffsetY = 0;
    }

    void TearDown() override { Ombrel::stopDisplay(); }

    // The display in its deepest mode of the modes given at the stage size.
    void start(std::vector<int> depths = {16, 24, 32})
    {
        display().modeList.clear();
        for (int depth : depths) {
            display().modeList.push_back({stage.width, stage.height, depth});
        }
        Ombrel::startDisplay();
    }

    plat::headless::HeadlessDisplay& display() { return backend.display; }
    const plat::headless::HeadlessDisplay::Counts& counts() { return backend.display.counts(); }

    // The colour of a pixel of the last frame presented, 0xFFRRGGBB.
    std::uint32_t shown(int px, int py) { return display().lastFrame().colour(px, py); }

    bool logged(const std::string& line) const
    {
        return backend.debugText().find("\n" + line + "\n") != std::string::npos;
    }

    plat::headless::Backend backend;
    Ombrel::Stage stage{"Test Stage", "Main", "", 64, 48};
};
