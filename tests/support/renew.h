#pragma once
// A static object a test program keeps (a scene of its own, a probe, a scene of
// the game) built again in place, so that a test finds it as a fresh process
// does even after the program's other tests: destroyed (a scene leaves the scene
// list, a task its lists) and constructed anew with the arguments given (a scene
// registers again). Call it after the engine's reset, with nothing running.
#include <memory>
#include <utility>

namespace ZibTest {

template <typename T, typename... Args>
void renew(T& object, Args&&... args)
{
    std::destroy_at(&object);
    std::construct_at(&object, std::forward<Args>(args)...);
}

} // namespace ZibTest
