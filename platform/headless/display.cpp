/*
 * Emulates a display in memory. The calls build on each other: open, enterFullScreen, setMode,
 * createPrimary, then present, which copies the primary into lastFrame_ and writes the screenshots
 * that are due. The display and its surfaces share one Monitor, which counts their calls and
 * decides through take whether a call fails. Frame turns the copied bytes into 0xAARRGGBB colours
 * for the PNG writer.
 */
#include "platform/headless/display.h"

#include "platform/common/memory_surface.h"
#include "platform/headless/png.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace plat::headless {
namespace {

// A channel of a native pixel widened to 8 bits.
std::uint32_t widen(std::uint32_t pixel, std::uint32_t mask)
{
    // A zero mask has no lowest set bit: the shift would be by 32 and the division by zero.
    if (mask == 0) {
        return 0;
    }
    const std::uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    const std::uint32_t top = mask >> std::countr_zero(mask);
    // Rounds to the nearest step, and the highest value gives exactly 255. With mask 0xF800, top
    // is 31 and a value of 16 gives (4080 + 15) / 31 = 132.
    return (value * 255 + top / 2) / top;
}

} // namespace

std::uint32_t Frame::native(int x, int y) const
{
    // Rows are pitch bytes apart, which may be more than their pixels fill. Nothing is checked
    // here: x and y must lie inside the frame.
    const std::uint8_t* p = bytes.data() + static_cast<std::size_t>(y) * pitch +
                            static_cast<std::size_t>(x) * format.bytesPerPixel();
    switch (format.bitsPerPixel) {
    case 16: return static_cast<std::uint32_t>(p[0] | p[1] << 8);
    case 24: return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
    // The fourth byte is made unsigned first, as shifting an int by 24 could reach the sign bit.
    default: return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<std::uint32_t>(p[3]) << 24;
    }
}

std::uint32_t Frame::colour(int x, int y) const
{
    const std::uint32_t pixel = native(x, y);
    // Three bytes with blue first already read as 0xRRGGBB, so the masks are not consulted.
    if (format.bitsPerPixel == 24) {
        return 0xFF000000u | pixel;
    }
    return 0xFF000000u | widen(pixel, format.red) << 16 | widen(pixel, format.green) << 8 | widen(pixel, format.blue);
}

std::vector<std::uint32_t> Frame::colours() const
{
    std::vector<std::uint32_t> out;
    out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            out.push_back(colour(x, y));
        }
    }
    return out;
}

// Counts the surfaces' calls and hands out the faults asked for.
struct HeadlessDisplay::Monitor final : SurfaceMonitor {
    Counts counts;
    struct Fault {
        DisplayResult result;
        int times;    // -1: for ever
        int after;    // calls let through first
    };
    std::map<DisplayCall, Fault> faults;
    // Not owned. An entry must be gone before its surface is, as loseSurfaces calls through these
    // pointers.
    std::vector<MemorySurface*> surfaces;

    // Decides one call and uses up the fault on the way. After failNext(Lock, r, 2, 1) the first
    // lock passes, the second and third return r, and the third erases the entry, so the fourth
    // passes.
    DisplayResult take(DisplayCall call)
    {
        const auto found = faults.find(call);
        if (found == faults.end()) {
            return DisplayResult::Ok;
        }
        Fault& fault = found->second;
        if (fault.after > 0) {
            --fault.after;
            return DisplayResult::Ok;
        }
        // Copied first, because erasing the entry ends the life of what fault refers to.
        const DisplayResult result = fault.result;
        if (fault.times > 0 && --fault.times == 0) {
            faults.erase(found);
        }
        return result;
    }

