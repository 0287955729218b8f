#pragma once
#include <cstdint>
#include <string_view>

namespace Ombrel {

class Graphic;

// What a frame draws, as a hash of every input of every draw into it: which
// graphic, where, how, from which pixels, in which order. Two frames of one
// known signature put the same pixels over the same back buffer. A draw whose
// inputs are not all signed (a graphic class the engine does not know, a
// canvas with pixels of its own, a draw between frames, a frame target written
// since the last present) makes the frame's signature unknown.
class FrameSignature {
public:
    void add(std::uint64_t value);
    void add(std::string_view bytes);
    void add(const void* pointer) { add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer))); }
    void add(double value);
    void unknown() { known_ = false; }

    // A frame's composition begins: draws are signed until restart.
    void begin() { composing_ = true; }
    // Whether the frame being composed has a known signature, and which.
    bool known() const { return composing_ && known_; }
    std::uint64_t value() const { return hash_; }
    // The frame is done: the next one starts from nothing.
    void restart();

    // Signs a graphic's own fields before it draws; a class whose draw the
    // engine does not know makes the frame unknown.
    void addGraphic(const Graphic& graphic);

private:
    std::uint64_t hash_ = 0;
    bool known_ = true;
    bool composing_ = false;
};

extern FrameSignature frameSignature;

// Counts the loads and unloads of pictures and fonts: a resource that took the
// place (and address) of another one draws under a new count.
extern std::uint64_t pictureEpoch;
inline void picturesChanged() { ++pictureEpoch; }

} // namespace Ombrel
