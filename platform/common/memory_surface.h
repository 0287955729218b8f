#pragma once
#include "platform/display.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace plat {

class MemorySurface;

// Looks over the memory surfaces of one display: counts their calls and may make
// them fail. It outlives the display as long as any of its surfaces does.
class SurfaceMonitor {
public:
    enum class Call { Lock, Context, Copy };

    virtual ~SurfaceMonitor() = default;
    virtual void created(MemorySurface& surface) = 0;
    virtual void destroyed(MemorySurface& surface) = 0;
    // Every lock, context and copy asked of a surface (the copy's destination),
    // before anything else: anything but Ok becomes its result, and SurfaceLost
    // also marks the surface lost.
    virtual DisplayResult before(Call call, MemorySurface& surface) = 0;
    // An unlock or a context released.
    virtual void ended(Call call, MemorySurface& surface) = 0;
    virtual void restored(MemorySurface& surface) = 0;
};

// A surface whose pixels are a block of memory, as both backends keep them.
class MemorySurface final : public Surface {
public:
    // A pitch of 0 means tight rows.
    MemorySurface(int width, int height, const PixelFormat& format, int pitch = 0,
                  std::shared_ptr<SurfaceMonitor> monitor = nullptr);
    ~MemorySurface() override;
    MemorySurface(const MemorySurface&) = delete;
    MemorySurface& operator=(const MemorySurface&) = delete;

    int width() const override { return width_; }
    int height() const override { return height_; }
    PixelFormat format() const override { return format_; }
    DisplayResult lock(LockedPixels& pixels) override;
    void unlock() override;
    DisplayResult getContext(LockedPixels& pixels) override;
    void releaseContext() override;
    DisplayResult copyFrom(Surface& source, int x, int y) override;
    bool isLost() override { return lost_; }
    DisplayResult restore() override;

    // For the backend itself: the pixels whatever the surface's state.
    std::uint8_t* bytes() { return bytes_.data(); }
    const std::uint8_t* bytes() const { return bytes_.data(); }
    int pitch() const { return pitch_; }
    bool isLocked() const { return locked_ || context_; }
    void lose() { lost_ = true; }
    // Counts the writes that may have changed the pixels: every lock and drawing
    // context, and every copy that changed a row. Copies compare each row first,
    // so copying an unchanged picture again leaves the count as it was.
    void trackChanges() { trackChanges_ = true; }
    std::uint64_t changes() const { return changes_; }
    std::optional<std::uint64_t> writes() const override { return changes_; }

private:
    // The monitor's say, then the loss.
    DisplayResult check(SurfaceMonitor::Call call);
    DisplayResult take(SurfaceMonitor::Call call, LockedPixels& pixels, bool& flag);

    int width_;
    int height_;
    PixelFormat format_;
    int pitch_;
    std::vector<std::uint8_t> bytes_;
    std::shared_ptr<SurfaceMonitor> monitor_;
    bool locked_ = false;
    bool context_ = false;
    bool lost_ = false;
    bool trackChanges_ = false;
    std::uint64_t changes_ = 0;
};

} // namespace plat
