/*
 * Keeps the registered scenes in one list and switches between them. A request only stores a scene
 * in pendingScene; at the manager's next tick SceneSwitcher leaves the current scene, prepares the
 * target on its first entry and enters it. Without a request the tick just runs the current
 * scene's frame hook. Hooks can make new requests or destroy scenes, so the switcher reads the
 * global pointers again between its steps, and a scene's destructor clears those that point to it.
 */
#include "engine/core/scene.h"

#include "engine/core/debug.h"
#include "engine/core/reset.h"
#include "engine/core/stage.h"
#include "engine/kestrum/string.h"

namespace Ombrel {

Scene* pendingScene = nullptr;
Scene* currentScene = nullptr;

// Built on first use, because static scenes register from their constructors and the order in
// which units are initialised is not fixed. Being complete before such a scene is, the list is
// also destroyed after it.
Kestrum::Node& sceneList()
{
    static Kestrum::Node list;
    return list;
}

namespace {

Scene* sceneAt(const Kestrum::Node* node) { return static_cast<Scene*>(node->payload); }

int compareNames(const Kestrum::Node* a, const Kestrum::Node* b)
{
    return Kestrum::compareNoCase(sceneAt(a)->name(), sceneAt(b)->name());
}

} // namespace

// The manager's work, with access to the scenes' bookkeeping.
class SceneSwitcher {
public:
    static void start()
    {
        Kestrum::Node& list = sceneList();
        list.children.quickSort(compareNames, 0, list.children.count - 1);
        // The sort works on the children array, while findScene, reset and forget walk the sibling
        // links, so the relink has to follow it.
        list.relink();
        for (int i = 0; i < list.children.count; ++i) {
            Scene* scene = sceneAt(list.children.items[i]);
            // Both hooks run for one scene before the next scene gets either, so postStartup
            // cannot count on scenes later in the list having started.
            scene->startup();
            scene->postStartup();
        }
    }

    static void tick()
    {
        if (pendingScene == nullptr) {
            if (currentScene != nullptr) {
                currentScene->frame();
            }
            return;
        }
        // A request for the current scene itself is a full switch too: it is ended, left and
        // entered again, with itself as previousScene, but without a second init.
        if (Scene* leaving = currentScene) {
            leaving->end();
            if (currentScene == leaving) {  // not destroyed by its own end hook
                leaving->leave();
            }
            // Left: should the target's hooks fail, the stop does not leave it twice.
            currentLeft_ = true;
        }
        // Read again: a request made while leaving replaces the target.
        Scene* target = pendingScene;
        if (target != nullptr && target->entries_ == 0) {
            target->init();
            target->addGraphics();
            target = pendingScene;
        }
        if (target == nullptr) {
            // The target was destroyed on the way; nothing is current any more.
            currentScene = nullptr;
        } else {
            // Raised before the hooks, so the first enter already sees an entryCount of 1, where
            // init still saw 0.
            ++target->entries_;
            target->previous_ = currentScene;
            currentScene = target;
            currentLeft_ = false;
            target->enter();
            target->begin();
        }
        // A request made inside enter or begin is dropped.
        pendingScene = nullptr;
        stopDispatch();
        drainInput = 1;
    }

    static void stop()
    {
        if (Scene* leaving = currentScene; leaving != nullptr && !currentLeft_) {
            leaving->end();
            if (currentScene == leaving) {
                leaving->leave();
            }
        }
        // Cleared before the shutdown hooks, which therefore find no current scene. They run for
        // scenes that were never entered as well.
        currentScene = nullptr;
        currentLeft_ = false;
        Kestrum::Node& list = sceneList();
        for (int i = 0; i < list.children.count; ++i) {
            Scene* scene = sceneAt(list.children.items[i]);
            scene->preShutdown();
            scene->shutdown();
        }
    }

    static void reset()
    {
        pendingScene = nullptr;
        currentScene = nullptr;
        Kestrum::Node& list = sceneList();
        for (Kestrum::Node* node = list.firstChild; node != nullptr; node = node->next) {
            Scene* scene = sceneAt(node);
            scene->entries_ = 0;
            scene->previous_ = nullptr;
            resetTaskState(*scene);
        }
    }

    static void enrol(Scene& scene)
    {
        if (scene.listNode_ == nullptr) {
            scene.listNode_ = sceneList().addChildUnowned(nullptr, &scene);
        }
    }

    // Tick and stop rely on this when they compare currentScene with the scene they are leaving:
    // one destroyed by its end hook is no longer current, and its leave is skipped.
    static void forget(const Scene* scene)
    {
        if (pendingScene == scene) {
            pendingScene = nullptr;
        }
        if (currentScene == scene) {
            currentScene = nullptr;
        }
        Kestrum::Node& list = sceneList();
        for (Kestrum::Node* node = list.firstChild; node != nullptr; node = node->next) {
            if (sceneAt(node)->previous_ == scene) {
                sceneAt(node)->previous_ = nullptr;
            }
        }
    }

private:
    static inline bool currentLeft_ = false;   // currentScene has been left for a target not yet entered
};

void resetScenes() { SceneSwitcher::reset(); }

Scene::Scene(const char* name) : Task(nullptr)
{
    setName(name);
    listNode_ = sceneList().addChildUnowned(nullptr, this);
}

Scene::Scene(Unregistered) : Task(nullptr) {}

Scene::~Scene()
{
    // Unlinked first: under noFree a node's destructor leaves it linked.
    if (listNode_ != nullptr) {
        listNode_->unlink();
        delete listNode_;
        listNode_ = nullptr;
    }
    SceneSwitcher::forget(this);
}

Kestrum::Object* Scene::clone() const { return new Scene(Unregistered{}); }

void Scene::startup() {}
void Scene::shutdown() {}
void Scene::init() {}
void Scene::enter() {}
void Scene::leave() {}
void Scene::postStartup() {}
void Scene::preShutdown() {}
void Scene::addGraphics() {}
void Scene::begin() {}
void Scene::end() {}
void Scene::frame() {}

void Scene::makePending() { pendingScene = this; }

Scene::Manager::Manager() : Service::Manager("Scene", 10000) {}

void Scene::Manager::start() { SceneSwitcher::start(); }

void Scene::Manager::tick() { SceneSwitcher::tick(); }

void Scene::Manager::stop() { SceneSwitcher::stop(); }

Scene* findScene(const char* name)
{
    if (name == nullptr) {
        name = "";
    }
    Kestrum::Node& list = sceneList();
    for (Kestrum::Node* node = list.firstChild; node != nullptr; node = node->next) {
        if (Kestrum::compareNoCase(sceneAt(node)->name(), name) == 0) {
            return sceneAt(node);
        }
    }
    return nullptr;
}

void registerScene(Scene& scene) { SceneSwitcher::enrol(scene); }

Scene* goToScene(const char* name)
{
    Scene* scene = findScene(name);
    if (scene == nullptr) {
        fatal("Scene %s not available.", name);
    }
    // Nothing switches yet; a further request before the tick simply replaces this one.
    pendingScene = scene;
    return scene;
}

} // namespace Ombrel
