#pragma once
// Moved to tests/support/game_assets.h.
#include "tests/support/game_assets.h"
