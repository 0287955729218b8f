#pragma once

namespace Ombrel {

// Builds the engine's managers in the order of the table of managers: "Screen"
// (-10000), "Input" (-1000), "Keyboard", "Mouse", "Ras", "Sound", "Task" (0),
// "Scene" (10000). The managers are kept by priority, equal priorities in the
// order they were built, so a manager of priority 0 that a program adds after
// this call ("QTMovie" in the game) follows "Task". Calling it again does nothing.
void registerEngineManagers();

} // namespace Ombrel
