#pragma once

namespace Ombrel {

// The managers of the engine's core, each built once, at its first registration.
// A program builds its managers in the order of the table of managers, which
// registerEngineManagers (engine/core/engine_managers.h) follows; a test program
// that links only the core calls these three in this order.
void registerInputManagers();  // "Input", -1000; "Keyboard" and "Mouse", 0
void registerTaskManager();    // "Task", 0
void registerSceneManager();   // "Scene", 10000

} // namespace Ombrel
