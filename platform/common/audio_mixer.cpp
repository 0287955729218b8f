/*
 * Mixes a set of sound buffers into one 16-bit mono stream. A buffer enters the mixer's list when
 * it is built and leaves it when destroyed; play, stop and setPosition only change its flags and
 * cursor, which the next mix call acts on. That call walks the list and lets each playing buffer
 * add its resampled frames to a shared accumulator, then clips the sums. The list, flags and
 * cursors are used under the mixer's recursive mutex, which a locked buffer keeps until its
 * unlock.
 */
#include "platform/common/audio_mixer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace plat {
namespace {

constexpr int minRate = 100;
constexpr int maxRate = 200000;
constexpr int maxChannels = 8;

// Output is mixed in pieces of this many frames, in an accumulator on the stack.
constexpr std::size_t mixPiece = 512;

} // namespace

class AudioMixer::Buffer final : public AudioBuffer {
public:
    // Unsigned 8-bit samples rest at 0x80, so that byte is their silence, while 16-bit ones rest
    // at 0. A partial frame at the end is not counted in frames_. At half the device rate step_ is
    // 0x80000000, so each source frame lasts two output frames.
    Buffer(std::shared_ptr<AudioMixer> mixer, const AudioFormat& format, std::uint32_t bytes)
        : mixer_(std::move(mixer))
        , format_(format)
        , data_(bytes, format.bitsPerSample == 8 ? 0x80 : 0)
        , frames_(bytes / static_cast<std::uint32_t>(format.blockAlign()))
        , step_((static_cast<std::uint64_t>(format.sampleRate) << 32) / static_cast<std::uint64_t>(deviceFormat.sampleRate))
    {
        std::lock_guard guard(mixer_->mutex_);
        mixer_->buffers_.push_back(this);
    }

    ~Buffer() override
    {
        std::lock_guard guard(mixer_->mutex_);
        // A buffer destroyed while locked still holds one level of the mutex, which must be given
        // back here or other threads would wait forever. The guard is released before the members
        // go, so the mixer outlives the unlocking.
        if (locked_) {
            locked_ = false;
            mixer_->mutex_.unlock();
        }
        std::erase(mixer_->buffers_, this);
    }

    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    std::uint32_t size() const override { return static_cast<std::uint32_t>(data_.size()); }
    const AudioFormat& format() const override { return format_; }

    bool lock(std::uint32_t offset, std::uint32_t bytes, AudioRegion& region) override
    {
        mixer_->beforeAccess();
        region = AudioRegion{};
        const std::uint32_t total = size();
        // Besides empty requests, this refuses more bytes than the buffer holds, so a region wraps
        // at most once.
        if (offset >= total || bytes > total || bytes == 0) {
            return false;
        }
        mixer_->mutex_.lock();
        // The recursive mutex lets the same thread in twice, so the flag is what refuses a second
        // lock; only the level just taken is released.
        if (locked_) {
            mixer_->mutex_.unlock();
            return false;
        }
        locked_ = true;
        region.first = data_.data() + offset;
        // A region running past the end continues at the start: 300 bytes at offset 900 of a
        // 1000-byte buffer give 100 bytes there and 200 from offset 0.
        region.firstSize = std::min(bytes, total - offset);
        if (region.firstSize < bytes) {
            region.second = data_.data();
            region.secondSize = bytes - region.firstSize;
        }
        return true;
    }

    void unlock() override
    {
        // The explicit unlock drops the level kept by lock(), and the guard then drops its own.
        // Without a matching lock() nothing happens.
        std::lock_guard guard(mixer_->mutex_);
        if (locked_) {
            locked_ = false;
            mixer_->mutex_.unlock();
        }
    }

    void play(bool looping) override
    {
        mixer_->beforeAccess();
        std::lock_guard guard(mixer_->mutex_);
        // The cursor stays where it is, so a stopped buffer resumes there.
        looping_ = looping;
        playing_ = true;
    }

    void stop() override
    {
        mixer_->beforeAccess();
        std::lock_guard guard(mixer_->mutex_);
        playing_ = false;
    }

    void setPosition(std::uint32_t offset) override
    {
        mixer_->beforeAccess();
        std::lock_guard guard(mixer_->mutex_);
        // Rounds down to a whole frame and stops at the last one: offset 10 with 4-byte frames is
        // frame 2. accepts() ensures at least one frame, so frames_ - 1 cannot wrap.
        const std::uint64_t frame = offset / static_cast<std::uint32_t>(format_.blockAlign());
        cursor_ = std::min<std::uint64_t>(frame, frames_ - 1) << 32;
    }

    std::uint32_t position() override
    {
        mixer_->beforeAccess();
        std::lock_guard guard(mixer_->mutex_);
        return static_cast<std::uint32_t>(cursor_ >> 32) * static_cast<std::uint32_t>(format_.blockAlign());
    }

    bool playing() override
    {
        mixer_->beforeAccess();
        std::lock_guard guard(mixer_->mutex_);
        return playing_;
    }

    // Takes no lock and runs no hook, unlike playing(); the caller holds the mutex.
    bool isPlaying() const { return playing_; }

