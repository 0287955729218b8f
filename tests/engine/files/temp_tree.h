#pragma once
// Moved to tests/support/temp_tree.h.
#include "tests/support/temp_tree.h"
