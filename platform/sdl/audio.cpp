/*
 * Opens an SDL audio device and feeds it from a mixer. SDL's audio thread calls pull, which has
 * the mixer fill each period. The mixer is made once in the constructor and serves each device
 * opened after it. A nonzero device_ marks the open state, during which this object holds one
 * reference on SDL's audio subsystem.
 */
#include "platform/sdl/audio.h"

#include "platform/common/audio_mixer.h"

#include <cstdint>
#include <string>

namespace plat::real {
namespace {

// Frames per device period: about 23 ms of latency.
constexpr Uint16 periodFrames = 1024;

} // namespace

SdlAudio::SdlAudio(Debug& debug) : debug_(debug), mixer_(AudioMixer::make()) {}

// The callback uses a raw pointer to the mixer, so the device must be closed before mixer_ is
// released.
SdlAudio::~SdlAudio() { close(); }

AudioOpen SdlAudio::open()
{
    if (device_ != 0) {
        return AudioOpen::Ok;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        debug_.output(std::string("\nSDL audio: ") + SDL_GetError() + "\n");
        return AudioOpen::NoDevice;
    }
    SDL_AudioSpec want{};
    want.freq = deviceFormat.sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(deviceFormat.channels);
    want.samples = periodFrames;
    want.callback = &SdlAudio::pull;
    want.userdata = mixer_.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware plays.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        debug_.output(std::string("\nSDL audio: ") + SDL_GetError() + "\n");
        // Gives back the reference taken above, since close() does nothing while device_ is 0.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return AudioOpen::NoDevice;
    }
    // SDL opens devices paused; this starts playback, or keeps a pause requested before opening.
    SDL_PauseAudioDevice(device_, paused_ ? 1 : 0);
    return AudioOpen::Ok;
}

void SdlAudio::close()
{
    if (device_ == 0) {
        return;
    }
    // Waits for a running callback; buffers live on without a device.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<AudioBuffer> SdlAudio::createBuffer(const AudioFormat& format, std::uint32_t bytes)
{
    if (device_ == 0) {
        return nullptr;
    }
    return mixer_->createBuffer(format, bytes);
}

void SdlAudio::setPaused(bool paused)
{
    paused_ = paused;
    if (device_ != 0) {
        SDL_PauseAudioDevice(device_, paused ? 1 : 0);
    }
}

void SdlAudio::pull(void* mixer, Uint8* stream, int length)
{
    // SDL counts bytes and the mixer samples: 2048 bytes are 1024 samples.
    static_cast<AudioMixer*>(mixer)->mix(reinterpret_cast<std::int16_t*>(stream),
                                         static_cast<std::size_t>(length) / sizeof(std::int16_t));
}

} // namespace plat::real
