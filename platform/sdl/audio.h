#pragma once
#include "platform/audio.h"
#include "platform/debug.h"

#include <SDL.h>

#include <memory>

namespace plat {
class AudioMixer;
}

namespace plat::real {

// Sound output through an SDL audio device at 44100 Hz, 16-bit, mono. SDL's
// audio thread pulls each period from the mixer; SDL converts for hardware that
// plays another format. The driver is SDL's choice, or SDL_AUDIODRIVER's.
class SdlAudio final : public Audio {
public:
    explicit SdlAudio(Debug& debug);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    AudioOpen open() override;
    void close() override;
    bool isOpen() override { return device_ != 0; }
    std::unique_ptr<AudioBuffer> createBuffer(const AudioFormat& format, std::uint32_t bytes) override;
    void setPaused(bool paused) override;

private:
    static void pull(void* mixer, Uint8* stream, int length);

    Debug& debug_;
    std::shared_ptr<AudioMixer> mixer_;
    SDL_AudioDeviceID device_ = 0;
    bool paused_ = false;
};

} // namespace plat::real
