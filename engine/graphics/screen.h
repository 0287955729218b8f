#pragma once
#include "engine/core/service.h"
#include "engine/kestrum/node.h"
#include "engine/kestrum/object.h"

#include <functional>

namespace Ombrel {

class Graphic;
class Screen;

// A depth-ordered list of graphics in a Screen: the deepest first, graphics of
// equal depth in the order they were added. The layer does not own them.
class Layer : public Kestrum::Object {
public:
    explicit Layer(Screen* owner);
    // Leaves every graphic out of any layer (their coordinates stay as they are).
    ~Layer() override;
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    const char* className() const override { return "Layer"; }

    // Puts the graphic after every graphic of greater or equal depth; nothing
    // when it is in a layer already (this one or another).
    void add(Graphic* graphic);
    // Sorts by descending depth, equal depths keeping their order.
    void resort();
    // Draws every graphic, the deepest first.
    void draw();
    // Calls fn on each graphic in order until it returns false; whether none did.
    bool forEach(const std::function<bool(Graphic*)>& fn);
    void loadAll();
    void unloadAll();

    Screen* screen;
    Kestrum::Node graphics;
    bool visible = true;
};

// A drawing surface of the stage: while active it is drawn every frame, after
// every Screen of greater depth. It owns numbered layers, drawn in index order.
class Screen : public Service {
public:
    class Manager;

    Screen(int x = 0, int y = 0, int depth = 0, int width = 0, int height = 0, bool visible = true,
           bool flag = false);
    ~Screen() override;

    const char* className() const override { return "Screen"; }
    Kestrum::Node& managerList() override;
    // Joins screenList after every Screen of greater or equal depth.
    void activate() override;
    virtual void drawLayers();
    virtual void invalidate();

    // The layer at index, appending empty layers up to it; null for a negative index.
    Layer* layer(int index);
    // A size of 0 becomes the stage's; every layer loads.
    void load();
    void unload();

    Kestrum::Node layers;
    int x;
    int y;
    int depth;
    int width;
    int height;
    bool visible;
    bool flag;
};

// "Screen", -10000, so it ticks last in every frame: starts the display, renders
// and presents a frame per tick unless rendering is suspended, stops the display.
class Screen::Manager : public Service::Manager {
public:
    Manager() : Service::Manager("Screen", -10000) {}
    const char* className() const override { return "Screen::Manager"; }
    void start() override;
    void tick() override;
    void stop() override;
};

// The active Screens, the deepest first.
Kestrum::Node& screenList();

// The manager singleton, built at its first use.
Screen::Manager& screenManager();
// Builds the manager in its place among the managers (registerEngineManagers).
void registerScreenManager();

} // namespace Ombrel
