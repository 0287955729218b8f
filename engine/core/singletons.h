#pragma once

namespace Ombrel {

// Defined in singletons.cpp beside the engine's manager singletons. managerList
// calls it, which links that file into every program that has the manager
// registry, although nothing names the singletons themselves.
void engineSingletons();

} // namespace Ombrel