    void created(MemorySurface& surface) override
    {
        surfaces.push_back(&surface);
        ++counts.surfacesCreated;
    }
    void destroyed(MemorySurface& surface) override { std::erase(surfaces, &surface); }
    // Counts a call before asking for its fault, so refused calls are counted too.
    DisplayResult before(Call call, MemorySurface&) override
    {
        switch (call) {
        case Call::Lock: ++counts.locks; return take(DisplayCall::Lock);
        case Call::Context: ++counts.contexts; return take(DisplayCall::Context);
        case Call::Copy: ++counts.copies; return take(DisplayCall::Copy);
        }
        return DisplayResult::Ok;
    }
    void ended(Call call, MemorySurface&) override
    {
        ++(call == Call::Context ? counts.contextReleases : counts.unlocks);
    }
    void restored(MemorySurface&) override { ++counts.restores; }
};

HeadlessDisplay::HeadlessDisplay(std::function<Millis()> now)
    : now_(std::move(now))
    , monitor_(std::make_shared<Monitor>())
{
}

HeadlessDisplay::~HeadlessDisplay() { close(); }

DisplayResult HeadlessDisplay::fault(DisplayCall call) { return monitor_->take(call); }

// Keeps one pending fault per kind of call, replacing an earlier one. Zero times cancels it, and a
// negative after counts as 0.
void HeadlessDisplay::failNext(DisplayCall call, DisplayResult result, int times, int after)
{
    if (times == 0) {
        monitor_->faults.erase(call);
        return;
    }
    monitor_->faults[call] = Monitor::Fault{result, times < 0 ? -1 : times, std::max(after, 0)};
}

void HeadlessDisplay::loseSurfaces()
{
    for (MemorySurface* surface : monitor_->surfaces) {
        surface->lose();
    }
}

const HeadlessDisplay::Counts& HeadlessDisplay::counts() const { return monitor_->counts; }

Surface* HeadlessDisplay::primary() const { return primary_.get(); }

DisplayResult HeadlessDisplay::open()
{
    const DisplayResult result = fault(DisplayCall::Open);
    open_ = result == DisplayResult::Ok;
    return result;
}

// Writes the screenshots still waiting, whatever their time, from the last kept frame. The
// destructor calls this again after an explicit close, which is harmless as the list and primary_
// are then already empty.
void HeadlessDisplay::close()
{
    takeScreenshots(true);
    primary_.reset();
    restoreMode();
    open_ = false;
}

DisplayResult HeadlessDisplay::enterFullScreen()
{
    if (!open_) {
        return DisplayResult::NoDevice;
    }
    const DisplayResult result = fault(DisplayCall::FullScreen);
    // A fault here also ends an earlier full screen, so setMode answers NotExclusive until another
    // attempt succeeds.
    fullScreen_ = result == DisplayResult::Ok;
    return result;
}

// A refusal keeps the mode in force. A primary made earlier keeps its size until createPrimary
// runs again.
DisplayResult HeadlessDisplay::setMode(int width, int height, int bitsPerPixel)
{
    if (const DisplayResult result = fault(DisplayCall::SetMode); result != DisplayResult::Ok) {
        return result;
    }
    if (!fullScreen_) {
        return DisplayResult::NotExclusive;
    }
    const bool listed = std::any_of(modeList.begin(), modeList.end(), [&](const DisplayMode& m) {
        return m.width == width && m.height == height && m.bitsPerPixel == bitsPerPixel;
    });
    if (!listed) {
        return DisplayResult::InvalidMode;
    }
    mode_ = DisplayMode{width, height, bitsPerPixel};
    return DisplayResult::Ok;
}

void HeadlessDisplay::restoreMode()
{
    mode_ = DisplayMode{};
    fullScreen_ = false;
}

int HeadlessDisplay::desktopBitsPerPixel()
{
    if (desktopDepth != 0) {
        return desktopDepth;
    }
    return mode_.bitsPerPixel != 0 ? mode_.bitsPerPixel : 32;
}

namespace {

PixelFormat formatOf(int bitsPerPixel, std::uint32_t red16, std::uint32_t green16, std::uint32_t blue16)
{
    PixelFormat format;
    format.bitsPerPixel = bitsPerPixel;
    if (bitsPerPixel == 16) {
        format.red = red16;
        format.green = green16;
        format.blue = blue16;
        format.alpha = 0;
    } else if (bitsPerPixel == 24) {
        format.alpha = 0;
    }
    return format;
}

} // namespace

