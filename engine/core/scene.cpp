#include "engine/core/scene.h"

#include "engine/core/debug.h"

namespace Ombrel {

Scene* findScene(const char*) { return nullptr; }

Scene* goToScene(const char* name)
{
    Scene* scene = findScene(name);
    if (scene == nullptr) {
        fatal("Scene %s not available.", name);
    }
    return scene;
}

} // namespace Ombrel
