#include "engine/core/reset.h"

#include "engine/kestrum/node.h"
#include "engine/kestrum/random.h"

#include <vector>

namespace Ombrel {

namespace {

std::vector<void (*)()>& registeredResets()
{
    static std::vector<void (*)()> resets;
    return resets;
}

} // namespace

StateReset::StateReset(void (*reset)()) { registeredResets().push_back(reset); }

void resetEngine()
{
    // A run that ended (or aborted) froze the lists; they are unlinked normally again.
    Kestrum::noFree = false;
    gameSrand(1);
    Kestrum::randomSeeded = false;
    resetStage();
    resetServices();
    resetInput();
    resetScenes();
    resetTasks();
    for (void (*reset)() : registeredResets()) {
        reset();
    }
}

} // namespace Ombrel
