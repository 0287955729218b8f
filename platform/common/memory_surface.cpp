/*
 * Implements a surface over one block of rows, with at most one lock or drawing context open at a
 * time. Locks, contexts and copies ask the monitor first, then fail if the surface is lost, then
 * if it is in use. A loss lasts until restore, and a counter records writes that may have changed
 * the pixels.
 */
#include "platform/common/memory_surface.h"

#include <algorithm>
#include <cstring>

namespace plat {

// Negative sizes become 0, and a pitch below a tight row is raised: width 10 at 4 bytes per pixel
// makes a pitch of 0 into 40. Later members are computed from earlier ones, so their order of
// declaration matters.
MemorySurface::MemorySurface(int width, int height, const PixelFormat& format, int pitch,
                             std::shared_ptr<SurfaceMonitor> monitor)
    : width_(std::max(width, 0))
    , height_(std::max(height, 0))
    , format_(format)
    , pitch_(std::max(pitch, width_ * format.bytesPerPixel()))
    , bytes_(static_cast<std::size_t>(pitch_) * static_cast<std::size_t>(height_))
    , monitor_(std::move(monitor))
{
    if (monitor_ != nullptr) {
        monitor_->created(*this);
    }
}

MemorySurface::~MemorySurface()
{
    if (monitor_ != nullptr) {
        monitor_->destroyed(*this);
    }
}

DisplayResult MemorySurface::check(SurfaceMonitor::Call call)
{
    if (monitor_ != nullptr) {
        const DisplayResult injected = monitor_->before(call, *this);
        if (injected != DisplayResult::Ok) {
            // An injected loss sticks to the surface; other injected results fail this call alone.
            lost_ = lost_ || injected == DisplayResult::SurfaceLost;
            return injected;
        }
    }
    return lost_ ? DisplayResult::SurfaceLost : DisplayResult::Ok;
}

DisplayResult MemorySurface::take(SurfaceMonitor::Call call, LockedPixels& pixels, bool& flag)
{
    // Cleared first, so a failed call leaves no old pointer with the caller.
    pixels = LockedPixels{};
    if (const DisplayResult result = check(call); result != DisplayResult::Ok) {
        return result;
    }
    if (locked_ || context_) {
        return DisplayResult::Busy;
    }
    flag = true;
    // Counted when the pixels are handed out, since writes through the pointer cannot be seen.
    ++changes_;
    pixels.bits = bytes_.data();
    pixels.pitch = pitch_;
    return DisplayResult::Ok;
}

DisplayResult MemorySurface::lock(LockedPixels& pixels) { return take(SurfaceMonitor::Call::Lock, pixels, locked_); }

void MemorySurface::unlock()
{
    // Without an open lock nothing happens, so the monitor hears of an end only after a lock that
    // succeeded.
    if (locked_) {
        locked_ = false;
        if (monitor_ != nullptr) {
            monitor_->ended(SurfaceMonitor::Call::Lock, *this);
        }
    }
}

DisplayResult MemorySurface::getContext(LockedPixels& pixels)
{
    return take(SurfaceMonitor::Call::Context, pixels, context_);
}

void MemorySurface::releaseContext()
{
    if (context_) {
        context_ = false;
        if (monitor_ != nullptr) {
            monitor_->ended(SurfaceMonitor::Call::Context, *this);
        }
    }
}

DisplayResult MemorySurface::copyFrom(Surface& source, int x, int y)
{
    auto* from = dynamic_cast<MemorySurface*>(&source);
    if (from == nullptr || from->format_.bitsPerPixel != format_.bitsPerPixel) {
        return DisplayResult::Unsupported;
    }
    if (const DisplayResult result = check(SurfaceMonitor::Call::Copy); result != DisplayResult::Ok) {
        return result;
    }
    // The monitor was asked about the destination only, so the source's loss is tested here.
    if (from->lost_) {
        return DisplayResult::SurfaceLost;
    }
    if (isLocked() || from->isLocked()) {
        return DisplayResult::Busy;
    }
    // The part of the source that falls on this surface.
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + from->width_, width_);
    const int bottom = std::min(y + from->height_, height_);
    // A copy that falls wholly outside succeeds and changes nothing.
    if (right <= left || bottom <= top) {
        return DisplayResult::Ok;
    }
    const int bpp = format_.bytesPerPixel();
    const std::size_t rowBytes = static_cast<std::size_t>(right - left) * static_cast<std::size_t>(bpp);
    bool changed = false;
    // With x = -2, a source 5 wide lands in columns 0 to 2, and each row is read from source
    // column left - x = 2.
    for (int row = top; row < bottom; ++row) {
        const std::uint8_t* src = from->bytes_.data() + static_cast<std::size_t>(row - y) * from->pitch_ +
                                  static_cast<std::size_t>(left - x) * bpp;
        std::uint8_t* dst = bytes_.data() + static_cast<std::size_t>(row) * pitch_ + static_cast<std::size_t>(left) * bpp;
        // Without tracking the comparison is skipped, and each copied row counts as a change.
        if (trackChanges_ && std::memcmp(dst, src, rowBytes) == 0) {
            continue;
        }
        // The source may be this very surface, where the two ranges can overlap.
        std::memmove(dst, src, rowBytes);
        changed = true;
    }
    changes_ += changed ? 1 : 0;
    return DisplayResult::Ok;
}

DisplayResult MemorySurface::restore()
{
    // Only the mark is cleared; the bytes stay as they were.
    if (lost_) {
        lost_ = false;
        if (monitor_ != nullptr) {
            monitor_->restored(*this);
        }
    }
    return DisplayResult::Ok;
}

} // namespace plat
