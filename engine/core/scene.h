#pragma once

namespace Ombrel {

class Scene;

// The scene registered under a name (case-insensitive), null when none.
Scene* findScene(const char* name);
// Asks for a switch to the named scene at the scene manager's next tick; an
// unknown name is fatal.
Scene* goToScene(const char* name);

} // namespace Ombrel
