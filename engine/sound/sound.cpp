/*
 * Loads and plays WV6 sounds in one of three modes. Mode 0 decodes the whole sound into an audio
 * buffer at load; modes 1 and 2 decode piece by piece into a looping buffer, from bytes in memory
 * or from an open file. For those two, play() fills the buffer and activates the sound, and the
 * manager's tick then calls updateStream() to rewrite whichever half is not being heard. The
 * file's bytes sit in a SoundBuffer that several sounds can share, counted by useCount. Everything
 * depends on the manager's device pointer: while it is null, load() leaves a sound without data
 * and play() does nothing.
 */
#include "engine/sound/sound.h"

#include "engine/core/debug.h"
#include "engine/core/reset.h"
#include "engine/core/stage.h"

#include <platform/services.h>

#include <cstring>

namespace Ombrel {
namespace {

plat::Audio* device() { return Sound::Manager::device; }

std::int16_t* samplesAt(const plat::AudioRegion& region) { return reinterpret_cast<std::int16_t*>(region.first); }

} // namespace

// Tries the relative path first, then the same path under discRoot. The old data are freed before
// either attempt, so a failure, including a short read, leaves the buffer empty.
bool SoundBuffer::load()
{
    free();
    Kestrum::String path;
    path.format("audio\\%s.wv6", name());
    File file(path.chars());
    if (!file.openRead()) {
        path.format("%saudio\\%s.wv6", discRoot.chars(), name());
        file.setName(path.chars());
        file.openRead();
    }
    const int length = file.isOpen() ? file.length() : 0;
    if (length > 0 && length <= maxWholeFileSize) {
        // Shared ownership lets a sound that copied this pointer keep the bytes after free() has
        // dropped the buffer's own reference.
        auto bytes = std::make_shared<std::vector<unsigned char>>(static_cast<std::size_t>(length));
        if (file.read(bytes->data(), length) == length) {
            data = std::move(bytes);
            size = length;
            return true;
        }
    }
    debugPrint("SoundBuffer: could not load %s", name());
    return false;
}

void SoundBuffer::free()
{
    data.reset();
    size = 0;
}

void SoundStream::setUp(plat::AudioBuffer* directSoundBuffer, int size, WV6* streamDecoder, bool looping, bool fromDisk)
{
    buffer = directSoundBuffer;
    bufferSize = size;
    decoder = streamDecoder;
    loop = looping;
    fromFile = fromDisk;
    // The decoder wraps to the data's start exactly when the stream loops.
    decoder->loop = looping;
    lockOffset = 0;
    nextHalf = 0;
    dataEnded = false;
    finished = false;
}

// The offset is in bytes but the count is in 16-bit values, hence the doubling for the lock. A
// failed lock returns true, so it is not taken for the end of the data.
bool SoundStream::fill(int offset, int samples)
{
    lockOffset = offset;
    plat::AudioRegion region;
    if (!buffer->lock(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(samples) * 2, region)) {
        return true;
    }
    const bool more = fromFile ? decoder->decodeFromFile(samplesAt(region), samples, file)
                               : decoder->decodeFromMemory(samplesAt(region), samples);
    buffer->unlock();
    return more;
}

void SoundStream::prime()
{
    if (buffer == nullptr || decoder == nullptr) {
        return;
    }
    decoder->reset();
    // A stream stopped part-way starts again at the buffer's start.
    buffer->setPosition(0);
    // Fills the whole buffer: with 8000 bytes this asks for 4000 values. The first half is then
    // the next to be replaced, once the cursor has left it.
    fill(0, bufferSize / 2);
    nextHalf = 0;
}

// Rewrites one half while the cursor is in the other. With 8000 bytes and nextHalf 0, a cursor at
// 4100 refills bytes 0 to 3999; nextHalf becomes 1, and the second half waits until the cursor is
// below 4000 again. It must be called at least once while the cursor is in each half, or old
// samples are heard again. False means that everything left to hear lies before the buffer's end.
bool SoundStream::refill()
{
    const int half = bufferSize / 2;
    const std::uint32_t cursor = buffer->position();
    int offset = 0;
    if (nextHalf == 0 && cursor >= static_cast<std::uint32_t>(half)) {
        offset = 0;
    } else if (nextHalf == 1 && cursor < static_cast<std::uint32_t>(half)) {
        offset = half;
    } else {
        return true;
    }
    // Measured before fill(), which moves the decoder's position.
    const int left = decoder->valueCount() - decoder->position;
    const bool more = fill(offset, half / 2);
    nextHalf ^= 1;
    if (loop || more) {
        return true;
    }
    // Data that end in the first half are heard only after the rest of the second
    // half: the end is reported with the next (silent) fill of the second half.
    return offset == 0 && left > 0;
}

Sound::Sound(const char* name) : Service(name) {}

// Only the sound's own parts go with it: a buffer it shares may be gone already.
Sound::~Sound() { unload(); }

Kestrum::Node& Sound::managerList() { return soundList(); }

bool Sound::parseHeader()
{
    if (decoder.parseHeader(bytes_->data(), bytes_->size())) {
        return true;
    }
    debugPrint("WV6: audio\\%s.wv6 refused: %s", name(), decoder.problem());
    return false;
}

// Also clears up after a load that failed part-way, so each step must accept parts that were never
// set. With two sounds on one buffer, the first release takes useCount from 2 to 1 and keeps the
// data; the second frees them.
void Sound::releaseBuffer()
{
    if (currentBuffer != nullptr) {
        if (--currentBuffer->useCount <= 0) {
            currentBuffer->useCount = 0;
            currentBuffer->free();
        }
    }
    currentBuffer = nullptr;
    sharedBuffer = nullptr;
    bytes_.reset();
    stream.file.close();
    // The stream holds a bare pointer to the audio buffer, so it is cleared before the buffer is
    // destroyed.
    stream.buffer = nullptr;
    directSoundBuffer.reset();
    hasData = false;
}

void Sound::load(SoundBuffer* shared)
{
    unload();
    // unload() returns early for a sound that is not loaded or has no data, so leftovers are
    // released here as well.
    releaseBuffer();
    startTime = 0;
    hasData = false;
    if (device() == nullptr) {
        return;
    }
    if (mode == 0 || mode == 1) {
        if (shared != nullptr) {
            if (!shared->hasData()) {
                return;
            }
            sharedBuffer = shared;
            currentBuffer = shared;
        } else {
            ownBuffer.setName(name());
            if (!ownBuffer.load()) {
                return;
            }
            currentBuffer = &ownBuffer;
        }
        // Counted before the header is parsed, so that releaseBuffer() on a refusal takes back
        // exactly this use.
        ++currentBuffer->useCount;
        bytes_ = currentBuffer->data;
        hasData = true;
        if (!parseHeader()) {
            releaseBuffer();
            return;
        }
    }
    if (mode == 0) {
        // The header must be parsed by now, since the buffer's format and size both come from the
        // decoder.
        if (!makeDirectSoundBuffer(decoder.decodedSize)) {
            releaseBuffer();
            return;
        }
        decoder.reset();
        plat::AudioRegion region;
        if (directSoundBuffer->lock(0, directSoundBuffer->size(), region)) {
            decoder.decodeAll(samplesAt(region));
            directSoundBuffer->unlock();
        }
        // Decoded: the file's bytes are needed no longer.
        if (sharedBuffer == nullptr) {
            bytes_.reset();
            decoder.data = decoder.extraData1 = decoder.extraData2 = nullptr;
            // The count goes from 1 to 0 and the file's bytes are freed. Clearing currentBuffer
            // afterwards keeps releaseBuffer() from counting this use down a second time. A sound
            // on a shared buffer keeps its use until it is released.
            if (--ownBuffer.useCount <= 0) {
                ownBuffer.useCount = 0;
                ownBuffer.free();
            }
            currentBuffer = nullptr;
        }
    } else if (mode == 1) {
        decoder.reset();
        if (!makeDirectSoundBuffer(streamBufferSize)) {
            releaseBuffer();
            return;
        }
        // The decoder goes on reading from memory during playback, so bytes_ is kept, unlike in
        // mode 0. Looping is fixed here for streams, while mode 0 reads loopMode at each play().
        stream.setUp(directSoundBuffer.get(), streamBufferSize, &decoder, loopMode == loopForever, false);
    } else if (mode == 2) {
        if (!makeStreamBuffer()) {
            releaseBuffer();
            return;
        }
        hasData = true;
    }
    loaded = true;
}

bool Sound::makeDirectSoundBuffer(int size)
{
    directSoundBuffer.reset();
    const plat::AudioFormat format{decoder.channels, decoder.bitsPerSample, decoder.sampleRate};
    if (device() != nullptr && size > 0) {
        directSoundBuffer = device()->createBuffer(format, static_cast<std::uint32_t>(size));
    }
    if (directSoundBuffer == nullptr) {
        debugPrint("CreateSoundBuffer failed in makeDirectSoundBuffer");
        return false;
    }
    plat::AudioRegion region;
    if (directSoundBuffer->lock(0, directSoundBuffer->size(), region)) {
        // Zero is silence for signed 16-bit samples, so nothing undefined is heard before decoded
        // data arrive.
        std::memset(region.first, 0, region.firstSize);
        directSoundBuffer->unlock();
    }
    return true;
}

// Opens the file twice: once to read the header, which gives the format the audio buffer needs,
// and again as stream.file, which stays open for decoding during playback. On failure it leaves
// its parts as they are, and load() releases them.
bool Sound::makeStreamBuffer()
{
    File file("", "audio", name(), "wv6");
    if (!file.openRead()) {
        debugPrint("Sound::makeStreamBuffer could not load %s", name());
        return false;
    }
    if (!decoder.readHeader(file)) {
        debugPrint("WV6: audio\\%s.wv6 refused: %s", name(), decoder.problem());
        return false;
    }
    file.close();
    if (!makeDirectSoundBuffer(streamBufferSize)) {
        return false;
    }
    Kestrum::String path;
    path.format("audio\\%s.wv6", name());
    stream.file.setName(path.chars());
    if (!stream.file.openRead()) {
        debugPrint("Sound::makeStreamBuffer could not load %s", name());
        return false;
    }
    decoder.reset();
    stream.setUp(directSoundBuffer.get(), streamBufferSize, &decoder, loopMode == loopForever, true);
    return true;
}

void Sound::unload()
{
    if (!loaded || device() == nullptr || !hasData) {
        return;
    }
    // Must precede releaseBuffer(): stop() does nothing once the audio buffer is gone, and the
    // stream would not be deactivated.
    stop();
    releaseBuffer();
    loaded = false;
}

void Sound::play()
{
    if (device() == nullptr || !hasData || directSoundBuffer == nullptr) {
        return;
    }
    startTime = static_cast<unsigned>(frameTime());
    if (mode == 0) {
        directSoundBuffer->setPosition(0);
        directSoundBuffer->play(loopMode == loopForever);
        return;
    }
    // Filled before playback starts, so the cursor meets the beginning of the sound and not what
    // an earlier run left behind.
    stream.prime();
    // Both flags may remain from an earlier run, and updateStream() ignores a finished stream.
    stream.dataEnded = false;
    stream.finished = false;
    // A stream's buffer loops whatever loopMode says, because it is reused half by half;
    // updateStream() turns the looping off when the data run out.
    directSoundBuffer->play(true);
    activate();
}

void Sound::stop()
{
    if (device() == nullptr || !hasData || directSoundBuffer == nullptr) {
        return;
    }
    directSoundBuffer->stop();
    if (mode != 0) {
        // Makes updateStream() leave the stream alone until the next play().
        stream.finished = true;
        deactivate();
    }
}

bool Sound::isPlaying()
{
    return device() != nullptr && hasData && directSoundBuffer != nullptr && directSoundBuffer->playing();
}

void Sound::updateStream()
{
    if ((mode != 1 && mode != 2) || stream.finished || stream.buffer == nullptr) {
        return;
    }
    // Once refill() has returned false it is not called again, so the last samples are not
    // overwritten.
    if (!stream.dataEnded) {
        if (stream.refill()) {
            return;
        }
        // Everything is queued: play to the buffer's end and stop there.
        directSoundBuffer->play(false);
        stream.dataEnded = true;
    }
    if (directSoundBuffer->playing()) {
        stream.finished = true;
    }
}

plat::Audio* Sound::Manager::device = nullptr;

Kestrum::Node& soundList()
{
    static Kestrum::Node list;
    return list;
}

Sound::Manager::Manager() : Service::Manager("Sound", 0) {}

// The local static is built once, so further calls change nothing.
void registerSoundManager() { static Sound::Manager manager; }

namespace {

void resetSounds()
{
    deactivateAll(soundList());
    Sound::Manager::device = nullptr;
}

StateReset soundReset(resetSounds);

} // namespace

// Only a missing device leaves the pointer null and the sounds silent. A missing primary buffer or
// a refused format is reported, and the device is used all the same.
void Sound::Manager::start()
{
    plat::Audio& audio = plat::audio();
    switch (audio.open()) {
    case plat::AudioOpen::NoDevice:
        debugPrint("DirectSoundCreate8 failed");
        device = nullptr;
        return;
    case plat::AudioOpen::NoPrimary: debugPrint("CreateSoundBuffer failed could not create primary"); break;
    case plat::AudioOpen::FormatRefused:
        debugPrint("SetFormat failed could not create primary of 44100/16 Mono");
        break;
    case plat::AudioOpen::Ok: break;
    }
    device = &audio;
}

void Sound::Manager::tick()
{
    Kestrum::Node& list = soundList();
    for (Kestrum::Node* node = list.firstChild; node != nullptr;) {
        // Read before the update, so the walk can go on even if this node leaves the list
        // meanwhile.
        Kestrum::Node* next = node->next;
        static_cast<Sound*>(node->payload)->updateStream();
        node = next;
    }
}

void Sound::Manager::stop()
{
    if (device != nullptr) {
        device->close();
        // Clearing the pointer keeps a second stop() from closing the device again.
        device = nullptr;
    }
}

} // namespace Ombrel
