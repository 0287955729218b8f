/*
 * Plays sound against a supplied clock instead of a device. Nothing here runs in the background:
 * catchUp works out how many frames the clock says are due and has the mixer produce the
 * difference. It has to run before a change to what is heard, which is why open hooks it into the
 * mixer and why close, setPaused and createBuffer call it first. With capture on, the samples are
 * kept and can be written out as a WAV file.
 */
#include "platform/headless/audio.h"

#include "platform/common/audio_mixer.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace plat::headless {

HeadlessAudio::HeadlessAudio(std::function<Millis()> now)
    : now_(std::move(now)), mixer_(AudioMixer::make()), scratch_(4096)
{
}

HeadlessAudio::~HeadlessAudio()
{
    close();
    // Buffers may outlive this object: they must not call back into it.
    mixer_->setBeforeAccess({});
}

AudioOpen HeadlessAudio::open()
{
    if (open_) {
        return AudioOpen::Ok;
    }
    // NoDevice is the one result that leaves the device closed; other values of openResult open it
    // and are still passed on to the caller.
    if (openResult == AudioOpen::NoDevice) {
        return openResult;
    }
    open_ = true;
    ++opens_;
    openedAt_ = now_();
    pausedTotal_ = 0;
    // If paused_ is already set, the pause counts from this moment, so framesDue gives 0 until
    // setPaused(false).
    pausedAt_ = openedAt_;
    framesMixed_ = 0;
    written_ = false;
    mixer_->setBeforeAccess([this] { catchUp(); });
    return openResult;
}

void HeadlessAudio::close()
{
    if (!open_) {
        return;
    }
    // Has to come before open_ is cleared: catchUp does nothing on a closed device, and the last
    // stretch of sound would be lost.
    catchUp();
    mixer_->setBeforeAccess({});
    open_ = false;
    ++closes_;
    if (!outputFile.empty() && !written_) {
        written_ = true;
        std::string error;
        if (!writeCapture(outputFile, error)) {
            std::fprintf(stderr, "headless audio: %s\n", error.c_str());
        }
    }
}

std::unique_ptr<AudioBuffer> HeadlessAudio::createBuffer(const AudioFormat& format, std::uint32_t bytes)
{
    if (!open_ || refuseBuffers) {
        return nullptr;
    }
    catchUp();
    return mixer_->createBuffer(format, bytes);
}

void HeadlessAudio::setPaused(bool paused)
{
    if (paused == paused_) {
        return;
    }
    catchUp();
    paused_ = paused;
    if (paused) {
        pausedAt_ = now_();
    } else {
        pausedTotal_ += now_() - pausedAt_;
    }
}

// Counts from the opening rather than from the last call, so the rounding down does not add up.
// Opened at 1000, paused from 1500 to 1800 and asked at 2000 gives 700 ms, which is 15435 frames
// at 22050 Hz.
std::uint64_t HeadlessAudio::framesDue() const
{
    const Millis until = paused_ ? pausedAt_ : now_();
    const std::uint64_t played = until - openedAt_ - pausedTotal_;
    return played * static_cast<std::uint64_t>(deviceFormat.sampleRate) / 1000;
}

void HeadlessAudio::catchUp()
{
    if (!open_) {
        return;
    }
    const std::uint64_t due = framesDue();
    if (due <= framesMixed_) {
        return;
    }
    std::uint64_t frames = due - framesMixed_;
    // The full amount counts as mixed even when the loop below stops early because nothing is
    // playing, so silent time is not owed later.
    framesMixed_ = due;
    if (capture) {
        const std::size_t at = captured_.size();
        captured_.resize(at + static_cast<std::size_t>(frames));
        mixer_->mix(captured_.data() + at, static_cast<std::size_t>(frames));
        return;
    }
    // Without a capture, long stretches of the clock are mixed piece by piece.
    while (frames > 0 && mixer_->playingCount() > 0) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(frames, scratch_.size()));
        mixer_->mix(scratch_.data(), piece);
        frames -= piece;
    }
}

const std::vector<std::int16_t>& HeadlessAudio::captured()
{
    catchUp();
    return captured_;
}

std::size_t HeadlessAudio::bufferCount() const { return mixer_->bufferCount(); }
std::size_t HeadlessAudio::playingCount() const { return mixer_->playingCount(); }

bool HeadlessAudio::writeCapture(const std::string& path, std::string& error)
{
    const std::vector<unsigned char> bytes = wavFileBytes(captured(), deviceFormat.sampleRate, deviceFormat.channels);
    // The backend's services may be gone by now: this file system is our own.
    const std::unique_ptr<FileSystem> files = makePosixFileSystem();
    FileStream* file = files->openReplace(path);
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = files->write(file, bytes.data(), bytes.size()) == bytes.size();
    if (!files->close(file) || !written) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Numbers go out lowest byte first. 1000 samples make 2000 data bytes, a RIFF size of 2036, which
// leaves out the first 8 bytes, and a file of 2044 bytes.
std::vector<unsigned char> wavFileBytes(const std::vector<std::int16_t>& samples, int sampleRate, int channels)
{
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    const std::uint32_t blockAlign = static_cast<std::uint32_t>(channels) * 2;
    std::vector<unsigned char> bytes(44 + static_cast<std::size_t>(dataBytes));
    std::size_t at = 0;
    const auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes[at++] = static_cast<unsigned char>(value >> (8 * i));
        }
    };
    const auto tag = [&](const char* four) {
        for (int i = 0; i < 4; ++i) {
            bytes[at++] = static_cast<unsigned char>(four[i]);
        }
    };
    tag("RIFF");
    put(36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);      // PCM
    put(static_cast<std::uint32_t>(channels), 2);
    put(static_cast<std::uint32_t>(sampleRate), 4);
    put(static_cast<std::uint32_t>(sampleRate) * blockAlign, 4);
    put(blockAlign, 2);
    put(16, 2);
    tag("data");
    put(dataBytes, 4);
    for (const std::int16_t s : samples) {
        put(static_cast<std::uint16_t>(s), 2);
    }
    return bytes;
}

} // namespace plat::headless
