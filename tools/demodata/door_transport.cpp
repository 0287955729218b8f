#include "tools/demodata/activity_demos.h"
#include "tools/demodata/demo_kit.h"

namespace Demo {

void doorTransportDemo() {}

} // namespace Demo
