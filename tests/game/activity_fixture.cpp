// Moved to tests/support/activity_run.cpp (the library zib_test_support); kept
// for programs that still list this file among their sources.
#include "tests/support/activity_run.cpp"
