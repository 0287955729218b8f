// The managers of the engine's core. Each is a static object built at its
// first registration, so that a program's entry decides the order in which the
// managers are built (equal priorities keep that order).
#include "engine/core/singletons.h"

#include "engine/core/scene.h"
#include "engine/core/task.h"
#include "engine/input/input.h"

namespace Ombrel {

void registerInputManagers()
{
    static Input::Manager inputManager;
    static Keyboard::Manager keyboardManager;
    static Mouse::Manager mouseManager;
}

void registerTaskManager() { static Task::Manager taskManager; }

void registerSceneManager() { static Scene::Manager sceneManager; }

} // namespace Ombrel