// The caller borrows the surface: primary_ owns it until the next successful createPrimary or
// close. A failure hands back null but leaves an earlier primary_ in place.
DisplayResult HeadlessDisplay::createPrimary(Surface*& primary)
{
    primary = nullptr;
    if (const DisplayResult result = fault(DisplayCall::CreatePrimary); result != DisplayResult::Ok) {
        return result;
    }
    if (mode_.bitsPerPixel == 0) {
        return DisplayResult::InvalidMode;
    }
    const PixelFormat format = formatOf(mode_.bitsPerPixel, redMask16, greenMask16, blueMask16);
    // The padding lengthens each row: 640 pixels of 2 bytes with a padding of 32 give a pitch of
    // 1312.
    primary_ = std::make_unique<MemorySurface>(mode_.width, mode_.height, format,
                                               mode_.width * format.bytesPerPixel() + std::max(primaryPadding, 0),
                                               monitor_);
    // Copying an unchanged frame again leaves its count of writes as it was.
    primary_->trackChanges();
    primary = primary_.get();
    return DisplayResult::Ok;
}

DisplayResult HeadlessDisplay::createSurface(int width, int height, bool displayFormat,
                                             std::unique_ptr<Surface>& surface)
{
    surface.reset();
    if (const DisplayResult result = fault(DisplayCall::CreateSurface); result != DisplayResult::Ok) {
        return result;
    }
    if (width <= 0 || height <= 0) {
        return DisplayResult::Failed;
    }
    // Asking for the display's format before a mode is set gives 32 bits, as does not asking for
    // it.
    const int depth = displayFormat && mode_.bitsPerPixel != 0 ? mode_.bitsPerPixel : 32;
    surface = std::make_unique<MemorySurface>(width, height, formatOf(depth, redMask16, greenMask16, blueMask16), 0,
                                              monitor_);
    return DisplayResult::Ok;
}

DisplayResult HeadlessDisplay::waitVerticalBlank()
{
    ++monitor_->counts.verticalBlanks;
    return fault(DisplayCall::VerticalBlank);
}

void HeadlessDisplay::windowOrigin(int& x, int& y)
{
    x = originX;
    y = originY;
}

void HeadlessDisplay::present()
{
    ++monitor_->counts.presents;
    if (primary_ == nullptr) {
        return;
    }
    // The copy is skipped when nobody will look at it, so lastFrame_ may be older than the latest
    // present. It comes before takeScreenshots so that a due shot shows this frame.
    if (keepFrames || !screenshots.empty()) {
        lastFrame_.width = primary_->width();
        lastFrame_.height = primary_->height();
        lastFrame_.pitch = primary_->pitch();
        lastFrame_.format = primary_->format();
        // Takes whole rows with their padding, which is why the pitch is stored beside them.
        lastFrame_.bytes.assign(primary_->bytes(),
                                primary_->bytes() + static_cast<std::size_t>(primary_->pitch()) * primary_->height());
    }
    takeScreenshots(false);
}

bool HeadlessDisplay::saveFrame(const std::string& path, std::string& error) const
{
    if (lastFrame_.empty()) {
        error = "no frame has been presented";
        return false;
    }
    return writePng(path, Picture{lastFrame_.width, lastFrame_.height, lastFrame_.colours()}, error);
}

void HeadlessDisplay::takeScreenshots(bool all)
{
    const Millis now = now_ ? now_() : 0;
    // Each due shot is tried once: a failed write is reported and the shot dropped. With shots at
    // 100 and 250, a present at 120 saves the first and keeps the second.
    std::erase_if(screenshots, [&](const Screenshot& shot) {
        if (!all && shot.at > now) {
            return false;
        }
        std::string error;
        if (!saveFrame(shot.path, error)) {
            std::fprintf(stderr, "screenshot %s: %s\n", shot.path.c_str(), error.c_str());
        }
        return true;
    });
}

} // namespace plat::headless
