#pragma once
#include "engine/core/service.h"
#include "engine/files/file.h"
#include "engine/kestrum/node.h"
#include "engine/kestrum/object.h"
#include "engine/sound/wv6.h"

#include <platform/audio.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Ombrel {

// The whole bytes of one WV6 file in memory, named after its sound. Sounds that
// share it count themselves in useCount; the bytes go when the last one lets go.
class SoundBuffer : public Kestrum::Object {
public:
    SoundBuffer() = default;
    const char* className() const override { return "SoundBuffer"; }

    // Reads "audio\<name>.wv6" whole, else "<discRoot>audio\<name>.wv6"; when
    // neither can be read, the debug line "SoundBuffer: could not load <name>"
    // and the buffer stays empty.
    bool load();
    void free();
    bool hasData() const { return data != nullptr; }

    std::shared_ptr<const std::vector<unsigned char>> data;
    int useCount = 0;
    int size = 0;
};

// The refilling of a sound's looping buffer: while the play cursor is in one half,
// the other half is decoded afresh.
struct SoundStream {
    SoundStream() : file("undetermined.wv6") {}

    void setUp(plat::AudioBuffer* directSoundBuffer, int size, WV6* streamDecoder, bool looping, bool fromDisk);
    // Rewinds and fills the whole buffer from the data's start.
    void prime();
    // Fills the half the cursor has left, when one is due. False when the last of
    // the data has been queued: the buffer is then to play to its end and stop.
    bool refill();
    // Decodes samples into the buffer at byte offset; the decoder's answer.
    bool fill(int offset, int samples);

    int lockOffset = 0;
    plat::AudioBuffer* buffer = nullptr;
    int bufferSize = 0;
    bool loop = false;
    bool fromFile = false;
    File file;
    int nextHalf = 0;
    WV6* decoder = nullptr;
    bool dataEnded = false;
    bool finished = false;
};

// One sound: the WV6 file "audio\<name>.wv6", decoded whole into a static buffer
// (mode 0) or streamed through a 128 KB looping buffer from the file's bytes in
// memory (mode 1) or from the open file (mode 2). Loop mode 6 loops; any other
// value plays once. Set mode and loop mode before load.
class Sound : public Service {
public:
    class Manager;

    static constexpr int streamBufferSize = 0x20000;
    static constexpr int loopForever = 6;
    static constexpr int playOnce = 7;

    explicit Sound(const char* name = nullptr);
    ~Sound() override;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    const char* className() const override { return "Sound"; }
    Kestrum::Object* clone() const override { return new Sound(); }
    Kestrum::Node& managerList() override;

    // Loads the file, or uses another sound's bytes (shared, for modes 0 and 1).
    // A loaded sound is unloaded first.
    void load(SoundBuffer* shared = nullptr);
    void unload();
    void play();
    void stop();
    bool isPlaying();

    // A silent secondary buffer of size bytes in the decoder's format.
    bool makeDirectSoundBuffer(int size);
    // Sets up a stream straight from the file (mode 2).
    bool makeStreamBuffer();
    // The manager's per-frame work for an active stream.
    void updateStream();

    SoundBuffer* sharedBuffer = nullptr;
    SoundBuffer ownBuffer;
    SoundBuffer* currentBuffer = nullptr;
    SoundStream stream;
    std::unique_ptr<plat::AudioBuffer> directSoundBuffer;
    bool hasData = false;
    WV6 decoder;
    bool loaded = false;
    int mode = 0;
    int loopMode = playOnce;
    unsigned startTime = 0;

private:
    // Takes the header from bytes; the debug line naming the file when it is refused.
    bool parseHeader();
    void releaseBuffer();

    // The bytes the decoder reads in modes 0 and 1, held while they are in use.
    std::shared_ptr<const std::vector<unsigned char>> bytes_;
};

// Owns the sound output and refills the active streams every frame.
class Sound::Manager : public Service::Manager {
public:
    Manager();
    const char* className() const override { return "Sound::Manager"; }

    // Opens the output: "DirectSoundCreate8 failed" leaves the program silent.
    void start() override;
    void tick() override;
    void stop() override;

    // The open output, null when there is none: every sound operation is then a
    // no-op and no sound plays.
    static plat::Audio* device;
};

// The active sounds: those that stream.
Kestrum::Node& soundList();

// Builds the manager in its place among the managers (registerEngineManagers).
void registerSoundManager();

} // namespace Ombrel