    // Adds frames of output to acc; called with the mutex held.
    void mixInto(std::int32_t* acc, std::size_t frames)
    {
        const std::uint64_t end = static_cast<std::uint64_t>(frames_) << 32;
        for (std::size_t i = 0; i < frames; ++i) {
            const std::uint32_t index = static_cast<std::uint32_t>(cursor_ >> 32);
            const std::uint32_t fraction = static_cast<std::uint32_t>(cursor_);
            std::int32_t sample = frameAt(index);
            if (fraction != 0) {
                // The last frame blends into the first when looping, and into itself otherwise.
                const std::uint32_t nextIndex = index + 1 < frames_ ? index + 1 : (looping_ ? 0 : index);
                const std::int64_t next = frameAt(nextIndex);
                // From 100 towards 200 with fraction 0x40000000, a quarter, this adds 25. The
                // product needs 64 bits.
                sample += static_cast<std::int32_t>(((next - sample) * static_cast<std::int64_t>(fraction)) >> 32);
            }
            acc[i] += sample;
            cursor_ += step_;
            if (cursor_ >= end) {
                // A finished one-shot adds nothing more to this piece and is rewound, so the next
                // play() starts from the beginning.
                if (!looping_) {
                    playing_ = false;
                    cursor_ = 0;
                    return;
                }
                // The remainder keeps the fraction across the loop point, and also copes with a
                // step longer than the whole buffer.
                cursor_ %= end;
            }
        }
    }

private:
    // One frame as a mono 16-bit value.
    std::int32_t frameAt(std::uint32_t index) const
    {
        const int channels = format_.channels;
        const unsigned char* p = data_.data() + static_cast<std::size_t>(index) * static_cast<std::size_t>(format_.blockAlign());
        std::int32_t sum = 0;
        if (format_.bitsPerSample == 16) {
            for (int c = 0; c < channels; ++c) {
                std::int16_t s;
                // Copying the bytes avoids reading a 16-bit value through a byte pointer.
                std::memcpy(&s, p + 2 * c, sizeof s);
                sum += s;
            }
        } else {
            for (int c = 0; c < channels; ++c) {
                // Maps 0 to -32768 and 255 to 32512, the same scale as 16-bit samples.
                sum += (static_cast<std::int32_t>(p[c]) - 128) * 256;
            }
        }
        return channels == 1 ? sum : sum / channels;
    }

    std::shared_ptr<AudioMixer> mixer_;
    AudioFormat format_;
    std::vector<unsigned char> data_;
    std::uint32_t frames_;
    std::uint64_t step_;        // source frames per device frame, 32.32 fixed point
    std::uint64_t cursor_ = 0;  // source frame, 32.32 fixed point
    bool playing_ = false;
    bool looping_ = false;
    bool locked_ = false;
};

// The constructor is private, which rules out make_shared; createBuffer needs the mixer to be
// owned by a shared_ptr.
std::shared_ptr<AudioMixer> AudioMixer::make() { return std::shared_ptr<AudioMixer>(new AudioMixer); }

AudioMixer::~AudioMixer() = default;

bool AudioMixer::accepts(const AudioFormat& format, std::uint32_t bytes)
{
    if (format.channels < 1 || format.channels > maxChannels) {
        return false;
    }
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16) {
        return false;
    }
    if (format.sampleRate < minRate || format.sampleRate > maxRate) {
        return false;
    }
    return bytes >= minBufferBytes && bytes <= maxBufferBytes &&
           bytes >= static_cast<std::uint32_t>(format.blockAlign());
}

std::unique_ptr<AudioBuffer> AudioMixer::createBuffer(const AudioFormat& format, std::uint32_t bytes)
{
    if (!accepts(format, bytes)) {
        return nullptr;
    }
    try {
        return std::make_unique<Buffer>(shared_from_this(), format, bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void AudioMixer::mix(std::int16_t* out, std::size_t frames)
{
    std::lock_guard guard(mutex_);
    std::int32_t acc[mixPiece];
    while (frames > 0) {
        const std::size_t piece = std::min(frames, mixPiece);
        std::fill(acc, acc + piece, 0);
        for (Buffer* buffer : buffers_) {
            // Asked again for each piece, since mixInto clears the flag when a one-shot ends.
            if (buffer->isPlaying()) {
                buffer->mixInto(acc, piece);
            }
        }
        for (std::size_t i = 0; i < piece; ++i) {
            // Two samples of 20000 sum to 40000 and are written as 32767 instead of wrapping to a
            // negative value.
            out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(acc[i], -32768, 32767));
        }
        out += piece;
        frames -= piece;
    }
}

void AudioMixer::setBeforeAccess(std::function<void()> hook)
{
    std::lock_guard guard(mutex_);
    beforeAccess_ = std::move(hook);
}

void AudioMixer::beforeAccess()
{
    std::function<void()> hook;
    {
        std::lock_guard guard(mutex_);
        // The hook is called through a copy, so replacing it from another thread cannot destroy
        // the function while it runs.
        hook = beforeAccess_;
    }
    if (hook) {
        hook();
    }
}

std::size_t AudioMixer::bufferCount()
{
    std::lock_guard guard(mutex_);
    return buffers_.size();
}

std::size_t AudioMixer::playingCount()
{
    std::lock_guard guard(mutex_);
    return static_cast<std::size_t>(std::count_if(buffers_.begin(), buffers_.end(),
                                                  [](const Buffer* b) { return b->isPlaying(); }));
}

} // namespace plat
