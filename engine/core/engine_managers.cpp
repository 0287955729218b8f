/*
 * Registers the managers in a fixed sequence of calls, which settles the order of those with equal
 * priority.
 */
#include "engine/core/engine_managers.h"

#include "engine/core/singletons.h"
#include "engine/graphics/screen.h"
#include "engine/resources/ras.h"
#include "engine/sound/sound.h"

namespace Ombrel {

void registerEngineManagers()
{
    registerScreenManager();
    registerInputManagers();
    registerRasManager();
    registerSoundManager();
    registerTaskManager();
    registerSceneManager();
}

} // namespace Ombrel
