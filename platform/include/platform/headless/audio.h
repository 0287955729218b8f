#pragma once
#include "platform/audio.h"
#include "platform/clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class AudioMixer;
}

namespace plat::headless {

// Sound output on the virtual clock. The device plays 44100 frames per second of
// clock time from the open, less the time it was paused: before any buffer is
// touched, and whenever asked, the mixer runs up to the clock's reading, so play
// cursors follow the clock. The output is kept (capture) and, with outputFile set,
// written as a WAV file when the device closes.
class HeadlessAudio final : public Audio {
public:
    explicit HeadlessAudio(std::function<Millis()> now);
    ~HeadlessAudio() override;
    HeadlessAudio(const HeadlessAudio&) = delete;
    HeadlessAudio& operator=(const HeadlessAudio&) = delete;

    AudioOpen open() override;
    void close() override;
    bool isOpen() override { return open_; }
    std::unique_ptr<AudioBuffer> createBuffer(const AudioFormat& format, std::uint32_t bytes) override;
    void setPaused(bool paused) override;

    // What open gives: NoDevice stands for a machine without sound.
    AudioOpen openResult = AudioOpen::Ok;
    // Every buffer creation fails.
    bool refuseBuffers = false;
    // Keep the mixed output (off by default: a long run would hold all of it).
    bool capture = false;
    // Written when the device closes (or the backend goes) with the capture.
    std::string outputFile;

    // Mixes up to the clock's reading.
    void catchUp();
    // The output since the first open, mixed up to the clock's reading.
    const std::vector<std::int16_t>& captured();
    std::uint64_t framesMixed() const { return framesMixed_; }
    bool paused() const { return paused_; }
    int opens() const { return opens_; }
    int closes() const { return closes_; }
    // Buffers that exist now, and those playing.
    std::size_t bufferCount() const;
    std::size_t playingCount() const;
    // Writes the capture to a WAV file (replacing it whole); false with error set on failure.
    bool writeCapture(const std::string& path, std::string& error);

private:
    std::uint64_t framesDue() const;

    std::function<Millis()> now_;
    std::shared_ptr<AudioMixer> mixer_;
    std::vector<std::int16_t> captured_;
    std::vector<std::int16_t> scratch_;
    bool open_ = false;
    bool paused_ = false;
    Millis openedAt_ = 0;
    Millis pausedAt_ = 0;
    Millis pausedTotal_ = 0;
    std::uint64_t framesMixed_ = 0;     // frames of this open
    int opens_ = 0;
    int closes_ = 0;
    bool written_ = false;
};

// A 16-bit PCM WAV file's bytes.
std::vector<unsigned char> wavFileBytes(const std::vector<std::int16_t>& samples, int sampleRate, int channels);

} // namespace plat::headless
