/*
 * Builds the whole set of demo data by running ten activity functions in a fixed sequence.
 */
#include "tools/demodata/activity_demos.h"

namespace Demo {

void activityDemos()
{
    parkingLotDemo();
    doorVaultDemo();
    dispatchDemo();
    canisterStorageDemo();
    mailRoomDemo();
    dayCareDemo();
    lunchRoomDemo();
    simulationRoomDemo();
    screamCollectionDemo();
    doorTransportDemo();
}

} // namespace Demo
