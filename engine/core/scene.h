#pragma once
#include "engine/core/task.h"

namespace Ombrel {

// A named task with a fixed set of hooks. One static instance of
// each scene class registers itself under its name; the scene manager switches
// between them at the start of a frame.
//
// Hook order of a switch from A to B: A.end, A.leave, then on B's first entry
// only B.init and B.addGraphics, then B.enter, B.begin. A request for another
// scene made inside A.end, A.leave, B.init or B.addGraphics replaces the target;
// one made inside B.enter or B.begin is dropped. The scene's own task is not
// activated here: the game's base scene does it in enter.
class Scene : public Task {
public:
    class Manager;

    explicit Scene(const char* name = nullptr);
    ~Scene() override;

    const char* className() const override { return "Scene"; }
    // A new unnamed scene that is not registered.
    Kestrum::Object* clone() const override;

    virtual void startup();
    virtual void shutdown();
    virtual void init();
    virtual void enter();
    virtual void leave();
    virtual void postStartup();
    virtual void preShutdown();
    virtual void addGraphics();
    virtual void begin();
    virtual void end();
    virtual void frame();

    // pendingScene := this scene.
    void makePending();

    // The scene that was current when this one was entered (null for the first).
    Scene* previousScene() const { return previous_; }
    // How often the scene was entered.
    int entryCount() const { return entries_; }
    bool isRegistered() const { return listNode_ != nullptr; }

protected:
    struct Unregistered {};
    explicit Scene(Unregistered);

private:
    friend class SceneSwitcher;

    Kestrum::Node* listNode_ = nullptr;
    Scene* previous_ = nullptr;
    int entries_ = 0;
};

// "Scene", priority 10000: starts every scene, performs a pending switch or
// calls the current scene's frame hook, and at the stop ends the current scene
// and shuts every scene down.
class Scene::Manager : public Service::Manager {
public:
    Manager();
    void start() override;
    void tick() override;
    void stop() override;
};

// Every constructed scene (unowned), sorted by name once the manager starts.
Kestrum::Node& sceneList();
// The scene to enter at the next scene tick, null when none.
extern Scene* pendingScene;
// The scene shown, null before the first switch.
extern Scene* currentScene;

// The scene registered under a name (case-insensitive), null when none.
Scene* findScene(const char* name);
// Registers a scene under its name unless it is registered already. A scene built
// with a name registers itself; a program's registration functions name each of
// its scene singletons through this, so that the entry says which scenes it has.
void registerScene(Scene& scene);
// Asks for a switch to the named scene at the scene manager's next tick; an
// unknown name is fatal ("Scene %s not available.").
Scene* goToScene(const char* name);

} // namespace Ombrel
