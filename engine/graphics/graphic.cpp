/*
 * Keeps a graphic's position, scaled size, layer and hit test in step with each other. In a layer
 * x and y are relative to its Screen, so the edges and the hit test add the Screen's position, and
 * detach folds it into x and y on leaving. Width and height are worked out from the natural size
 * at each scaling, so rounding does not build up. The graphic owns its hit mask, which setHitMode
 * replaces and both unload and the destructor free.
 */
#include "engine/graphics/graphic.h"

#include "engine/core/stage.h"
#include "engine/graphics/hit_mask.h"
#include "engine/graphics/screen.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Ombrel {
namespace {

// Truncation toward zero, held within the range of int.
int truncateToInt(double v)
{
    // Checked first because clamp lets NaN through, and converting NaN to int is undefined.
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// One axis of moveToward.
double stepToward(int from, int to, double percent)
{
    const double distance = static_cast<double>(to) - from;
    double step = distance * percent * 0.01;
    // Going from 10 to 13 at 10 percent gives a step of 0.3, raised to 1; without this a slow move
    // would stall short of its goal.
    if (std::fabs(step) < 1.0 && distance != 0.0) {
        step = distance > 0.0 ? 1.0 : -1.0;
    }
    return std::fabs(step) < 1.0 ? 0.0 : step;
}

} // namespace

Graphic::Graphic(int x_, int y_, int depth_, int width_, int height_, int tag_, bool visible_, std::uint32_t colour_,
                 int frameWidth_, int tag2_, int rotation_, int hitMode_, std::uint32_t colourKey_)
    : homeX(x_)
    , homeY(y_)
    , homeDepth(depth_)
    , naturalWidth(width_)
    , naturalHeight(height_)
    , homeTag(tag_)
    , hitMode(hitMode_)
    , x(x_)
    , y(y_)
    , depth(depth_)
    , width(width_)
    , height(height_)
    , tag(tag_)
    , colour(colour_)
    , frameWidth(frameWidth_)
    , visible(visible_)
    , tag2(tag2_)
    , rotation(rotation_)
    , colourKey(colourKey_)
{
}

Graphic::~Graphic()
{
    freeHitMask();
    // The derived parts are gone by now, so the invalidate called in detach is Graphic's own.
    detach();
}

int Graphic::screenX() const { return layer != nullptr ? layer->screen->x : 0; }
int Graphic::screenY() const { return layer != nullptr ? layer->screen->y : 0; }

double Graphic::setScale(double percent)
{
    if (percent == 100.0) {
        width = naturalWidth;
        height = naturalHeight;
    } else {
        width = Kestrum::roundToInt(naturalWidth * (percent * 0.01));
        height = Kestrum::roundToInt(naturalHeight * (percent * 0.01));
    }
    invalidate();
    scale = percent;
    return percent;
}

double Graphic::setBaseScale(double percent)
{
    // Records what setScale returns, so an override that settles on another percentage is
    // followed.
    baseScale = setScale(percent);
    return baseScale;
}

void Graphic::scaleToFit(int w, int h)
{
    // An axis of natural size 0 sets no limit; with both 0 nothing can fit.
    if (naturalWidth == 0 && naturalHeight == 0) {
        return;
    }
    // The infinity lets the other axis decide. Fitting 200 × 100 into 100 × 80 compares 0.5 with
    // 0.8 and scales to 50 percent.
    double fit = naturalWidth != 0 ? static_cast<double>(w) / naturalWidth : INFINITY;
    if (naturalHeight != 0) {
        fit = std::min(fit, static_cast<double>(h) / naturalHeight);
    }
    setScale(fit * 100.0);
}

void Graphic::setHitMode(int mode, bool needsVisible)
{
    hitNeedsVisible = needsVisible;
    freeHitMask();
    hitMode = mode;
    if (mode > 0) {
        // Mode 1 gives the exact pixels and mode 3 grows them by 2. The result can be null, and
        // hitTest then uses the box.
        hitMask = buildHitMask(*this, mode - 1);
    }
}

int Graphic::left() const { return x - (width >> 1) + screenX(); }
int Graphic::top() const { return y - (height >> 1) + screenY(); }
// Halving drops the odd pixel on the left: a width of 5 spans x - 2 to x + 3.
int Graphic::right() const { return x + width - (width >> 1) + screenX(); }
int Graphic::bottom() const { return y + height - (height >> 1) + screenY(); }

bool Graphic::hitTest(int px, int py)
{
    if (hitNeedsVisible && !visible) {
        return false;
    }
    if (hitMode == 0) {
        return false;
    }
    if (hitMask != nullptr) {
        // The mask compares with the graphic's own x and y, so the Screen's position comes off
        // first.
        return hitMask->hitTest(px - screenX(), py - screenY());
    }
    int boxLeft = left();
    int boxTop = top();
    int boxRight = right();
    int boxBottom = bottom();
    // A quarter turn swaps the sides about the same centre: 40 × 20 at x = 100 spans 90 to 110
    // across.
    if (rotation == 90 || rotation == 270) {
        boxLeft = x - (height >> 1) + screenX();
        boxRight = boxLeft + height;
        boxTop = y - (width >> 1) + screenY();
        boxBottom = boxTop + width;
    }
    return boxLeft <= px && px <= boxRight && boxTop <= py && py <= boxBottom;
}

void Graphic::invalidate()
{
    if (layer != nullptr) {
        layer->screen->invalidate();
    }
}

void Graphic::load() { setHitMode(hitMode, false); }

void Graphic::unload() { freeHitMask(); }

int Graphic::moveToward(int tx, int ty, double percent)
{
    const double sx = stepToward(x, tx, percent);
    const double sy = stepToward(y, ty, percent);
    x = truncateToInt(x + sx);
    y = truncateToInt(y + sy);
    // Measured on the steps before the positions are truncated; steps of 3 and 4 give 5, and 0
    // comes back once both axes have arrived.
    return truncateToInt(std::sqrt(sx * sx + sy * sy));
}

void Graphic::setDepth(int d)
{
    depth = d;
    if (layer != nullptr) {
        layer->resort();
    }
}

void Graphic::detach()
{
    if (isShuttingDown() || layer == nullptr) {
        return;
    }
    // The position and the invalidate both go through layer, so they come before it is cleared.
    x += screenX();
    y += screenY();
    invalidate();
    layer = nullptr;
    delete layerNode;
    layerNode = nullptr;
}

void Graphic::reinsert()
{
    // Remembered here because detach clears layer.
    Layer* home = layer;
    detach();
    if (home != nullptr) {
        home->add(this);
    }
}

void Graphic::freeHitMask()
{
    delete hitMask;
    hitMask = nullptr;
}

std::uint32_t Graphic::toColorRef() const
{
    // Alpha and green stay while red and blue change places: 0xFF102030 becomes 0xFF302010.
    return (colour & 0xFF00FF00u) | (colour >> 16 & 0xFFu) | (colour & 0xFFu) << 16;
}

} // namespace Ombrel
