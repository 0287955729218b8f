#pragma once
// Moved to tests/support/activity_run.h.
#include "tests/support/activity_run.h"
