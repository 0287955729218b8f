#pragma once
#include "engine/core/service.h"

namespace Ombrel {

// A service whose client receives the key events while it is active.
class Keyboard : public Service {
public:
    class Manager;

    Keyboard() = default;
    ~Keyboard() override;

    const char* className() const override { return "Keyboard"; }
    Kestrum::Object* clone() const override { return new Keyboard(); }
    Kestrum::Node& managerList() override;
};

class Keyboard::Manager : public Service::Manager {
public:
    Manager() : Service::Manager("Keyboard", 0) {}
    void tick() override {}
};

// A service whose client receives the mouse events while it is active.
class Mouse : public Service {
public:
    class Manager;

    Mouse() = default;

    const char* className() const override { return "Mouse"; }
    Kestrum::Object* clone() const override { return new Mouse(); }
    Kestrum::Node& managerList() override;
};

// Serves a mouse device that this system never creates: nothing to do.
class Mouse::Manager : public Service::Manager {
public:
    Manager() : Service::Manager("Mouse", 0) {}
    void tick() override {}
};

class Input {
public:
    class Manager;
};

// Creates and releases the system's input interface. Input arrives as window
// messages, so there is nothing here that could fail.
class Input::Manager : public Service::Manager {
public:
    Manager() : Service::Manager("Input", -1000) {}
    void tick() override {}
};

// The active services, oldest first.
Kestrum::Node& keyboardServices();
Kestrum::Node& mouseServices();

// Whether a key (virtual-key code) is held now.
bool isKeyDown(int virtualKey);

struct Point {
    int x = 0;
    int y = 0;
};

// The pointer position in stage coordinates (origin at the stage centre).
const Point& cursorPosition();

} // namespace Ombrel
