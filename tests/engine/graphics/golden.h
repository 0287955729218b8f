#pragma once
// Moved to tests/support/golden.h.
#include "tests/support/golden.h"
