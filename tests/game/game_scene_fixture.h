#pragma once
// Moved to tests/support/scene_run.h.
#include "tests/support/scene_run.h"
