#pragma once
#include "engine/core/stage.h"
#include "engine/kestrum/node.h"

#include <utility>

// Whether a fatal error or the program's end has frozen the engine's lists:
// nothing may be deleted from under them then, so what a scene owns is left
// to the process end.
inline bool engineListsFrozen() { return Kestrum::noFree || Ombrel::isShuttingDown(); }

// Holds one reference to an engine object that counts its references
// (Kestrum::Object and its kin): retains on take, releases on reset and on
// destruction. While the engine's lists are frozen it lets go without
// releasing, so nothing is deleted from under them.
template <class T> class Retained {
public:
    Retained() = default;
    explicit Retained(T* object) { reset(object); }
    Retained(const Retained&) = delete;
    Retained& operator=(const Retained&) = delete;
    Retained(Retained&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Retained& operator=(Retained&& other) noexcept
    {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    ~Retained() { reset(); }

    // Releases what is held, then retains object (may be null).
    void reset(T* object = nullptr)
    {
        if (object != nullptr) {
            object->retain();
        }
        T* old = std::exchange(object_, object);
        if (old != nullptr && !engineListsFrozen()) {
            old->release();
        }
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};
