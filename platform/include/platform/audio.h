#pragma once
#include <cstdint>
#include <memory>

namespace plat {

// The PCM layout of a sound buffer: 8-bit unsigned or 16-bit signed little-endian
// samples, channels interleaved.
struct AudioFormat {
    int channels = 1;
    int bitsPerSample = 16;
    int sampleRate = 44100;

    int blockAlign() const { return channels * bitsPerSample / 8; }
    bool operator==(const AudioFormat&) const = default;
};

// What the output device plays: 44100 Hz, 16-bit, mono. Buffers of other formats
// are converted to it by the mixer.
inline constexpr AudioFormat deviceFormat{1, 16, 44100};

// Buffer sizes the device accepts, in bytes.
inline constexpr std::uint32_t minBufferBytes = 4;
inline constexpr std::uint32_t maxBufferBytes = 0x0FFFFFFF;

enum class AudioOpen {
    Ok,
    NoDevice,       // nothing can be played: the program stays silent
    NoPrimary,      // the device plays, but its own output buffer could not be made
    FormatRefused,  // the device plays, but not in the device format
};

// A region of a buffer handed out by lock: the part up to the buffer's end and,
// when the region wraps, the rest from the buffer's start (null and 0 otherwise).
struct AudioRegion {
    unsigned char* first = nullptr;
    std::uint32_t firstSize = 0;
    unsigned char* second = nullptr;
    std::uint32_t secondSize = 0;
};

// A secondary buffer: bytes in its own format that the mixer plays from a play
// cursor, once or looped. Destroying it releases it.
class AudioBuffer {
public:
    virtual ~AudioBuffer() = default;
    virtual std::uint32_t size() const = 0;
    virtual const AudioFormat& format() const = 0;

    // Hands out size bytes from offset for writing, wrapping at the buffer's end.
    // The mixer reads nothing until unlock. False (and nothing locked) when the
    // offset lies outside the buffer, size exceeds it, or a lock is held.
    virtual bool lock(std::uint32_t offset, std::uint32_t size, AudioRegion& region) = 0;
    virtual void unlock() = 0;

    // Starts playing at the play cursor. On a playing buffer only the looping
    // changes, in place: a buffer played once stops at its end.
    virtual void play(bool looping) = 0;
    // Stops; the cursor stays where it is.
    virtual void stop() = 0;
    // Moves the play cursor to a byte offset (rounded down to a whole sample frame).
    virtual void setPosition(std::uint32_t offset) = 0;
    // The play cursor in bytes. A buffer played once is back at 0 after its end.
    virtual std::uint32_t position() = 0;
    virtual bool playing() = 0;
};

// The sound output. Buffers live on after close (they no longer sound) and may be
// released at any time, also after the service itself is gone.
class Audio {
public:
    virtual ~Audio() = default;
    // Opens the output device in the device format. On NoDevice nothing is open;
    // the other failures leave a device that plays buffers.
    virtual AudioOpen open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() = 0;
    // A silent buffer of the given size and format; null when the device is not
    // open or the format or size is refused.
    virtual std::unique_ptr<AudioBuffer> createBuffer(const AudioFormat& format, std::uint32_t bytes) = 0;
    // Holds the output while the program is inactive: the cursors stand still.
    virtual void setPaused(bool paused) = 0;
};

} // namespace plat
