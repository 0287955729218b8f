#pragma once
#include "platform/audio.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {

// The software mixer behind both audio backends. It owns the secondary buffers'
// state and turns the playing ones into device output: each buffer's rate is
// converted to the device rate (linear interpolation), its channels averaged to
// mono, and the buffers summed and clipped to 16 bits.
//
// One mutex guards everything; a lock of a buffer holds it until unlock, so the
// output thread never reads a region while the program writes it. Buffers keep
// the mixer alive, so they may be released after their backend is gone.
class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
public:
    static std::shared_ptr<AudioMixer> make();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    static bool accepts(const AudioFormat& format, std::uint32_t bytes);
    // A silent buffer, or null when the format or size is refused.
    std::unique_ptr<AudioBuffer> createBuffer(const AudioFormat& format, std::uint32_t bytes);

    // Writes frames of device output and moves the playing buffers' cursors on.
    void mix(std::int16_t* out, std::size_t frames);

    // Runs before every buffer operation, outside the mutex; the headless output
    // mixes up to the clock's reading there. Cleared with an empty function.
    void setBeforeAccess(std::function<void()> hook);

    std::size_t bufferCount();
    std::size_t playingCount();

private:
    AudioMixer() = default;
    class Buffer;
    friend class Buffer;

    void beforeAccess();

    std::recursive_mutex mutex_;
    std::vector<Buffer*> buffers_;
    std::function<void()> beforeAccess_;
};

} // namespace plat
